// BlockRecycler: keeps freed heap blocks of one size for the next allocation of that size.
//
// For objects made and dropped by the thousand in one go (the cells and character sprites of a
// rich text), where the general heap spends more on sorting the freed blocks back than on the
// work itself. A class takes it through its own operator new and delete
// (ENGINE_RECYCLED_BLOCKS in its declaration); blocks of any other size (a derived class) go to
// the heap as usual. One thread (the first to use it: the GL thread)
// keeps at most `Keep` blocks (the rest are freed), all freed at exit; other threads use the heap.
// Address-sanitised builds use the heap for everything, so that use after free is still caught.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_BLOCK_RECYCLER_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_BLOCK_RECYCLER_OFF 1
#endif
#endif

namespace engine {

template <typename Owner, size_t Keep>
class BlockRecycler {
 public:
  static void* allocate(size_t size) {
#ifndef ENGINE_BLOCK_RECYCLER_OFF
    if (size == sizeof(Owner)) {
      Blocks& b = blocks();
      // Ownership first: another thread must not even look at the owner's list.
      if (b.mine() && b.head != nullptr) {
        Block* block = b.head;
        b.head = block->next;
        --b.count;
        return block;
      }
    }
#endif
    return ::operator new(size);
  }

  static void release(void* p, size_t size) {
    if (p == nullptr) return;
#ifndef ENGINE_BLOCK_RECYCLER_OFF
    if (size == sizeof(Owner)) {
      Blocks& b = blocks();
      if (b.mine() && b.count < Keep && !b.ending) {
        auto* block = static_cast<Block*>(p);
        block->next = b.head;
        b.head = block;
        ++b.count;
        return;
      }
    }
#endif
    ::operator delete(p);
  }

 private:
  static_assert(sizeof(Owner) >= sizeof(void*), "a block holds the link to the next one");
  struct Block {
    Block* next;
  };
  // One list, used by the first thread that frees a block (the GL thread, where these objects
  // live); other threads use the heap. A thread's id is only reused once it has ended.
  struct Blocks {
    Block* head = nullptr;
    size_t count = 0;
    bool ending = false;
    std::atomic<pthread_t> owner{0};
    bool mine() {
      const pthread_t self = pthread_self();
      pthread_t current = owner.load(std::memory_order_relaxed);
      if (current == self) return true;
      return current == 0 && owner.compare_exchange_strong(current, self, std::memory_order_relaxed);
    }
    ~Blocks() {
      ending = true;
      while (head != nullptr) {
        Block* next = head->next;
        ::operator delete(head);
        head = next;
      }
      count = 0;
    }
  };
  static Blocks& blocks() {
    static Blocks b;
    return b;
  }
};

}  // namespace engine

// In a class's declaration: its objects' blocks go through BlockRecycler<Owner, Keep>.
#define ENGINE_RECYCLED_BLOCKS(Owner, Keep)                                                                  \
  static void* operator new(size_t size) { return ::engine::BlockRecycler<Owner, Keep>::allocate(size); } \
  static void operator delete(void* p, size_t size) { ::engine::BlockRecycler<Owner, Keep>::release(p, size); }
