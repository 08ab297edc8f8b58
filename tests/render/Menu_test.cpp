// Menus and menu items through real touches from the director's touch dispatcher, on a running
// scene with real GL: tracking, selection and activation, the click sound, the item kinds,
// delegates, and handlers that tear down their own item or menu.
#include "engine/2d/LabelAtlas.h"
#include "engine/2d/Menu.h"
#include "engine/2d/MenuItem.h"
#include "engine/2d/Scene.h"
#include "engine/2d/Sprite.h"
#include "engine/2d/TextLabel.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/base/TouchDispatcher.h"
#include "engine/platform/AudioEngine.h"
#include "support/GlFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace engine;
using testsupport::Rgba8;

namespace {

// A menu's items are placed relative to the window's centre, (160, 120) at this size, so the touch
// points and pixel positions in the tests must change along with it.
constexpr int kW = 320, kH = 240;

// Logs selection changes as "A+" / "A-" and counts its own destruction.
class LogDelegate : public MenuItemDelegate {
 public:
  // The log and the counter are borrowed pointers. Both must outlive the delegate, since the
  // destructor still writes through the counter.
  LogDelegate(std::vector<std::string>* log, std::string name, int* destroyed = nullptr)
      : m_log(log), m_name(std::move(name)), m_destroyed(destroyed) {}
  ~LogDelegate() override {
    if (m_destroyed) ++*m_destroyed;
  }
  void selectMenuItemCallback(MenuItem* item, bool selected) override {
    m_log->push_back(m_name + (selected ? "+" : "-"));
    // The hook runs after the entry is logged, so whatever it pushes itself follows this
    // delegate's entry. Tests use it to replace the delegate or remove the item from inside the
    // callback.
    if (then) then(item, selected);
  }
  std::function<void(MenuItem*, bool)> then;

 private:
  std::vector<std::string>* m_log;
  std::string m_name;
  int* m_destroyed;
};

// The target of the items' selectors.
class Target : public Ref {
 public:
  void tapped(Ref* sender) {
    auto* item = static_cast<MenuItem*>(sender);
    // The lookup is by pointer, and operator[] adds an empty name for an item that was never
    // registered, which would then log as a bare "!".
    log->push_back(names[item] + "!");
    // Taken at the moment of the call: a count of 1 here shows that the click was recorded before
    // the target ran.
    soundsAtTap = AudioEngine::getInstance()->calls().size();
    if (then) then(item);
  }
  std::vector<std::string>* log = nullptr;
  std::map<MenuItem*, std::string> names;
  std::function<void(MenuItem*)> then;
  size_t soundsAtTap = 0;
};

// Stands in for a script callback. The ".tap" ending keeps its entries apart from the target's "!"
// entries, so one log shows the order of the two.
class TapLog : public MenuItemTapHandler {
 public:
  TapLog(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
  void onTap(MenuItem* item) override {
    m_log->push_back(m_name + ".tap");
    if (then) then(item);
  }
  std::function<void(MenuItem*)> then;

 private:
  std::vector<std::string>* m_log;
  std::string m_name;
};

class MenuTest : public testsupport::GlFixture {
 protected:
  MenuTest() : testsupport::GlFixture(kW, kH) {}
  void SetUp() override {
    testsupport::GlFixture::SetUp();
    drawFrames(1);  // the scene runs from its first frame: menus added later register at once
    AudioEngine::getInstance()->clearCalls();
    // The reference from `new` belongs to the fixture and is given back in TearDown.
    m_target = new Target();
    m_target->log = &m_log;
  }
  void TearDown() override {
    m_target->release();
    testsupport::GlFixture::TearDown();
  }

  // A 60x40 item of a plain colour picture at `pos` (relative to the menu, i.e. the window's centre).
  MenuItemSprite* spriteItem(const std::string& name, Vec2 pos) {
    // The file is named after the item, so two items in one test do not write over each other's
    // picture.
    std::string file = writePicture(name + ".png", 60, 40, testsupport::fillRgba(60, 40, {200, 40, 40, 255}));
    auto* item = MenuItemSprite::create(Sprite::create(file), nullptr, m_target, menu_selector(Target::tapped));
    item->setPosition(pos);
    // The item owns its delegate and destroys it, so nothing here deletes it. The name on the next
    // line has to be registered before a tap, or the target logs none.
    item->setDelegate(new LogDelegate(&m_log, name));
    m_target->names[item] = name;
    return item;
  }

  // Two items side by side, A left of the centre and B right of it, in a running menu.
  void makeMenu() {
    // With a 60x40 picture, A covers x 80 to 140 and y 100 to 140, and B covers x 180 to 240 at
    // the same height. That leaves a gap of 40 points between them.
    m_a = spriteItem("A", Vec2(-50, 0));
    m_b = spriteItem("B", Vec2(50, 0));
    m_menu = Menu::createWithItems({m_a, m_b});
    scene()->addChild(m_menu);
  }

  // Touches in window points from the bottom left (the dispatcher takes them from the top).
  void down(float x, float y, int id = 1) { call(&TouchDispatcher::handleTouchesBegin, x, y, id); }
  void move(float x, float y, int id = 1) { call(&TouchDispatcher::handleTouchesMove, x, y, id); }
  void up(float x, float y, int id = 1) { call(&TouchDispatcher::handleTouchesEnd, x, y, id); }
  void cancel(float x, float y, int id = 1) { call(&TouchDispatcher::handleTouchesCancel, x, y, id); }
  // Sends one touch through the given dispatcher method. The method takes arrays, so the addresses
  // of the single id, x and y serve as arrays of length 1.
  void call(void (TouchDispatcher::*fn)(int, const int[], const float[], const float[]), float x, float y, int id) {
    // Turns y over, from bottom-up to top-down: 20 becomes 220, while 120 stays 120 because it is
    // the middle.
    float vy = kH - y;
    (Director::getInstance()->getTouchDispatcher()->*fn)(1, &id, &x, &vy);
  }

