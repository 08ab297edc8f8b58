// The argument stream and the packet frame: byte tables of every encoding, reads short of bytes,
// writes that do not fit, and the packet block.
#include "Classes/net/PacketBuff.h"

#include <android/android_log_stub.h>
#include <android/log.h>
#include <gtest/gtest.h>
#include "support/RowName.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Each byte becomes two uppercase digits and a space, so {0x04, 0x00} gives "04 00 ". The four
// chars of buf are exactly those three plus the terminator. Bytes are taken as unsigned char
// because a signed 0xFF would widen to a negative int and print as eight digits.
std::string hex(const Bytes& b) {
  std::string s;
  char buf[4];
  for (unsigned char c : b) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    s += buf;
  }
  return s;
}

// What a fresh writer over the shared buffer holds after `write`.
Bytes written(const std::function<void(CommonFnArgs&)>& write) {
  // The default constructor starts at the beginning of the shared block, so whatever an earlier
  // writer put there is overwritten.
  CommonFnArgs args;
  write(args);
  // Nothing has been read from args, so GetData still points at the first byte written and
  // LeftBytes counts them all. The bytes are copied out because the next default-constructed
  // writer reuses the same memory.
  const auto* p = reinterpret_cast<const unsigned char*>(args.GetData());
  return Bytes(p, p + args.LeftBytes());
}

// Builds the full text expected of one logged assertion. Tests compare it exactly, so the line
// numbers passed in must equal those the implementation logs; moving an assertion there means
// updating the numbers here.
std::string assertText(const char* function, int line) {
  return std::string(kPacketBuffSource) + " function:" + function + " line:" + std::to_string(line);
}

// Every test starts with the shared block zeroed, as at load.
class StreamTest : public ::testing::Test {
 protected:
  // AWriteThatDoesNotFitWritesNoneOfItsBytes relies on this: it looks for a zero just past the
  // written data, which bytes left by an earlier test could spoil.
  void SetUp() override { std::memset(CommonFnArgs::ms_buf, 0, sizeof CommonFnArgs::ms_buf); }
  // GoogleTest builds a new fixture object for each test, so each one gets its own capture.
  android_log::Capture log;
};

//------------------------------------------------------------------------------------------------
// Encodings: each write against its bytes, and the matching read over those bytes.
//------------------------------------------------------------------------------------------------
struct EncodingCase {
  // Shown in failure messages beside the mismatch.
  const char* name;
  std::function<void(CommonFnArgs&)> write;
  Bytes bytes;
  // Reads the value back and checks it; returns a description of a mismatch, or "".
  std::function<std::string(CommonFnArgs&)> readBack;
};

// T is deduced from both the member function and the expected value, so the two must agree
// exactly. That is why the table writes uint8_t(255) and not 255, which would deduce int and fail
// to compile. Comparison is by ==, for floating point as well, since the bytes should give back
// the identical value.
template <typename T>
std::function<std::string(CommonFnArgs&)> expectRead(T (CommonFnArgs::*read)(), T expected) {
  return [read, expected](CommonFnArgs& a) -> std::string {
    T got = (a.*read)();
    if (got == expected) return "";
    // to_string promotes the 8-bit types to int, so a wrong byte is reported as a number and not
    // as a character.
    return "read " + std::to_string(got) + ", expected " + std::to_string(expected);
  };
}

// Strings need their own helper because to_string does not accept them. The spelled-out parameter
// type also selects the ReadString without arguments from its overloads; the one taking a length
// is tested with a lambda in the table.
std::function<std::string(CommonFnArgs&)> expectString(std::string (CommonFnArgs::*read)(), std::string expected) {
  return [read, expected](CommonFnArgs& a) -> std::string {
    std::string got = (a.*read)();
    return got == expected ? "" : "read \"" + got + "\", expected \"" + expected + "\"";
  };
}

