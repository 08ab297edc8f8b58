// The notice scene through the host's renderer: stored notice pictures shown as pages, a swipe,
// a tap that opens the stored link through the Java side, and the confirm button that goes on to
// the launch scene and the game initialisation.
#include "Classes/GameApplication.h"
#include "Classes/LaunchScene.h"
#include "Classes/WebViewLayer.h"
#include "ShellFixture.h"
#include "support/JpegWriter.h"
#include "engine/2d/TextLabel.h"
#include "engine/director/Director.h"
#include "engine/extensions/TableView.h"
#include "engine/platform/UserDefault.h"
#include "engine/renderer/TextureCache.h"
#include "engine/script/ScriptHost.h"

#include <android/android_log_stub.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

using engine::Director;
using shelltest::ShellJvmTest;
using testsupport::JavaSide;
using testsupport::Rgba8;

namespace {

// Flat colours, so that a single pixel tells which picture or button is on the screen.
const Rgba8 kRed{230, 20, 20, 255};
const Rgba8 kBlue{20, 20, 230, 255};
const Rgba8 kGreen{20, 200, 20, 255};

// The layer is 480 x 320 points; the table's node is 480 x 280 at (0, 40), the confirm button
// at (240, 20).
const char* kSceneFile = R"(<?xml version="1.0"?>
<lyti version="1">
  <Layer class="WebViewLayer" size="480,320">
    <Node member="m_nodeLc" position="0,40" size="480,280"/>
    <Menu position="0,0">
      <MenuItemImage normal="ui/ok.png" position="240,20" selector="onBtnTouched">
        <Label member="m_lbConfim" fontSize="10" position="20,10"/>
      </MenuItemImage>
    </Menu>
  </Layer>
</lyti>
)";

// Adds the notice scene's layout file and button picture to the shell data. A test stores its
// notices and replaces files first and calls start() afterwards, since the first scene is chosen
// and built from what is stored by then.
class NoticeSceneTest : public ShellJvmTest {
 protected:
  void SetUp() override {
    ShellJvmTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, and it may have done so
    // before creating files, which the next lines use.
    if (HasFatalFailure()) return;
    files->package.write(GameApplication::kNoticeSceneFile, kSceneFile);
    std::filesystem::create_directories(files->package.file("ui"));
    testsupport::writePng(files->package.file("ui/ok.png"), 80, 40, testsupport::fillRgba(80, 40, kGreen));
  }
  // Stores a picture of `colour` in `slot` (a JPEG when the path ends with ".jpg").
  void storeNotice(int slot, const std::string& path, Rgba8 colour, const std::string& click) {
    // The path is relative to the writable folder and may name a subfolder: "notice/a.png" needs
    // "notice", while "a.png" needs only the folder itself.
    std::filesystem::create_directories(std::filesystem::path(files->writable.file(path)).parent_path());
    const std::vector<uint8_t> rgba = testsupport::fillRgba(120, 80, colour);
    // The length test comes first because size() - 4 would wrap around for a shorter path and make
    // compare throw.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".jpg") == 0)
      testsupport::writeFile(files->writable.file(path), testsupport::encodeJpeg(120, 80, testsupport::rgbOf(rgba), 95));
    else
      testsupport::writePng(files->writable.file(path), 120, 80, rgba);
    // Each slot is a group of keys sharing the slot number as suffix. The picture file is already
    // written at this point, so a stored path leads to a file that exists.
    engine::UserDefault* store = engine::UserDefault::getInstance();
    const std::string n = std::to_string(slot);
    store->setIntegerForKey(("WEB_PIC_INDEX_" + n).c_str(), slot);
    store->setStringForKey(("WEB_PIC_FILE_PATH_" + n).c_str(), path);
    store->setStringForKey(("WEB_PIC_CLICK_URL_" + n).c_str(), click);
    store->setStringForKey(("WEB_PIC_URL_" + n).c_str(), "https://pics.example/" + path);
    store->flush();
  }
  // Frames with an explicit dt.
  void frames(int n) {
    // Drives the Director directly with a fixed step, so the game time that passes does not depend
    // on the machine's speed: frames(10) is a third of a second.
    for (int i = 0; i < n; ++i) Director::getInstance()->mainLoop(1.0f / 30.0f);
  }
  // Frames until the layer's completion chain has walked its list and the texture cache has
  // nothing pending (its loader thread works meanwhile).
  void finishLoads() {
    // Looked up once and used during the frames below, so the notice scene has to stay the running
    // scene until this returns. With another scene running the pointer is null and only the
    // texture cache is waited for.
    WebViewLayer* layer = noticeLayer();
    // Both conditions are needed: the cache can have nothing pending while the layer has not yet
    // walked its whole list. For two pictures the load index has to reach 2.
    auto done = [&] {
      return engine::TextureCache::getInstance()->getPendingAsyncCount() == 0 &&
             (!layer || static_cast<size_t>(layer->getLoadIndex()) >= layer->getPictures().size());
    };
    // The limit turns a load that never completes into a test failure instead of a hang; the short
    // sleep in the loop gives the loader thread time to work.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(done()) << "the notice pictures did not finish loading";
    frames(2);
  }
  // Null unless the running scene has exactly one child and that child is a WebViewLayer, so it
  // also tells whether the notice scene is the one showing.
  WebViewLayer* noticeLayer() {
    engine::Scene* running = Director::getInstance()->getRunningScene();
    if (!running || running->getChildrenCount() != 1) return nullptr;
    return dynamic_cast<WebViewLayer*>(running->getChildren()[0]);
  }
  // A tap at surface pixels (top left origin).
  void tap(float x, float y) {
    // Down and up at one point with no move between them, which keeps it from counting as a swipe.
    // Touches count y from the top and pixel() from the bottom: on a 720-pixel surface, pixel row
    // 405 is touched at 315.
    renderer->touchBegin(1, x, y);
    renderer->touchEnd(1, x, y);
  }
  // Collects the first argument of the recorded jniOpenUrl calls in call order, so comparing the
  // whole list also proves that no other link was opened.
  std::vector<std::string> openedLinks() {
    std::vector<std::string> links;
    for (const auto& c : JavaSide::calls(JavaSide::kPlatformGame))
      if (c.method == "jniOpenUrl") links.push_back(c.arg(0));
    return links;
  }
};

