// The keyboard stand-in: which delegate is attached, who is told, where typed text goes.
#include "engine/base/IMEDispatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Tests the single attached text field behind IMEDispatcher, using delegates that can refuse to
// attach or detach and that log their callbacks. Attaching and detaching ask the field first and
// notify it afterwards; dispatched text and deletes go to whichever field is attached. The
// dispatcher is shared between tests, so the fixture installs a hook that records keyboard changes
// and removes it at the end. Fields are owned by the test bodies and are gone before TearDown
// checks that nothing is still attached.
class Field : public IMEDelegate {
 public:
  Field(std::vector<std::string>* log, std::string name, bool attaches = true, bool detaches = true)
      : m_log(log), m_name(std::move(name)), m_attaches(attaches), m_detaches(detaches) {}
  std::string text;

 protected:
  bool canAttachWithIME() override { return m_attaches; }
  void didAttachWithIME() override { m_log->push_back(m_name + ".attached"); }
  bool canDetachWithIME() override { return m_detaches; }
  void didDetachWithIME() override { m_log->push_back(m_name + ".detached"); }
  void insertText(const char* t, size_t n) override { text.append(t, n); }
  void deleteBackward() override { m_log->push_back(m_name + ".delete"); }

 private:
  std::vector<std::string>* m_log;
  std::string m_name;
  bool m_attaches, m_detaches;
};

// Global so that the hook, a lambda without captures, can reach it.
std::vector<bool> g_keyboard;

class IMETest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_keyboard.clear();
    IMEDispatcher::sharedDispatcher()->setKeyboardHook([](bool show) { g_keyboard.push_back(show); });
  }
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
  ime->dispatchInsertText("h\xED\x95\x9C!", 4);  // length counts bytes: the '!' is not passed
  ime->dispatchDeleteBackward();
  // Attaching b takes the place of a: a is detached first, then b attached, and the keyboard stays
  // up in between.
  ASSERT_TRUE(b.attachWithIME());
  ime->dispatchInsertText("x", 1);
  EXPECT_EQ("h\xED\x95\x9C", a.text);
  EXPECT_EQ("x", b.text);
  EXPECT_EQ((std::vector<std::string>{"a.attached", "a.delete", "a.detached", "b.attached"}), log);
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
  // sticky is still attached here. Its destruction at the end of the test has to free the
  // dispatcher in spite of the refusal, or the check in TearDown fails.
  EXPECT_EQ(std::vector<std::string>{"sticky.attached"}, log);
}

TEST_F(IMETest, DestroyedFieldIsForgotten) {
  auto gone = std::make_unique<Field>(&log, "gone");
  ASSERT_TRUE(gone->attachWithIME());
  gone.reset();
  EXPECT_EQ(nullptr, ime->getAttachedDelegate());
  ime->dispatchInsertText("x", 1);  // nothing attached: dropped, no call into freed memory
  EXPECT_FALSE(ime->isKeyboardShown());
}

}  // namespace
