// MD5 against the RFC 1321 test suite and against OpenSSL's MD5 as an oracle.
#include "Classes/update/MD5.h"
#include "support/TempDir.h"
#include "support/RowName.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// OpenSSL's one-shot MD5, loaded at run time so the test needs no extra link line.
using OpenSslMd5Fn = unsigned char* (*)(const unsigned char*, size_t, unsigned char*);

// The lookup runs once, on the first call, and its result is kept for later calls. It is null when
// the library or the symbol can't be found, so each test that uses the oracle asserts on it first.
// The library handle is never closed, which keeps the returned pointer valid until the process
// ends.
OpenSslMd5Fn openSslMd5() {
  static OpenSslMd5Fn fn = [] {
    void* lib = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
    return lib ? reinterpret_cast<OpenSslMd5Fn>(dlsym(lib, "MD5")) : nullptr;
  }();
  return fn;
}

// Calls the loaded function without a null check, so callers must have asserted openSslMd5()
// beforehand. The hex text comes from the class under test, so a formatting error would appear on
// both sides of a comparison; the tests with literal digests and the hex test cover that.
std::string oracleHex(const std::vector<uint8_t>& bytes) {
  unsigned char out[16];
  openSslMd5()(bytes.data(), bytes.size(), out);
  return MD5::bytesToHexString(out, 16);
}

// The same length and seed give the same bytes on every run, so a failing length can be
// reproduced. Each byte is the low eight bits of one generator output.
std::vector<uint8_t> randomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// Messages are C strings and end at the first zero byte, so input with embedded zeros has a
// separate test.
struct RfcVector {
  const char* label;
  const char* message;
  const char* digest;
};

class Md5RfcSuite : public ::testing::TestWithParam<RfcVector> {};