TEST_F(NoticeSceneTest, PicturesTurnByASwipeOpenTheirLinksAndConfirmGoesOnToTheGame) {
  storeNotice(0, "notice/a.png", kRed, "https://example.org/a");
  storeNotice(1, "notice/b.jpg", kBlue, "https://example.org/b");
  // Slot 2 is empty: slot 3 is not read.
  storeNotice(3, "notice/d.png", kGreen, "https://example.org/d");
  // An index of -1 marks the slot as empty and ends the list. Slot 3 is filled on purpose: if the
  // gap were merely skipped, getPictures() would give three entries below.
  engine::UserDefault::getInstance()->setIntegerForKey("WEB_PIC_INDEX_2", -1);

  start(1280, 720);  // design 568.89 x 320, 2.25 pixels a point
  renderer->render();
  WebViewLayer* layer = noticeLayer();
  ASSERT_NE(layer, nullptr) << "the notice scene is the first scene";
  // The 480-point layer is centred on the design width: (568.89 - 480) / 2 = 44.44.
  EXPECT_NEAR(layer->getPositionX(), 44.44f, 0.01f);
  EXPECT_FLOAT_EQ(layer->getScale(), 1.0f);
  ASSERT_NE(layer->getConfirmLabel(), nullptr);
  EXPECT_EQ(layer->getConfirmLabel()->getString(), "確  認");
  EXPECT_EQ(layer->getPictures(), (std::vector<std::string>{"notice/a.png", "notice/b.jpg"}));
  finishLoads();
  EXPECT_GE(layer->getLoadIndex(), 2) << "the completions walked the list";
  EXPECT_NE(engine::TextureCache::getInstance()->textureForKey("notice/b.jpg"), nullptr) << "loaded";
  EXPECT_FALSE(engine::ScriptHost::getInstance()->isStarted()) << "nothing of the game before the confirm";

  // The picture's centre: layer (44.44, 0) + node (0, 40) + cell centre (240, 140) = (284.44, 180)
  // points, (640, 405) pixels from the bottom.
  renderer->render();
  EXPECT_EQ(pixel(640, 405), kRed) << "the first picture";
  EXPECT_EQ(pixel(640, 45), kGreen) << "the confirm button";

  // A swipe to the left of 300 pixels (133 points, more than a quarter of the 480-point view).
  renderer->touchBegin(1, 800, 315);
  // Seven moves, from 760 down to 520; the lift at 500 adds the last 20 pixels of the 300.
  for (float x = 760; x >= 500; x -= 40) renderer->touchMove(1, x, 315);
  renderer->touchEnd(1, 500, 315);
  // A third of a second for the page to come to rest before its centre is read.
  frames(10);
  renderer->render();
  const Rgba8 second = pixel(640, 405);
  // JPEG is lossy, so each channel may be off by a little; the PNG pages are compared exactly.
  EXPECT_NEAR(second.r, kBlue.r, 4) << "the second picture (a JPEG): " << testsupport::toString(second);
  EXPECT_NEAR(second.g, kBlue.g, 4);
  EXPECT_NEAR(second.b, kBlue.b, 4);

  // The picture's centre again, 720 - 405 = 315 from the top. A single link in the list shows that
  // the tap followed the page turn and that the swipe itself opened nothing.
  tap(640, 315);
  EXPECT_EQ(openedLinks(), std::vector<std::string>{"https://example.org/b"});
  EXPECT_FALSE(engine::ScriptHost::getInstance()->isStarted());

  // Confirm: the launch scene, whose second frame starts the game initialisation.
  tap(640, 675);
  frames(1);
  auto* launch = dynamic_cast<LaunchScene*>(Director::getInstance()->getRunningScene());
  ASSERT_NE(launch, nullptr) << "the launch scene follows the confirm";
  frames(2);
  EXPECT_GE(launch->getFrameCount(), 2);
  EXPECT_TRUE(engine::ScriptHost::getInstance()->isStarted()) << "the game initialisation ran";
  frames(1);
  EXPECT_EQ(engine::TextureCache::getInstance()->textureForKey("notice/a.png"), nullptr)
      << "the notice textures left the cache with the layer";
  EXPECT_GE(WebViewLayer::keptNodeCount(), 2u) << "the table's node and the caption stay";
}

