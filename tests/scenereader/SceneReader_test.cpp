// Scene files read into node trees: properties, pictures, custom classes with their members,
// selectors and loaded callbacks in order, missing frames, and refused files.
#include "engine/2d/Layer.h"
#include "engine/2d/Menu.h"
#include "engine/2d/MenuItem.h"
#include "engine/2d/TextLabel.h"
#include "engine/base/TouchDispatcher.h"
#include "engine/2d/Node.h"
#include "engine/2d/Scene.h"
#include "engine/2d/Sprite.h"
#include "engine/2d/SpriteFrame.h"
#include "engine/2d/SpriteFrameCache.h"
#include "engine/director/Director.h"
#include "engine/renderer/Texture.h"
#include "engine/scenereader/LayerLoader.h"
#include "engine/scenereader/MemberVariableAssigner.h"
#include "engine/scenereader/NodeLoader.h"
#include "engine/scenereader/NodeLoaderLibrary.h"
#include "engine/scenereader/NodeLoaderListener.h"
#include "engine/scenereader/SceneAttributes.h"
#include "engine/scenereader/SceneReader.h"
#include "engine/scenereader/SelectorResolver.h"
#include "support/GlFixture.h"
#include "support/SheetWriter.h"

#include <android/android_log_stub.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Color3B;
using engine::Layer;
using engine::Node;
using engine::NodeLoaderLibrary;
using engine::Ref;
using engine::SceneReader;
using engine::Size;
using engine::Sprite;
using engine::Vec2;
using testsupport::Rgba8;