class EncodingTest : public StreamTest, public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(EncodingTest, WritesTheBytesAndReadsThemBack) {
  const EncodingCase& c = GetParam();
  Bytes got = written(c.write);
  // Comparing the hex text instead of the vectors makes a failure print both byte sequences in a
  // readable form.
  EXPECT_EQ(hex(got), hex(c.bytes)) << c.name;

  // The test parameter is const while the reader takes a plain char pointer, so it gets a mutable
  // copy. Reading the table's bytes, not the ones just written, also keeps the two halves
  // independent: a wrong write cannot be hidden by a read with the matching error.
  Bytes copy = c.bytes;
  CommonFnArgs reader(reinterpret_cast<char*>(copy.data()), static_cast<int>(copy.size()));
  EXPECT_EQ(c.readBack(reader), "") << c.name;
  EXPECT_EQ(reader.LeftBytes(), 0) << c.name << ": the read takes exactly the bytes written";
  // Covers the write and the read together: neither may log an assertion when the bytes fit.
  EXPECT_TRUE(log.lines().empty()) << c.name;
}

// As a double this has the bit pattern 0x400921FB54442D18, so all eight bytes of its table row
// differ and any swap of bytes or halves shows up.
const double kPi = 3.141592653589793;

// Multi-byte values go low byte first. Narrow writes drop the high bits: 300 is 0x12C, leaving
// 0x2C, or 44; 70000 is 0x11170, leaving 0x1170, or 4464, stored as 70 11. Some rows read back
// with the other signedness to show that only the bytes are stored, so FE FF is -2 as Int16 and
// 65534 as Word. ReadString's strings carry a 16-bit count in front, while CStrings end with a
// NUL.
INSTANTIATE_TEST_SUITE_P(
    Fields, EncodingTest,
    ::testing::Values(
        EncodingCase{"Byte 255", [](CommonFnArgs& a) { a.WriteByte(255); }, {0xFF},
                     expectRead(&CommonFnArgs::ReadByte, uint8_t(255))},
        EncodingCase{"Int8 -1", [](CommonFnArgs& a) { a.WriteInt8(-1); }, {0xFF},
                     expectRead(&CommonFnArgs::ReadInt8, int8_t(-1))},
        EncodingCase{"Int8 -1 read as Byte", [](CommonFnArgs& a) { a.WriteInt8(-1); }, {0xFF},
                     expectRead(&CommonFnArgs::ReadByte, uint8_t(255))},
        EncodingCase{"Int8 300 keeps the low 8 bits", [](CommonFnArgs& a) { a.WriteInt8(300); }, {0x2C},
                     expectRead(&CommonFnArgs::ReadInt8, int8_t(44))},
        EncodingCase{"Word 70000 keeps the low 16 bits", [](CommonFnArgs& a) { a.WriteWord(70000); }, {0x70, 0x11},
                     expectRead(&CommonFnArgs::ReadWord, uint16_t(4464))},
        EncodingCase{"Int16 -2", [](CommonFnArgs& a) { a.WriteInt16(-2); }, {0xFE, 0xFF},
                     expectRead(&CommonFnArgs::ReadInt16, int16_t(-2))},
        EncodingCase{"Int16 -2 read as Word", [](CommonFnArgs& a) { a.WriteInt16(-2); }, {0xFE, 0xFF},
                     expectRead(&CommonFnArgs::ReadWord, uint16_t(65534))},
        EncodingCase{"DWord", [](CommonFnArgs& a) { a.WriteDWord(0x12345678u); }, {0x78, 0x56, 0x34, 0x12},
                     expectRead(&CommonFnArgs::ReadDWord, uint32_t(0x12345678u))},
        EncodingCase{"Int -2", [](CommonFnArgs& a) { a.WriteInt(-2); }, {0xFE, 0xFF, 0xFF, 0xFF},
                     expectRead(&CommonFnArgs::ReadInt, int32_t(-2))},
        EncodingCase{"Float 1.5", [](CommonFnArgs& a) { a.WriteFloat(1.5f); }, {0x00, 0x00, 0xC0, 0x3F},
                     expectRead(&CommonFnArgs::ReadFloat, 1.5f)},
        EncodingCase{"Double pi", [](CommonFnArgs& a) { a.WriteDouble(kPi); },
                     {0x18, 0x2D, 0x44, 0x54, 0xFB, 0x21, 0x09, 0x40},
                     expectRead(&CommonFnArgs::ReadDouble, kPi)},
        EncodingCase{"Int64 1", [](CommonFnArgs& a) { a.WriteInt64(1); }, {1, 0, 0, 0, 0, 0, 0, 0},
                     expectRead(&CommonFnArgs::ReadInt64, int64_t(1))},
        EncodingCase{"Int64 low word first", [](CommonFnArgs& a) { a.WriteInt64(0x0102030405060708LL); },
                     {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01},
                     expectRead(&CommonFnArgs::ReadInt64, int64_t(0x0102030405060708LL))},
        EncodingCase{"Int64 -1", [](CommonFnArgs& a) { a.WriteInt64(-1); }, Bytes(8, 0xFF),
                     expectRead(&CommonFnArgs::ReadInt64, int64_t(-1))},
        EncodingCase{"String empty", [](CommonFnArgs& a) { a.WriteString(""); }, {0x00, 0x00},
                     expectString(&CommonFnArgs::ReadString, "")},
        EncodingCase{"String with NUL inside", [](CommonFnArgs& a) { a.WriteString(std::string("a\0b", 3)); },
                     {0x03, 0x00, 'a', 0x00, 'b'}, expectString(&CommonFnArgs::ReadString, std::string("a\0b", 3))},
        EncodingCase{"String UTF-8", [](CommonFnArgs& a) { a.WriteString("\xC3\xA9"); }, {0x02, 0x00, 0xC3, 0xA9},
                     expectString(&CommonFnArgs::ReadString, "\xC3\xA9")},
        EncodingCase{"CString abc", [](CommonFnArgs& a) { a.WriteCString("abc"); }, {'a', 'b', 'c', 0x00},
                     expectString(&CommonFnArgs::ReadCString, "abc")},
        EncodingCase{"CString empty", [](CommonFnArgs& a) { a.WriteCString(""); }, {0x00},
                     expectString(&CommonFnArgs::ReadCString, "")},
        EncodingCase{"Stream read as String n", [](CommonFnArgs& a) { a.WriteStream("x\0z", 3); }, {'x', 0, 'z'},
                     [](CommonFnArgs& a) -> std::string {
                       // WriteStream stores no count, so the reader has to supply the length
                       // itself.
                       std::string got = a.ReadString(3);
                       // The explicit length keeps the part after the NUL; building the string
                       // from the literal alone would stop at "x".
                       return got == std::string("x\0z", 3) ? "" : "read \"" + got + "\"";
                     }},
        EncodingCase{"Stream", [](CommonFnArgs& a) { a.WriteStream("\x01\x02\x03", 3); }, {1, 2, 3},
                     [](CommonFnArgs& a) -> std::string {
                       char out[3];
                       if (!a.ReadStream(out, 3)) return "ReadStream failed";
                       return std::memcmp(out, "\x01\x02\x03", 3) == 0 ? "" : "wrong bytes";
                     }}),
    testsupport::RowName());

