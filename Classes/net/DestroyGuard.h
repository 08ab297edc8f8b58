// DestroyGuard: tells a running operation that the object it works on was destroyed by a
// callback it made.
//
// Script callbacks run inside the session's and the socket's own operations and may close the
// session or replace the socket. An operation that has more to do after a callback puts a guard
// on its stack first and checks `destroyed()` before it touches the object again:
//
//   DestroyGuard guard(m_destroyGuards);
//   socket->UpdateSendQueue();          // may run a script that destroys this object
//   if (guard.destroyed()) return;
//
// The object owns a `DestroyGuard::List`; the list's destructor marks every guard on it.
// Guards are stack objects, so they come and go in LIFO order. Thread safety: one thread.
#pragma once

class DestroyGuard {
 public:
  class List {
   public:
    List() = default;
    List(const List&) = delete;
    List& operator=(const List&) = delete;
    ~List() {
      for (DestroyGuard* g = m_pHead; g != nullptr; g = g->m_pNext) g->m_bDestroyed = true;
    }

   private:
    friend class DestroyGuard;
    DestroyGuard* m_pHead = nullptr;
  };

  // The list holds this stack object only while it lives: the destructor unlinks it (or the
  // list is gone). GCC cannot see that and warns about the stored address.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
  explicit DestroyGuard(List& list) : m_pList(&list), m_pNext(list.m_pHead) { list.m_pHead = this; }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  ~DestroyGuard() {
    if (!m_bDestroyed) m_pList->m_pHead = m_pNext;
  }
  DestroyGuard(const DestroyGuard&) = delete;
  DestroyGuard& operator=(const DestroyGuard&) = delete;

  bool destroyed() const { return m_bDestroyed; }

 private:
  List* m_pList;
  DestroyGuard* m_pNext;
  bool m_bDestroyed = false;
};
