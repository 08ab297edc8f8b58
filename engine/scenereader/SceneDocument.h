// SceneDocument: the element tree of a scene file, as the reader walks it: each element's name,
// place in the text and attributes, in document order, flat.
//
// The XML of scene files is pugixml's: a document reads into the tree pugixml gives it with its
// default options (parse_default, UTF-8), or fails with pugixml's description and offset. Most
// scene files are written in a plain form, and those are read by one pass of our own over the
// text instead (no library tree is built, and the attributes come out of the same pass):
//
//   an optional  <?xml ...?>  at the very start (no '?' inside), then white space and exactly one
//   element, then white space to the end. Elements, end tags and attributes as XML writes them,
//   with ASCII names ([A-Za-z_][A-Za-z0-9_.-]*); attribute values in either quote, holding no '&',
//   '<', tab, CR, LF or NUL (so pugixml would keep them as they are); only white space between
//   elements.
//
// Anything else (comments, entities, text, CDATA, a DOCTYPE, a BOM, other names, a mismatched
// or missing end tag, ...) stops the pass where it is found, and the text goes to pugixml: what
// it accepts reads into the same form, what it refuses fails with its message. So both paths
// give the same tree for every text the pass reads (the reader's fuzz target checks that).
//
// Names and values are NUL-terminated inside the document's own copy of the text; each name
// may be read for 16 bytes from its start (SceneAttributes::addReadable16). Only the document
// element's tree is kept (pugixml's document_element()). Non-element nodes are left out.
// Thread safety: one thread at a time.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class SceneDocument {
 public:
  struct Attribute {
    const char* name;
    const char* value;
    size_t nameLength;
  };
  struct Element {
    const char* name;
    size_t nameLength;
    ptrdiff_t offset;        // of the name in the text (pugixml's offset_debug())
    uint32_t firstAttribute;  // index in attributes()
    uint32_t attributeCount;
    uint32_t end;  // index in elements() past the element's last descendant
  };
  // NUL bytes after the copy of the text: the terminator of the last name or value, and room
  // to read every name 16 bytes from its start.
  static constexpr size_t kPadding = 16;
  // Which way parse() reads the text.
  enum class Path { Any, LibraryOnly };

  SceneDocument() = default;
  SceneDocument(const SceneDocument&) = delete;
  SceneDocument& operator=(const SceneDocument&) = delete;

  // Reads `size` bytes of `data` (copied; need not outlive the call). False when pugixml
  // refuses the text: error() and errorOffset() say why and where.
  bool parse(const char* data, size_t size, Path path = Path::Any);

  // The document element first, then its descendants depth first; empty after a failed parse.
  const std::vector<Element>& elements() const { return m_vecElements; }
  const Attribute* attributesOf(const Element& e) const { return m_vecAttributes.data() + e.firstAttribute; }
  // The value of the first attribute named `name`, or null.
  const char* attributeValue(const Element& e, const char* name) const;

  // Whether the last parse() was our own pass over the text rather than pugixml's.
  bool readByScan() const { return m_bReadByScan; }
  const std::string& error() const { return m_strError; }
  ptrdiff_t errorOffset() const { return m_nErrorOffset; }

 private:
  bool scan(size_t size);
  bool readWithLibrary(const char* data, size_t size);
  void copyText(const char* data, size_t size);
  void clear();
  const char* readable16(const char* name, size_t length);

  std::unique_ptr<char[]> m_buffer;  // the text, then kPadding NUL bytes
  size_t m_uCapacity = 0;
  size_t m_uSize = 0;  // of the text in m_buffer
  pugi::xml_document m_doc;  // only for texts the pass left to pugixml
  std::vector<Element> m_vecElements;
  std::vector<Attribute> m_vecAttributes;
  std::vector<std::unique_ptr<char[]>> m_vecOwnedNames;
  std::vector<uint32_t> m_vecOpen;  // elements whose end tag is still to come
  bool m_bReadByScan = false;
  std::string m_strError;
  ptrdiff_t m_nErrorOffset = -1;
};

}  // namespace engine
