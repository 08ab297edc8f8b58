#include "Classes/update/MD5.h"

#include <cstring>

const char MD5::HEX[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                           '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
const uint8_t MD5::PADDING[64] = {0x80};

//----------------------------------------------------------------------------------------------
// The four round functions and one step of each round (RFC 1321, section 3.4).
//
// Each step depends on the step before through `b` only, so the steps are written to leave as
// few operations as possible after `b` is known: the message word and the constant are added to
// `a` first, F uses its select form, and G = (b & d) | (c & ~d) is split into two parts whose
// bits never overlap, so they may be added and the part without `b` goes first.
//----------------------------------------------------------------------------------------------
namespace {

inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

#define FF(a, b, c, d, x, s, ac)         \
  do {                                   \
    (a) += (x) + (ac);                   \
    (a) += (((c) ^ (d)) & (b)) ^ (d);    \
    (a) = rotl((a), (s)) + (b);          \
  } while (0)

#define GG(a, b, c, d, x, s, ac)         \
  do {                                   \
    (a) += (x) + (ac) + ((c) & ~(d));    \
    (a) += (b) & (d);                    \
    (a) = rotl((a), (s)) + (b);          \
  } while (0)

#define HH(a, b, c, d, x, s, ac)         \
  do {                                   \
    (a) += (x) + (ac);                   \
    (a) += (b) ^ ((c) ^ (d));            \
    (a) = rotl((a), (s)) + (b);          \
  } while (0)

#define II(a, b, c, d, x, s, ac)         \
  do {                                   \
    (a) += (x) + (ac);                   \
    (a) += (c) ^ ((b) | ~(d));           \
    (a) = rotl((a), (s)) + (b);          \
  } while (0)

//----------------------------------------------------------------------------------------------
// Construction and reset
//----------------------------------------------------------------------------------------------
MD5::MD5() { reset(); }

MD5::MD5(const void* input, size_t length) {
  reset();
  update(input, length);
}

MD5::MD5(const std::string& text) {
  reset();
  update(text);
}

MD5::MD5(std::ifstream& stream) {
  reset();
  update(stream);
}

void MD5::reset() {
  finished = false;
  count[0] = count[1] = 0;
  state[0] = 0x67452301;
  state[1] = 0xefcdab89;
  state[2] = 0x98badcfe;
  state[3] = 0x10325476;
}

//----------------------------------------------------------------------------------------------
// Input
//----------------------------------------------------------------------------------------------
void MD5::update(const uint8_t* input, size_t length) {
  finished = false;
  uint32_t index = (count[0] >> 3) & 0x3f;
  // 64-bit bit count in two words: low word, its carry, then the high bits of the byte count.
  const uint64_t bits = static_cast<uint64_t>(length) << 3;
  const uint32_t low = static_cast<uint32_t>(bits);
  count[0] += low;
  if (count[0] < low) ++count[1];
  count[1] += static_cast<uint32_t>(static_cast<uint64_t>(length) >> 29);

  const size_t partLen = 64 - index;
  size_t i = 0;
  if (length >= partLen) {
    std::memcpy(&buffer[index], input, partLen);
    transform(buffer);
    for (i = partLen; i + 63 < length; i += 64) transform(&input[i]);
    index = 0;
  }
  if (length > i) std::memcpy(&buffer[index], &input[i], length - i);
}

void MD5::update(const void* input, size_t length) {
  update(static_cast<const uint8_t*>(input), length);
}

void MD5::update(const std::string& text) { update(text.data(), text.size()); }

void MD5::update(std::ifstream& stream) {
  // Only a failed or bad stream is left alone; one that is merely at its end is closed.
  if (stream.fail()) return;
  char block[1024];
  while (!stream.eof()) {
    stream.read(block, sizeof block);
    const std::streamsize got = stream.gcount();
    if (got > 0) update(block, static_cast<size_t>(got));
    if (stream.bad() || (stream.fail() && !stream.eof())) break;  // read error
  }
  stream.close();
}

//----------------------------------------------------------------------------------------------
// Output
//----------------------------------------------------------------------------------------------
const uint8_t* MD5::digest() {
  if (!finished) {
    final();
    finished = true;
  }
  return result;
}

std::string MD5::toString() { return bytesToHexString(digest(), 16); }

std::string MD5::bytesToHexString(const uint8_t* input, size_t length) {
  std::string out;
  out.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    out.push_back(HEX[input[i] >> 4]);
    out.push_back(HEX[input[i] & 0x0f]);
  }
  return out;
}

// Pads a copy of the running state, so the message itself is untouched: the digest can be read
// any number of times and always describes exactly the bytes given so far.
void MD5::final() {
  MD5 tail(*this);
  uint8_t bits[8];
  tail.encode(count, bits, 8);
  const uint32_t index = (count[0] >> 3) & 0x3f;
  const uint32_t padLen = index < 56 ? 56 - index : 120 - index;
  tail.update(PADDING, padLen);
  tail.update(bits, 8);
  encode(tail.state, result, 16);
}

//----------------------------------------------------------------------------------------------
// Block transform and little-endian conversion
//----------------------------------------------------------------------------------------------
void MD5::encode(const uint32_t* input, uint8_t* output, size_t length) {
  for (size_t i = 0, j = 0; j < length; ++i, j += 4) {
    output[j] = static_cast<uint8_t>(input[i]);
    output[j + 1] = static_cast<uint8_t>(input[i] >> 8);
    output[j + 2] = static_cast<uint8_t>(input[i] >> 16);
    output[j + 3] = static_cast<uint8_t>(input[i] >> 24);
  }
}

void MD5::decode(const uint8_t* input, uint32_t* output, size_t length) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(output, input, length);
#else
  for (size_t i = 0, j = 0; j < length; ++i, j += 4) {
    output[i] = static_cast<uint32_t>(input[j]) | (static_cast<uint32_t>(input[j + 1]) << 8) |
                (static_cast<uint32_t>(input[j + 2]) << 16) |
                (static_cast<uint32_t>(input[j + 3]) << 24);
  }
#endif
}