// Fields are packed without padding: the DWord starts at offset 1, the Double at 5, the String at
// 13 and the Int16 at 17. Reads must therefore cope with addresses that are not multiples of the
// field size.
TEST_F(StreamTest, FieldsFollowEachOtherUnaligned) {
  CommonFnArgs args;
  args.WriteByte(7);
  args.WriteDWord(0xAABBCCDD);
  args.WriteDouble(-0.5);
  args.WriteString("hi");
  args.WriteInt16(-300);
  // The String takes 4 bytes, two for its count and two for "hi", which makes 19 in total.
  ASSERT_EQ(args.LeftBytes(), 1 + 4 + 8 + 4 + 2);

  // This reader looks straight at the writer's block, so no other default-constructed writer may
  // write until the reads are done.
  CommonFnArgs reader(args.GetData(), args.LeftBytes());
  EXPECT_EQ(reader.ReadByte(), 7);
  EXPECT_EQ(reader.ReadDWord(), 0xAABBCCDDu);
  EXPECT_EQ(reader.ReadDouble(), -0.5);
  EXPECT_EQ(reader.ReadString(), "hi");
  EXPECT_EQ(reader.ReadInt16(), -300);
  EXPECT_EQ(reader.LeftBytes(), 0);
}

// 70 chunks of 1000 bytes fit in the shared block but not in 16 bits: GetSize gives 70000 - 65536
// = 4464, while LeftBytes keeps the full count.
TEST_F(StreamTest, SizeIsTheLow16BitsOfTheCount) {
  CommonFnArgs args;
  std::string chunk(1000, 'x');
  for (int i = 0; i < 70; ++i) args.WriteStream(chunk.data(), 1000);
  EXPECT_EQ(args.LeftBytes(), 70000);
  EXPECT_EQ(args.GetSize(), 4464);
}