TEST_F(NoticeSceneTest, StoredPathTheRuleRefusesEndsTheCellsAtItsSlot) {
  storeNotice(0, "notice/a.png", kRed, "https://example.org/a");
  storeNotice(2, "notice/c.png", kGreen, "https://example.org/c");
  // Slot 1's stored path leads out of the writable folder, to the package's button picture.
  std::string package = files->package.path();
  package.pop_back();
  const std::string outside = "../" + package.substr(package.find_last_of('/') + 1) + "/ui/ok.png";
  engine::UserDefault* store = engine::UserDefault::getInstance();
  store->setIntegerForKey("WEB_PIC_INDEX_1", 1);
  store->setStringForKey("WEB_PIC_FILE_PATH_1", outside);
  store->flush();
  android_log::Capture log;

  start(1280, 720);
  renderer->render();
  WebViewLayer* layer = noticeLayer();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->getPictures(), (std::vector<std::string>{"notice/a.png"})) << "slot 1 counts as empty";
  size_t lines = 0;
  for (const auto& line : log.lines())
    if (line.text.find("counts as none") != std::string::npos) ++lines;
  EXPECT_EQ(lines, 1u);
  finishLoads();
}

// Covers the lifetime of a layer whose scene is replaced during its loads: the completions still
// need it, so it may go, and take its textures along, only after the last one.
TEST_F(NoticeSceneTest, PictureLoadsThatEndAfterTheLayerLeftDoNotReachAGoneLayer) {
  for (int slot = 0; slot < 5; ++slot)
    storeNotice(slot, "notice/" + std::to_string(slot) + ".png", kRed, "https://example.org/" + std::to_string(slot));
  start(1280, 720);
  renderer->render();
  ASSERT_NE(noticeLayer(), nullptr);
  // Confirmed at once, while the pictures are still loading.
  GameApplication::gotoLanuchScene();
  frames(2);
  ASSERT_NE(nullptr, dynamic_cast<LaunchScene*>(Director::getInstance()->getRunningScene()));
  // Waits on the cache alone, because the layer is no longer in the running scene.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (engine::TextureCache::getInstance()->getPendingAsyncCount() > 0 && std::chrono::steady_clock::now() < deadline) {
    frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A few frames after the last completion, in which the layer can be released and clear its
  // textures.
  frames(3);
  EXPECT_EQ(engine::TextureCache::getInstance()->getPendingAsyncCount(), 0u);
  EXPECT_EQ(engine::TextureCache::getInstance()->textureForKey("notice/0.png"), nullptr)
      << "the layer went once its loads were done, taking its textures from the cache";
}

