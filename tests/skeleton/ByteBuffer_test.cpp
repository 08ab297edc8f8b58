/*
 * Checks the bounds rules of ByteBuffer: reads move forward from the start, a read that is too
 * long changes nothing, and appended bytes go behind those already held. Each test starts from the
 * five bytes that SetUp appends.
 */
#include "Classes/skeleton/ByteBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ByteBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const unsigned char bytes[] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(buffer.append(bytes, sizeof bytes));
  }
  ByteBuffer buffer;
};

TEST_F(ByteBufferTest, ReadsWithinTheLoadedBytesAndAdvances) {
  unsigned char out[3] = {};
  ASSERT_TRUE(buffer.read(out, 3));
  EXPECT_EQ(std::vector<unsigned char>(out, out + 3), (std::vector<unsigned char>{1, 2, 3}));
  EXPECT_EQ(buffer.getReadPos(), 3u);
  EXPECT_EQ(buffer.remaining(), 2u);
  ASSERT_TRUE(buffer.read(out, 2));
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(out[1], 5);
  EXPECT_TRUE(buffer.read(out, 0)) << "an empty read at the end succeeds";
}

TEST_F(ByteBufferTest, ReadPastTheEndCopiesNothingAndKeepsThePosition) {
  unsigned char out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  ASSERT_TRUE(buffer.read(out, 2));
  // The first read overwrote these two, so they are set back to let any copied byte stand out from
  // the 9s.
  out[0] = out[1] = 9;
  EXPECT_FALSE(buffer.read(out, 4));
  EXPECT_EQ(buffer.getReadPos(), 2u);
  for (unsigned char b : out) EXPECT_EQ(b, 9) << "a refused read must not copy";
  // In 32 bits, 2 + 0xffffffff wraps to 1, which a check of position plus length against the size
  // would accept.
  EXPECT_FALSE(buffer.read(out, 0xffffffffu)) << "a huge length must not wrap the bound check";
  EXPECT_EQ(buffer.getReadPos(), 2u);
}

TEST_F(ByteBufferTest, AppendGrowsAtTheWritePosition) {
  const unsigned char more[] = {6, 7};
  EXPECT_TRUE(buffer.append(more, 0));
  EXPECT_EQ(buffer.size(), 5u);
  ASSERT_TRUE(buffer.append(more, 2));
  EXPECT_EQ(buffer.size(), 7u);
  EXPECT_EQ(buffer.getWritePos(), 7u);
  unsigned char out[7];
  ASSERT_TRUE(buffer.read(out, 7));
  EXPECT_EQ(out[5], 6);
  EXPECT_EQ(out[6], 7);
}

}  // namespace