// With nothing left, -5 counts as available because -5 <= 0; an unsigned comparison would turn it
// into a huge number and say no. So Enough alone does not reject a negative length, and the read
// functions have to do that themselves, as the negative rows of the short-read table check.
TEST_F(StreamTest, EnoughComparesSigned) {
  char byte = 0;
  CommonFnArgs empty(&byte, 0);
  EXPECT_TRUE(empty.Enough(0));
  EXPECT_TRUE(empty.Enough(-5));
  EXPECT_FALSE(empty.Enough(1));
}

// A second writer begins at the start of the same block, so its 2 replaces the first writer's 1
// even though the first object is still alive. One script stream has to be finished with before
// the next is filled.
TEST_F(StreamTest, ScriptStreamsShareTheOneBlock) {
  CommonFnArgs first;
  first.WriteDWord(1);
  CommonFnArgs second;
  second.WriteDWord(2);
  EXPECT_EQ(first.GetData(), second.GetData());
  CommonFnArgs reader(first.GetData(), first.LeftBytes());
  EXPECT_EQ(reader.ReadDWord(), 2u);
}

//------------------------------------------------------------------------------------------------
// Reads short of bytes: the consistency lines, the value 0 / "", and the cursor left in place.
//------------------------------------------------------------------------------------------------
struct ShortReadCase {
  const char* name;
  Bytes bytes;
  std::function<bool(CommonFnArgs&)> read;  // true when the read gave its "nothing" value
  // Function name and line number of each expected assertion, in the order logged. An outer
  // function comes before the helper it calls.
  std::vector<std::pair<const char*, int>> lines;
};

class ShortReadTest : public StreamTest, public ::testing::WithParamInterface<ShortReadCase> {};

TEST_P(ShortReadTest, WritesItsLinesAndKeepsTheCursor) {
  const ShortReadCase& c = GetParam();
  Bytes copy = c.bytes;
  copy.push_back(0xEE);  // a byte past the stream that must never be read
  // The size leaves out the extra byte. The reader is made after the push_back, which may move the
  // vector's storage; the extra byte also gives the rows with no bytes a real address, since
  // data() of an empty vector may be null.
  CommonFnArgs reader(reinterpret_cast<char*>(copy.data()), static_cast<int>(c.bytes.size()));
  EXPECT_TRUE(c.read(reader)) << c.name;
  // Count and pointer are checked separately, as a failed read must change neither. This matters
  // most for the String row with count 5 and only two characters: the count itself reads fine, yet
  // the cursor has to end up in front of it again.
  EXPECT_EQ(reader.LeftBytes(), static_cast<int>(c.bytes.size())) << c.name;
  EXPECT_EQ(reader.GetData(), reinterpret_cast<char*>(copy.data())) << c.name;

  std::vector<std::string> got;
  for (const auto& l : log.lines()) got.push_back(l.text);
  std::vector<std::string> want;
  for (const auto& [fn, line] : c.lines) want.push_back(assertText(fn, line));
  // Whole lists are compared, so an additional, missing or reordered line fails the test.
  EXPECT_EQ(got, want) << c.name;
  for (const auto& l : log.lines()) {
    EXPECT_EQ(l.tag, "engine assert");
    EXPECT_EQ(l.priority, ANDROID_LOG_ERROR);
  }
}