namespace {

std::string lyti(const std::string& body) { return "<?xml version=\"1.0\"?>\n<lyti version=\"1\">\n" + body + "\n</lyti>\n"; }

// [SECTION] A custom layer that records what the reader does with it ---------------------------

std::vector<std::string>* g_events = nullptr;
// Writes into the running fixture's m_events through g_events. Outside SetUp and TearDown the
// pointer is null and the event is dropped, so a callback during teardown does no harm.
void record(const std::string& e) {
  if (g_events) g_events->push_back(e);
}

// The node under test is its own resolver, assigner and listener, so tests that pass the reader no
// helpers still see these calls. The texts recorded here are compared word for word in the
// expected lists below; changing one means changing those too.
class RecordingLayer : public Layer,
                       public engine::SelectorResolver,
                       public engine::MemberVariableAssigner,
                       public engine::NodeLoaderListener {
 public:
  // The layer is handed out autoreleased, so it lasts until the pool drains unless a parent or a
  // test retains it. The event is recorded last, once the layer is ready to be returned.
  static RecordingLayer* create() {
    auto* l = new RecordingLayer();
    l->init();
    l->autorelease();
    record("create");
    return l;
  }
  // Records the request before deciding, so a name that finds no handler still leaves a trace, as
  // "onMissing" does. A handler is returned just for this object, because the member pointer may
  // be called only on a RecordingLayer.
  engine::MenuSelector onResolveMenuItemSelector(Ref* target, const char* name) override {
    record(std::string("menu selector ") + name);
    if (target == this && std::string(name) == "onTap") return engine::menuSelector(&RecordingLayer::onTap);
    return nullptr;
  }
  engine::ControlSelector onResolveControlSelector(Ref* target, const char* name) override {
    record(std::string("control selector ") + name);
    if (target == this && std::string(name) == "onValue") return engine::controlSelector(&RecordingLayer::onValue);
    return nullptr;
  }
  // Tag and child count are taken at the moment of the call. That is how a test can tell that the
  // properties are already set while the node's own children are not yet read.
  bool onAssignMember(Ref* target, const char* name, Node* node) override {
    if (target != this) return false;
    record(std::string("member ") + name + " tag " + std::to_string(node->getTag()) + " children " +
           std::to_string(node->getChildrenCount()));
    // Returning true claims the member. For another name the false sends the reader on to the
    // assigner it was constructed with, as the test with "m_unknown" shows.
    if (std::string(name) == "m_first") {
      m_first = node;
      return true;
    }
    return false;
  }
  void onNodeLoaded(Node* node, engine::NodeLoader* loader) override {
    // Counts the children of this layer, not of the node passed in. For the root of a file the two
    // are the same object, and the count shows that its children are attached by now.
    record("loaded children " + std::to_string(getChildrenCount()));
  }
  void onTap(Ref* sender) { record("tapped"); }
  void onValue(Ref* sender, unsigned int events) { record("value " + std::to_string(events)); }

  Node* m_first = nullptr;  // the tree holds it
};

// Replaces just the creation of the node. Kind and properties come from LayerLoader, so the class
// fits a <Layer> element and takes attributes such as size, while a <Sprite> naming it is refused
// as a class of another kind.
class RecordingLayerLoader : public engine::LayerLoader {
 public:
  static RecordingLayerLoader* loader() {
    auto* l = new RecordingLayerLoader();
    l->autorelease();
    return l;
  }
  Node* createNode(Node* parent, SceneReader* reader) override { return RecordingLayer::create(); }
};

// A kind "Button" that takes both kinds of selectors, keeping what it was given.
struct ButtonBinding {
  // A plain pointer that keeps nothing alive: it may be called through only while the tree that
  // was read still exists.
  Ref* target = nullptr;
  engine::MenuSelector menu = nullptr;
  engine::ControlSelector control = nullptr;
  unsigned int events = 0;
};
ButtonBinding g_button;

// Creates its nodes as the base loader does and adds the two setters. Returning true from them
// says that the selector was taken; kinds that take none give the log lines checked in
// IgnoredSelectorTest.
class ButtonLoader : public engine::NodeLoader {
 public:
  static ButtonLoader* loader() {
    auto* l = new ButtonLoader();
    l->autorelease();
    return l;
  }
  const char* kind() const override { return "Button"; }
  bool setMenuSelector(Node* node, Ref* target, engine::MenuSelector selector) override {
    // Recorded so that a test can see the setter run directly after a successful lookup, and not
    // run at all when the lookup gave null.
    record("button menu selector set");
    g_button.target = target;
    g_button.menu = selector;
    return true;
  }
  bool setControlSelector(Node* node, Ref* target, engine::ControlSelector selector, unsigned int events) override {
    g_button.target = target;
    g_button.control = selector;
    g_button.events = events;
    return true;
  }
};

// An owner on the game's side: takes members named for it.
class Owner : public Ref, public engine::MemberVariableAssigner, public engine::SelectorResolver {
 public:
  // Accepts whatever name it is asked about. The first word tells the two roles of this object
  // apart: "owner" when the file names the owner as target, "other" when it is asked as the
  // reader's assigner about a different object.
  bool onAssignMember(Ref* target, const char* name, Node* node) override {
    record(std::string(target == this ? "owner" : "other") + " takes member " + name);
    return true;
  }
  // Resolves nothing, so a test sees that it was asked while the button stays without a handler.
  engine::MenuSelector onResolveMenuItemSelector(Ref* target, const char* name) override {
    record(std::string("owner resolves ") + name);
    return nullptr;
  }
  engine::ControlSelector onResolveControlSelector(Ref*, const char*) override { return nullptr; }
};

// Handed to the reader separately from the nodes. Its event tells whether it runs before or after
// the loaded callback of the layer itself.
class Listener : public engine::NodeLoaderListener {
 public:
  void onNodeLoaded(Node* node, engine::NodeLoader* loader) override { record("owner listener"); }
};

// [SECTION] Fixture ----------------------------------------------------------------------------

std::vector<std::pair<std::string, std::string>>* g_reports = nullptr;
// A plain function, as the Director's hook is a function pointer and can carry no fixture; hence
// the global. Both texts are copied into strings, so the caller's buffers need not outlive the
// call.
void collectReport(const char* message, const char* tag) {
  if (g_reports) g_reports->emplace_back(message, tag);
}

// A template over the gtest base, so that plain tests and tests with a parameter share one setup.
// Because the base class depends on Base, inherited helpers must be reached through this-> here,
// as path is in read.
template <typename Base>
class ReaderFixture : public testsupport::GlFixtureT<Base> {
 protected:
  void SetUp() override {
    // The engine's fixture comes first, since the lines below already use the Director and the
    // autorelease pool. TearDown goes the other way round.
    testsupport::GlFixtureT<Base>::SetUp();
    g_events = &m_events;
    g_reports = &m_reports;
    // The binding is global and would otherwise carry a dead target, or a handler from the test
    // before. Tests also rely on the null members to see that no selector was set.
    g_button = ButtonBinding();
    engine::Director::getInstance()->exceptionLogHook = &collectReport;
    m_library = NodeLoaderLibrary::newDefaultLibrary();
    // The name registered here differs from the inherited kind, so it works in a class attribute
    // but not as an element. "Button" below equals its loader's kind and can be written as
    // <Button>.
    m_library->registerNodeLoader("RecordingLayer", RecordingLayerLoader::loader());
    m_library->registerNodeLoader("Button", ButtonLoader::loader());
  }
  void TearDown() override {
    // The hook and both pointers are cleared before the engine is torn down: they lead into
    // members of this fixture, which is destroyed soon after, and nodes released in the teardown
    // must not write there.
    engine::Director::getInstance()->exceptionLogHook = nullptr;
    g_events = nullptr;
    g_reports = nullptr;
    testsupport::GlFixtureT<Base>::TearDown();
  }
  // Writes the scene file below the package root and reads it.
  Node* read(const std::string& text, const std::string& name = "scene.lyti", Ref* owner = nullptr,
             engine::MemberVariableAssigner* assigner = nullptr, engine::SelectorResolver* resolver = nullptr,
             engine::NodeLoaderListener* listener = nullptr) {
    EXPECT_TRUE(testsupport::writeTextFile(this->path(name), text));
    // A fresh reader for each call, so errors and remembered sheets of an earlier read do not
    // carry over. It stays in m_reader so that a test can ask for the error or read again with the
    // same one.
    m_reader.reset(new SceneReader(m_library, assigner, resolver, listener));
    // RefPtr holds a reference of its own; this gives back the one from new, leaving m_reader as
    // the owner. Without it the reader would leak.
    m_reader->release();
    // The tree comes back autoreleased. A test that draws a frame must add it to the scene first,
    // or the pool drain would free it.
    return m_reader->readNodeGraphFromFile(name, owner);
  }

