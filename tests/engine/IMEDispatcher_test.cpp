// The keyboard stand-in: which delegate is attached, who is told, where typed text goes.
#include "engine/base/IMEDispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

// A delegate whose answers are fixed at construction and whose calls go to a log shared with the
// test's other fields, so one list shows the order of calls across fields. Refusing to attach
// leaves no line in the log, while being asked to detach does.
class Field : public IMEDelegate {
 public:
  Field(std::vector<std::string>* log, std::string name, bool attaches = true, bool detaches = true)
      : m_log(log), m_name(std::move(name)), m_attaches(attaches), m_detaches(detaches) {}
  std::string text;
  std::function<void()> onAsked;        // runs when the field is asked to let go
  std::function<void()> onAttachAsked;  // runs when the field is asked to take the keyboard

 protected:
  // The answers are read before the hooks run: a hook may end the field.
  bool canAttachWithIME() override {
    const bool answer = m_attaches;
    // The hook is copied before it is called. If it deletes this field, the member function object
    // goes too, but the copy stays alive until the call returns, and the return statement reads
    // the local answer instead of a member.
    if (auto hook = onAttachAsked) hook();
    return answer;
  }
  void didAttachWithIME() override { m_log->push_back(m_name + ".attached"); }
  bool canDetachWithIME() override {
    m_log->push_back(m_name + ".asked");
    const bool answer = m_detaches;
    if (auto hook = onAsked) hook();
    return answer;
  }
  void didDetachWithIME() override { m_log->push_back(m_name + ".detached"); }
  void insertText(const char* t, size_t n) override { text.append(t, n); }
  void deleteBackward() override { m_log->push_back(m_name + ".delete"); }

 private:
  std::vector<std::string>* m_log;
  std::string m_name;
  bool m_attaches, m_detaches;
};

// Each show (true) or hide (false) request in order. It is global so that the hook needs no
// capture, and SetUp empties it for each test.
std::vector<bool> g_keyboard;

class IMETest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_keyboard.clear();
    IMEDispatcher::sharedDispatcher()->setKeyboardHook([](bool show) { g_keyboard.push_back(show); });
  }
  // The dispatcher is shared by all tests, so the hook is taken off and the attached field checked
  // here. This runs after the test body's locals are destroyed, which lets a field that refuses to
  // detach still leave by its destruction.
  void TearDown() override {
    IMEDispatcher::sharedDispatcher()->setKeyboardHook(nullptr);
    EXPECT_EQ(nullptr, IMEDispatcher::sharedDispatcher()->getAttachedDelegate()) << "a test left a field attached";
  }
  IMEDispatcher* ime = IMEDispatcher::sharedDispatcher();
  std::vector<std::string> log;
};

TEST_F(IMETest, TextReachesOnlyTheAttachedField) {
  Field a(&log, "a"), b(&log, "b");
  ime->dispatchInsertText("lost", 4);
  ASSERT_TRUE(a.attachWithIME());
  // The character takes three bytes, so 'h' and the character fill the four. The '!' also ends the
  // \x9C escape: a hex digit in its place would be read as part of it.
  ime->dispatchInsertText("h\xED\x95\x9C!", 4);  // length counts bytes: the '!' is not passed
  ime->dispatchDeleteBackward();
  ASSERT_TRUE(b.attachWithIME());
  ime->dispatchInsertText("x", 1);
  EXPECT_EQ("h\xED\x95\x9C", a.text);
  EXPECT_EQ("x", b.text);
  // Handing over from a to b asks a first, then tells a it has lost the keyboard, then tells b it
  // has it. The keyboard hook is not called in between, which is why the list below holds one show
  // and one hide.
  EXPECT_EQ((std::vector<std::string>{"a.attached", "a.delete", "a.asked", "a.detached", "b.attached"}), log);
  EXPECT_TRUE(b.detachWithIME());
  ime->dispatchDeleteBackward();
  EXPECT_EQ((std::vector<bool>{true, false}), g_keyboard) << "shown once, hidden when the last field leaves";
}

TEST_F(IMETest, RefusalsKeepTheCurrentField) {
  Field sticky(&log, "sticky", true, false), shy(&log, "shy", false), other(&log, "other");
  EXPECT_FALSE(shy.attachWithIME());
  ASSERT_TRUE(sticky.attachWithIME());
  EXPECT_FALSE(other.attachWithIME()) << "the attached field refuses to let go";
  EXPECT_FALSE(sticky.detachWithIME());
  EXPECT_TRUE(sticky.isAttachedWithIME());
  EXPECT_TRUE(other.detachWithIME()) << "a field that is not attached is detached already";
  // sticky is asked twice, once for other's attach and once for its own detach. No refusal leads
  // to a "detached" or "attached" call.
  EXPECT_EQ((std::vector<std::string>{"sticky.attached", "sticky.asked", "sticky.asked"}), log);
}

TEST_F(IMETest, DestroyedFieldIsForgotten) {
  auto gone = std::make_unique<Field>(&log, "gone");
  ASSERT_TRUE(gone->attachWithIME());
  gone.reset();
  EXPECT_EQ(nullptr, ime->getAttachedDelegate());
  ime->dispatchInsertText("x", 1);  // nothing attached: dropped, no call into freed memory
  EXPECT_FALSE(ime->isKeyboardShown());
}

