// DelegateOwner: the objects a widget owns through its delegate slots (a menu item's delegate and
// tap handler, a text field's or edit box's delegate, a label's link delegate, a table view's
// data source and delegate), and the one rule for replacing them: an object replaced while one of
// the widget's calls into its slots runs (a script delegate that installs another from inside its
// own callback) is destroyed only when the outermost of those calls has returned; otherwise at
// once.
//
//   class Field {
//     ~Field() { m_owner.release(m_pDelegate); }
//     void setDelegate(FieldDelegate* d) { m_owner.replace(m_pDelegate, d); }
//     void tell() {
//       DelegateOwner::Call call(m_owner);        // what is replaced meanwhile waits
//       if (m_pDelegate) m_pDelegate->changed(this);
//     }
//     FieldDelegate* m_pDelegate = nullptr;
//     DelegateOwner m_owner;
//   };
//
// One object may fill two slots of a widget (a table's data source that is also its delegate):
// the widget tells the owner which objects are still installed (setStillInstalled); an object
// replaced in one slot but still in another stays, and an object replaced in both is destroyed
// once. Objects are told apart by their whole object (dynamic_cast<const void*>), so the slots'
// types must be polymorphic with virtual destructors.
//
// Thread safety: GL thread only, like the widgets.
#pragma once

#include <functional>
#include <type_traits>
#include <vector>

namespace engine {

class DelegateOwner {
 public:
  DelegateOwner() = default;
  DelegateOwner(const DelegateOwner&) = delete;
  DelegateOwner& operator=(const DelegateOwner&) = delete;
  // Destroys what still waits (the widget is going: no call of it runs any more).
  ~DelegateOwner() {
    m_nDepth = 0;
    m_stillInstalled = nullptr;
    flush();
  }

  // Held while the widget calls into one of its slots; calls may nest.
  class Call {
   public:
    explicit Call(DelegateOwner& owner) : m_owner(owner) { ++m_owner.m_nDepth; }
    ~Call() {
      if (--m_owner.m_nDepth == 0) m_owner.flush();
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

   private:
    DelegateOwner& m_owner;
  };

  // Installs `next` in `slot`; the object it replaces (when a different one) is destroyed now or,
  // while a call runs, when the outermost call returns.
  template <typename T>
  void replace(T*& slot, T* next) {
    static_assert(std::has_virtual_destructor<T>::value, "owned slots destroy through a virtual destructor");
    if (slot == next) return;
    T* old = slot;
    slot = next;
    if (old) retire(old);
  }

  // Empties the slot and destroys its object (the widget's destructor), unless it is still
  // installed in another slot.
  template <typename T>
  void release(T*& slot) {
    replace(slot, static_cast<T*>(nullptr));
  }

  // Which whole objects the widget still holds in a slot (none by default: each slot holds its
  // own). Asked when retired objects are destroyed.
  void setStillInstalled(std::function<bool(const void*)> stillInstalled) { m_stillInstalled = std::move(stillInstalled); }

  template <typename T>
  static const void* wholeObject(T* p) {
    return p ? dynamic_cast<const void*>(p) : nullptr;
  }

 private:
  struct Retired {
    const void* whole;
    std::function<void()> destroy;
  };

  template <typename T>
  void retire(T* old) {
    m_vecRetired.push_back(Retired{wholeObject(old), [old]() { delete old; }});
    if (m_nDepth == 0) flush();
  }

  void flush() {
    while (!m_vecRetired.empty()) {
      Retired r = std::move(m_vecRetired.back());
      m_vecRetired.pop_back();
      if (m_stillInstalled && m_stillInstalled(r.whole)) continue;  // still (or again) in a slot
      bool listedAgain = false;
      for (const Retired& other : m_vecRetired)
        if (other.whole == r.whole) listedAgain = true;
      if (listedAgain) continue;  // replaced in two slots: destroyed once, with the other entry
      r.destroy();
    }
  }

  int m_nDepth = 0;
  std::vector<Retired> m_vecRetired;
  std::function<bool(const void*)> m_stillInstalled;
};

}  // namespace engine
