// ZynManifest: readers of the updater's three text formats.
//
// All three are whitespace-separated tokens (space, tab, line feed, carriage return, vertical
// tab, form feed); a name therefore holds no whitespace. Reading stops at the first incomplete
// group and the groups before it count.
//   packaged manifest "upgrade/add.cfg": version, then (name, md5, size) per packaged file
//   downloaded-files manifest "downres.md5": (name, md5) per downloaded file, the last wins
//   server file list: one ignored token, then (name, md5, size) per file of the version
//
// The readers take the bytes as they are (no NUL terminator needed; a NUL byte is part of a
// token). Thread safety: stateless.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "Classes/update/ZynMd5Map.h"

class ZynManifest {
 public:
  // Splits `text` into tokens, one call per token: `next(token)` gives false at the end.
  // Inline: a manifest has hundreds of thousands of tokens.
  class TokenReader {
   public:
    explicit TokenReader(std::string_view text) : m_p(text.data()), m_end(text.data() + text.size()) {}
    bool next(std::string_view& token) {
      const char* p = m_p;
      while (p != m_end && IsSpace(*p)) ++p;
      if (p == m_end) {
        m_p = p;
        return false;
      }
      const char* start = p;
      while (p != m_end && !IsSpace(*p)) ++p;
      token = std::string_view(start, static_cast<size_t>(p - start));
      m_p = p;
      return true;
    }

   private:
    const char* m_p;
    const char* m_end;
  };

  // The C locale's isspace bytes: space, tab, line feed, vertical tab, form feed, carriage return.
  static bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

  // Reads a packaged manifest kept by `map` (adopted) into it. `version` gets the first token
  // (left unchanged when the text has none). Returns the number of entries read.
  static size_t ReadPackaged(ZynMd5Map& map, std::string text, std::string* version);
  // Reads a downloaded-files manifest into `map` (adopted; an existing name is overwritten).
  static size_t ReadDownloaded(ZynMd5Map& map, std::string text);

  // Calls `fn(name, md5, size)` for each complete triple of a server file list, in list order.
  template <typename Fn>
  static size_t ReadServerList(std::string_view text, Fn&& fn) {
    TokenReader reader(text);
    std::string_view first, name, md5, size;
    if (!reader.next(first)) return 0;
    size_t n = 0;
    while (reader.next(name) && reader.next(md5) && reader.next(size)) {
      fn(name, md5, ParseSize(size));
      ++n;
    }
    return n;
  }

  // Reads a server file list and calls `fn(name, md5, size)`, in list order, for each complete
  // triple that is not up to date (see IsUpToDate). Returns the number of triples read.
  static size_t CollectOutdated(
      const ZynMd5Map& down, const ZynMd5Map& pack, std::string_view text,
      const std::function<void(std::string_view, std::string_view, int32_t)>& fn);

  // True when a file listed with `md5` needs no download: the downloaded table holds the name
  // with exactly that md5, or it does not hold the name and the packaged table does. Digests
  // compare as exact strings (an upper-case digest never matches).
  static bool IsUpToDate(const ZynMd5Map& down, const ZynMd5Map& pack, std::string_view name,
                         std::string_view md5);

  // A size token as the C library's atoi reads it: optional sign, then decimal digits up to the
  // first other byte; no digits give 0. Values beyond the 32-bit range saturate.
  static int32_t ParseSize(std::string_view token);
};
