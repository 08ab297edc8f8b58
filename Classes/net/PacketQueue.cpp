/*
 * A singly linked list with head and tail pointers, so push and pushFront add without walking it;
 * when the queue is empty both pointers are null.
 */
#include "Classes/net/PacketQueue.h"

#include "Classes/net/PacketBuff.h"

size_t PacketQueue::size() const {
  size_t n = 0;
  for (const Node* node = m_pHead; node != nullptr; node = node->next) ++n;
  return n;
}

void PacketQueue::push(PacketBuff* packet) {
  auto* node = new Node{packet, nullptr};
  if (m_pTail != nullptr) {
    m_pTail->next = node;
  } else {
    m_pHead = node;
  }
  m_pTail = node;
}

void PacketQueue::pushFront(PacketBuff* packet) {
  m_pHead = new Node{packet, m_pHead};
  if (m_pTail == nullptr) m_pTail = m_pHead;
}

PacketBuff* PacketQueue::pop() {
  Node* node = m_pHead;
  if (node == nullptr) return nullptr;
  m_pHead = node->next;
  // Otherwise the tail would still point at the node deleted below, and the next push would link
  // its packet through freed memory.
  if (m_pHead == nullptr) m_pTail = nullptr;
  PacketBuff* packet = node->packet;
  delete node;
  return packet;
}

void PacketQueue::clear() {
  while (m_pHead != nullptr) {
    Node* node = m_pHead;
    m_pHead = node->next;
    delete node->packet;
    delete node;
  }
  m_pTail = nullptr;
}
