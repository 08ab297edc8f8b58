// A scene file's element tree must be the one pugixml gives it, whichever way it is read: the
// quick pass over plainly written files, and pugixml's own parse for everything else. Each row
// also says which way it must be read, so plain files do not quietly lose the quick pass and
// other files are not read by it.
#include "engine/scenereader/SceneDocument.h"

#include "support/RowName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using engine::SceneDocument;

// The whole tree in one line: every element with its place, extent and attributes.
std::string describe(const SceneDocument& doc) {
  std::string out;
  for (const SceneDocument::Element& e : doc.elements()) {
    // Checked while describing, so every test that prints a tree also verifies that the stored
    // length and the terminator agree.
    EXPECT_EQ(std::strlen(e.name), e.nameLength) << e.name;
    // The offset is where the element's name starts in the text, and end is the index just past
    // its last descendant in elements(). For <a><b/><c><d/></c><e/></a> the ends are a 5, b 2, c
    // 4, d 4 and e 5, so one flat list carries the whole nesting.
    out += "<" + std::string(e.name) + "@" + std::to_string(e.offset) + " end=" + std::to_string(e.end);
    const SceneDocument::Attribute* a = doc.attributesOf(e);
    for (uint32_t i = 0; i < e.attributeCount; ++i) {
      EXPECT_EQ(std::strlen(a[i].name), a[i].nameLength) << a[i].name;
      out += " " + std::string(a[i].name) + "=[" + a[i].value + "]";
    }
    out += ">";
  }
  return out;
}

// How a row is expected to be read: by the quick pass, by pugixml after the quick pass gave up, or
// by neither.
enum class Way { Scan, Library, Refused };

struct DocumentCase {
  const char* label;
  std::string text;
  Way way;
};

class SceneDocumentTest : public ::testing::TestWithParam<DocumentCase> {};

// Parses the same text twice, once with the free choice of path and once with pugixml forced, and
// asks for the same outcome in everything but readByScan.
TEST_P(SceneDocumentTest, GivesPugixmlsTree) {
  const DocumentCase& c = GetParam();
  SceneDocument quick;
  SceneDocument library;
  const bool read = quick.parse(c.text.data(), c.text.size());
  // Fatal on a mismatch, since trees of a read that succeeded and one that failed have nothing to
  // compare.
  ASSERT_EQ(library.parse(c.text.data(), c.text.size(), SceneDocument::Path::LibraryOnly), read);
  EXPECT_FALSE(library.readByScan());
  // For a refused row this must be false too: the quick pass does not reject a file itself, it
  // leaves the verdict to pugixml.
  EXPECT_EQ(quick.readByScan(), c.way == Way::Scan);
  EXPECT_EQ(read, c.way != Way::Refused) << quick.error();
  EXPECT_EQ(describe(quick), describe(library));
  // Error text and offset must match as well, so what a user is told about a broken file does not
  // depend on the path that was tried first.
  EXPECT_EQ(quick.error(), library.error());
  EXPECT_EQ(quick.errorOffset(), library.errorOffset());
}

// Opening tags are appended and closing tags put in front, which makes them mirror each other:
// nested(2) gives n0 and n1 opened on lines of their own, then <leaf/></n1></n0>. The different
// names and values per level make a mixed-up parent visible in the description.
std::string nested(int levels) {
  std::string open, close;
  for (int i = 0; i < levels; ++i) {
    open += "<n" + std::to_string(i) + " i=\"" + std::to_string(i) + "\">\n";
    close = "</n" + std::to_string(i) + ">" + close;
  }
  return open + "<leaf/>" + close;
}