// Fixed-size rows stop one byte short of what they need, or have none at all. Reads built on other
// reads log twice: with a single byte, ReadString reports first and then ReadWord, which it uses
// for the count. When the count is readable but the characters are missing, only ReadStreamPtr
// reports. Negative lengths are refused with the same lines as lengths that are too large.
INSTANTIATE_TEST_SUITE_P(
    Reads, ShortReadTest,
    ::testing::Values(
        ShortReadCase{"Byte", {}, [](CommonFnArgs& a) { return a.ReadByte() == 0; }, {{"ReadByte", 153}}},
        ShortReadCase{"Word", {1}, [](CommonFnArgs& a) { return a.ReadWord() == 0; }, {{"ReadWord", 162}}},
        ShortReadCase{"DWord", {1, 2, 3}, [](CommonFnArgs& a) { return a.ReadDWord() == 0; }, {{"ReadDWord", 171}}},
        ShortReadCase{"Int8", {}, [](CommonFnArgs& a) { return a.ReadInt8() == 0; }, {{"ReadInt8", 180}}},
        ShortReadCase{"Int16", {9}, [](CommonFnArgs& a) { return a.ReadInt16() == 0; }, {{"ReadInt16", 189}}},
        ShortReadCase{"Int", {1, 2}, [](CommonFnArgs& a) { return a.ReadInt() == 0; }, {{"ReadInt", 198}}},
        ShortReadCase{"Float", {1, 2, 3}, [](CommonFnArgs& a) { return a.ReadFloat() == 0.0f; }, {{"ReadFloat", 208}}},
        ShortReadCase{"Double", Bytes(7, 1), [](CommonFnArgs& a) { return a.ReadDouble() == 0.0; }, {{"ReadDouble", 217}}},
        ShortReadCase{"Int64", Bytes(7, 1), [](CommonFnArgs& a) { return a.ReadInt64() == 0; }, {{"ReadInt64", 226}}},
        ShortReadCase{"String without its count", {5},
                      [](CommonFnArgs& a) { return a.ReadString().empty(); }, {{"ReadString", 235}, {"ReadWord", 162}}},
        ShortReadCase{"String shorter than its count", {5, 0, 'a', 'b'},
                      [](CommonFnArgs& a) { return a.ReadString().empty(); }, {{"ReadStreamPtr", 274}}},
        ShortReadCase{"String(n) short", {'a', 'b'},
                      [](CommonFnArgs& a) { return a.ReadString(3).empty(); }, {{"ReadString", 242}, {"ReadStreamPtr", 274}}},
        ShortReadCase{"String(n) negative", {'a', 'b'},
                      [](CommonFnArgs& a) { return a.ReadString(-1).empty(); }, {{"ReadString", 242}, {"ReadStreamPtr", 274}}},
        ShortReadCase{"CString without NUL", {'a', 'b', 'c'},
                      [](CommonFnArgs& a) { return a.ReadCString().empty(); }, {{"ReadCString", 250}}},
        ShortReadCase{"CString on nothing", {}, [](CommonFnArgs& a) { return a.ReadCString().empty(); },
                      {{"ReadCString", 250}}},
        ShortReadCase{"Stream short", {1, 2},
                      [](CommonFnArgs& a) {
                        // The 7s show that a refused ReadStream leaves the destination alone
                        // instead of copying the two bytes it has.
                        char out[3] = {7, 7, 7};
                        return !a.ReadStream(out, 3) && out[0] == 7;
                      },
                      {{"ReadStream", 257}}},
        ShortReadCase{"Stream negative", {1, 2},
                      [](CommonFnArgs& a) {
                        char out[1];
                        return !a.ReadStream(out, -1);
                      },
                      {{"ReadStream", 257}}},
        ShortReadCase{"StreamPtr short", {1}, [](CommonFnArgs& a) { return a.ReadStreamPtr(2) == nullptr; },
                      {{"ReadStreamPtr", 274}}},
        ShortReadCase{"StreamPtr negative", {1}, [](CommonFnArgs& a) { return a.ReadStreamPtr(-4) == nullptr; },
                      {{"ReadStreamPtr", 274}}}),
    testsupport::RowName());

