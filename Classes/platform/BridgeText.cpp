#include "Classes/platform/BridgeText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Length of the UTF-8 sequence that starts with `lead` (1 for bytes that start none).
size_t sequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  return 1;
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
      size_t len = sequenceLength(static_cast<unsigned char>(text[i]));
      if (i + len > n) len = n - i;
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
