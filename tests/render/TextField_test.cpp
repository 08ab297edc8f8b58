// Text fields and edit boxes with the keyboard stand-in (the path the host's text and delete
// events take), real touches and real GL: UTF-8 input and deletion by whole characters, the
// delegates' answers, their ownership, and the edit box's keyboard life.
#include "engine/2d/Scene.h"
#include "engine/2d/TextField.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/base/IMEDispatcher.h"
#include "engine/base/TouchDispatcher.h"
#include "engine/extensions/EditBox.h"
#include "support/GlFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Sends typed text and deletions through the shared IME dispatcher and checks the resulting
// strings, colours, sizes and delegate calls. The fixture puts a text field into the scene before
// each test, and the edit box tests add a box beside it. Logging delegates append to the fixture's
// one log, so a test can compare the whole order of calls with a list. A field receives text only
// between a successful attach and a detach. Delegates are made with new and destroyed by the field
// or box that holds them, which the tests observe through counters raised in the destructors.
constexpr int kW = 320, kH = 240;

// The whole string goes in one dispatch with its byte length, so "ab" reaches the delegate as a
// single insert and not as two.
void type(const std::string& text) { IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.data(), text.size()); }
void del() { IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward(); }

// Logs every call and answers from its switches.
class FieldLog : public TextFieldDelegate {
 public:
  // The log is used without a null check and must outlive the delegate; the counter may be null.
  // Tests that pass a counter pass a local one, so they drop the field or box before they return.
  FieldLog(std::vector<std::string>* log, int* destroyed = nullptr) : m_log(log), m_destroyed(destroyed) {}
  ~FieldLog() override {
    if (m_destroyed) ++*m_destroyed;
  }
  bool onTextFieldAttachWithIME(TextField*) override { return note("attach", refuseAttach); }
  bool onTextFieldDetachWithIME(TextField*) override { return note("detach", refuseDetach); }
  // The answer is taken before `then` runs, because `then` may replace this delegate or drop the
  // field; afterwards only the local is read. The text is built from the given length and does not
  // rely on a terminator.
  bool onTextFieldInsertText(TextField* f, const char* text, int length) override {
    bool r = note("insert:" + std::string(text, length), skipInsert);
    if (then) then(f);
    return r;
  }
  // The byte length is logged after the slash, so deleting one three-byte character shows up as
  // "/3".
  bool onTextFieldDeleteBackward(TextField*, const char* text, int length) override {
    return note("delete:" + std::string(text, length) + "/" + std::to_string(length), skipDelete);
  }
  bool onDraw(TextField*) override {
    ++draws;
    return skipDraw;
  }
  // False lets the field go on with its default action; true refuses or replaces it. The switches
  // may be flipped while the delegate is installed.
  bool refuseAttach = false, refuseDetach = false, skipInsert = false, skipDelete = false, skipDraw = false;
  int draws = 0;
  std::function<void(TextField*)> then;

 private:
  // Logs before answering, so refused calls appear in the log as well.
  bool note(const std::string& what, bool answer) {
    m_log->push_back(what);
    return answer;
  }
  std::vector<std::string>* m_log;
  int* m_destroyed;
};

// Holds the field by a bare pointer while the scene keeps it alive. A test that removes the field
// must set m_field to null, because TearDown reads it.
class TextFieldTest : public testsupport::GlFixture {
 protected:
  TextFieldTest() : testsupport::GlFixture(kW, kH) {}
  void SetUp() override {
    testsupport::GlFixture::SetUp();
    drawFrames(1);
    m_field = TextField::textFieldWithPlaceHolder("name", TextLabel::kDefaultFontName, 20);
    ASSERT_NE(nullptr, m_field);
    m_field->setPosition(Vec2(160, 120));
    scene()->addChild(m_field);
  }
  // Detaches a field that still has the keyboard before the base fixture tears down, since the
  // dispatcher is shared between tests.
  void TearDown() override {
    if (m_field && m_field->isAttachedWithIME()) m_field->detachWithIME();
    testsupport::GlFixture::TearDown();
  }
  TextField* m_field = nullptr;
  std::vector<std::string> m_log;
};

