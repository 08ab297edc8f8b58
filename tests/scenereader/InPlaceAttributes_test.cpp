// Attributes read off the text of a document parsed in place must be exactly the ones pugixml
// holds for each element: same names, same decoded values, same order, for every way XML lets
// an attribute list be written.
#include "engine/scenereader/InPlaceAttributes.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using engine::InPlaceAttributes;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// A document as the reader holds it: the text, its padded copy and the in-place parse of it.
struct ParsedInPlace {
  // Sizes the buffer to the text plus kPadding zero bytes, so a look-ahead past the last character
  // still lands in owned memory. The text is copied because the in-place parse writes terminators
  // and decoded values over its input. The untouched text and the rewritten buffer then differ in
  // content but share offsets, which is what InPlaceAttributes is given to work with.
  explicit ParsedInPlace(const std::string& source)
      : text(source), buffer(source.size() + InPlaceAttributes::kPadding, '\0') {
    std::memcpy(buffer.data(), text.data(), text.size());
    // The encoding is fixed as UTF-8 so pugixml neither guesses nor converts it, and the names and
    // values of the tree point straight into the buffer. The size given is that of the text alone,
    // so the padding is not parsed.
    ok = static_cast<bool>(
        doc.load_buffer_inplace(buffer.data(), text.size(), pugi::parse_default, pugi::encoding_utf8));
  }
  // Hands out pointers into both members without copying, so the result may be used only while
  // this object lives and neither vector nor string is changed.
  InPlaceAttributes attributes() const { return InPlaceAttributes(text.data(), buffer.data(), text.size()); }

  // Declaration order matters: text and buffer are filled by the initialiser list before the
  // constructor body parses, and doc comes after the buffer it points into, so it is destroyed
  // first.
  std::string text;
  std::vector<char> buffer;
  pugi::xml_document doc;
  bool ok = false;
};

// Gives the expected side of the comparison by walking pugixml's own attribute list. The strings
// are copied, and the order is kept because the test compares whole vectors.
Pairs throughLibrary(const pugi::xml_node& element) {
  Pairs out;
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) out.emplace_back(a.name(), a.value());
  return out;
}

// Every element of the tree, depth first.
void elementsOf(const pugi::xml_node& node, std::vector<pugi::xml_node>* out) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    // Text nodes are passed over here; they have no attributes and no children, so nothing below
    // them is lost.
    if (child.type() != pugi::node_element) continue;
    // The parent goes in before its children, so for <a><b/><c ></c></a> the list is a, b, c.
    out->push_back(child);
    elementsOf(child, out);
  }
}

struct ListCase {
  const char* label;
  std::string text;
};

class InPlaceAttributesTest : public ::testing::TestWithParam<ListCase> {};

// Runs forEach on every element of the row's text and holds the result against throughLibrary, so
// a nested element with a wrong start position shows up as well as the top one.
TEST_P(InPlaceAttributesTest, EveryElementHasTheLibrarysAttributes) {
  ParsedInPlace parsed(GetParam().text);
  ASSERT_TRUE(parsed.ok) << GetParam().text;
  std::vector<pugi::xml_node> elements;
  elementsOf(parsed.doc, &elements);
  // Without this check a row that gave no elements would pass with an empty loop.
  ASSERT_FALSE(elements.empty());
  const InPlaceAttributes attributes = parsed.attributes();
  for (const pugi::xml_node& element : elements) {
    Pairs read;
    InPlaceAttributes::Result result = attributes.forEach(element, [&](const char* name, size_t length, const char* value) {
      // The callback gets the name both ways, zero-terminated and with a length; the two must
      // agree or a caller using the length would see a different name.
      EXPECT_EQ(std::strlen(name), length) << name;
      read.emplace_back(name, value);
      return true;
    });
    // An element without attributes must also give Read, with an empty list, as the NoAttributes
    // row shows.
    EXPECT_EQ(result, InPlaceAttributes::Result::Read) << "<" << element.name() << ">";
    EXPECT_EQ(read, throughLibrary(element)) << "<" << element.name() << ">";
  }
}

