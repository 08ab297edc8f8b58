// fuzz-libs: game_platform
// fuzz-runs: 100000
// Bridge texts built from hostile values (script texts, device names: any bytes). Whatever the
// values, a formatted text never holds a "|" the format did not put there, and its parsed form
// never holds a key the format does not have. The first input byte picks the format and the
// buffer size; the rest, cut at its NUL bytes, gives the values.
#include "Classes/platform/BridgeText.h"
#include "android/platform-mgr/native/PlatformMgr.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

size_t bars(const char* text) { return static_cast<size_t>(std::count(text, text + std::strlen(text), '|')); }

// The keys of a format: the text before each "=" of its pieces.
std::set<std::string> keysOf(const char* format) {
  std::set<std::string> keys;
  for (const std::string& piece : platform::split(format, "|")) keys.insert(piece.substr(0, piece.find('=')));
  return keys;
}

void check(const char* format, const char* text) {
  if (bars(text) > bars(format)) abort();
  const std::set<std::string> keys = keysOf(format);
  platform::Request request(text);
  if (request.size() > keys.size()) abort();
  for (const auto& kv : request.values()) {
    if (!keys.count(kv.first)) abort();
    if (kv.second.find('|') != std::string::npos) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned pick = data[0];
  std::vector<std::string> values;
  size_t start = 1;
  for (size_t i = 1; i <= size; ++i) {
    if (i < size && data[i] != 0) continue;
    values.emplace_back(reinterpret_cast<const char*>(data) + start, i - start);
    start = i + 1;
  }
  while (values.size() < 6) values.emplace_back();
  const char* v[6];
  for (int i = 0; i < 6; ++i) v[i] = values[static_cast<size_t>(i)].c_str();

  // From a whole buffer down to a few bytes, so texts are cut at every kind of place.
  char buffer[512];
  const size_t sizes[] = {sizeof buffer, 64, 17, 5};
  const size_t bufferSize = sizes[(pick >> 4) % 4];
  switch (pick % 8) {
    case 0: {
      const char* f = "GoodsId=%s|ProductId=%s|GoodsName=%s|TotalMoney=%s|PayDescription=%s|RoleId=%s|GoodsCount=1";
      formatBridgeText(buffer, bufferSize, f, v[0], v[1], v[2], v[3], v[4], v[5]);
      check(f, buffer);
      break;
    }
    case 1:
      formatBridgeText(buffer, bufferSize, "Id=%s|Extra=%s", v[0], v[1]);
      check("Id=%s|Extra=%s", buffer);
      break;
    case 2:
      formatBridgeText(buffer, bufferSize, "Account=%s|RoleLv=%d|", v[0], static_cast<int>(values[1].size()) - 3);
      check("Account=%s|RoleLv=%d|", buffer);
      break;
    case 3:
      formatBridgeText(buffer, bufferSize, "Id=%s|State=%s|FailReason=%s", v[0], v[1], v[2]);
      check("Id=%s|State=%s|FailReason=%s", buffer);
      break;
    case 4: {
      const char* f = "Name=%s|Desc=%s|Image=%s|Caption=%s|Link=%s";
      formatBridgeText(buffer, bufferSize, f, v[0], v[1], v[2], v[3], v[4]);
      check(f, buffer);
      break;
    }
    case 5:
      formatBridgeText(buffer, bufferSize, "ProductId=%s|TotalMoney=%s|Currency=%s|GoodsCount=1", v[0], v[1], v[2]);
      check("ProductId=%s|TotalMoney=%s|Currency=%s|GoodsCount=1", buffer);
      break;
    case 6: {
      // A value on its own: the input without its bars, possibly cut.
      bridgeValue(buffer, bufferSize, v[0]);
      std::string stripped = values[0];
      stripped.erase(std::remove(stripped.begin(), stripped.end(), '|'), stripped.end());
      if (stripped.compare(0, std::strlen(buffer), buffer) != 0) abort();
      break;
    }
    default: {
      // A text appended to a bridge text is taken as it is: only formatBridgeText strips.
      formatBridgeText(buffer, bufferSize, "Key=%s", v[0]);
      check("Key=%s", buffer);
      appendText(buffer, bufferSize, v[1]);
      if (std::strlen(buffer) >= bufferSize) abort();
      break;
    }
  }
  return 0;
}