// A field asked to let go may ask for another attach or detach from its hook ("focus the next
// field"): the request waits until the running one has finished, instead of re-entering it.
TEST_F(IMETest, DetachHookFocusesTheNextFieldAfterTheDetach) {
  Field a(&log, "a"), b(&log, "b");
  // The false here means "not attached when the call returned", not a refusal: the request runs
  // once a's detach is complete.
  a.onAsked = [&] { EXPECT_FALSE(b.attachWithIME()) << "queued: not attached yet"; };
  ASSERT_TRUE(a.attachWithIME());
  EXPECT_TRUE(a.detachWithIME());
  EXPECT_EQ(&b, ime->getAttachedDelegate());
  EXPECT_EQ((std::vector<std::string>{"a.attached", "a.asked", "a.detached", "b.attached"}), log);
  // Unlike a direct hand-over, the detach finishes by hiding the keyboard, and the queued attach
  // then shows it again.
  EXPECT_EQ((std::vector<bool>{true, false, true}), g_keyboard);
  EXPECT_TRUE(b.detachWithIME());
}

TEST_F(IMETest, AttachWhoseLetGoHookFocusesAThirdFieldEndsOnTheThird) {
  Field a(&log, "a"), b(&log, "b"), c(&log, "c");
  a.onAsked = [&] { c.attachWithIME(); };
  ASSERT_TRUE(a.attachWithIME());
  // The result reflects the state after the queue has run. b did get the keyboard, but c's waiting
  // request took it before this call returned.
  EXPECT_FALSE(b.attachWithIME()) << "b was attached, then let go for c";
  EXPECT_EQ(&c, ime->getAttachedDelegate());
  EXPECT_EQ((std::vector<std::string>{"a.attached", "a.asked", "a.detached", "b.attached", "b.asked", "b.detached",
                                      "c.attached"}),
            log);
  EXPECT_TRUE(c.detachWithIME());
}

TEST_F(IMETest, FieldsThatFocusEachOtherInARingStopAfterTheQueueLimit) {
  Field a(&log, "a"), b(&log, "b"), c(&log, "c");
  a.onAsked = [&] { b.attachWithIME(); };
  b.onAsked = [&] { c.attachWithIME(); };
  c.onAsked = [&] { a.attachWithIME(); };
  ASSERT_TRUE(a.attachWithIME());
  // Each hand-over queues the next: a lets go for c and asks for b, c lets go for b and asks for
  // a, b lets go for a and asks for c, and so on until the queue limit.
  c.attachWithIME();  // returns: the ring is cut
  IMEDelegate* last = ime->getAttachedDelegate();
  EXPECT_TRUE(last == &a || last == &b || last == &c);
  size_t asked = 0;
  // Counts the lines that end in ".asked". The size test comes first because size() - 6 would wrap
  // round on a shorter line.
  for (const std::string& line : log) asked += line.size() > 6 && line.compare(line.size() - 6, 6, ".asked") == 0;
  EXPECT_EQ(IMEDispatcher::kMaxQueuedRequests + 1, asked) << "the first request and the queued ones";
  // With its hook still set, the last field's detach would queue another attach and start the ring
  // again.
  a.onAsked = b.onAsked = c.onAsked = nullptr;
  EXPECT_TRUE(last->detachWithIME());
}

TEST_F(IMETest, AFieldDestroyedWhileQueuedIsDropped) {
  Field a(&log, "a");
  auto gone = std::make_unique<Field>(&log, "gone");
  a.onAsked = [&] {
    // The request is queued while a is still answering, and the field dies before it can run. Its
    // destruction has to take the request out of the queue as well.
    gone->attachWithIME();
    gone.reset();
  };
  ASSERT_TRUE(a.attachWithIME());
  EXPECT_TRUE(a.detachWithIME());
  EXPECT_EQ(nullptr, ime->getAttachedDelegate());
  EXPECT_EQ((std::vector<std::string>{"a.attached", "a.asked", "a.detached"}), log);
}

}  // namespace

// A field may end inside its own answer (its last reference going in a hook): the keyboard lets go
// of it and never calls it again (asan sees a call into the ended field).
TEST_F(IMETest, AFieldThatEndsInsideItsAnswerIsNeverCalledAgain) {
  {
    SCOPED_TRACE("the attached field ends while asked to let go for another");
    auto* a = new Field(&log, "a");
    Field b(&log, "b");
    ASSERT_TRUE(a->attachWithIME());
    a->onAsked = [a] { delete a; };
    log.clear();
    EXPECT_TRUE(b.attachWithIME());
    EXPECT_EQ(&b, ime->getAttachedDelegate());
    // There is no "a.detached", since a no longer exists when the dispatcher would tell it.
    EXPECT_EQ((std::vector<std::string>{"a.asked", "b.attached"}), log);
    EXPECT_TRUE(g_keyboard.back());
    b.detachWithIME();
  }
  {
    SCOPED_TRACE("the attached field ends while asked to let go by its own detach");
    auto* a = new Field(&log, "a");
    ASSERT_TRUE(a->attachWithIME());
    a->onAsked = [a] { delete a; };
    log.clear();
    a->detachWithIME();
    EXPECT_EQ(nullptr, ime->getAttachedDelegate());
    EXPECT_EQ((std::vector<std::string>{"a.asked"}), log);
    EXPECT_FALSE(g_keyboard.back());
  }
  {
    SCOPED_TRACE("the field asked to take the keyboard ends while answering");
    Field a(&log, "a");
    ASSERT_TRUE(a.attachWithIME());
    auto* b = new Field(&log, "b");
    b->onAttachAsked = [b] { delete b; };
    log.clear();
    ime->dispatchInsertText("x", 1);
    IMEDelegate* asked = b;
    asked->attachWithIME();
    EXPECT_EQ(&a, ime->getAttachedDelegate()) << "the attached field stays";
    // a was asked and agreed, yet it was not detached, because b ended before the hand-over. The
    // "x" before and the "y" after show that typed text goes on reaching a.
    EXPECT_EQ((std::vector<std::string>{"a.asked"}), log);
    ime->dispatchInsertText("y", 1);
    EXPECT_EQ("xy", a.text);
    a.detachWithIME();
  }
}