// [SECTION] typing
struct TypingCase {
  // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* label;
  std::vector<std::string> steps;  // text to type, or "<del>"
  std::string text;                // the input afterwards
  // Characters, not bytes: the three bytes ED 95 9C count as 1, while a stray byte such as 80
  // counts as one of its own.
  int chars;
  // Leaves out the "attach" that starts every run; the test puts it in front.
  std::vector<std::string> log;    // what the delegate saw
};

class TypingTest : public TextFieldTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(TypingTest, InsertsAndDeletesWholeCharacters) {
  const TypingCase& c = GetParam();
  // Set before attaching, so that the attach itself is logged.
  m_field->setDelegate(new FieldLog(&m_log));
  ASSERT_TRUE(m_field->attachWithIME());
  for (const std::string& s : c.steps) {
    // Only a step that equals the marker as a whole deletes; any other step is typed.
    if (s == "<del>")
      del();
    else
      type(s);
  }
  EXPECT_EQ(c.text, m_field->getString());
  EXPECT_EQ(c.chars, m_field->getCharCount());
  std::vector<std::string> expected{"attach"};
  expected.insert(expected.end(), c.log.begin(), c.log.end());
  EXPECT_EQ(expected, m_log);
}

// In the Korean case six bytes go in as one insert and the deletion takes the last three, leaving
// one character. In the cut case ED announces three bytes but only 95 follows, so each deletion
// takes a single byte. In the line-end case "ok" is inserted, the newline is offered on its own
// and ends the input, and "lost" never reaches the delegate.
INSTANTIATE_TEST_SUITE_P(
    Utf8, TypingTest,
    ::testing::Values(
        TypingCase{"ascii", {"ab", "c", "<del>"}, "ab", 2, {"insert:ab", "insert:c", "delete:c/1"}},
        TypingCase{"korean_deleted_whole",
                   {"\xED\x95\x9C\xEA\xB8\x80", "<del>"},  // 한글
                   "\xED\x95\x9C", 1, {"insert:\xED\x95\x9C\xEA\xB8\x80", "delete:\xEA\xB8\x80/3"}},
        TypingCase{"chinese_and_ascii", {"a\xE4\xB8\xAD", "<del>", "<del>"}, "", 0,
                   {"insert:a\xE4\xB8\xAD", "delete:\xE4\xB8\xAD/3", "delete:a/1"}},
        TypingCase{"four_byte_character", {"x\xF0\x9F\x98\x80", "<del>"}, "x", 1,
                   {"insert:x\xF0\x9F\x98\x80", "delete:\xF0\x9F\x98\x80/4"}},
        TypingCase{"two_byte_character", {"\xC3\xA9t\xC3\xA9", "<del>"}, "\xC3\xA9t", 2,
                   {"insert:\xC3\xA9t\xC3\xA9", "delete:\xC3\xA9/2"}},
        TypingCase{"delete_on_empty_asks_nobody", {"<del>"}, "", 0, {}},
        TypingCase{"stray_bytes_go_one_at_a_time", {"a\x80\x80", "<del>"}, "a\x80", 2,
                   {"insert:a\x80\x80", "delete:\x80/1"}},
        TypingCase{"cut_sequence_goes_one_byte_at_a_time", {"a\xED\x95", "<del>", "<del>"}, "a", 1,
                   {"insert:a\xED\x95", "delete:\x95/1", "delete:\xED/1"}},
        TypingCase{"line_end_inserts_the_text_before_it_then_detaches", {"ok\nlost"}, "ok", 2,
                   {"insert:ok", "insert:\n", "detach"}}),
    [](const ::testing::TestParamInfo<TypingCase>& i) { return std::string(i.param.label); });

TEST_F(TextFieldTest, TextArrivesOnlyWhileAttached) {
  type("early");
  EXPECT_EQ("", m_field->getString());
  ASSERT_TRUE(m_field->attachWithIME());
  EXPECT_TRUE(IMEDispatcher::sharedDispatcher()->isKeyboardShown());
  type("in");
  ASSERT_TRUE(m_field->detachWithIME());
  type("late");
  EXPECT_EQ("in", m_field->getString());
  EXPECT_FALSE(IMEDispatcher::sharedDispatcher()->isKeyboardShown());
}