// When the quick pass learns a new form, its row moves from Library to Scan; the tree it must give
// stays the same. CommentBetweenBranches and CommentBeforeDeepTree make the quick pass give up
// late and at once, so anything it had gathered by then must not leak into pugixml's result.
// AttributeTwice is accepted on both paths, since pugixml does not check for repeated names;
// refusing them is left to the user of the tree.
INSTANTIATE_TEST_SUITE_P(
    Documents, SceneDocumentTest,
    ::testing::Values(
        // the plain form
        DocumentCase{"SceneFile",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lyti version=\"1\">\n  <Layer size=\"480,320\">\n"
                     "    <Node tag=\"1\" position=\"1,2.5\"/>\n    <Sprite file=\"a.png\"></Sprite>\n  </Layer>\n</lyti>\n",
                     Way::Scan},
        DocumentCase{"NoDeclaration", "<a/>", Way::Scan},
        DocumentCase{"EmptyDeclaration", "<?xml?><a/>", Way::Scan},
        DocumentCase{"Quotes", "<a x='say \"hi\"' y=\"it's\" z=''/>", Way::Scan},
        DocumentCase{"SpacesAroundEquals", "<a x = \"1\"\t y\n=\r\n'2'/>", Way::Scan},
        DocumentCase{"SpacesBeforeTagEnds", "<a x=\"1\" ><b\n/>\r\n</a  >  \n", Way::Scan},
        DocumentCase{"MultiByteValue", "<a text=\"\xE7\xA1\xAE\xE5\xAE\x9A \xE2\x9C\x93\"/>", Way::Scan},
        DocumentCase{"GreaterThanInValue", "<a x=\"a>b\" y='/>'/>", Way::Scan},
        DocumentCase{"NameCharacters", "<a.b-c_1 _x-y.z2=\"v\"></a.b-c_1>", Way::Scan},
        DocumentCase{"LongNames", "<averyveryverylongelementname anattributenamelongerthansixteen=\"1\"></averyveryverylongelementname>",
                     Way::Scan},
        DocumentCase{"AttributeTwice", "<a x=\"1\" x=\"2\"/>", Way::Scan},
        DocumentCase{"Siblings", "<a><b/><c><d/></c><e/></a>", Way::Scan},
        DocumentCase{"Deep", nested(200), Way::Scan},
        // pugixml's: what the quick pass leaves to it
        DocumentCase{"Comment", "<a><!-- c --><b/></a>", Way::Library},
        DocumentCase{"CommentBetweenBranches", "<a><b><c/></b><!-- x --><d><e/><f><g/></f></d><h/></a>", Way::Library},
        DocumentCase{"CommentBeforeDeepTree", "<!-- x -->" + nested(200), Way::Library},
        DocumentCase{"Entities", "<a x=\"&lt;1&amp;&#65;\"/>", Way::Library},
        DocumentCase{"TabInValue", "<a x=\"1\t2\"/>", Way::Library},
        DocumentCase{"LineBreakInValue", "<a x=\"1\r\n2\"/>", Way::Library},
        DocumentCase{"LessThanInValue", "<a x=\"1<2\"/>", Way::Library},
        DocumentCase{"Text", "<a>hello<b/>there</a>", Way::Library},
        DocumentCase{"CData", "<a><![CDATA[<b/>]]><c/></a>", Way::Library},
        DocumentCase{"ByteOrderMark", "\xEF\xBB\xBF<a x=\"1\"/>", Way::Library},
        DocumentCase{"ProcessingInstruction", "<?xml version=\"1.0\"?><?style x?><a/>", Way::Library},
        DocumentCase{"SpaceBeforeDeclaration", " <?xml version=\"1.0\"?><a/>", Way::Library},
        DocumentCase{"Doctype", "<!DOCTYPE a><a/>", Way::Library},
        DocumentCase{"NonAsciiName", "<\xC3\xA9 x=\"1\"/>", Way::Library},
        DocumentCase{"ColonInName", "<a:b x:y=\"1\"/>", Way::Library},
        DocumentCase{"TwoTopElements", "<a/><b/>", Way::Library},
        // refused
        DocumentCase{"Empty", "", Way::Refused},
        DocumentCase{"Unclosed", "<a><b/>", Way::Refused},
        DocumentCase{"MismatchedEndTag", "<a><b></a></b>", Way::Refused},
        DocumentCase{"EndTagLonger", "<a></ab>", Way::Refused},
        DocumentCase{"EndTagShorter", "<ab></a>", Way::Refused},
        DocumentCase{"NoSpaceBetweenAttributes", "<a x=\"1\"y=\"2\"/>", Way::Refused},
        DocumentCase{"UnquotedValue", "<a x=1/>", Way::Refused},
        DocumentCase{"MissingEquals", "<a x \"1\"/>", Way::Refused},
        DocumentCase{"UnclosedValue", "<a x=\"1/>", Way::Refused},
        DocumentCase{"SlashBeforeSpace", "<a/ >", Way::Refused},
        DocumentCase{"NulInsideValue", std::string("<a x=\"1\0\"/>", 10), Way::Refused},
        DocumentCase{"CutInsideTag", "<a x=\"1\"", Way::Refused},
        DocumentCase{"OnlyDeclaration", "<?xml version=\"1.0\"?>", Way::Refused}),
    testsupport::RowName());

// One document reads three texts in turn: the first is of the plain form, the second has a comment
// and so takes the library path, and the third fails.
TEST(SceneDocument, ReusedForAnotherTextKeepsNothingOfTheFirst) {
  SceneDocument doc;
  const std::string first = "<a x=\"1\"><b y=\"2\"/></a>";
  ASSERT_TRUE(doc.parse(first.data(), first.size()));
  const std::string second = "<c><!-- library --><d/></c>";
  ASSERT_TRUE(doc.parse(second.data(), second.size()));
  // In the second text "<c>" takes offsets 0 to 2 and the comment the 16 after it, so d's "<" is
  // at 19 and its name at 20. Both ends are 2 because d is the last element and lies inside c.
  EXPECT_EQ(describe(doc), "<c@1 end=2><d@20 end=2>");
  // Never closed, so the parse fails; the elements of the text before it must be gone and not look
  // like a result.
  ASSERT_FALSE(doc.parse("<e>", 3));
  EXPECT_TRUE(doc.elements().empty());
  EXPECT_FALSE(doc.error().empty());
}

// Repeated names stay in the list, so the lookup needs a rule: the first in file order wins. A
// name that is absent gives null, which a caller can tell from an empty value.
TEST(SceneDocument, AttributeValueIsTheFirstOfItsName) {
  SceneDocument doc;
  const std::string text = "<lyti version=\"2\" version=\"1\"/>";
  ASSERT_TRUE(doc.parse(text.data(), text.size()));
  EXPECT_STREQ(doc.attributeValue(doc.elements()[0], "version"), "2");
  EXPECT_EQ(doc.attributeValue(doc.elements()[0], "missing"), nullptr);
}

}  // namespace
