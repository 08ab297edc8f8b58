// fuzz-libs: game_net
// The argument stream over arbitrary bytes: the input is both the packet a reader walks over and
// the program of reads it makes (kinds and counts), then the same fields are written over the
// shared block and must read back to the same values. No read may leave the stream, the count
// never goes negative, and refused reads leave the cursor where it was.
#include "Classes/net/PacketBuff.h"

#include <android/android_log_stub.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Field {
  int kind;
  uint64_t value;
  std::string text;
};

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static android_log::Capture* quiet = new android_log::Capture(true);
  quiet->clear();
  if (size < 1) return 0;

  // The packet: an exact-size heap copy, so a read one byte past it is caught.
  std::vector<char> packet(data, data + size);
  CommonFnArgs reader(packet.data(), static_cast<int>(size));
  const char* const start = packet.data();

  std::vector<Field> fields;
  size_t pc = 0;  // the program counter runs over the same bytes
  for (int step = 0; step < 64 && pc < size; ++step) {
    const int kind = data[pc++] % 15;
    const int n = pc < size ? static_cast<int8_t>(data[pc++]) : 0;  // may be negative
    char* const before = reader.GetData();
    const int left = reader.LeftBytes();
    Field f{kind, 0, {}};
    bool ok = true;
    switch (kind) {
      case 0: ok = reader.Enough(1); f.value = reader.ReadByte(); break;
      case 1: ok = reader.Enough(1); f.value = static_cast<uint64_t>(reader.ReadInt8()); break;
      case 2: ok = reader.Enough(2); f.value = reader.ReadWord(); break;
      case 3: ok = reader.Enough(2); f.value = static_cast<uint64_t>(reader.ReadInt16()); break;
      case 4: ok = reader.Enough(4); f.value = reader.ReadDWord(); break;
      case 5: ok = reader.Enough(4); f.value = static_cast<uint64_t>(reader.ReadInt()); break;
      case 6: {
        ok = reader.Enough(4);
        float v = reader.ReadFloat();
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        f.value = bits;
        break;
      }
      case 7: {
        ok = reader.Enough(8);
        double v = reader.ReadDouble();
        std::memcpy(&f.value, &v, 8);
        break;
      }
      case 8: ok = reader.Enough(8); f.value = static_cast<uint64_t>(reader.ReadInt64()); break;
      case 9: {
        f.text = reader.ReadString();
        ok = reader.GetData() != before;  // a counted string takes at least its 2 count bytes
        break;
      }
      case 10: f.text = reader.ReadString(n); ok = n >= 0 && left >= n; break;
      case 11: {
        f.text = reader.ReadCString();
        ok = reader.GetData() != before;
        check(f.text.find('\0') == std::string::npos);
        break;
      }
      case 12: {
        std::vector<char> out(n > 0 ? n : 0);
        ok = reader.ReadStream(out.data(), n);
        check(ok == (n >= 0 && left >= n));
        f.text.assign(out.data(), out.size());
        break;
      }
      case 13: {
        const char* p = reader.ReadStreamPtr(n);
        ok = p != nullptr;
        check(ok == (n >= 0 && left >= n));
        if (p && n > 0) f.text.assign(p, static_cast<size_t>(n));
        break;
      }
      case 14: reader.Advance(n); ok = n >= 0 && n <= left; break;
    }
    // The cursor stays inside the packet and agrees with the count.
    check(reader.LeftBytes() >= 0);
    check(reader.GetData() >= start && reader.GetData() + reader.LeftBytes() == start + size);
    if (!ok) {
      check(reader.GetData() == before && reader.LeftBytes() == left);
    } else if (kind != 14) {
      fields.push_back(f);
    }
  }

  // Write what was read over the shared block, then read it back.
  CommonFnArgs writer;
  for (const Field& f : fields) {
    switch (f.kind) {
      case 0: writer.WriteByte(static_cast<uint8_t>(f.value)); break;
      case 1: writer.WriteInt8(static_cast<int>(static_cast<int64_t>(f.value))); break;
      case 2: writer.WriteWord(static_cast<uint32_t>(f.value)); break;
      case 3: writer.WriteInt16(static_cast<int>(static_cast<int64_t>(f.value))); break;
      case 4: writer.WriteDWord(static_cast<uint32_t>(f.value)); break;
      case 5: writer.WriteInt(static_cast<int>(static_cast<int64_t>(f.value))); break;
      case 6: {
        uint32_t bits = static_cast<uint32_t>(f.value);
        float v;
        std::memcpy(&v, &bits, 4);
        writer.WriteFloat(v);
        break;
      }
      case 7: {
        double v;
        std::memcpy(&v, &f.value, 8);
        writer.WriteDouble(v);
        break;
      }
      case 8: writer.WriteInt64(static_cast<int64_t>(f.value)); break;
      case 9: writer.WriteString(f.text); break;
      case 11: writer.WriteCString(f.text); break;
      default: writer.WriteStream(f.text.data(), static_cast<int>(f.text.size())); break;
    }
  }
  check(writer.LeftBytes() <= CommonFnArgs::kSharedBufferSize);
  std::vector<char> copy(writer.GetData(), writer.GetData() + writer.LeftBytes());
  CommonFnArgs back(copy.data(), static_cast<int>(copy.size()));
  for (const Field& f : fields) {
    switch (f.kind) {
      case 0: check(back.ReadByte() == f.value); break;
      case 1: check(static_cast<uint64_t>(back.ReadInt8()) == f.value); break;
      case 2: check(back.ReadWord() == f.value); break;
      case 3: check(static_cast<uint64_t>(back.ReadInt16()) == f.value); break;
      case 4: check(back.ReadDWord() == f.value); break;
      case 5: check(static_cast<uint64_t>(back.ReadInt()) == f.value); break;
      case 6: {
        float v = back.ReadFloat();
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        check(bits == f.value);
        break;
      }
      case 7: {
        double v = back.ReadDouble();
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        check(bits == f.value);
        break;
      }
      case 8: check(static_cast<uint64_t>(back.ReadInt64()) == f.value); break;
      case 9: check(back.ReadString() == f.text); break;
      case 11: check(back.ReadCString() == f.text); break;
      default: check(back.ReadString(static_cast<int>(f.text.size())) == f.text); break;
    }
  }
  check(back.LeftBytes() == 0);
  return 0;
}