// [SECTION] the delegate's answers
TEST_F(TextFieldTest, TrueAnswersSkipTheDefault) {
  // The field owns the delegate, but this pointer stays valid as long as it is not replaced, so
  // the test can flip its switches between calls.
  auto* d = new FieldLog(&m_log);
  m_field->setDelegate(d);
  d->refuseAttach = true;
  EXPECT_FALSE(m_field->attachWithIME());
  d->refuseAttach = false;
  ASSERT_TRUE(m_field->attachWithIME());
  d->skipInsert = true;
  type("no");
  EXPECT_EQ("", m_field->getString());
  d->skipInsert = false;
  type("yes");
  // The delegate is still told which character would go ("s", one byte), but the input keeps it.
  d->skipDelete = true;
  del();
  EXPECT_EQ("yes", m_field->getString());
  d->refuseDetach = true;
  EXPECT_FALSE(m_field->detachWithIME());
  EXPECT_TRUE(m_field->isAttachedWithIME());
  d->refuseDetach = false;
  EXPECT_TRUE(m_field->detachWithIME());
  EXPECT_EQ((std::vector<std::string>{"attach", "attach", "insert:no", "insert:yes", "delete:s/1", "detach", "detach"}),
            m_log);
}

TEST_F(TextFieldTest, DrawAnswerHidesTheField) {
  m_field->setString("WWWW");
  m_field->setTextColor(Color3B{255, 255, 255});
  // Draws a frame and counts the pixels whose red byte is above 128, stepping four bytes per RGBA
  // pixel. The text is made white beforehand so that its glyphs pass.
  auto litPixels = [&] {
    drawFrames(1);
    std::vector<uint8_t> frame = readFrame();
    int lit = 0;
    for (size_t i = 0; i + 3 < frame.size(); i += 4) lit += frame[i] > 128;
    return lit;
  };
  EXPECT_GT(litPixels(), 20) << "the text is drawn";
  auto* d = new FieldLog(&m_log);
  m_field->setDelegate(d);
  d->skipDraw = true;
  EXPECT_EQ(0, litPixels()) << "a delegate that draws itself";
  EXPECT_GE(d->draws, 1);
}

TEST_F(TextFieldTest, PlaceholderShowsWhileTheInputIsEmpty) {
  EXPECT_EQ("", m_field->getString());
  EXPECT_EQ("name", m_field->getPlaceHolder());
  EXPECT_EQ((Color3B{127, 127, 127}), m_field->getColor());
  float placeholderWidth = m_field->getContentSize().width;
  EXPECT_GT(placeholderWidth, 0);
  // Sets the colour of the input, not of the placeholder: typing "a" shows it, and deleting that
  // letter brings back the grey 127 and the old width.
  m_field->setTextColor(Color3B{10, 20, 30});
  ASSERT_TRUE(m_field->attachWithIME());
  type("a");
  EXPECT_EQ((Color3B{10, 20, 30}), m_field->getColor());
  EXPECT_LT(m_field->getContentSize().width, placeholderWidth) << "one letter is narrower than 'name'";
  del();
  EXPECT_EQ((Color3B{127, 127, 127}), m_field->getColor());
  EXPECT_FLOAT_EQ(placeholderWidth, m_field->getContentSize().width);
}

// [SECTION] ownership
TEST_F(TextFieldTest, DelegatesAreDestroyedThroughTheirDestructor) {
  int destroyed = 0;
  auto* first = new FieldLog(&m_log, &destroyed);
  m_field->setDelegate(first);
  // Setting the delegate already held must not destroy it, or the field would keep a dangling
  // pointer.
  m_field->setDelegate(first);
  EXPECT_EQ(0, destroyed) << "the same delegate again is kept";
  m_field->setDelegate(new FieldLog(&m_log, &destroyed));
  EXPECT_EQ(1, destroyed) << "the replaced one's own destructor ran";
  m_field->setDelegate(nullptr);
  EXPECT_EQ(2, destroyed);
  m_field->setDelegate(new FieldLog(&m_log, &destroyed));
  m_field->removeFromParentAndCleanup(true);
  m_field = nullptr;
  // Carries out releases still waiting in the pool, so the field is destroyed before the count is
  // read.
  AutoreleasePool::getInstance()->clear();
  EXPECT_EQ(3, destroyed) << "the field destroys the last";
}

