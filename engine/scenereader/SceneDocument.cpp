#include "engine/scenereader/SceneDocument.h"

#include <array>
#include <cstring>
#include <utility>

namespace engine {

namespace {

// Byte classes of the plain form.
enum : uint8_t {
  kSpace = 1,      // XML white space
  kNameStart = 2,  // first byte of a name
  kName = 4,       // other bytes of a name
  kValueStop = 8,  // ends or interrupts an attribute value: a quote, or what pugixml would rewrite
};

constexpr std::array<uint8_t, 256> makeClasses() {
  std::array<uint8_t, 256> c{};
  for (char s : {' ', '\t', '\n', '\r'}) c[static_cast<unsigned char>(s)] |= kSpace;
  for (int b = 'a'; b <= 'z'; ++b) c[b] |= kNameStart | kName;
  for (int b = 'A'; b <= 'Z'; ++b) c[b] |= kNameStart | kName;
  c['_'] |= kNameStart | kName;
  for (int b = '0'; b <= '9'; ++b) c[b] |= kName;
  c['-'] |= kName;
  c['.'] |= kName;
  for (char s : {'"', '\'', '&', '<', '\t', '\n', '\r', '\0'}) c[static_cast<unsigned char>(s)] |= kValueStop;
  return c;
}
constexpr std::array<uint8_t, 256> kClasses = makeClasses();

inline bool is(char c, uint8_t cls) { return (kClasses[static_cast<unsigned char>(c)] & cls) != 0; }

// NUL (the text's end, or a NUL inside it) is no white space: every caller stops there.
inline char* skipSpaces(char* p) {
  while (is(*p, kSpace)) ++p;
  return p;
}

}  // namespace

bool SceneDocument::parse(const char* data, size_t size, Path path) {
  clear();
  if (!data) size = 0;
  if (path == Path::Any) {
    copyText(data, size);
    if (scan(size)) {
      m_bReadByScan = true;
      return true;
    }
    clear();
  }
  return readWithLibrary(data, size);
}

const char* SceneDocument::attributeValue(const Element& e, const char* name) const {
  const Attribute* a = attributesOf(e);
  for (uint32_t i = 0; i < e.attributeCount; ++i)
    if (std::strcmp(a[i].name, name) == 0) return a[i].value;
  return nullptr;
}

void SceneDocument::clear() {
  m_vecElements.clear();
  m_vecAttributes.clear();
  m_vecOpen.clear();
  m_bReadByScan = false;
  m_strError.clear();
  m_nErrorOffset = -1;
}

void SceneDocument::copyText(const char* data, size_t size) {
  if (m_uCapacity < size + kPadding) {
    m_buffer.reset(new char[size + kPadding]);
    m_uCapacity = size + kPadding;
  }
  m_uSize = size;
  if (size) std::memcpy(m_buffer.get(), data, size);
  std::memset(m_buffer.get() + size, 0, kPadding);
}

// One pass over the plain form, writing the terminating NULs of names and values into the copy
// as it goes; false at the first thing outside it. The NUL after the text stops every loop, so
// none needs a bound of its own; a NUL inside the text is refused the same way.
bool SceneDocument::scan(size_t size) {
  char* const text = m_buffer.get();
  char* const textEnd = text + size;
  char* p = text;
  if (p[0] == '<' && p[1] == '?') {
    if (std::memcmp(p + 2, "xml", 3) != 0) return false;
    p += 5;
    if (*p != '?') {
      if (!is(*p, kSpace)) return false;
      while (*p != '?') {
        if (*p == '\0') return false;
        ++p;
      }
    }
    if (p[1] != '>') return false;
    p += 2;
  }
  p = skipSpaces(p);
  if (*p != '<') return false;
  // Here p is at the '<' of a start tag.
  for (;;) {
    ++p;
    if (!is(*p, kNameStart)) return false;
    const auto index = static_cast<uint32_t>(m_vecElements.size());
    Element& element = m_vecElements.emplace_back();
    element.name = p;
    do ++p;
    while (is(*p, kName));
    element.nameLength = static_cast<size_t>(p - element.name);
    element.offset = element.name - text;
    element.firstAttribute = static_cast<uint32_t>(m_vecAttributes.size());
    // p is at `c`, the byte after the name or after a value; a name's byte is replaced by its NUL.
    char c = *p;
    *p = '\0';
    bool open;
    for (;;) {
      if (c == '>') {
        ++p;
        open = true;
        break;
      }
      if (c == '/') {
        if (p[1] != '>') return false;
        p += 2;
        open = false;
        break;
      }
      if (!is(c, kSpace)) return false;
      p = skipSpaces(p + 1);
      if (*p == '>' || *p == '/') {
        c = *p;
        continue;
      }
      if (!is(*p, kNameStart)) return false;
      Attribute& attribute = m_vecAttributes.emplace_back();
      attribute.name = p;
      do ++p;
      while (is(*p, kName));
      attribute.nameLength = static_cast<size_t>(p - attribute.name);
      char after = *p;
      *p = '\0';
      if (is(after, kSpace)) {
        p = skipSpaces(p + 1);
        after = *p;
      }
      if (after != '=') return false;
      p = skipSpaces(p + 1);
      const char quote = *p;
      if (quote != '"' && quote != '\'') return false;
      attribute.value = ++p;
      for (;; ++p) {
        const char v = *p;
        if (!is(v, kValueStop)) continue;
        if (v == quote) break;
        if (v != '"' && v != '\'') return false;
      }
      *p = '\0';
      c = *++p;
    }
    m_vecElements[index].attributeCount = static_cast<uint32_t>(m_vecAttributes.size()) - m_vecElements[index].firstAttribute;
    if (open)
      m_vecOpen.push_back(index);
    else
      m_vecElements[index].end = index + 1;
    // White space and end tags up to the next start tag, or to the text's end once the document
    // element is closed.
    for (;;) {
      p = skipSpaces(p);
      if (m_vecOpen.empty()) return p == textEnd;
      if (*p != '<') return false;
      if (p[1] != '/') break;
      Element& closed = m_vecElements[m_vecOpen.back()];
      char* name = p + 2;
      if (static_cast<size_t>(textEnd - name) < closed.nameLength || std::memcmp(name, closed.name, closed.nameLength) != 0)
        return false;
      name += closed.nameLength;
      if (is(*name, kName)) return false;
      name = skipSpaces(name);
      if (*name != '>') return false;
      p = name + 1;
      closed.end = static_cast<uint32_t>(m_vecElements.size());
      m_vecOpen.pop_back();
    }
  }
}

// pugixml's own parse, in place on the copy, flattened into the same form (without recursion:
// the library reads documents of any depth).
bool SceneDocument::readWithLibrary(const char* data, size_t size) {
  m_doc.reset();
  m_vecOwnedNames.clear();
  copyText(data, size);
  pugi::xml_parse_result parsed = m_doc.load_buffer_inplace(m_buffer.get(), size, pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    m_strError = parsed.description();
    m_nErrorOffset = parsed.offset;
    return false;
  }
  auto firstElementFrom = [](pugi::xml_node n) {
    while (n && n.type() != pugi::node_element) n = n.next_sibling();
    return n;
  };
  pugi::xml_node node = m_doc.document_element();
  while (node) {
    const auto index = static_cast<uint32_t>(m_vecElements.size());
    Element& element = m_vecElements.emplace_back();
    element.nameLength = std::strlen(node.name());
    element.name = readable16(node.name(), element.nameLength);
    element.offset = node.offset_debug();
    element.firstAttribute = static_cast<uint32_t>(m_vecAttributes.size());
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      const size_t length = std::strlen(a.name());
      m_vecAttributes.push_back(Attribute{readable16(a.name(), length), a.value(), length});
    }
    element.attributeCount = static_cast<uint32_t>(m_vecAttributes.size()) - element.firstAttribute;
    m_vecOpen.push_back(index);
    pugi::xml_node next = firstElementFrom(node.first_child());
    // Up through the parents until a next element is found, closing every element left.
    for (pugi::xml_node done = node; !next && !m_vecOpen.empty(); done = done.parent()) {
      m_vecElements[m_vecOpen.back()].end = static_cast<uint32_t>(m_vecElements.size());
      m_vecOpen.pop_back();
      if (!m_vecOpen.empty()) next = firstElementFrom(done.next_sibling());
    }
    node = next;
  }
  return true;
}

// An in-place parse leaves its names in the copy, which is padded; a name found anywhere else
// gets a padded copy of its own.
const char* SceneDocument::readable16(const char* name, size_t length) {
  if (name >= m_buffer.get() && name < m_buffer.get() + m_uSize) return name;
  std::unique_ptr<char[]> copy(new char[length + kPadding]());
  std::memcpy(copy.get(), name, length);
  m_vecOwnedNames.push_back(std::move(copy));
  return m_vecOwnedNames.back().get();
}

}  // namespace engine