// Each row is one way of writing a list. In EntitiesShortenValues the 25 characters of x decode to
// 5, so the buffer holds a value that ends long before the closing quote in the text, and y must
// still be found. In WhiteSpaceInValues pugixml turns each tab or line break into one space, with
// \r\n counted as one, which gives "a b c d E". The labels become test names, so they must be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Lists, InPlaceAttributesTest,
    ::testing::Values(
        ListCase{"DoubleQuotes", "<a x=\"1\" yy=\"2,3\"/>"},
        ListCase{"SingleQuotes", "<a x='1' y='a \"b\" c'/>"},
        ListCase{"OtherQuoteInside", "<a x=\"it's\" y='say \"hi\"'/>"},
        ListCase{"SpacesAroundEquals", "<a x = \"1\"\ty\t=\t'2'\n z\r\n=\r\n\"3\" />"},
        ListCase{"NewlinesBetween", "<a\n  x=\"1\"\n  y=\"2\"\n/>"},
        ListCase{"EntitiesShortenValues", "<a x=\"&amp;&lt;&gt;&quot;&apos;\" y=\"&#65;&#x42;C\" z=\"tail\"/>"},
        ListCase{"UnknownEntityKept", "<a x=\"&nope; &amp\" y=\"1\"/>"},
        ListCase{"WhiteSpaceInValues", "<a x=\"a\tb\nc\r\nd\rE\" y=\"2\"/>"},
        ListCase{"AngleAndSlashInValues", "<a x=\"/>\" y=\"a>b/c\"/>"},
        ListCase{"EmptyValues", "<a x=\"\" y='' z=\"1\"/>"},
        ListCase{"NameCharacters", "<a x-y=\"1\" x.y=\"2\" x:y=\"3\" _x9=\"4\"/>"},
        ListCase{"NoAttributes", "<a><b/><c ></c><d\n/></a>"},
        ListCase{"AttributesWithChildren", "<a x=\"1\"><b y=\"2\">text<c z=\"3\"/></b><!-- c --></a>"},
        ListCase{"DeclarationAndComments", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- x=\"no\" --><a x=\"1\"/>"},
        ListCase{"ByteOrderMark", "\xEF\xBB\xBF<a x=\"1\"/>"},
        ListCase{"Utf8", "<a name=\"\xC3\xA9t\xC3\xA9\" x=\"\xE2\x82\xAC\"/>"},
        ListCase{"LongNamesAndValues",
                 "<element_with_a_long_name attribute_with_a_long_name=\"a value that runs past several words\"/>"},
        ListCase{"EndsWithoutNewline", "<a x=\"1\">"
                                       "</a>"},
        // Lists with plenty of text after them, of every form above, each attribute in reach of
        // a long look-ahead.
        ListCase{"MixedFormsWithTextAfter",
                 "<a x=\"1\" y='2' z = \"3\" w=\"&amp;&lt;\" v=\"it's\" u='\"q\"' t=\"\" "
                 "s=\"a value of more than thirty-two bytes\" r=\"a\tb\nc\" q=\"/>\" p=\"end\">"
                 "<b position=\"12,34.5\" anchor=\"0.5,0.5\" size=\"24,24\"/>"
                 "<!-- a comment that keeps the text going well past the last attribute -->"
                 "</a>"},
        // Names whose end, or whose value's quotes, fall at or past the edge of a 32-byte
        // look-ahead, with text after them.
        ListCase{"NamesAtTheLookAheadsEdge",
                 "<a n_of_thirty_bytes_00000000000x=\"1\" n_of_thirty_one_bytes_00000000x=\"\" "
                 "n_of_thirty_two_bytes_000000000x=\"2\" n_of_forty_bytes_0000000000000000000000x=\"3\" "
                 "n_of_twenty_nine_bytes_00000x=\"four\">"
                 "<!-- a comment that keeps the text going well past the last attribute -->"
                 "</a>"}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.label); });

TEST(InPlaceAttributesStopTest, StopsWhereTheCallbackSaysSo) {
  ParsedInPlace parsed("<a x=\"1\" y=\"2\" z=\"3\"/>");
  ASSERT_TRUE(parsed.ok);
  std::vector<std::string> seen;
  InPlaceAttributes::Result result =
      parsed.attributes().forEach(parsed.doc.first_child(), [&](const char* name, size_t, const char*) {
        seen.emplace_back(name);
        // Returns true for x, when one name is held, and false for y, when two are. The attribute
        // that ends the walk has thus been delivered, and z is not visited.
        return seen.size() < 2;
      });
  EXPECT_EQ(result, InPlaceAttributes::Result::Stopped);
  EXPECT_EQ(seen, (std::vector<std::string>{"x", "y"}));
}

// Both documents have the same text, so only the addresses tell them apart: the element's name
// lies in the buffer of one and the reader covers the buffer of the other. The answer must be
// Unexpected with no callback made, so a caller can turn to another way of reading without having
// half a list.
TEST(InPlaceAttributesStopTest, ElementOfAnotherBufferIsUnexpected) {
  ParsedInPlace parsed("<a x=\"1\"/>");
  ParsedInPlace other("<a x=\"1\"/>");
  ASSERT_TRUE(parsed.ok && other.ok);
  int calls = 0;
  InPlaceAttributes::Result result =
      other.attributes().forEach(parsed.doc.first_child(), [&](const char*, size_t, const char*) { return ++calls, true; });
  EXPECT_EQ(result, InPlaceAttributes::Result::Unexpected);
  EXPECT_EQ(calls, 0);
  // A document that copied its text (not in place) has its names outside the buffer too.
  pugi::xml_document copied;
  // Unlike load_buffer_inplace, load_buffer parses a private copy and leaves the text as it is.
  ASSERT_TRUE(copied.load_buffer(parsed.text.data(), parsed.text.size()));
  EXPECT_EQ(parsed.attributes().forEach(copied.first_child(), [&](const char*, size_t, const char*) { return ++calls, true; }),
            InPlaceAttributes::Result::Unexpected);
  EXPECT_EQ(calls, 0);
}

}  // namespace