  NodeLoaderLibrary* m_library = nullptr;  // autoreleased; lives through the test's frame
  engine::RefPtr<SceneReader> m_reader;
  std::vector<std::string> m_events;
  std::vector<std::pair<std::string, std::string>> m_reports;
};

using SceneReaderTest = ReaderFixture<::testing::Test>;

// [SECTION] Trees and properties ---------------------------------------------------------------

TEST_F(SceneReaderTest, ReadsTheTreeWithEveryCommonProperty) {
  // Tags serve as handles to find the nodes again. The two scale forms differ: "2" sets both axes,
  // "0.5,3" sets x and y apart.
  Node* root = read(lyti(R"(
  <Layer size="480,320" touchEnabled="true">
    <Node tag="7" position="10.5,-20" anchor="0.25,0.75" size="30,40" scale="2" rotation="45" visible="false" z="3"/>
    <Node tag="8" scale="0.5,3" ignoreAnchor="true"/>
    <Sprite tag="9" color="255,128,0" opacity="100"/>
  </Layer>)"));
  ASSERT_NE(root, nullptr) << m_reader->lastError();
  // The cast checks that the element name chose the class; a plain Node would give null here.
  auto* layer = dynamic_cast<Layer*>(root);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->getContentSize(), Size(480, 320));
  EXPECT_TRUE(layer->isTouchEnabled());
  ASSERT_EQ(root->getChildrenCount(), 3u);

  Node* a = root->getChildByTag(7);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->getPosition(), Vec2(10.5f, -20));
  EXPECT_EQ(a->getAnchorPoint(), Vec2(0.25f, 0.75f));
  EXPECT_EQ(a->getContentSize(), Size(30, 40));
  EXPECT_FLOAT_EQ(a->getScaleX(), 2);
  EXPECT_FLOAT_EQ(a->getScaleY(), 2);
  EXPECT_FLOAT_EQ(a->getRotation(), 45);
  EXPECT_FALSE(a->isVisible());
  EXPECT_EQ(a->getLocalZOrder(), 3);

  Node* b = root->getChildByTag(8);
  ASSERT_NE(b, nullptr);
  EXPECT_FLOAT_EQ(b->getScaleX(), 0.5f);
  EXPECT_FLOAT_EQ(b->getScaleY(), 3);
  EXPECT_TRUE(b->isIgnoreAnchorPointForPosition());

  auto* c = dynamic_cast<Sprite*>(root->getChildByTag(9));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->getColor(), Color3B(255, 128, 0));
  EXPECT_EQ(c->getOpacity(), 100);
  // z-order 3 sorts the first node behind the later ones of z 0 only after sorting; the file's
  // order is the order of arrival.
  EXPECT_LT(root->getChildByTag(8)->getOrderOfArrival(), c->getOrderOfArrival());
  EXPECT_EQ(m_reader->lastError(), "");
}

