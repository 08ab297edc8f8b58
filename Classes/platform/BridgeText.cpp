#include "Classes/platform/BridgeText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Length of the UTF-8 character at text[0..n): its lead byte's length when all its
// continuation bytes (0x80-0xBF) are there, else 1. So a byte of an invalid or cut sequence
// stands alone, and a "|" after a lead byte is always seen as a character of its own.
size_t sequenceLength(const char* text, size_t n) {
  const auto lead = static_cast<unsigned char>(text[0]);
  size_t len = 1;
  if (lead >= 0xF0 && lead <= 0xF4) len = 4;
  else if (lead >= 0xE0 && lead <= 0xEF) len = 3;
  else if (lead >= 0xC2 && lead <= 0xDF) len = 2;
  if (len > n) return 1;
  for (size_t k = 1; k < len; ++k) {
    if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) return 1;
  }
  return len;
}

class Writer {
 public:
  Writer(char* buffer, size_t size) : m_pBuffer(buffer), m_uSize(size) {
    if (m_uSize) m_pBuffer[0] = '\0';
  }
  Writer(char* buffer, size_t size, size_t used) : m_pBuffer(buffer), m_uSize(size), m_uUsed(used) {}

  // Appends `text` (n bytes), skipping '|' when `stripBars`; stops before a character that
  // does not fit whole.
  void append(const char* text, size_t n, bool stripBars) {
    size_t i = 0;
    while (i < n && m_bFit) {
      if (stripBars && text[i] == '|') {
        ++i;
        continue;
      }
      const size_t len = sequenceLength(text + i, n - i);
      if (m_uUsed + len + 1 > m_uSize) {
        m_bFit = false;
        break;
      }
      std::memcpy(m_pBuffer + m_uUsed, text + i, len);
      m_uUsed += len;
      i += len;
    }
    if (m_uSize) m_pBuffer[m_uUsed < m_uSize ? m_uUsed : m_uSize - 1] = '\0';
  }
  void append(const char* text, bool stripBars) { append(text ? text : "", text ? std::strlen(text) : 0, stripBars); }
  bool fit() const { return m_bFit; }

 private:
  char* m_pBuffer;
  size_t m_uSize;
  size_t m_uUsed = 0;
  bool m_bFit = true;
};

bool vformat(char* buffer, size_t size, bool stripBars, const char* format, va_list ap) {
  if (!buffer || size == 0) return false;
  Writer out(buffer, size);
  const char* literal = format ? format : "";
  for (const char* p = literal; *p; ++p) {
    if (*p != '%') continue;
    out.append(literal, static_cast<size_t>(p - literal), false);
    const char conversion = p[1];
    if (conversion == 's') {
      out.append(va_arg(ap, const char*), stripBars);
    } else if (conversion == 'd') {
      char number[16];
      std::snprintf(number, sizeof number, "%d", va_arg(ap, int));
      out.append(number, false);
    } else if (conversion == '%') {
      out.append("%", false);
    } else {
      // Unsupported conversion: kept literally (no argument is read).
      out.append(p, conversion ? 2 : 1, false);
    }
    if (!conversion) {
      literal = p + 1;
      break;
    }
    ++p;
    literal = p + 1;
  }
  out.append(literal, false);
  return out.fit();
}

}  // namespace

bool formatText(char* buffer, size_t size, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  bool fit = vformat(buffer, size, false, format, ap);
  va_end(ap);
  return fit;
}

bool formatBridgeText(char* buffer, size_t size, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  bool fit = vformat(buffer, size, true, format, ap);
  va_end(ap);
  return fit;
}

bool appendText(char* buffer, size_t size, const char* text) {
  if (!buffer || size == 0) return false;
  size_t used = strnlen(buffer, size);
  if (used >= size) return false;
  Writer out(buffer, size, used);
  out.append(text, false);
  return out.fit();
}

bool bridgeValue(char* buffer, size_t size, const char* text) {
  if (!buffer || size == 0) return false;
  Writer out(buffer, size);
  out.append(text, true);
  return out.fit();
}
