// Block recycling: a freed block of the owner's size is handed out again, other sizes never come
// from the kept blocks, and other threads use the heap.
#include "engine/base/BlockRecycler.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Small {
  char bytes[48];
};
struct Other {
  char bytes[48];
};
using Recycler = engine::BlockRecycler<Small, 4>;
using OtherRecycler = engine::BlockRecycler<Other, 4>;

#ifdef ENGINE_BLOCK_RECYCLER_OFF
constexpr bool kRecycling = false;
#else
constexpr bool kRecycling = true;
#endif

TEST(BlockRecyclerTest, AFreedBlockOfTheSizeComesBackFirst) {
  if (!kRecycling) GTEST_SKIP() << "sanitised builds use the heap for every block";
  void* a = Recycler::allocate(sizeof(Small));
  void* b = Recycler::allocate(sizeof(Small));
  Recycler::release(a, sizeof(Small));
  Recycler::release(b, sizeof(Small));
  // Last freed, first handed out.
  void* c = Recycler::allocate(sizeof(Small));
  void* d = Recycler::allocate(sizeof(Small));
  EXPECT_EQ(c, b);
  EXPECT_EQ(d, a);
  Recycler::release(c, sizeof(Small));
  Recycler::release(d, sizeof(Small));
}

TEST(BlockRecyclerTest, OtherSizesAndOtherThreadsUseTheHeap) {
  if (!kRecycling) GTEST_SKIP() << "sanitised builds use the heap for every block";
  void* kept = OtherRecycler::allocate(sizeof(Other));
  OtherRecycler::release(kept, sizeof(Other));
  // A derived class (a larger size) never gets the kept block.
  void* larger = OtherRecycler::allocate(sizeof(Other) + 16);
  EXPECT_NE(larger, kept);
  OtherRecycler::release(larger, sizeof(Other) + 16);
  // Nor does another thread, whose blocks go back to the heap.
  void* fromThread = nullptr;
  std::thread([&] {
    fromThread = OtherRecycler::allocate(sizeof(Other));
    OtherRecycler::release(fromThread, sizeof(Other));
  }).join();
  EXPECT_NE(fromThread, kept);
  EXPECT_EQ(OtherRecycler::allocate(sizeof(Other)), kept) << "still kept for the owning thread";
  OtherRecycler::release(kept, sizeof(Other));
}

TEST(BlockRecyclerTest, KeepsAtMostItsLimit) {
  if (!kRecycling) GTEST_SKIP() << "sanitised builds use the heap for every block";
  std::vector<void*> blocks;
  for (int i = 0; i < 6; ++i) blocks.push_back(Recycler::allocate(sizeof(Small)));
  for (void* p : blocks) Recycler::release(p, sizeof(Small));
  // The first four freed are kept (the last kept comes back first); the other two went to the heap.
  for (int i = 3; i >= 0; --i) EXPECT_EQ(Recycler::allocate(sizeof(Small)), blocks[size_t(i)]);
  for (int i = 0; i < 4; ++i) Recycler::release(blocks[size_t(i)], sizeof(Small));
}

}  // namespace