// Both bytes are still there after the failed read, so the following ReadWord takes 1 as its low
// byte and 2 as its high byte, giving 0x0201.
TEST_F(StreamTest, AShortReadLeavesTheNextReadAtTheSamePlace) {
  Bytes bytes = {1, 2};
  CommonFnArgs reader(reinterpret_cast<char*>(bytes.data()), 2);
  char out[3];
  EXPECT_FALSE(reader.ReadStream(out, 3));
  EXPECT_EQ(reader.ReadWord(), 0x0201);
}

TEST_F(StreamTest, AStreamWithoutABlockReadsNothing) {
  // Scripts can make one with a count and no bytes: only Enough means something.
  CommonFnArgs blockless(nullptr, 100);
  // Enough looks at the count alone, so it says yes here although there is no memory behind it.
  // Reads need their own check for a null block, or this yes would lead them to dereference it.
  EXPECT_TRUE(blockless.Enough(100));
  EXPECT_EQ(blockless.ReadDWord(), 0u);
  EXPECT_EQ(blockless.ReadCString(), "");
  EXPECT_EQ(blockless.ReadString(4), "");
  // None of the refused reads used up any of the count.
  EXPECT_EQ(blockless.LeftBytes(), 100);
  // Advance is refused as well and logs its own line, so the null pointer is not moved to a small
  // invalid address that would pass a null check.
  blockless.Advance(4);
  EXPECT_EQ(blockless.LeftBytes(), 100);
  EXPECT_TRUE(log.has(assertText("ReadDWord", 171)));
  EXPECT_TRUE(log.has(assertText("Advance", 140)));
}

//------------------------------------------------------------------------------------------------
// Writes bounded by their block.
//------------------------------------------------------------------------------------------------
TEST_F(StreamTest, TheSharedBlockHoldsExactly102400Bytes) {
  CommonFnArgs args;
  std::string chunk(1024, 'z');
  // 100 times 1024 is 102400, the exact capacity. The last chunk ends on the block's final byte
  // and must still be accepted without a log line, which catches a bound that is off by one.
  for (int i = 0; i < 100; ++i) args.WriteStream(chunk.data(), 1024);
  ASSERT_EQ(args.LeftBytes(), 102400);
  EXPECT_TRUE(log.lines().empty());

  args.WriteByte(1);
  args.WriteDWord(1);
  args.WriteString("x");
  // Even an empty CString needs one byte for its NUL, so it does not fit in a full block.
  args.WriteCString("");
  args.WriteStream("a", 1);
  EXPECT_EQ(args.LeftBytes(), 102400) << "writes past the block change nothing";
  EXPECT_TRUE(log.has(assertText("WriteByte", 70)));
  EXPECT_TRUE(log.has(assertText("WriteDWord", 90)));
  EXPECT_TRUE(log.has(assertText("WriteString", 126)));
  EXPECT_TRUE(log.has(assertText("WriteCString", 133)));
  EXPECT_TRUE(log.has(assertText("WriteStream", 119)));
}