TEST_F(TextFieldTest, DelegateReplacedOrFieldRemovedInsideACallback) {
  int destroyed = 0;
  auto* d = new FieldLog(&m_log, &destroyed);
  // Runs inside the delegate's insert call. The function object is a member of that delegate, so
  // destroying it at the replacement would destroy the code being executed; the count must still
  // be 0 there.
  d->then = [&](TextField* f) {
    f->setDelegate(new FieldLog(&m_log, &destroyed));
    EXPECT_EQ(0, destroyed) << "kept until its call returns";
    f->removeFromParentAndCleanup(true);
    AutoreleasePool::getInstance()->clear();
  };
  m_field->setDelegate(d);
  ASSERT_TRUE(m_field->attachWithIME());
  type("x");  // the field's last reference goes inside the callback; it lives until the end
  m_field = nullptr;
  EXPECT_EQ(2, destroyed) << "the replaced delegate after its call, the new one with the field";
  EXPECT_EQ(nullptr, IMEDispatcher::sharedDispatcher()->getAttachedDelegate()) << "a destroyed field lets go";
  type("y");  // nothing attached: dropped
}

// The keyboard goes on with the field after its delegate answers an attach or a detach: a field
// whose last reference goes inside that answer lives until the keyboard is done with it.
TEST_F(TextFieldTest, FieldWhoseLastReferenceGoesInsideItsAttachOrDetachAnswerOutlivesIt) {
  for (const bool inDetach : {false, true}) {
    SCOPED_TRACE(inDetach ? "detach" : "attach");
    // The first pass destroyed the fixture's field, so the second pass needs a new one.
    if (!m_field) {
      m_field = TextField::textFieldWithPlaceHolder("name", TextLabel::kDefaultFontName, 20);
      ASSERT_NE(nullptr, m_field);
      scene()->addChild(m_field);
    }
    int destroyed = 0;
    // Drops the field's last reference in just one of the two answers; the other answer simply
    // allows the call.
    struct Dropper : FieldLog {
      using FieldLog::FieldLog;
      bool inDetach = false;
      bool onTextFieldAttachWithIME(TextField* f) override { return inDetach ? false : drop(f); }
      bool onTextFieldDetachWithIME(TextField* f) override { return inDetach ? drop(f) : false; }
      bool drop(TextField* f) {
        f->removeFromParentAndCleanup(true);
        AutoreleasePool::getInstance()->clear();
        // False lets the attach or detach continue, so the keyboard code goes on using the field
        // after its reference went.
        return false;
      }
    };
    auto* d = new Dropper(&m_log, &destroyed);
    d->inDetach = inDetach;
    m_field->setDelegate(d);
    // Used only to make the calls; once the answer has dropped the field, this pointer must not be
    // touched.
    TextField* field = m_field;
    m_field = nullptr;
    if (inDetach) {
      ASSERT_TRUE(field->attachWithIME());
      field->detachWithIME();
    } else {
      field->attachWithIME();
    }
    EXPECT_EQ(1, destroyed) << "the field and its delegate are gone once the keyboard is done";
    EXPECT_EQ(nullptr, IMEDispatcher::sharedDispatcher()->getAttachedDelegate());
    type("z");  // nothing attached: dropped
  }
}

// [SECTION] edit box
class BoxLog : public EditBoxDelegate {
 public:
  BoxLog(std::vector<std::string>* log, int* destroyed = nullptr) : m_log(log), m_destroyed(destroyed) {}
  ~BoxLog() override {
    if (m_destroyed) ++*m_destroyed;
  }
  void editBoxEditingDidBegin(EditBox*) override { m_log->push_back("begin"); }
  void editBoxEditingDidEnd(EditBox*) override { m_log->push_back("end"); }
  void editBoxTextChanged(EditBox*, const std::string& text) override { m_log->push_back("text:" + text); }
  void editBoxReturn(EditBox*) override { m_log->push_back("return"); }

 private:
  std::vector<std::string>* m_log;
  int* m_destroyed;
};