void MD5::transform(const uint8_t block[64]) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t x[16];
  decode(block, x, 64);

  // Round 1
  FF(a, b, c, d, x[ 0],  7, 0xd76aa478);
  FF(d, a, b, c, x[ 1], 12, 0xe8c7b756);
  FF(c, d, a, b, x[ 2], 17, 0x242070db);
  FF(b, c, d, a, x[ 3], 22, 0xc1bdceee);
  FF(a, b, c, d, x[ 4],  7, 0xf57c0faf);
  FF(d, a, b, c, x[ 5], 12, 0x4787c62a);
  FF(c, d, a, b, x[ 6], 17, 0xa8304613);
  FF(b, c, d, a, x[ 7], 22, 0xfd469501);
  FF(a, b, c, d, x[ 8],  7, 0x698098d8);
  FF(d, a, b, c, x[ 9], 12, 0x8b44f7af);
  FF(c, d, a, b, x[10], 17, 0xffff5bb1);
  FF(b, c, d, a, x[11], 22, 0x895cd7be);
  FF(a, b, c, d, x[12],  7, 0x6b901122);
  FF(d, a, b, c, x[13], 12, 0xfd987193);
  FF(c, d, a, b, x[14], 17, 0xa679438e);
  FF(b, c, d, a, x[15], 22, 0x49b40821);
  // Round 2
  GG(a, b, c, d, x[ 1],  5, 0xf61e2562);
  GG(d, a, b, c, x[ 6],  9, 0xc040b340);
  GG(c, d, a, b, x[11], 14, 0x265e5a51);
  GG(b, c, d, a, x[ 0], 20, 0xe9b6c7aa);
  GG(a, b, c, d, x[ 5],  5, 0xd62f105d);
  GG(d, a, b, c, x[10],  9, 0x02441453);
  GG(c, d, a, b, x[15], 14, 0xd8a1e681);
  GG(b, c, d, a, x[ 4], 20, 0xe7d3fbc8);
  GG(a, b, c, d, x[ 9],  5, 0x21e1cde6);
  GG(d, a, b, c, x[14],  9, 0xc33707d6);
  GG(c, d, a, b, x[ 3], 14, 0xf4d50d87);
  GG(b, c, d, a, x[ 8], 20, 0x455a14ed);
  GG(a, b, c, d, x[13],  5, 0xa9e3e905);
  GG(d, a, b, c, x[ 2],  9, 0xfcefa3f8);
  GG(c, d, a, b, x[ 7], 14, 0x676f02d9);
  GG(b, c, d, a, x[12], 20, 0x8d2a4c8a);
  // Round 3
  HH(a, b, c, d, x[ 5],  4, 0xfffa3942);
  HH(d, a, b, c, x[ 8], 11, 0x8771f681);
  HH(c, d, a, b, x[11], 16, 0x6d9d6122);
  HH(b, c, d, a, x[14], 23, 0xfde5380c);
  HH(a, b, c, d, x[ 1],  4, 0xa4beea44);
  HH(d, a, b, c, x[ 4], 11, 0x4bdecfa9);
  HH(c, d, a, b, x[ 7], 16, 0xf6bb4b60);
  HH(b, c, d, a, x[10], 23, 0xbebfbc70);
  HH(a, b, c, d, x[13],  4, 0x289b7ec6);
  HH(d, a, b, c, x[ 0], 11, 0xeaa127fa);
  HH(c, d, a, b, x[ 3], 16, 0xd4ef3085);
  HH(b, c, d, a, x[ 6], 23, 0x04881d05);
  HH(a, b, c, d, x[ 9],  4, 0xd9d4d039);
  HH(d, a, b, c, x[12], 11, 0xe6db99e5);
  HH(c, d, a, b, x[15], 16, 0x1fa27cf8);
  HH(b, c, d, a, x[ 2], 23, 0xc4ac5665);
  // Round 4
  II(a, b, c, d, x[ 0],  6, 0xf4292244);
  II(d, a, b, c, x[ 7], 10, 0x432aff97);
  II(c, d, a, b, x[14], 15, 0xab9423a7);
  II(b, c, d, a, x[ 5], 21, 0xfc93a039);
  II(a, b, c, d, x[12],  6, 0x655b59c3);
  II(d, a, b, c, x[ 3], 10, 0x8f0ccc92);
  II(c, d, a, b, x[10], 15, 0xffeff47d);
  II(b, c, d, a, x[ 1], 21, 0x85845dd1);
  II(a, b, c, d, x[ 8],  6, 0x6fa87e4f);
  II(d, a, b, c, x[15], 10, 0xfe2ce6e0);
  II(c, d, a, b, x[ 6], 15, 0xa3014314);
  II(b, c, d, a, x[13], 21, 0x4e0811a1);
  II(a, b, c, d, x[ 4],  6, 0xf7537e82);
  II(d, a, b, c, x[11], 10, 0xbd3af235);
  II(c, d, a, b, x[ 2], 15, 0x2ad7d2bb);
  II(b, c, d, a, x[ 9], 21, 0xeb86d391);

  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}