TEST_F(StreamTest, AWriteThatDoesNotFitWritesNoneOfItsBytes) {
  CommonFnArgs args;
  // Leaves three bytes free, one fewer than each of the next two writes needs.
  std::string fill(102400 - 3, 'f');
  args.WriteStream(fill.data(), static_cast<int>(fill.size()));
  args.WriteDWord(0xFFFFFFFF);  // 4 bytes into 3 free
  args.WriteString("ab");       // 4 bytes into 3 free
  EXPECT_EQ(args.LeftBytes(), 102400 - 3);
  // The first free byte is still zero from SetUp. A DWord written in part would have left 0xFF
  // here, and a String that stored its count before checking the room for its characters would
  // have left 2.
  EXPECT_EQ(CommonFnArgs::ms_buf[102400 - 3], 0);
  // Two bytes and then one fill the gap exactly, which shows that the refused writes did not move
  // the write position.
  args.WriteWord(0x0102);
  args.WriteByte(3);
  EXPECT_EQ(args.LeftBytes(), 102400);
}

// 70000 bytes would fit in the block, but the count field stops at 65535. Cutting the count down
// would store 4464 in front of 70000 characters, and a reader would take the rest for the next
// fields.
TEST_F(StreamTest, ACountedStringLongerThanItsCountCanHoldIsRefused) {
  CommonFnArgs args;
  args.WriteString(std::string(70000, 's'));
  EXPECT_EQ(args.LeftBytes(), 0);
  EXPECT_TRUE(log.has(assertText("WriteString", 126)));
}

TEST_F(StreamTest, ANegativeOrSourcelessWriteStreamIsRefused) {
  CommonFnArgs args;
  args.WriteStream("abc", -1);
  args.WriteStream(nullptr, 3);
  EXPECT_EQ(args.LeftBytes(), 0);
  // One line for each refused write.
  EXPECT_EQ(log.lines().size(), 2u);
}

TEST_F(StreamTest, AReceivedPacketsStreamCannotBeWritten) {
  Bytes bytes = {1, 2, 3, 4};
  // The reader is told of two bytes although the array has four, so a write running past the given
  // size would land in bytes[2] and be seen, without leaving the array.
  CommonFnArgs reader(reinterpret_cast<char*>(bytes.data()), 2);
  reader.WriteWord(0xFFFF);
  EXPECT_EQ(reader.LeftBytes(), 2);
  EXPECT_EQ(bytes[2], 3);
  EXPECT_TRUE(log.has(assertText("WriteWord", 80)));
}

TEST_F(StreamTest, AWriterThatWasPartlyReadKeepsItsBlockEnd) {
  CommonFnArgs args;
  std::string fill(102400, 'f');
  args.WriteStream(fill.data(), 102400);
  // 'f' is 0x66, so four of them read as 0x66666666. Reading lowers LeftBytes to 102396 but frees
  // no room for writing: capacity is measured to the end of the block, not from the read position.
  EXPECT_EQ(args.ReadDWord(), 0x66666666u);
  args.WriteByte(1);  // the block end is where it was: still full
  EXPECT_EQ(args.LeftBytes(), 102396);
  EXPECT_TRUE(log.has(assertText("WriteByte", 70)));
}

//------------------------------------------------------------------------------------------------
// PacketBuff
//------------------------------------------------------------------------------------------------
TEST(PacketBuffTest, AFrameOfFourBytesHoldsJustTheCode) {
  // The frame begins with its total length and then the code, both 16 bits with the low byte
  // first. Length 4 is 04 00, and 300 is 0x012C, stored as 2C 01.
  PacketBuff packet(4);
  packet.SetOpcode(300);
  const auto* b = reinterpret_cast<const unsigned char*>(packet.GetBuffer());
  EXPECT_EQ(hex(Bytes(b, b + 4)), hex({0x04, 0x00, 0x2C, 0x01}));
  EXPECT_EQ(packet.GetTotalLength(), 4);
  EXPECT_EQ(packet.GetOpcode(), 300);
}

