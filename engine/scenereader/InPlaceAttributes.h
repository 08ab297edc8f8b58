// InPlaceAttributes: the attributes of the elements of a document that pugixml parsed in place,
// read off the document's text instead of through one library call per attribute.
//
// pugixml's in-place parse leaves every element name, attribute name and attribute value as a
// NUL-terminated string inside the parsed buffer, starting where it starts in the text (values
// are decoded there: entities, white space). The parse has checked the syntax, so the attribute
// list of an element is a plain run of  name = "value"  pairs (either quote, white space around
// the '=') after the element's name, up to its '/' or '>'. Reading it off the unchanged text
// gives each attribute's name and length, and the same offset in the buffer its decoded value:
// no call into the library per attribute, and one sequential pass over bytes already in cache.
//
// forEach() calls fn(name, nameLength, value) for each attribute of the element in document
// order (name and value NUL-terminated inside the buffer, each readable for 16 bytes) and returns Read, or Stopped when fn
// returned false. It returns Unexpected, having called fn for a prefix of the list or not at all,
// when the text at the element is not what an in-place parse of it leaves (the element does not
// come from that buffer, or the library placed its strings elsewhere): the caller then reads the
// attributes through pugixml's own interface.
// Thread safety: any thread; it reads only.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

class InPlaceAttributes {
 public:
  enum class Result { Read, Stopped, Unexpected };

  // Bytes after the buffer's `size` that it must have, all NUL: every name and value in the
  // buffer may be read 16 bytes from its start.
  static constexpr size_t kPadding = 16;

  // `text`: the document as it was given; `buffer`: its copy of `size` bytes, followed by
  // kPadding NUL bytes, that pugi::xml_document::load_buffer_inplace parsed (with `size`). Both
  // must outlive this object's use.
  InPlaceAttributes(const char* text, const char* buffer, size_t size)
      : m_pText(text), m_pBuffer(buffer), m_uSize(size) {}

  template <typename Fn>
  Result forEach(const pugi::xml_node& element, Fn&& fn) const {
    return forEachAfterName(element.name(), static_cast<Fn&&>(fn));
  }
  // The same given the element's name (its pugi::xml_node::name()), for a caller that has it.
  template <typename Fn>
  Result forEachAfterName(const char* elementName, Fn&& fn) const;

 private:
  // XML's white space: ' ', '\t', '\n', '\r'.
  static bool isSpace(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= ' ' && ((1ull << u) & ((1ull << ' ') | (1ull << '\t') | (1ull << '\n') | (1ull << '\r')));
  }
  static const char* skipSpaces(const char* p, const char* end) {
    while (p < end && isSpace(*p)) ++p;
    return p;
  }
  // strlen of a string in the buffer, a word at a time: the buffer is followed by kPadding
  // bytes, the first of them NUL, so the loads never leave it.
  static size_t lengthIn(const char* s) {
    size_t n = 0;
    for (;;) {
      uint64_t word;
      std::memcpy(&word, s + n, sizeof word);
      // Little-endian: the lowest set bit marks the first NUL byte.
      const uint64_t zero = (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
      if (zero) return n + (static_cast<size_t>(__builtin_ctzll(zero)) >> 3);
      n += sizeof word;
    }
  }

  const char* m_pText;
  const char* m_pBuffer;
  size_t m_uSize;
};

// Inline, with the caller's fn inlined into it: it runs once per element.
template <typename Fn>
__attribute__((always_inline)) inline InPlaceAttributes::Result InPlaceAttributes::forEachAfterName(const char* name, Fn&& fn) const {
  if (name < m_pBuffer || name >= m_pBuffer + m_uSize) return Result::Unexpected;
  const char* const end = m_pText + m_uSize;
  // Names and values end where the buffer has their terminating NUL.
  const char* p = m_pText + (name - m_pBuffer) + lengthIn(name);
  if (p >= end || !(isSpace(*p) || *p == '/' || *p == '>')) return Result::Unexpected;
  for (;;) {
    p = skipSpaces(p, end);
    if (p == end) return Result::Unexpected;
    if (*p == '/' || *p == '>') return Result::Read;
#if defined(__SSE2__)
    // The usual  name="value"  within the next 32 bytes: both quotes from one compare of the
    // text's window, the name's length (its NUL) from one compare of the buffer's, in parallel
    // instead of one after the other. Both windows lie inside the buffers.
    if (end - p >= 32) {
      const __m128i quotes = _mm_set1_epi8('"');
      uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), quotes))) |
                      (static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), quotes))) << 16);
      const char* bufferName = m_pBuffer + (p - m_pText);
      const __m128i zero = _mm_setzero_si128();
      const uint32_t nuls = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bufferName)), zero))) |
                            (static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bufferName + 16)), zero))) << 16);
      // 0 (the general path below) when the name runs past the window.
      const size_t nameLength = nuls ? static_cast<size_t>(__builtin_ctz(nuls)) : 0u;
      const unsigned open = mask ? static_cast<unsigned>(__builtin_ctz(mask)) : 0u;
      mask &= mask - 1;
      if (nameLength > 0 && open == nameLength + 1 && p[nameLength] == '=' && mask) {
        const unsigned close = static_cast<unsigned>(__builtin_ctz(mask));
        const char* bufferValue = bufferName + open + 1;
        p += close + 1;
        if (!fn(bufferName, nameLength, bufferValue)) return Result::Stopped;
        continue;
      }
    }
#endif
    const char* bufferName = m_pBuffer + (p - m_pText);
    const size_t nameLength = lengthIn(bufferName);
    if (nameLength == 0 || nameLength >= static_cast<size_t>(end - p)) return Result::Unexpected;
    p += nameLength;
    // Usually  name="value": the white space around '=' is looked for only when it is there.
    if (*p != '=') p = skipSpaces(p, end);
    if (p == end || *p != '=') return Result::Unexpected;
    ++p;
    if (p < end && isSpace(*p)) p = skipSpaces(p, end);
    if (p == end || (*p != '"' && *p != '\'')) return Result::Unexpected;
    const char quote = *p++;
    const char* bufferValue = m_pBuffer + (p - m_pText);
    // A value that decoding did not shorten ends right at its quote.
    const size_t valueLength = lengthIn(bufferValue);
    if (valueLength < static_cast<size_t>(end - p) && p[valueLength] == quote) {
      p += valueLength;
    } else {
      p = static_cast<const char*>(std::memchr(p, quote, static_cast<size_t>(end - p)));
      if (!p) return Result::Unexpected;
    }
    ++p;
    if (!fn(bufferName, nameLength, bufferValue)) return Result::Stopped;
  }
}

}  // namespace engine