TEST_F(SceneReaderTest, SpritesFromFilesAndSheetFramesDrawTheirPictures) {
  writePicture("pics/red.png", 8, 8, testsupport::fillRgba(8, 8, {255, 0, 0, 255}));
  // A sheet of two frames: green left half, blue right half.
  std::vector<uint8_t> sheet = testsupport::quadrantsRgba(16, 8, {0, 255, 0, 255}, {0, 0, 255, 255},
                                                          {0, 255, 0, 255}, {0, 0, 255, 255});
  // The colours repeat in the upper and lower quadrants, so the halves come out the same whichever
  // row is stored first: x 0 to 7 green, x 8 to 15 blue.
  writePicture("pics/sheet.png", 16, 8, sheet);
  // The picture is named relative to the plist, not to the package root. The second frame starts
  // at x = 8, so a reader that mixed up the frames would draw the wrong colour.
  ASSERT_TRUE(testsupport::writeSheetPlist(path("pics/sheet.plist"), "sheet.png",
                                           {{"green.png", 0, 0, 8, 8}, {"blue.png", 8, 0, 8, 8}}));
  Node* root = read(lyti(R"(
  <Node>
    <Sprite file="pics/red.png" anchor="0,0" position="0,0"/>
    <Sprite sheet="pics/sheet.plist" frame="green.png" anchor="0,0" position="20,0" scale="2"/>
    <Sprite sheet="pics/sheet.plist" frame="blue.png" anchor="0,0" position="40,0"/>
  </Node>)"));
  ASSERT_NE(root, nullptr) << m_reader->lastError();
  // The scene takes its own reference to the root, which keeps it alive through the pool drain of
  // the drawn frame.
  scene()->addChild(root);
  drawFrames(1);
  EXPECT_EQ(pixelAt(4, 4), (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(pixelAt(27, 8), (Rgba8{0, 255, 0, 255}));
  // The green sprite covers x 20 to 36 and y 0 to 16 when scaled. This point is inside by 3 pixels
  // each way, but would be outside the unscaled 8 x 8 picture; y = 18 below is just past the edge.
  EXPECT_EQ(pixelAt(33, 13), (Rgba8{0, 255, 0, 255})) << "scaled 2: 16 x 16";
  EXPECT_EQ(pixelAt(27, 18), (Rgba8{0, 0, 0, 255}));
  EXPECT_EQ(pixelAt(44, 4), (Rgba8{0, 0, 255, 255}));
  // The blue sprite is not scaled and ends at x = 48, so x = 52 shows the background. Had the
  // whole 16-pixel sheet been drawn, the point would be covered.
  EXPECT_EQ(pixelAt(52, 4), (Rgba8{0, 0, 0, 255}));
  EXPECT_TRUE(m_reports.empty());
}

TEST_F(SceneReaderTest, SpriteOfAPictureLargerThanTheBudgetShowsTheReplacement) {
  // The replacement picture has to exist in the package root. Its 2 x 2 size is what tells it
  // apart from the huge picture in the check below.
  writePicture("white.png", 2, 2, testsupport::fillRgba(2, 2, {255, 255, 255, 255}));
  // One pixel wider than the limit of 4096, and a single row high: the side alone causes the
  // refusal, not the amount of data.
  writePicture("pics/huge.png", 4097, 1, testsupport::fillRgba(4097, 1, {255, 0, 0, 255}));
  // Must exist before the read, so that the lines logged during it are caught.
  android_log::Capture log;
  Node* root = read(lyti(R"(<Node><Sprite tag="1" file="pics/huge.png"/></Node>)"));
  ASSERT_NE(root, nullptr) << m_reader->lastError();
  auto* s = static_cast<Sprite*>(root->getChildByTag(1));
  EXPECT_EQ(s->getContentSize(), Size(2, 2)) << "the white replacement";
  ASSERT_EQ(m_reports.size(), 1u);
  // A picture that is too large is reported in the same words as a missing one; just the log line
  // tells the real cause.
  EXPECT_EQ(m_reports[0].first, "could not find pics/huge.png");
  EXPECT_TRUE(log.contains("picture of 4097x1 pixels is larger than 4096x4096"));
}

TEST_F(SceneReaderTest, RootPathPrefixesPicturesAndSheets) {
  writePicture("res/pics/red.png", 4, 4, testsupport::fillRgba(4, 4, {255, 0, 0, 255}));
  ASSERT_TRUE(testsupport::writeTextFile(path("res/scene.lyti"), lyti(R"(<Sprite file="pics/red.png"/>)")));
  // Builds its own reader because the root path has to be set before reading, and read would make
  // a new one without it. The scene file is therefore written under res by hand.
  engine::RefPtr<SceneReader> reader(new SceneReader(m_library));
  reader->release();
  reader->setRootPath("res");
  // The separator is added when it is missing, so "res" and "pics/red.png" join to
  // "res/pics/red.png".
  EXPECT_EQ(reader->getRootPath(), "res/");
  auto* s = dynamic_cast<Sprite*>(reader->readNodeGraphFromFile("scene.lyti"));
  ASSERT_NE(s, nullptr) << reader->lastError();
  EXPECT_EQ(s->getContentSize(), Size(4, 4));
  // The streamed text is evaluated only when the check fails, that is, when there is a first
  // report; with an empty list the index is not touched.
  EXPECT_TRUE(m_reports.empty()) << m_reports[0].first;
}

// Three sprites, three outcomes: an unknown frame is reported, an empty frame name gives no
// picture and no report, and a frame without a sheet is looked up among the frames already loaded.
// The third depends on the first standing before it in the file.
TEST_F(SceneReaderTest, MissingSheetFrameIsReportedAsLoadLytAndTheReadGoesOn) {
  writePicture("pics/sheet.png", 8, 8, testsupport::fillRgba(8, 8, {0, 255, 0, 255}));
  ASSERT_TRUE(testsupport::writeSheetPlist(path("pics/sheet.plist"), "sheet.png", {{"green.png", 0, 0, 8, 8}}));
  Node* root = read(lyti(R"(
  <Node>
    <Sprite tag="1" sheet="pics/sheet.plist" frame="gone.png"/>
    <Sprite tag="2" sheet="pics/sheet.plist" frame=""/>
    <Sprite tag="3" frame="green.png"/>
  </Node>)"));
  ASSERT_NE(root, nullptr) << m_reader->lastError();
  // Exactly one report for three sprites proves that the empty frame name stays silent.
  ASSERT_EQ(m_reports.size(), 1u);
  EXPECT_EQ(m_reports[0].first, "lyti, spriteSheet=pics/sheet.plist,spriteFile=gone.png");
  EXPECT_EQ(m_reports[0].second, "load lyt");
  EXPECT_EQ(static_cast<Sprite*>(root->getChildByTag(1))->getTexture(), nullptr);
  EXPECT_EQ(static_cast<Sprite*>(root->getChildByTag(2))->getTexture(), nullptr) << "an empty frame name: no picture";
  EXPECT_EQ(root->getChildByTag(3)->getContentSize(), Size(8, 8)) << "the sheet loaded by the first sprite";
}

TEST_F(SceneReaderTest, SheetLoadsOncePerReader) {
  writePicture("pics/sheet.png", 8, 8, testsupport::fillRgba(8, 8, {0, 255, 0, 255}));
  ASSERT_TRUE(testsupport::writeSheetPlist(path("pics/sheet.plist"), "sheet.png", {{"green.png", 0, 0, 8, 8}}));
  const std::string file = lyti(R"(<Sprite sheet="pics/sheet.plist" frame="green.png"/>)");
  // The first read loads the sheet and makes the reader remember it.
  ASSERT_NE(read(file), nullptr);
  // Taken out of the cache: the same reader does not load the sheet again, a new reader does.
  engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile("pics/sheet.plist");
  // The frames are gone from the cache, but this reader still counts the sheet as loaded. So the
  // frame is not found and is reported, while the read itself succeeds with a sprite that has no
  // picture.
  ASSERT_NE(m_reader->readNodeGraphFromFile("scene.lyti"), nullptr);
  ASSERT_EQ(m_reports.size(), 1u);
  EXPECT_EQ(m_reports[0].first, "lyti, spriteSheet=pics/sheet.plist,spriteFile=green.png");
  // Emptied so that the last check sees the third read alone, which goes through a new reader and
  // loads the sheet again.
  m_reports.clear();
  ASSERT_NE(read(file), nullptr);
  EXPECT_TRUE(m_reports.empty());
}

TEST_F(SceneReaderTest, MissingPictureFileShowsTheReplacementAndIsReported) {
  writePicture("white.png", 2, 2, testsupport::fillRgba(2, 2, {255, 255, 255, 255}));
  Node* root = read(lyti(R"(<Sprite file="pics/none.png"/>)"));
  ASSERT_NE(root, nullptr) << m_reader->lastError();
  EXPECT_EQ(root->getContentSize(), Size(2, 2));
  ASSERT_EQ(m_reports.size(), 1u);
  // The tag tells a missing picture file from a missing sheet frame, which is reported as "load
  // lyt".
  EXPECT_EQ(m_reports[0].second, "Not Find Png");
}

// [SECTION] Custom classes, members, selectors, callbacks ----------------------------------------

TEST_F(SceneReaderTest, CustomClassGetsItsMembersAndSelectorsBeforeItsLoadedCallback) {
  // The owner is on the stack and has to outlive the read. It is passed as owner, but the assigner
  // and resolver are null, so "m_second" can reach it just through memberOf.
  Owner owner;
  Listener listener;
  Node* root = read(lyti(R"(
  <Layer class="RecordingLayer">
    <Node tag="1" member="m_first"><Node/></Node>
    <Node tag="2" member="m_second" memberOf="owner"/>
    <Button tag="3" selector="onTap"/>
    <Button tag="4" selector="onMissing"/>
  </Layer>)"),
                    "scene.lyti", &owner, nullptr, nullptr, &listener);
  ASSERT_NE(root, nullptr) << m_reader->lastError();
  auto* layer = dynamic_cast<RecordingLayer*>(root);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->m_first, root->getChildByTag(1));
  const std::vector<std::string> expected = {
      "create",
      // a member is handed over with its properties, before its children are read
      "member m_first tag 1 children 0",
      "owner takes member m_second",
      "menu selector onTap",
      "button menu selector set",
      "menu selector onMissing",
      "loaded children 4",
      "owner listener",
  };
  // The lists are compared whole, so order and number both count: "create" comes first, nodes
  // follow in file order, and the loaded callbacks come last. A loaded callback for one of the
  // plain children would add an entry and fail the test.
  EXPECT_EQ(m_events, expected);

  // Both checks stop the test on failure, since the call below goes through these pointers.
  ASSERT_EQ(g_button.target, root) << "the last resolved selector is the tag-3 one; tag 4 found none";
  ASSERT_NE(g_button.menu, nullptr);
  // Drops the events of the read, so that what remains comes from the handler call alone.
  m_events.clear();
  (g_button.target->*g_button.menu)(root->getChildByTag(3));
  EXPECT_EQ(m_events, std::vector<std::string>{"tapped"});
}

TEST_F(SceneReaderTest, TapOnAMenuItemOfTheFileCallsItsResolvedHandler) {
  writePicture("pics/button.png", 16, 16, testsupport::fillRgba(16, 16, {0, 0, 255, 255}));
  Node* root = read(lyti(R"(
  <Layer class="RecordingLayer" size="64,64">
    <Menu position="0,0">
      <MenuItemImage normal="pics/button.png" selected="pics/button.png" position="32,32" selector="onTap">
        <Label member="m_first" tag="5" text="OK" fontSize="8" position="8,8"/>
      </MenuItemImage>
      <MenuItemLabel text="Later" fontSize="8" position="10,56" selector="onMissing"/>
    </Menu>
  </Layer>)"));
  ASSERT_NE(root, nullptr) << m_reader->lastError();
  auto* layer = static_cast<RecordingLayer*>(root);
  // The layer refuses no member by type, it just stores a Node; the cast shows which class the
  // <Label> element made.
  auto* caption = dynamic_cast<engine::TextLabel*>(layer->m_first);
  ASSERT_NE(caption, nullptr) << "the label member is a TTF label";
  EXPECT_EQ(caption->getString(), "OK");
  EXPECT_FLOAT_EQ(caption->getFontSize(), 8);
  // The button has no tag or member in the file, so it is reached as the parent of its caption.
  // This also proves that a menu item can hold children.
  auto* button = dynamic_cast<engine::MenuItemImage*>(caption->getParent());
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->getTarget(), root);
  EXPECT_EQ(button->getContentSize(), Size(16, 16));

  // The tree has to be in the scene and drawn before the picture can be read back.
  scene()->addChild(root);
  drawFrames(1);
  // The button is 16 wide around (32, 32), so it covers 24 to 40 both ways. The point lies 2
  // pixels inside the corner, clear of the caption in the middle.
  EXPECT_EQ(pixelAt(26, 26), (Rgba8{0, 0, 255, 255})) << "the button's picture";
  m_events.clear();
  // A real tap through the director's touch dispatcher (view coordinates: origin top left).
  engine::TouchDispatcher* touches = engine::Director::getInstance()->getTouchDispatcher();
  int id = 1;
  // The view counts y from the top: 64 - 30 = 34 there is y = 30 counted from the bottom, within
  // the button's 24 to 40.
  float x = 30, y = 64 - 30;
  touches->handleTouchesBegin(1, &id, &x, &y);
  // Begin and end carry the same id and place, which makes them one tap. The handler is expected
  // to have run once by the time this returns.
  touches->handleTouchesEnd(1, &id, &x, &y);
  EXPECT_EQ(m_events, std::vector<std::string>{"tapped"});
}

// One object plays owner, assigner and resolver at once. With the target "owner" the layer is not
// consulted about the selector, so no "menu selector onOther" appears in the list.
TEST_F(SceneReaderTest, OwnerSideAssignerAndResolverAnswerWhatTheTargetDoesNot) {
  Owner owner;
  Node* root = read(lyti(R"(
  <Layer class="RecordingLayer">
    <Node member="m_unknown"/>
    <Button selector="onOther" target="owner"/>
  </Layer>)"),
                    "scene.lyti", &owner, &owner, &owner);
  ASSERT_NE(root, nullptr) << m_reader->lastError();
  const std::vector<std::string> expected = {
      "create",
      "member m_unknown tag -1 children 0",
      "other takes member m_unknown",  // the root refused it; the owner-side assigner is asked
      "owner resolves onOther",        // the owner is no layer: only the owner-side resolver
      "loaded children 2",
  };
  EXPECT_EQ(m_events, expected);
  // Still null from SetUp: an unresolved name does not reach the button's setter.
  EXPECT_EQ(g_button.menu, nullptr);
}

TEST_F(SceneReaderTest, ControlSelectorsResolveWithTheirEvents) {
  Node* root = read(lyti(R"(
  <Layer class="RecordingLayer">
    <Button controlSelector="onValue" controlEvents="32"/>
  </Layer>)"));
  ASSERT_NE(root, nullptr) << m_reader->lastError();
  ASSERT_NE(g_button.control, nullptr);
  // The events are a number in the file and arrive unchanged as the mask given to the setter.
  EXPECT_EQ(g_button.events, 32u);
  m_events.clear();
  (g_button.target->*g_button.control)(nullptr, 4);
  // The call passes 4, not the registered 32, to show that the handler receives the events of the
  // call and not the stored mask. The null sender is fine, as onValue does not look at it.
  EXPECT_EQ(m_events, std::vector<std::string>{"value 4"});
}

TEST_F(SceneReaderTest, MembersOfAnAbsentOwnerAreSkipped) {
  android_log::Capture log;
  Node* root = read(lyti(R"(<Layer class="RecordingLayer"><Node member="m_x" memberOf="owner"/></Layer>)"));
  ASSERT_NE(root, nullptr) << m_reader->lastError();
  EXPECT_TRUE(log.contains("the read has no owner")) << "logged";
  // The list holds no "member" entry, so the root is not asked in place of the absent owner, and
  // the node itself is kept as a child.
  EXPECT_EQ(m_events, (std::vector<std::string>{"create", "loaded children 1"}));
}

// [SECTION] Refused files ----------------------------------------------------------------------

struct BadFile {
  // Becomes part of the test's name, so it must be unique in the table and made of letters, digits
  // or underscores.
  const char* label;
  std::string text;
  const char* error;  // a part of the error
  // Counted from 1 in the whole file, including the two lines that lyti puts before the body.
  int line;
};

// A class of its own, because the parameter type is part of the fixture and the table below is
// bound to this name.
class RefusedFileTest : public ReaderFixture<::testing::TestWithParam<BadFile>> {};

TEST_P(RefusedFileTest, FailsWithOneLogLineNamingFileAndLine) {
  android_log::Capture log;
  Node* root = read(GetParam().text, "bad.lyti");
  EXPECT_EQ(root, nullptr);
  EXPECT_NE(m_reader->lastError().find(GetParam().error), std::string::npos) << m_reader->lastError();
  EXPECT_EQ(m_reader->lastErrorLine(), GetParam().line) << m_reader->lastError();
  std::string expected =
      "scene file bad.lyti: line " + std::to_string(GetParam().line) + ": " + m_reader->lastError();
  // The log line is built from the reader's own error text and line, so the log and the two
  // getters cannot drift apart unnoticed.
  EXPECT_TRUE(log.has(expected)) << expected;
  // The reader is usable again afterwards.
  ASSERT_TRUE(testsupport::writeTextFile(path("good.lyti"), lyti("<Node/>")));
  // Reads with the same reader, not through read, which would make a new one. A success also has
  // to clear the old error.
  EXPECT_NE(m_reader->readNodeGraphFromFile("good.lyti"), nullptr);
  EXPECT_EQ(m_reader->lastError(), "");
}

std::string nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "<Node>";
  for (int i = 0; i < depth; ++i) s += "</Node>";
  return s;
}

// One element with `count` distinct attributes a0, a1, ...
std::string manyAttributes(size_t count) {
  // The names differ so that the check for an attribute given twice cannot fire first. They are
  // also unknown names, so the expected error shows that the count is checked before the names.
  std::string s = "<Node";
  for (size_t i = 0; i < count; ++i) s += " a" + std::to_string(i) + "=\"1\"";
  return s + "/>";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedFileTest,
    ::testing::Values(
        BadFile{"NotXml", "<lyti version=\"1\">\n<Node>\n</lyti>", "malformed XML", 3},
        BadFile{"Empty", "", "malformed XML", 1},
        BadFile{"WrongRootElement", "<scene version=\"1\"><Node/></scene>", "not <lyti>", 1},
        BadFile{"WrongVersion", "<lyti version=\"2\"><Node/></lyti>", "version", 1},
        BadFile{"NoNode", "<lyti version=\"1\"></lyti>", "exactly one node", 1},
        BadFile{"TwoRoots", "<lyti version=\"1\"><Node/><Node/></lyti>", "exactly one node", 1},
        BadFile{"UnknownKind", lyti("<Node>\n<Widget/>\n</Node>"), "unknown node kind <Widget>", 4},
        BadFile{"ClassNameAsKind", lyti("<RecordingLayer/>"), "unknown node kind <RecordingLayer>", 3},
        BadFile{"UnknownClass", lyti("<Layer class=\"Nope\"/>"), "unknown class 'Nope'", 3},
        BadFile{"ClassOfAnotherKind", lyti("<Sprite class=\"RecordingLayer\"/>"), "is a Layer, not a Sprite", 3},
        BadFile{"BadNumber", lyti("<Node>\n\n<Node position=\"1,x\"/></Node>"), "'position'", 5},
        BadFile{"TrailingText", lyti("<Node rotation=\"12deg\"/>"), "'rotation'", 3},
        BadFile{"InfiniteNumber", lyti("<Node rotation=\"inf\"/>"), "'rotation'", 3},
        BadFile{"HugeNumber", lyti("<Node scale=\"1e39\"/>"), "'scale'", 3},
        BadFile{"NotANumber", lyti("<Node position=\"nan,0\"/>"), "'position'", 3},
        BadFile{"OnePartPosition", lyti("<Node position=\"1\"/>"), "'position'", 3},
        BadFile{"ThreePartSize", lyti("<Node size=\"1,2,3\"/>"), "'size'", 3},
        BadFile{"NegativeSize", lyti("<Node size=\"-1,2\"/>"), "'size'", 3},
        BadFile{"TagOutOfRange", lyti("<Node tag=\"4294967296\"/>"), "'tag'", 3},
        BadFile{"FractionalTag", lyti("<Node tag=\"1.5\"/>"), "'tag'", 3},
        BadFile{"OpacityOutOfRange", lyti("<Sprite opacity=\"256\"/>"), "'opacity'", 3},
        BadFile{"ShortColour", lyti("<Sprite color=\"1,2\"/>"), "'color'", 3},
        BadFile{"ColourOutOfRange", lyti("<Sprite color=\"1,2,-3\"/>"), "'color'", 3},
        BadFile{"ColourOnPlainNode", lyti("<Node color=\"1,2,3\"/>"), "without a colour", 3},
        BadFile{"BadBoolean", lyti("<Node visible=\"yes\"/>"), "'visible'", 3},
        BadFile{"UnknownAttribute", lyti("<Node tag=\"1\" colour=\"1,2,3\"/>"), "unknown attribute 'colour'", 3},
        BadFile{"AttributeTwice", lyti("<Node tag=\"1\" tag=\"2\"/>"), "given twice", 3},
        BadFile{"TooManyAttributes", lyti(manyAttributes(engine::SceneAttributes::kMaxAttributes + 1)),
                "has too many attributes (more than 32767)", 3},
        BadFile{"FileAndFrame", lyti("<Sprite file=\"a.png\" frame=\"b.png\"/>"), "together with a sprite frame", 3},
        BadFile{"SheetWithoutFrame", lyti("<Sprite sheet=\"a.plist\"/>"), "without a frame", 3},
        BadFile{"ControlEventsMissing", lyti("<Button controlSelector=\"onValue\"/>"), "controlEvents", 3},
        BadFile{"ControlEventsAlone", lyti("<Button controlEvents=\"1\"/>"), "without a control selector", 3},
        BadFile{"BadTarget", lyti("<Button selector=\"onTap\" target=\"parent\"/>"), "neither root nor owner", 3},
        BadFile{"BadMemberOf", lyti("<Node member=\"m\" memberOf=\"me\"/>"), "neither root nor owner", 3},
        BadFile{"TooDeep", lyti(nested(SceneReader::kMaxDepth + 1)), "deeper than", 3},
        BadFile{"ZeroFontSize", lyti("<Label fontSize=\"0\"/>"), "'fontSize'", 3},
        BadFile{"BadAlignment", lyti("<Label hAlign=\"middle\"/>"), "'hAlign'", 3},
        BadFile{"PictureAndFrame", lyti("<MenuItemImage normal=\"a.png\" normalFrame=\"a.png\"/>"),
                "together with a frame", 3},
        BadFile{"MenuEnabledWord", lyti("<Menu enabled=\"on\"/>"), "'enabled'", 3}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.label); });

// A selector on a kind that takes none, resolved or not, is logged and the read goes on: the node
// is made without it.
struct IgnoredSelector {
  // Used as the test's name, under the same rule as the label of BadFile.
  const char* label;
  std::string text;
  const char* logged;
};

class IgnoredSelectorTest : public ReaderFixture<::testing::TestWithParam<IgnoredSelector>> {};

TEST_P(IgnoredSelectorTest, IsLoggedAndTheReadGoesOn) {
  android_log::Capture log;
  Node* root = read(GetParam().text);
  ASSERT_NE(root, nullptr) << m_reader->lastError();
  EXPECT_EQ(m_reader->lastError(), "");
  // The layer still has its one child: the selector is dropped, not the node.
  EXPECT_EQ(root->getChildrenCount(), 1u);
  EXPECT_TRUE(log.contains(GetParam().logged)) << GetParam().logged;
  EXPECT_TRUE(log.contains("scene file scene.lyti: line 4")) << "names the place";
}

// The third case puts an unknown name on a kind that takes no selector. The expected message is
// about the missing handler, so the name is looked up even there.
INSTANTIATE_TEST_SUITE_P(
    Cases, IgnoredSelectorTest,
    ::testing::Values(
        IgnoredSelector{"ResolvedOnNode", lyti("<Layer class=\"RecordingLayer\">\n<Node selector=\"onTap\"/></Layer>"),
                        "a <Node> takes no selector; 'onTap' is ignored"},
        IgnoredSelector{"ResolvedOnLabel", lyti("<Layer class=\"RecordingLayer\">\n<Label selector=\"onTap\"/></Layer>"),
                        "a <Label> takes no selector; 'onTap' is ignored"},
        IgnoredSelector{"UnresolvedOnNode", lyti("<Layer class=\"RecordingLayer\">\n<Node selector=\"onX\"/></Layer>"),
                        "no handler for the selector 'onX'"},
        IgnoredSelector{"ControlSelectorOnNode",
                        lyti("<Layer class=\"RecordingLayer\">\n<Node controlSelector=\"onValue\" controlEvents=\"1\"/></Layer>"),
                        "a <Node> takes no control selector; 'onValue' is ignored"}),
    [](const ::testing::TestParamInfo<IgnoredSelector>& info) { return std::string(info.param.label); });

// The partner of the "TooDeep" case: the outermost node counts as level 1, so a chain of exactly
// kMaxDepth nodes passes and one more is refused.
TEST_F(SceneReaderTest, NestingUpToTheLimitIsRead) {
  EXPECT_NE(read(lyti(nested(SceneReader::kMaxDepth))), nullptr) << m_reader->lastError();
}

TEST_F(SceneReaderTest, UnreadableFileFailsNamingIt) {
  android_log::Capture log;
  // Does not use the fixture's read, which would first write the file that has to be missing here.
  engine::RefPtr<SceneReader> reader(new SceneReader(m_library));
  reader->release();
  EXPECT_EQ(reader->readNodeGraphFromFile("lyt/none.lyti"), nullptr);
  EXPECT_TRUE(log.contains("scene file lyt/none.lyti")) << "the log names the file";
}

TEST_F(SceneReaderTest, FailedReadReleasesWhatItMade) {
  // A file that fails after its root and a member were made: nothing of it outlives the frame.
  Node* kept = nullptr;
  // Takes the member's node out of the read and retains it, so that it can still be examined after
  // the failure. The plain root is no assigner itself, so the reader's assigner is asked.
  struct Catch : engine::MemberVariableAssigner {
    Node** out;
    bool onAssignMember(Ref*, const char*, Node* node) override {
      *out = node;
      node->retain();
      return true;
    }
  } catcher;
  catcher.out = &kept;
  // The member comes before the unknown <Widget/>, so the node has been made and handed over by
  // the time the read fails.
  EXPECT_EQ(read(lyti("<Node><Node member=\"m\"/><Widget/></Node>"), "scene.lyti", nullptr, &catcher), nullptr);
  ASSERT_NE(kept, nullptr);
  drawFrames(1);  // drains the autorelease pool
  // The pool's reference and the parent's are both gone after the drain. A higher count would mean
  // that the failed read leaked.
  EXPECT_EQ(kept->getReferenceCount(), 1u) << "only the test's own reference is left";
  EXPECT_EQ(kept->getParent(), nullptr) << "its parent, the failed root, is gone";
  // Gives back the reference taken in the assigner, the last one, so the node is destroyed here
  // and kept must not be used afterwards.
  kept->release();
}

}  // namespace
