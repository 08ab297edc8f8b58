// IMEDispatcher: the text input of the platform (the on-screen keyboard) and the one delegate
// attached to it.
//
// A delegate (a text field) asks to attach; the dispatcher asks the attached one whether it lets
// go, then the new one whether it accepts, and tells both. While a delegate is attached, the
// platform's text events reach it: insertText with UTF-8 bytes and their length, deleteBackward
// for one character before the caret. The platform learns that the keyboard should show or hide
// through the keyboard hook (the host only notes it). A delegate detaches itself when destroyed.
//
// Attach and detach are not re-entered: one asked for while another runs (from a delegate's
// can/did hooks, e.g. a detach hook that focuses the next field) is queued and carried out, in
// the order asked, when the running one has finished; the queued call answers with the state at
// that moment (attached or not). The outermost call answers with the state after the queue is
// done. A queue that keeps refilling itself (fields whose hooks focus each other in a ring) is
// cut after kMaxQueuedRequests requests, with a log line.
// Thread safety: GL thread only.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

namespace engine {

class IMEDelegate {
 public:
  virtual ~IMEDelegate();
  // True when this delegate is the attached one afterwards.
  virtual bool attachWithIME();
  // True when this delegate is no longer attached afterwards.
  virtual bool detachWithIME();
  bool isAttachedWithIME() const;

 protected:
  friend class IMEDispatcher;
  IMEDelegate() = default;
  virtual bool canAttachWithIME() { return false; }
  virtual void didAttachWithIME() {}
  virtual bool canDetachWithIME() { return false; }
  virtual void didDetachWithIME() {}
  // `text` holds `length` bytes of UTF-8, not NUL-terminated.
  virtual void insertText(const char* text, size_t length) {}
  virtual void deleteBackward() {}
};

class IMEDispatcher {
 public:
  static IMEDispatcher* sharedDispatcher();

  // Platform side: text typed (UTF-8, `length` bytes) and the delete-backward key. Without an
  // attached delegate they are dropped.
  void dispatchInsertText(const char* text, size_t length);
  void dispatchDeleteBackward();

  IMEDelegate* getAttachedDelegate() const { return m_pAttached; }
  bool isKeyboardShown() const { return m_bKeyboardShown; }
  // Called with true when a delegate attaches, false when the last one detaches.
  void setKeyboardHook(void (*hook)(bool show)) { m_pKeyboardHook = hook; }

  // Requests queued behind one outermost attach or detach at most.
  static constexpr size_t kMaxQueuedRequests = 64;

 private:
  friend class IMEDelegate;
  bool attach(IMEDelegate* delegate);
  bool detach(IMEDelegate* delegate);
  struct Request {
    bool attach;
    IMEDelegate* delegate;
  };
  // Carries `r` out now, with what it queues, or queues it behind the running one; answers
  // whether the delegate is attached (attach) or not (detach).
  bool run(const Request& r);
  void carryOut(const Request& r);
  bool attachNow(IMEDelegate* delegate);
  bool detachNow(IMEDelegate* delegate);
  // Carries out the queued requests (the running request has finished).
  void runQueued();
  void forget(IMEDelegate* delegate);
  void showKeyboard(bool show);

  bool m_bRunning = false;  // an attach or detach is running
  std::deque<Request> m_queue;
  IMEDelegate* m_pAttached = nullptr;
  // The delegate a running attach is asking; forget() clears it when that one ends meanwhile.
  IMEDelegate* m_pAsked = nullptr;
  bool m_bKeyboardShown = false;
  void (*m_pKeyboardHook)(bool show) = nullptr;
};

}  // namespace engine