  // Keeps only played effects, in order. A looped one gets the ending " (loop)", so comparing with
  // the bare path also checks that the sound was not looped.
  std::vector<std::string> effects() const {
    std::vector<std::string> out;
    for (const AudioCall& c : AudioEngine::getInstance()->calls())
      if (c.action == "playEffect") out.push_back(c.path + (c.loop ? " (loop)" : ""));
    return out;
  }

  std::vector<std::string> m_log;
  Target* m_target = nullptr;
  // These plain pointers are null until makeMenu() runs, and the scene tree keeps the objects
  // alive. A test that takes one out of the tree and uses it again afterwards needs its own
  // RefPtr.
  Menu* m_menu = nullptr;
  MenuItemSprite* m_a = nullptr;
  MenuItemSprite* m_b = nullptr;
};

// [SECTION] touch paths
// Points in the window: A's centre is (110, 120), B's (210, 120); (160, 20) is beside both.
struct Step {
  char kind;  // 'd'own, 'm'ove, 'u'p, 'c'ancel
  float x, y;
  int stateAfter;  // getMenuSate() after the step
};

struct PathCase {
  const char* label;
  std::vector<Step> steps;
  std::vector<std::string> log;  // delegate and target calls
};

class MenuPathTest : public MenuTest, public ::testing::WithParamInterface<PathCase> {};

// The state is checked after each step, so a failure points to the step where it went wrong.
// Whatever the path, both items must end unselected and the menu must track nothing.
TEST_P(MenuPathTest, TrackedItemAndActivation) {
  makeMenu();
  const PathCase& c = GetParam();
  for (const Step& s : c.steps) {
    switch (s.kind) {
      case 'd': down(s.x, s.y); break;
      case 'm': move(s.x, s.y); break;
      case 'u': up(s.x, s.y); break;
      default: cancel(s.x, s.y); break;
    }
    EXPECT_EQ(s.stateAfter, m_menu->getMenuSate()) << "after '" << s.kind << "' at " << s.x << "," << s.y;
  }
  EXPECT_EQ(c.log, m_log);
  EXPECT_FALSE(m_a->isSelected());
  EXPECT_FALSE(m_b->isSelected());
  EXPECT_EQ(nullptr, m_menu->getTrackedItem());
}

// In "leave_and_come_back" the first move off A logs "A-", the second one outside logs nothing,
// the return logs "A+" and the lift gives "A-" and "A!". The state is 1 all the way until the
// lift. A's lower left corner (80, 100) counts as inside, x = 79 does not. A touch that begins
// beside the items is not tracked, even if it later moves onto A.
INSTANTIATE_TEST_SUITE_P(
    Paths, MenuPathTest,
    ::testing::Values(
        PathCase{"tap_on_a", {{'d', 110, 120, 1}, {'u', 110, 120, 0}}, {"A+", "A-", "A!"}},
        PathCase{"small_move_within_a", {{'d', 100, 110, 1}, {'m', 120, 130, 1}, {'u', 125, 135, 0}}, {"A+", "A-", "A!"}},
        PathCase{"drag_from_a_to_b", {{'d', 110, 120, 1}, {'m', 210, 120, 1}, {'u', 210, 120, 0}}, {"A+", "A-"}},
        PathCase{"leave_and_come_back",
                 {{'d', 110, 120, 1}, {'m', 160, 20, 1}, {'m', 170, 20, 1}, {'m', 110, 120, 1}, {'u', 110, 120, 0}},
                 {"A+", "A-", "A+", "A-", "A!"}},
        PathCase{"end_beside_after_leaving", {{'d', 210, 120, 1}, {'m', 160, 20, 1}, {'u', 160, 20, 0}}, {"B+", "B-"}},
        PathCase{"begin_beside_every_item", {{'d', 160, 20, 0}, {'m', 110, 120, 0}, {'u', 110, 120, 0}}, {}},
        PathCase{"cancelled_on_a", {{'d', 110, 120, 1}, {'c', 110, 120, 0}}, {"A+", "A-"}},
        PathCase{"edge_of_a_is_inside", {{'d', 80, 100, 1}, {'u', 80, 100, 0}}, {"A+", "A-", "A!"}},
        PathCase{"just_outside_a", {{'d', 79, 120, 0}, {'u', 79, 120, 0}}, {}}),
    [](const ::testing::TestParamInfo<PathCase>& i) { return std::string(i.param.label); });

TEST_F(MenuTest, ATouchOnTheMenuIsSwallowedOneBesideItIsNot) {
  makeMenu();
  struct Behind : public TouchDelegate {
    int began = 0;
    // Claims each touch it is offered, so `began` counts the touches the menu let through.
    bool ccTouchBegan(Touch*, Event*) override { return ++began, true; }
  } behind;
  TouchDispatcher* d = Director::getInstance()->getTouchDispatcher();
  // Priority 0 comes after the menu's -128, so this delegate hears of a touch only if the menu did
  // not swallow it.
  d->addTargetedDelegate(&behind, 0, true);
  down(110, 120);
  up(110, 120);
  EXPECT_EQ(0, behind.began) << "claimed by the menu at -128";
  down(160, 20);
  up(160, 20);
  EXPECT_EQ(1, behind.began) << "beside every item: not the menu's";
  // `behind` lives on the stack, so it has to leave the dispatcher before the test returns, or the
  // dispatcher would keep a pointer to a dead object.
  d->removeDelegate(&behind);
}

// Finger 2 lands on B and lifts again while finger 1 is held on A. It must neither select B nor
// end finger 1's tracking, so the log reads like a plain tap on A.
TEST_F(MenuTest, SecondFingerIsRefusedWhileTracking) {
  makeMenu();
  down(110, 120, 1);
  down(210, 120, 2);
  up(210, 120, 2);
  up(110, 120, 1);
  EXPECT_EQ((std::vector<std::string>{"A+", "A-", "A!"}), m_log);
}

TEST_F(MenuTest, DisabledHiddenAndScaledItemsInTheHitTest) {
  makeMenu();
  m_a->setEnabled(false);
  down(110, 120);
  up(110, 120);
  EXPECT_TRUE(m_log.empty()) << "a disabled item is not hit";
  // Each condition is undone before the next is set, so every miss has exactly one cause.
  m_a->setEnabled(true);
  m_a->setVisible(false);
  down(110, 120);
  up(110, 120);
  EXPECT_TRUE(m_log.empty()) << "a hidden item is not hit";
  m_a->setVisible(true);
  // Twice as large about its centre: 120x80, so x = 55 (outside at scale 1) hits it.
  m_a->setScale(2.0f);
  down(55, 120);
  up(55, 120);
  EXPECT_EQ((std::vector<std::string>{"A+", "A-", "A!"}), m_log);
  m_log.clear();
  // A is enabled, visible and under the finger here, so only the menu's own switch can refuse the
  // touch.
  m_menu->setEnabled(false);
  down(110, 120);
  EXPECT_EQ(0, m_menu->getMenuSate()) << "a disabled menu takes no touch";
  up(110, 120);
}

TEST_F(MenuTest, CancelWithNoTouchAndNoEvent) {
  makeMenu();
  down(110, 120);
  ASSERT_EQ(1, m_menu->getMenuSate());
  // Called directly, not through the dispatcher: the cancel has to work from the menu's own state
  // and may not read the touch or the event.
  m_menu->ccTouchCancelled(nullptr, nullptr);
  EXPECT_EQ(0, m_menu->getMenuSate());
  EXPECT_FALSE(m_a->isSelected());
  up(110, 120);  // the dispatcher's end of the same touch finds the menu waiting
  EXPECT_EQ((std::vector<std::string>{"A+", "A-"}), m_log);
  m_menu->ccTouchCancelled(nullptr, nullptr);  // waiting: nothing to let go
  EXPECT_EQ((std::vector<std::string>{"A+", "A-"}), m_log);
}

// [SECTION] the tracked item removed, the menu re-registered: one touch at a time
// Finger 1 goes down on A, then A leaves the menu one way or another while the dispatcher still
// holds finger 1 for the menu. The menu forgets A at once but keeps tracking finger 1: a second
// finger on B is refused, and finger 1's end activates nothing.
struct RemovalCase {
  const char* label;
  // Gets the menu and A, and takes A out of the menu in the way the row is named after.
  std::function<void(Menu*, MenuItem*)> remove;
};

class MenuRemovalTest : public MenuTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(MenuRemovalTest, TheMenuForgetsTheItemAndOnlyTheFirstFingerEndsTheTracking) {
  makeMenu();
  RefPtr<MenuItemSprite> b(m_b);  // a removal of every child must not free B
  down(110, 120, 1);
  ASSERT_EQ(m_a, m_menu->getTrackedItem());
  // Runs while A is selected and finger 1 is still down. The dispatcher is told nothing, so it
  // goes on sending finger 1's later events to the menu.
  GetParam().remove(m_menu, m_a);
  EXPECT_EQ(nullptr, m_menu->getTrackedItem()) << "forgotten at once";
  EXPECT_EQ(1, m_menu->getMenuSate()) << "finger 1 still belongs to the menu";
  // The rows that remove all children took B out as well. It goes back in so that finger 2 has an
  // item to press; otherwise its refusal would prove nothing.
  if (!m_b->getParent()) m_menu->addChild(m_b);
  down(210, 120, 2);
  EXPECT_FALSE(m_b->isSelected()) << "a second finger is refused while finger 1 is down";
  up(210, 120, 2);
  EXPECT_EQ(1, m_menu->getMenuSate()) << "another finger's end does not end the tracking";
  up(110, 120, 1);
  EXPECT_EQ(0, m_menu->getMenuSate());
  // There is no "A-": the menu drops a removed item without calling its delegate again. This
  // differs from a cancelled touch, which does unselect A.
  EXPECT_EQ((std::vector<std::string>{"A+"}), m_log) << "nothing activated";
  EXPECT_TRUE(effects().empty()) << "no click";
  // The menu works again for the next touch.
  down(210, 120, 3);
  // The log still begins with the old "A+", and B's full sequence after it shows that the tracking
  // had really ended.
  up(210, 120, 3);
  EXPECT_EQ((std::vector<std::string>{"A+", "B+", "B-", "B!"}), m_log);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MenuRemovalTest,
    ::testing::Values(
        RemovalCase{"remove_child", [](Menu* m, MenuItem* a) { m->removeChild(a, true); }},
        RemovalCase{"remove_child_keeping_actions", [](Menu* m, MenuItem* a) { m->removeChild(a, false); }},
        RemovalCase{"remove_from_parent", [](Menu*, MenuItem* a) { a->removeFromParent(); }},
        RemovalCase{"remove_by_tag",
                    [](Menu* m, MenuItem* a) {
                      // The tag is set just before the removal, since removeChildByTag finds the
                      // child by it.
                      a->setTag(41);
                      m->removeChildByTag(41);
                    }},
        RemovalCase{"remove_all_children", [](Menu* m, MenuItem*) { m->removeAllChildren(); }},
        RemovalCase{"remove_all_children_without_cleanup",
                    [](Menu* m, MenuItem*) { m->removeAllChildrenWithCleanup(false); }}),
    [](const ::testing::TestParamInfo<RemovalCase>& i) { return std::string(i.param.label); });

// Switching the menu's touch off and on (or anything that registers it again) while finger 1 is
// down cancels finger 1 for it: A is unselected and the menu takes the next touch. A change of
// priority alone keeps finger 1 with the menu, and its end activates A.
struct ReRegisterCase {
  const char* label;
  std::function<void(Menu*)> change;
  std::vector<std::string> log;
};

// Compares changes that take the menu out of the dispatcher and put it back with changes that only
// move it within the dispatcher's order.
class MenuReRegisterTest : public MenuTest, public ::testing::WithParamInterface<ReRegisterCase> {};

TEST_P(MenuReRegisterTest, TheTouchIsCancelledOrKept) {
  makeMenu();
  down(110, 120, 1);
  GetParam().change(m_menu);
  // The end of finger 1 is sent in every row. After a cancel it must find nothing to activate;
  // after a mere priority change it completes the tap.
  up(110, 120, 1);
  EXPECT_EQ(GetParam().log, m_log);
  EXPECT_EQ(0, m_menu->getMenuSate());
  // Cleared so that the last check reads the same for all rows, whatever finger 1 logged.
  m_log.clear();
  down(210, 120, 2);
  up(210, 120, 2);
  EXPECT_EQ((std::vector<std::string>{"B+", "B-", "B!"}), m_log) << "the menu takes later touches";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, MenuReRegisterTest,
    ::testing::Values(ReRegisterCase{"touch_off_and_on",
                                     [](Menu* m) {
                                       m->setTouchEnabled(false);
                                       // Checked between the two calls, because the state is 0 at
                                       // the end in every row and would not show when the cancel
                                       // happened.
                                       EXPECT_EQ(0, m->getMenuSate()) << "cancelled when taken out";
                                       m->setTouchEnabled(true);
                                     },
                                     {"A+", "A-"}},
                      ReRegisterCase{"swallowing_again",
                                     [](Menu* m) {
                                       m->setSwallowsTouches(false);
                                       m->setSwallowsTouches(true);
                                     },
                                     {"A+", "A-"}},
                      ReRegisterCase{"priority_down_and_back",
                                     [](Menu* m) {
                                       // The priority goes one lower and back, so the menu ends
                                       // where it began. The state is read before finger 1 lifts
                                       // and must still be 1.
                                       m->setTouchPriority(kMenuHandlerPriority - 1);
                                       m->setTouchPriority(kMenuHandlerPriority);
                                       EXPECT_EQ(1, m->getMenuSate());
                                     },
                                     {"A+", "A-", "A!"}}),
    [](const ::testing::TestParamInfo<ReRegisterCase>& i) { return std::string(i.param.label); });

TEST_F(MenuTest, AMenuLeavingTheSceneMidTouchUnselectsItsItemAndStartsAfreshWhenBack) {
  makeMenu();
  // Leaving the scene gives up the tree's reference, so this one keeps the menu alive until it is
  // added again.
  RefPtr<Menu> menu(m_menu);
  down(110, 120, 1);
  m_menu->removeFromParent();
  EXPECT_FALSE(m_a->isSelected());
  EXPECT_EQ(0, m_menu->getMenuSate());
  EXPECT_EQ(nullptr, m_menu->getTrackedItem());
  // Finger 1 lifts while the menu is outside the scene. The log shows "A-" from the removal and
  // nothing from this end.
  up(110, 120, 1);
  scene()->addChild(m_menu);
  down(210, 120, 2);
  up(210, 120, 2);
  EXPECT_EQ((std::vector<std::string>{"A+", "A-", "B+", "B-", "B!"}), m_log);
}

// [SECTION] activation
TEST_F(MenuTest, ActivationPlaysTheClickOnceThenCallsTheTargetThenTheScriptTap) {
  makeMenu();
  auto* tap = new TapLog(&m_log, "A");
  // The handler is registered in addition to the target, not in place of it. One activation logs
  // "A!" first and "A.tap" second, and plays one click for both.
  m_a->registerScriptTapHandler(tap);
  down(110, 120);
  up(110, 120);
  EXPECT_EQ((std::vector<std::string>{"A+", "A-", "A!", "A.tap"}), m_log);
  EXPECT_EQ(std::vector<std::string>{kMenuItemClickSound}, effects()) << "once, not looped";
  EXPECT_EQ(1u, m_target->soundsAtTap) << "the sound comes before the target";
}

TEST_F(MenuTest, DisabledItemActivatesSilently) {
  makeMenu();
  m_a->registerScriptTapHandler(new TapLog(&m_log, "A"));
  m_a->setEnabled(false);
  // Called directly, because a touch would already fail the hit test on a disabled item. This
  // reaches activate()'s own check, which stops the sound, the target and the tap handler alike.
  m_a->activate();
  EXPECT_TRUE(m_log.empty());
  EXPECT_TRUE(effects().empty());
}

// Every item kind starts with the click sound; an empty, "null" or null name silences it but
// the target is still called.
struct SoundCase {
  const char* label;
  // Builds one kind of item from the fixture, which writes the pictures, and from the target and
  // selector to call.
  std::function<MenuItem*(MenuTest*, Ref*, SEL_MenuHandler)> make;
};

struct SoundRow {
  SoundCase kind;
  const char* name;  // nullptr: SetClickMusicName(nullptr); "-": left alone
};

// The using declaration lets charMap, a free function, call writePicture through a pointer to this
// fixture.
class MenuSoundTest : public MenuTest, public ::testing::WithParamInterface<SoundRow> {
 public:
  using MenuTest::writePicture;
  std::string file(const char* name) {
    return writePicture(name, 10, 10, testsupport::fillRgba(10, 10, {10, 200, 10, 255}));
  }
};

TEST_P(MenuSoundTest, TapPlaysTheItemsSound) {
  const SoundRow& row = GetParam();
  MenuItem* item = row.kind.make(this, m_target, menu_selector(Target::tapped));
  ASSERT_NE(nullptr, item);
  // Read before any name is set, so every row also checks the default sound of its kind.
  EXPECT_EQ(kMenuItemClickSound, item->getClickMusicName());
  // The null test comes first, because a std::string must not be built from a null pointer. Of the
  // other names only "-" leaves the sound alone; "" and "null" silence it.
  bool silenced = !row.name || std::string(row.name) != "-";
  if (silenced) item->SetClickMusicName(row.name);
  m_target->names[item] = "item";
  // Position (0, 0) is the menu's origin at the window's centre, so one tap at (160, 120) hits
  // every kind whatever its size.
  item->setPosition(Vec2(0, 0));
  Menu* menu = Menu::createWithItem(item);
  scene()->addChild(menu);
  down(160, 120);
  up(160, 120);
  EXPECT_EQ(std::vector<std::string>{"item!"}, m_log);
  if (silenced)
    EXPECT_TRUE(effects().empty());
  else
    EXPECT_EQ(std::vector<std::string>{kMenuItemClickSound}, effects());
}

const SoundCase kPlain{"plain", [](MenuTest*, Ref* t, SEL_MenuHandler s) -> MenuItem* {
                         MenuItem* i = MenuItem::create(t, s);
                         // A plain item has no picture to take a size from. Without this its area
                         // would be empty and the tap could not land on it.
                         i->setContentSize(Size(20, 20));
                         return i;
                       }};
const SoundCase kSprite{"sprite", [](MenuTest* f, Ref* t, SEL_MenuHandler s) -> MenuItem* {
                          // SoundCase is declared before MenuSoundTest, so `make` takes the base
                          // type. The cast back holds because only MenuSoundTest's own test calls
                          // `make`, with `this`.
                          auto* self = static_cast<MenuSoundTest*>(f);
                          return MenuItemSprite::create(Sprite::create(self->file("n.png")), nullptr, t, s);
                        }};
const SoundCase kImage{"image", [](MenuTest* f, Ref* t, SEL_MenuHandler s) -> MenuItem* {
                         auto* self = static_cast<MenuSoundTest*>(f);
                         return MenuItemImage::create(self->file("n.png"), self->file("s.png"), t, s);
                       }};
const SoundCase kLabel{"label", [](MenuTest* f, Ref* t, SEL_MenuHandler s) -> MenuItem* {
                         auto* self = static_cast<MenuSoundTest*>(f);
                         return MenuItemLabel::create(Sprite::create(self->file("l.png")), t, s);
                       }};
// The two inner items come with a click sound of their own, but a tap on the toggle is still
// expected to play just one.
const SoundCase kToggle{"toggle", [](MenuTest* f, Ref* t, SEL_MenuHandler s) -> MenuItem* {
                          auto* self = static_cast<MenuSoundTest*>(f);
                          MenuItem* on = MenuItemImage::create(self->file("on.png"), "");
                          MenuItem* off = MenuItemImage::create(self->file("off.png"), "");
                          return MenuItemToggle::createWithTarget(t, s, {on, off});
                        }};

const SoundCase kFont{"font", [](MenuTest*, Ref* t, SEL_MenuHandler s) -> MenuItem* {
                        return MenuItemFont::create("Go", t, s);
                      }};
// A character map of two 8x8 tiles, "0" then "1".
std::string charMap(MenuSoundTest* f) {
  // Starts with both tiles red, then turns the right one blue by changing two of the four bytes
  // per pixel. For x = 8, y = 0 the pixel starts at byte 32, so red is byte 32 and blue is byte
  // 34.
  std::vector<uint8_t> px = testsupport::fillRgba(16, 8, {200, 0, 0, 255});
  for (int y = 0; y < 8; ++y)
    for (int x = 8; x < 16; ++x) px[(y * 16 + x) * 4 + 0] = 0, px[(y * 16 + x) * 4 + 2] = 200;
  return f->writePicture("digits.png", 16, 8, px);
}
const SoundCase kAtlasFont{"atlas_font", [](MenuTest* f, Ref* t, SEL_MenuHandler s) -> MenuItem* {
                             auto* self = static_cast<MenuSoundTest*>(f);
                             // Four characters at 8 wide make 32x8. Centred, that covers x 144 to
                             // 176 and y 116 to 124, so the tap at (160, 120) lands on it.
                             return MenuItemAtlasFont::create("1001", charMap(self), 8, 8, '0', t, s);
                           }};

std::vector<SoundRow> soundRows() {
  std::vector<SoundRow> rows;
  // Seven kinds with four names each give 28 rows. The null needs its cast because all elements of
  // the braced list must have one type.
  for (const SoundCase& k : {kPlain, kSprite, kImage, kLabel, kToggle, kFont, kAtlasFont})
    for (const char* name : {"-", "", "null", static_cast<const char*>(nullptr)}) rows.push_back({k, name});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Kinds, MenuSoundTest, ::testing::ValuesIn(soundRows()),
                         [](const ::testing::TestParamInfo<SoundRow>& i) {
                           // Test names may hold only letters, digits and underscores and must
                           // differ within the suite, so "-" and the empty name are replaced by
                           // words. The first row becomes "plain_default".
                           std::string name = i.param.name ? i.param.name : "nullptr";
                           if (name == "-") name = "default";
                           if (name.empty()) name = "empty";
                           if (name == "null") name = "null_text";
                           return std::string(i.param.kind.label) + "_" + name;
                         });

// [SECTION] delegates
TEST_F(MenuTest, SecondDelegateDestroysTheFirstAndTheItemDestroysTheLast) {
  // Declared outside the block, since the last delegate counts itself only when the item dies at
  // the block's end.
  int destroyed = 0;
  {
    RefPtr<MenuItem> item(MenuItem::create());
    auto* first = new LogDelegate(&m_log, "first", &destroyed);
    item->setDelegate(first);
    // Setting the current delegate again must do nothing; destroying the old one first would leave
    // the item holding a dead pointer.
    item->setDelegate(first);
    EXPECT_EQ(0, destroyed) << "the same delegate again is kept";
    item->setDelegate(new LogDelegate(&m_log, "second", &destroyed));
    EXPECT_EQ(1, destroyed);
    item->selected();
    EXPECT_EQ(std::vector<std::string>{"second+"}, m_log);
    item->setDelegate(nullptr);
    EXPECT_EQ(2, destroyed);
    item->setDelegate(new LogDelegate(&m_log, "third", &destroyed));
    // Clearing the pool drops the reference that create() left there, so the RefPtr holds the last
    // one and the item dies with the block.
    AutoreleasePool::getInstance()->clear();
  }
  EXPECT_EQ(3, destroyed);
}

TEST_F(MenuTest, DelegateReplacedFromInsideItsOwnCallbackLivesUntilItReturns) {
  makeMenu();
  int destroyed = 0;
  auto* d = new LogDelegate(&m_log, "self", &destroyed);
  // Replaces the delegate while its own callback runs. The function being run is itself stored in
  // `d`, so if `d` were destroyed at once, the rest of this body would be reading freed memory.
  d->then = [&, d](MenuItem* item, bool) {
    item->setDelegate(new LogDelegate(&m_log, "next"));
    EXPECT_EQ(0, destroyed) << "not while its own call runs";
    m_log.push_back(d->then ? "still-alive" : "?");
  };
  m_a->setDelegate(d);
  down(110, 120);
  // By the time the touch call returns, the old delegate has been destroyed, exactly once.
  EXPECT_EQ(1, destroyed);
  up(110, 120);
  // "next-" comes from the replacement: it was set during the selection and is the one to hear of
  // the unselection.
  EXPECT_EQ((std::vector<std::string>{"self+", "still-alive", "next-", "A!"}), m_log);
}

// [SECTION] handlers that tear down their item or menu
struct TearDownCase {
  const char* label;
  // Names the callback that does the removal. The first two are the delegate's calls, "target" is
  // the selector and "tap" the script tap handler.
  const char* when;   // "selected", "unselected", "target", "tap"
  bool wholeMenu;     // remove the menu, else only the item
};

class MenuTearDownTest : public MenuTest, public ::testing::WithParamInterface<TearDownCase> {};

TEST_P(MenuTearDownTest, ItemAndMenuOutliveTheHandler) {
  const TearDownCase& c = GetParam();
  makeMenu();
  // Kept as a std::string so that the comparisons below compare the text and not the pointers.
  std::string when = c.when;
  bool removed = false;
  auto tearDown = [&](MenuItem* item) {
    if (removed) return;
    // Set before the removal, because taking a menu out of the scene can itself unselect the item
    // and call the delegate again. The nested call then returns at once.
    removed = true;
    // Drop every reference but the tree's, then leave the tree: only the guards keep them.
    if (c.wholeMenu)
      m_menu->removeFromParentAndCleanup(true);
    else
      item->removeFromParentAndCleanup(true);
    // Empties the pool inside the handler, so an object that nothing else holds is destroyed here
    // and not at some later, harmless moment.
    AutoreleasePool::getInstance()->clear();
    // Reads the item after its removal, which works only if the code that called the handler still
    // holds a reference to it.
    m_log.push_back(std::string("after-") + (item->isSelected() ? "sel" : "unsel"));
  };
  auto* d = new LogDelegate(&m_log, "A");
  d->then = [&](MenuItem* item, bool selected) {
    // The delegate is called for both changes, so the direction has to match the row before
    // anything is removed.
    if ((selected && when == "selected") || (!selected && when == "unselected")) tearDown(item);
  };
  m_a->setDelegate(d);
  if (when == "target") m_target->then = tearDown;
  auto* tap = new TapLog(&m_log, "A");
  if (when == "tap") tap->then = tearDown;
  m_a->registerScriptTapHandler(tap);
  down(110, 120);
  // A small move that stays within A. In the "selected" rows the item or menu is already gone, so
  // the move and the end arrive with nothing left to select.
  move(112, 121);
  up(112, 121);
  // Guards against a row that passes only because its handler never ran.
  EXPECT_TRUE(removed);
  // Whatever was removed, the dispatcher and the scene go on working.
  down(210, 120);
  // Where only the item was removed, this taps B in the surviving menu; where the whole menu went,
  // the touch finds nothing. Neither may crash, nor may the frame drawn afterwards.
  up(210, 120);
  drawFrames(1);
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, MenuTearDownTest,
    ::testing::Values(TearDownCase{"selected_removes_item", "selected", false},
                      TearDownCase{"selected_removes_menu", "selected", true},
                      TearDownCase{"unselected_removes_item", "unselected", false},
                      TearDownCase{"unselected_removes_menu", "unselected", true},
                      TearDownCase{"target_removes_item", "target", false},
                      TearDownCase{"target_removes_menu", "target", true},
                      TearDownCase{"tap_removes_item", "tap", false},
                      TearDownCase{"tap_removes_menu", "tap", true}),
    [](const ::testing::TestParamInfo<TearDownCase>& i) { return std::string(i.param.label); });

TEST_F(MenuTest, TapHandlerThatUnregistersItselfRunsToItsEnd) {
  makeMenu();
  auto* tap = new TapLog(&m_log, "A");
  tap->then = [&](MenuItem* item) {
    item->unregisterScriptTapHandler();
    // Runs after the handler was unregistered. It still uses the captured fixture, so the handler
    // object has to stay alive until onTap returns.
    m_log.push_back("handler-done");
  };
  m_a->registerScriptTapHandler(tap);
  down(110, 120);
  up(110, 120);
  EXPECT_EQ(nullptr, m_a->getScriptTapHandler());
  EXPECT_EQ((std::vector<std::string>{"A+", "A-", "A!", "A.tap", "handler-done"}), m_log);
}

// [SECTION] item kinds
TEST_F(MenuTest, SpriteItemShowsTheImageOfItsState) {
  // Each state gets a colour of its own, so a single pixel tells which picture is shown.
  std::string n = writePicture("n.png", 40, 40, testsupport::fillRgba(40, 40, {200, 0, 0, 255}));
  std::string s = writePicture("s.png", 40, 40, testsupport::fillRgba(40, 40, {0, 200, 0, 255}));
  std::string d = writePicture("d.png", 40, 40, testsupport::fillRgba(40, 40, {0, 0, 200, 255}));
  auto* item = MenuItemImage::create(n, s, d);
  ASSERT_NE(nullptr, item);
  EXPECT_EQ(Size(40, 40), item->getContentSize());
  scene()->addChild(Menu::createWithItem(item));
  // Draws a frame first, because a change of state reaches the pixels only when the scene is drawn
  // again.
  auto centre = [&] { drawFrames(1); return pixelAt(160, 120); };
  EXPECT_EQ((Rgba8{200, 0, 0, 255}), centre()) << "normal";
  down(160, 120);
  EXPECT_EQ((Rgba8{0, 200, 0, 255}), centre()) << "selected while the finger is on it";
  move(10, 10);
  EXPECT_EQ((Rgba8{200, 0, 0, 255}), centre()) << "finger left it";
  // The finger lifts outside the item, which ends the touch before the item is disabled.
  up(10, 10);
  item->setEnabled(false);
  EXPECT_EQ((Rgba8{0, 0, 200, 255}), centre()) << "disabled";
}

TEST_F(MenuTest, ToggleShowsTheNextItemAtEachActivation) {
  // The two pictures differ in size as well as colour, so the checks can tell that the toggle
  // takes its size from the item it shows.
  std::string a = writePicture("a.png", 30, 30, testsupport::fillRgba(30, 30, {200, 0, 0, 255}));
  std::string b = writePicture("b.png", 50, 20, testsupport::fillRgba(50, 20, {0, 0, 200, 255}));
  MenuItem* on = MenuItemImage::create(a, "");
  MenuItem* off = MenuItemImage::create(b, "");
  auto* toggle = MenuItemToggle::createWithTarget(m_target, menu_selector(Target::tapped), {on, off});
  m_target->names[toggle] = "toggle";
  std::vector<unsigned> seen;
  // Records the index from inside the target's call, to show that the toggle moves on first and
  // reports afterwards.
  m_target->then = [&](MenuItem*) { seen.push_back(toggle->getSelectedIndex()); };
  scene()->addChild(Menu::createWithItem(toggle));
  EXPECT_EQ(Size(30, 30), toggle->getContentSize());
  for (int i = 0; i < 3; ++i) {
    down(160, 120);
    up(160, 120);
  }
  EXPECT_EQ((std::vector<unsigned>{1, 0, 1}), seen) << "the index has moved on when the target hears of it";
  EXPECT_EQ(Size(50, 20), toggle->getContentSize());
  EXPECT_EQ(off, toggle->selectedItem());
  // Only 0 and 1 are valid with two items. The refused index leaves the second item showing, as
  // the blue pixel below confirms.
  toggle->setSelectedIndex(7);
  EXPECT_EQ(1u, toggle->getSelectedIndex()) << "out of range: unchanged";
  drawFrames(1);
  EXPECT_EQ((Rgba8{0, 0, 200, 255}), pixelAt(160, 120));
}

TEST_F(MenuTest, LabelItemZoomsWhileSelectedAndGreysWhenDisabled) {
  std::string l = writePicture("l.png", 40, 20, testsupport::fillRgba(40, 20, {255, 255, 255, 255}));
  auto* sprite = Sprite::create(l);
  auto* item = MenuItemLabel::create(sprite, m_target, menu_selector(Target::tapped));
  m_target->names[item] = "label";
  scene()->addChild(Menu::createWithItem(item));
  down(160, 120);
  // The selected label is drawn at 1.2 times its size, and leaving it must bring back exactly 1.0,
  // or repeated touches would make it grow.
  EXPECT_FLOAT_EQ(1.2f, item->getScale());
  move(10, 10);
  EXPECT_FLOAT_EQ(1.0f, item->getScale());
  up(10, 10);
  item->setEnabled(false);
  // The grey is set on the label node itself. The item has to remember the earlier colour, because
  // enabling it again brings white back.
  EXPECT_EQ((Color3B{126, 126, 126}), sprite->getColor());
  item->setEnabled(true);
  EXPECT_EQ((Color3B{255, 255, 255}), sprite->getColor());
}

TEST_F(MenuTest, AtlasFontItemDrawsItsCharactersFromTheMap) {
  std::vector<uint8_t> px = testsupport::fillRgba(16, 8, {200, 0, 0, 255});
  for (int y = 0; y < 8; ++y)
    for (int x = 8; x < 16; ++x) px[(y * 16 + x) * 4 + 0] = 0, px[(y * 16 + x) * 4 + 2] = 200;
  std::string map = writePicture("digits.png", 16, 8, px);
  auto* item = MenuItemAtlasFont::create("10", map, 8, 8, '0', m_target, menu_selector(Target::tapped));
  ASSERT_NE(nullptr, item);
  m_target->names[item] = "digits";
  EXPECT_EQ(Size(16, 8), item->getContentSize());
  scene()->addChild(Menu::createWithItem(item));  // centred: x 152..168, y 116..124
  drawFrames(1);
  // The tile is the character's distance from the start character '0', so '1' takes tile 1. It
  // fills x 152 to 160, with its middle at 156.
  EXPECT_EQ((Rgba8{0, 0, 200, 255}), pixelAt(156, 120)) << "'1' is the second tile";
  EXPECT_EQ((Rgba8{200, 0, 0, 255}), pixelAt(164, 120)) << "'0' is the first";
  item->setString("1x1");  // 'x' is outside the map: a gap
  // The gap takes up a full tile: three characters at 8 give 24. Centred again, the first '1' is
  // at x 148 to 156, the gap at 156 to 164 and the last '1' at 164 to 172.
  EXPECT_EQ(Size(24, 8), item->getContentSize());
  drawFrames(1);
  EXPECT_EQ((Rgba8{0, 0, 200, 255}), pixelAt(152, 120));
  // x = 160 lies in the middle of the gap, where no tile is drawn and the black background shows.
  EXPECT_EQ((Rgba8{0, 0, 0, 255}), pixelAt(160, 120));
  down(166, 120);
  up(166, 120);
  EXPECT_EQ(std::vector<std::string>{"digits!"}, m_log);
}

TEST_F(MenuTest, FontItemsTakeTheSharedFontAndTheirOwn) {
  // The shared size is read when an item is created, so it has to be set first.
  MenuItemFont::setFontSize(20);
  auto* item = MenuItemFont::create("Start");
  ASSERT_NE(nullptr, item);
  auto* label = dynamic_cast<TextLabel*>(item->getLabel());
  ASSERT_NE(nullptr, label);
  EXPECT_FLOAT_EQ(20.0f, label->getFontSize());
  float small = item->getContentSize().width;
  item->setFontSizeObj(40);
  // Fetched again, so the check reads the label that the item holds after the change.
  label = dynamic_cast<TextLabel*>(item->getLabel());
  EXPECT_FLOAT_EQ(40.0f, label->getFontSize());
  EXPECT_EQ("Start", label->getString());
  // The font size doubles from 20 to 40, but text widths need not scale exactly, so the check asks
  // only for more than 1.5 times the width.
  EXPECT_GT(item->getContentSize().width, small * 1.5f);
  item->setString("Go");
  // Uses the pointer fetched before setString, so this also relies on the item keeping the same
  // label and changing its text in place.
  EXPECT_EQ("Go", label->getString());
  // The shared size outlives this test, so it is set again here and the 20 does not carry over to
  // later items.
  MenuItemFont::setFontSize(32);
}

TEST_F(MenuTest, UserDataAndObject) {
  RefPtr<MenuItem> item(MenuItem::create());
  int value = 5;
  // User data is a bare pointer that is handed back as it came; here it points to a local
  // variable. The user object below is counted instead.
  item->setUserData(&value);
  EXPECT_EQ(&value, item->getUserData());
  RefPtr<Node> object(Node::create());
  item->setUserObject(object.get());
  // The pool's reference and then the local one are dropped, which leaves the item's as the only
  // one. That is why the count is exactly 1.
  AutoreleasePool::getInstance()->clear();
  object.reset();
  ASSERT_NE(nullptr, item->getUserObject()) << "retained by the item";
  EXPECT_EQ(1u, item->getUserObject()->getReferenceCount());
  item->setUserObject(nullptr);
  EXPECT_EQ(nullptr, item->getUserObject());
}

}  // namespace