// The inherited text field stays in the scene unattached, and its log is shared with the box's
// delegate.
class EditBoxTest : public TextFieldTest {
 protected:
  void SetUp() override {
    TextFieldTest::SetUp();
    m_box = EditBox::create(Size(120, 30));
    ASSERT_NE(nullptr, m_box);
    m_box->setPosition(Vec2(160, 60));  // centre; the box spans x 100..220, y 45..75
    scene()->addChild(m_box);
  }
  // Takes y counted from the bottom, as node positions are, and flips it for the dispatcher: 60
  // becomes 240 - 60 = 180. Begin and end carry the same id, so they form one touch.
  void tap(float x, float y) {
    int id = 3;
    float vy = kH - y;
    TouchDispatcher* d = Director::getInstance()->getTouchDispatcher();
    d->handleTouchesBegin(1, &id, &x, &vy);
    d->handleTouchesEnd(1, &id, &x, &vy);
  }
  EditBox* m_box = nullptr;
};

TEST_F(EditBoxTest, TapOpensTheKeyboardAndTypingReachesTheDelegate) {
  int destroyed = 0;
  m_box->setDelegate(new BoxLog(&m_log, &destroyed));
  tap(10, 10);
  EXPECT_FALSE(m_box->isEditing()) << "a tap beside the box";
  tap(150, 60);
  ASSERT_TRUE(m_box->isEditing());
  type("\xED\x95\x9C");
  type("b");
  del();
  // The newline is not added to the text. The "c" is reported first, then the return, then the end
  // of editing.
  type("c\n");
  EXPECT_FALSE(m_box->isEditing()) << "the return key closes the keyboard";
  // The literal is split because a hex escape takes every hex digit after it and would swallow the
  // "c".
  EXPECT_EQ("\xED\x95\x9C" "c", m_box->getText());
  EXPECT_EQ((std::vector<std::string>{"begin", "text:\xED\x95\x9C", "text:\xED\x95\x9C" "b", "text:\xED\x95\x9C",
                                      "text:\xED\x95\x9C" "c", "return", "end"}),
            m_log);
  m_box->setDelegate(new BoxLog(&m_log, &destroyed));
  EXPECT_EQ(1, destroyed);
  EXPECT_EQ(m_box->getDelegate(), m_box->getImpl()->getDelegate()) << "handed to the implementation";
  m_box->removeFromParentAndCleanup(true);
  m_box = nullptr;
  AutoreleasePool::getInstance()->clear();
  EXPECT_EQ(2, destroyed);
}

TEST_F(EditBoxTest, MaxLengthCountsCharacters) {
  m_box->setMaxLength(3);
  m_box->openKeyboard();
  // Four characters in eight bytes: the limit of 3 keeps the first three, which take five bytes,
  // and drops the last.
  type("\xE4\xB8\xAD" "ab" "\xE4\xB8\xAD");
  EXPECT_EQ("\xE4\xB8\xAD" "ab", m_box->getText());
  type("z");
  EXPECT_EQ("\xE4\xB8\xAD" "ab", m_box->getText());
  m_box->closeKeyboard();
}

TEST_F(EditBoxTest, TextAlignmentGoesToTheImplementation) {
  // An unchecked cast, valid only while create() builds this implementation.
  auto* impl = static_cast<EditBoxImplHost*>(m_box->getImpl());
  m_box->setTextAlignment(TextHAlignment::CENTER);
  EXPECT_EQ(TextHAlignment::CENTER, impl->getTextAlignment());
  EXPECT_EQ(TextHAlignment::CENTER, impl->getLabel()->getHorizontalAlignment());
}

TEST_F(EditBoxTest, LeavingTheScreenEndsEditing) {
  m_box->setDelegate(new BoxLog(&m_log));
  m_box->openKeyboard();
  m_box->removeFromParentAndCleanup(true);
  EXPECT_EQ(nullptr, IMEDispatcher::sharedDispatcher()->getAttachedDelegate());
  // No "return" is logged, since the return key was not pressed; removal alone ends the editing.
  EXPECT_EQ((std::vector<std::string>{"begin", "end"}), m_log);
  m_box = nullptr;
}

}  // namespace