TEST(PacketBuffTest, ACopyHasEqualBytesInABlockOfItsOwn) {
  PacketBuff packet(9);
  // The data starts at the code, right after the length: 7 as the code in two bytes, then five
  // characters. With the 2-byte length that fills all 9 bytes.
  packet.SetOpcodeData("\x07\x00hello", 7);
  PacketBuff copy(packet);
  EXPECT_NE(copy.GetBuffer(), packet.GetBuffer());
  // Explicit lengths are needed because the header contains zero bytes that would end a plain C
  // string early.
  EXPECT_EQ(std::string(copy.GetBuffer(), 9), std::string(packet.GetBuffer(), 9));
  EXPECT_EQ(std::string(copy.GetBuffer() + 4, 5), "hello");
}

TEST(PacketBuffTest, DataThatDoesNotFitIsRefused) {
  android_log::Capture log;
  PacketBuff packet(6);
  // Fills everything after the length field with a pattern, so that a partial copy by either
  // refused call would show.
  std::memset(packet.GetBuffer() + 2, 0x55, 4);
  // SetData starts at offset 4, which leaves two bytes of a 6-byte packet; SetOpcodeData starts at
  // offset 2 and has four. Each call is one byte too long.
  packet.SetData("abc", 3);
  packet.SetOpcodeData("abcde", 5);
  EXPECT_EQ(std::string(packet.GetBuffer() + 2, 4), "\x55\x55\x55\x55");
  EXPECT_TRUE(log.has(assertText("SetData", 53)));
  EXPECT_TRUE(log.has(assertText("SetOpcodeData", 46)));
  packet.SetData("ab", 2);
  packet.SetOpcodeData("xy", 2);
  // The second call writes just the code bytes in front and leaves the payload "ab" from the first
  // in place.
  EXPECT_EQ(std::string(packet.GetBuffer() + 2, 4), "xyab");
}

TEST(PacketBuffTest, ALengthBelowTheHeaderStillHasAHeaderBlock) {
  android_log::Capture log;
  PacketBuff packet(1);
  // The requested length is reported unchanged, even though the block behind it is larger.
  EXPECT_EQ(packet.GetTotalLength(), 1);
  packet.SetOpcode(0xABCD);  // inside the 4-byte block, not past a 1-byte one
  EXPECT_EQ(packet.GetOpcode(), 0xABCD);
  // Room for data is the total length minus the 4-byte header, which is negative here. The size
  // check has to treat that as no room and not as a large unsigned number.
  packet.SetData("x", 1);
  EXPECT_TRUE(log.has(assertText("SetData", 53)));
  // A copy has to take the whole 4-byte block. Copying just the 1 byte given by the total length
  // would lose the code, which sits at offsets 2 and 3.
  PacketBuff copy(packet);
  EXPECT_EQ(copy.GetOpcode(), 0xABCD);
}

}  // namespace

namespace {

TEST(PacketBuffTest, HeapPacketsOfBothKindsAreFreedByDelete) {
  // Create puts the block in the object's own allocation; new keeps it apart. `delete` frees
  // either (the sanitizer build checks the pairing).
  PacketBuff* inlineBlock = PacketBuff::Create(70);
  ASSERT_NE(inlineBlock, nullptr);
  EXPECT_EQ(inlineBlock->GetTotalLength(), 70);
  // 66 bytes after the 4-byte header fill the packet to its last byte. The temporary string lives
  // until the call returns, so the data must be copied during the call.
  inlineBlock->SetData(std::string(66, 'i').data(), 66);
  // Copying a packet made by Create with plain new gives the second layout, with equal contents
  // but a block that does not depend on the original.
  auto* separate = new PacketBuff(*inlineBlock);
  EXPECT_EQ(std::string(separate->GetBuffer(), 70), std::string(inlineBlock->GetBuffer(), 70));
  delete inlineBlock;
  delete separate;
  // Length 0 goes through Create's path for short lengths: there must still be a header-sized
  // block, or the SetOpcode below would write outside the allocation.
  PacketBuff* tiny = PacketBuff::Create(0);
  ASSERT_NE(tiny, nullptr);
  tiny->SetOpcode(1);
  delete tiny;
}

}  // namespace