// A surface size in pixels with the layer's expected x in design points and its expected scale.
struct LayoutCase {
  const char* name;
  int width, height;
  float x, scale;
};

class NoticeLayout : public NoticeSceneTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(NoticeLayout, IsPlacedForAWidthOf480) {
  // One stored notice is enough for the notice scene to come up first.
  storeNotice(0, "a.png", kRed, "");
  start(GetParam().width, GetParam().height);
  renderer->render();
  WebViewLayer* layer = noticeLayer();
  ASSERT_NE(layer, nullptr);
  // For 1024 x 768 the design width is 426.67, giving x = (426.67 - 480) / 2 = -26.67 and scale
  // 426.67 / 480 = 0.8889. The tolerances cover the rounding of the expected numbers.
  EXPECT_NEAR(layer->getPositionX(), GetParam().x, 0.01f);
  EXPECT_NEAR(layer->getScale(), GetParam().scale, 0.0001f);
}

INSTANTIATE_TEST_SUITE_P(Shell, NoticeLayout,
                         ::testing::Values(LayoutCase{"Frame1024x768", 1024, 768, -26.67f, 0.8889f},
                                           LayoutCase{"Frame1280x720", 1280, 720, 44.44f, 1.0f},
                                           LayoutCase{"Frame960x640", 960, 640, 0.0f, 1.0f}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST_F(NoticeSceneTest, SceneFileWithoutItsMembersShowsNoTableAndNoCaption) {
  // Overwrites the file from SetUp, which works only before start() reads it.
  files->package.write(GameApplication::kNoticeSceneFile,
                       "<lyti version=\"1\"><Layer class=\"WebViewLayer\" size=\"480,320\"/></lyti>");
  storeNotice(0, "a.png", kRed, "");
  start();
  renderer->render();
  WebViewLayer* layer = noticeLayer();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->getNodeLc(), nullptr);
  EXPECT_EQ(layer->getConfirmLabel(), nullptr);
  // The loads must still run through the list although there is no table to show them.
  finishLoads();
  renderer->render();
}

TEST_F(NoticeSceneTest, MembersOfTheWrongKindAreReportedAndLeftOut) {
  // Has to exist before start(), as the message is logged while the scene file is read.
  android_log::Capture log;
  files->package.write(GameApplication::kNoticeSceneFile,
                       "<lyti version=\"1\"><Layer class=\"WebViewLayer\" size=\"480,320\">"
                       "<Node member=\"m_lbConfim\"/><Node member=\"m_nodeLc\" size=\"480,280\"/></Layer></lyti>");
  storeNotice(0, "a.png", kRed, "");
  start();
  renderer->render();
  WebViewLayer* layer = noticeLayer();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->getConfirmLabel(), nullptr) << "a plain node is no label";
  // The text stops before the line number, so edits to the layer's source do not break the test.
  EXPECT_TRUE(log.contains("Classes/WebViewLayer function:onAssignMember line:"));
  ASSERT_NE(layer->getNodeLc(), nullptr);
  // One member of the wrong kind must not keep the others from being assigned: the table is still
  // built in its node.
  ASSERT_EQ(layer->getNodeLc()->getChildrenCount(), 1u) << "the table";
  finishLoads();
}

TEST_F(NoticeSceneTest, UnreadableSceneFileGoesOnToTheLaunchScene) {
  files->package.write(GameApplication::kNoticeSceneFile, "<lyti version=\"1\"><Widget/></lyti>");
  // With a notice stored, reaching the launch scene can only come from the unreadable file and not
  // from an empty notice list.
  storeNotice(0, "a.png", kRed, "");
  start();
  renderer->render();
  EXPECT_NE(nullptr, dynamic_cast<LaunchScene*>(Director::getInstance()->getRunningScene()));
}

}  // namespace
