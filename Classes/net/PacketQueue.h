// PacketQueue: frames waiting their turn, in arrival order, owned by the queue (the socket's
// pending sends, the session's received packets).
//
// A packet is taken off (pop) before the caller works on it, so a handler that runs meanwhile
// and pushes or clears finds a consistent queue.
//
// Thread safety: none; the GL thread only.
#pragma once

#include <cstddef>

class PacketBuff;

class PacketQueue {
 public:
  PacketQueue() = default;
  ~PacketQueue() { clear(); }
  PacketQueue(const PacketQueue&) = delete;
  PacketQueue& operator=(const PacketQueue&) = delete;

  bool empty() const { return m_pHead == nullptr; }
  size_t size() const;
  // Appends `packet`; the queue owns it from now on.
  void push(PacketBuff* packet);
  // Puts `packet` back in front (a send that must wait again); the queue owns it.
  void pushFront(PacketBuff* packet);
  // Takes the first packet off; the caller owns it. nullptr when the queue is empty.
  PacketBuff* pop();
  // Deletes every packet.
  void clear();

 private:
  struct Node {
    PacketBuff* packet;
    Node* next;
  };
  Node* m_pHead = nullptr;
  Node* m_pTail = nullptr;
};