TEST_P(Md5RfcSuite, PublishedDigestInLowerCase) {
  MD5 md5(std::string(GetParam().message));
  EXPECT_EQ(md5.toString(), GetParam().digest) << "message \"" << GetParam().message << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Rfc1321, Md5RfcSuite,
    ::testing::Values(
        RfcVector{"empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
        RfcVector{"a", "a", "0cc175b9c0f1b6a831c399e269772661"},
        RfcVector{"abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        RfcVector{"message digest", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        RfcVector{"alphabet", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        RfcVector{"letters and digits", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                  "d174ab98d277d9f5a5611c2c9f419d9f"},
        RfcVector{"eight times the ten digits", "1234567890123456789012345678901234567890123456789012345678901234567890123456"
                  "7890",
                  "57edf4a22be3c955ac49da2e2107b67a"}),
    testsupport::RowName());

// Lengths around the padding boundaries (56 bytes leave no room for the length in the block),
// whole blocks, and a large input that crosses many blocks.
class Md5Lengths : public ::testing::TestWithParam<size_t> {};

TEST_P(Md5Lengths, OneCallAndRandomSplitsMatchOpenSsl) {
  ASSERT_NE(openSslMd5(), nullptr) << "libcrypto.so.3 with MD5 not loadable";
  const size_t n = GetParam();
  const auto bytes = randomBytes(n, static_cast<uint32_t>(n) + 7);
  const std::string expected = oracleHex(bytes);

  MD5 whole(bytes.data(), bytes.size());
  EXPECT_EQ(whole.toString(), expected) << "length " << n << " in one update";

  std::mt19937 rng(static_cast<uint32_t>(n));
  // The generator is seeded once, outside the loop, so the eight rounds cut the same message at
  // different places.
  for (int round = 0; round < 8; ++round) {
    MD5 split;
    size_t pos = 0;
    while (pos < n) {
      // small pieces mostly, a larger one now and then, zero-length calls included
      size_t piece = rng() % 4 == 0 ? rng() % 200 : rng() % 9;
      // Keeps the last piece inside the buffer: with n = 55 and pos = 50, a drawn 8 becomes 5. A
      // zero piece leaves pos unchanged and the loop draws again. For n = 0 the loop never runs,
      // so the digest is taken without any update call.
      piece = std::min(piece, n - pos);
      split.update(bytes.data() + pos, piece);
      pos += piece;
    }
    EXPECT_EQ(split.toString(), expected) << "length " << n << ", split round " << round;
  }
}

// Padding needs one marker byte and eight length bytes: 55 + 1 + 8 fills a 64-byte block exactly,
// while 56 spills into a second one. 119 and 120 repeat that edge one block later.
INSTANTIATE_TEST_SUITE_P(Boundaries, Md5Lengths,
                         ::testing::Values(0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128,
                                           129, 1000, 1 << 20),
                         [](const auto& info) { return "Length" + std::to_string(info.param); });

TEST(Md5, DigestTwiceGivesTheSameBytes) {
  MD5 md5(std::string("abc"));
  const std::string first = md5.toString();
  const std::string second = md5.toString();
  EXPECT_EQ(first, "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(second, first);
  const uint8_t* raw = md5.digest();
  EXPECT_EQ(MD5::bytesToHexString(raw, 16), first);
}

TEST(Md5, DigestDescribesExactlyTheBytesGivenSoFar) {
  // Taking a digest does not disturb the message: more input extends it.
  MD5 md5(std::string("abc"));
  // The result is dropped on purpose; the call only has to finish a digest before more input
  // arrives. The two parts together form the alphabet message of the RFC table.
  md5.toString();
  md5.update(std::string("defghijklmnopqrstuvwxyz"));
  EXPECT_EQ(md5.toString(), "c3fcd3d76192e4007dfb496cca67e13b");
}

TEST(Md5, ResetStartsAnEmptyMessage) {
  MD5 md5(std::string("message digest"));
  // Taking a digest first means reset() has to clear a finished state as well as the absorbed
  // bytes.
  md5.toString();
  md5.reset();
  EXPECT_EQ(md5.toString(), "d41d8cd98f00b204e9800998ecf8427e");
  md5.reset();
  md5.update(std::string("a"));
  EXPECT_EQ(md5.toString(), "0cc175b9c0f1b6a831c399e269772661");
}

TEST(Md5, StringWithZeroBytesIsHashedOverItsFullLength) {
  // The explicit length keeps all four bytes; built from the literal alone, the string would stop
  // after "a". The last check fails if hashing ends at the first zero.
  const std::string text("a\0b\0", 4);
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  ASSERT_NE(openSslMd5(), nullptr);
  EXPECT_EQ(MD5(text).toString(), oracleHex(bytes));
  EXPECT_NE(MD5(text).toString(), MD5(std::string("a")).toString());
}

TEST(Md5, HexIsLowerCaseHighNibbleFirst) {
  // 0x0f checks that a leading zero digit is kept, and 0xa5 that the high nibble comes first.
  const uint8_t bytes[] = {0x00, 0x0f, 0xa5, 0xff};
  EXPECT_EQ(MD5::bytesToHexString(bytes, 4), "000fa5ff");
  EXPECT_EQ(MD5::bytesToHexString(bytes, 0), "");
}

class Md5Stream : public ::testing::Test {
 protected:
  // Must stay declared before path_, whose initializer calls it; members are initialized in
  // declaration order.
  testsupport::TempDir dir_{"md5_stream"};
  std::string path_ = dir_.file("data");
};

TEST_F(Md5Stream, ReadableStreamIsReadToItsEndAndClosed) {
  ASSERT_NE(openSslMd5(), nullptr);
  for (size_t n : {size_t(0), size_t(1023), size_t(1024), size_t(1025), size_t(5000)}) {
    const auto bytes = randomBytes(n, 99);
    {
      // Each size reuses the same path, so the old content is truncated. The enclosing block
      // closes the stream, which flushes the bytes before they are read back.
      std::ofstream out(path_, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(n));
    }
    std::ifstream in(path_, std::ios::binary);
    ASSERT_TRUE(in.is_open());
    MD5 md5(in);
    EXPECT_FALSE(in.is_open()) << "stream of " << n << " bytes left open";
    EXPECT_EQ(md5.toString(), oracleHex(bytes)) << "stream of " << n << " bytes";
  }
}

TEST_F(Md5Stream, FailedStreamGivesEmptyDigestAndStaysOpen) {
  {
    std::ofstream out(path_, std::ios::binary);
    out << "content";
  }
  std::ifstream in(path_, std::ios::binary);
  ASSERT_TRUE(in.is_open());
  // The file opened and has content, so the empty-message digest shows that the constructor read
  // nothing once the fail bit was set.
  in.setstate(std::ios::failbit);
  MD5 md5(in);
  EXPECT_TRUE(in.is_open());
  EXPECT_EQ(md5.toString(), "d41d8cd98f00b204e9800998ecf8427e");

  std::ifstream missing(path_ + ".missing", std::ios::binary);
  MD5 none(missing);
  EXPECT_EQ(none.toString(), "d41d8cd98f00b204e9800998ecf8427e");
}

// End of file alone is no failure: nothing is left to read, and the stream is closed.
TEST_F(Md5Stream, StreamAlreadyAtItsEndIsClosed) {
  { std::ofstream out(path_, std::ios::binary | std::ios::trunc); }
  std::ifstream in(path_, std::ios::binary);
  // Peeking into an empty file sets the end-of-file bit but not the fail bit, which is the state
  // this test needs; the following asserts confirm it.
  ASSERT_EQ(in.peek(), std::ifstream::traits_type::eof());
  ASSERT_TRUE(in.eof());
  ASSERT_FALSE(in.fail());
  MD5 md5(in);
  EXPECT_FALSE(in.is_open());
  EXPECT_EQ(md5.toString(), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Md5, CopiesAreIndependentValues) {
  MD5 a(std::string("abc"));
  MD5 b = a;
  // Only the copy is extended, and both digests are taken afterwards, so state shared between the
  // two objects would change the result for a.
  b.update(std::string("defghijklmnopqrstuvwxyz"));
  EXPECT_EQ(a.toString(), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(b.toString(), "c3fcd3d76192e4007dfb496cca67e13b");
}

}  // namespace
