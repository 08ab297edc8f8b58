// Notice pictures: the slots, their keys and the downloads against a real HTTP server on
// 127.0.0.1, the paths a notice may not be stored under, and answers that arrive late.
#include "Classes/common/ZynFilePlatform.h"
#include "Classes/common/ZynWritablePath.h"
#include "Classes/platform/PlatformManager.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "support/HttpServer.h"
#include "support/JpegWriter.h"
#include "support/PngWriter.h"
#include "support/TempDir.h"

#include <android/android_log_stub.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using engine::UserDefault;
using testsupport::HttpServer;
using testsupport::HttpStep;

namespace {

// Writes a slot number into a key format, so "WEB_PIC_INDEX_%d" with slot 3 gives
// "WEB_PIC_INDEX_3". The format must hold exactly one %d. A result longer than 63 characters would
// be cut off, and the keys used here are far shorter.
std::string slotKey(const char* format, int slot) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, slot);
  return buffer;
}

// Returns the whole file, or the text "<missing>" when it cannot be opened, so a test can tell an
// absent file from an empty one. It follows links, so a check that must notice a link uses isLink.
std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A PNG of w x h pixels of one shade, made outside the test's writable and package folders
// (stored byte for byte).
std::string picture(uint8_t shade, int w = 4, int h = 4) {
  // The bytes are read back before this scratch folder goes out of scope, so callers hold a plain
  // string and depend on no file.
  testsupport::TempDir scratch("webpic-source");
  const std::string path = scratch.file("p.png");
  testsupport::writePng(path, w, h, testsupport::fillRgba(w, h, {shade, 10, 10, 255}));
  return readBytes(path);
}

// Computes the CRC-32 that PNG chunks carry, over `count` bytes starting at `from`. It works bit
// by bit with the reflected polynomial, starts from all ones and inverts the result at the end.
// The range must lie inside `bytes`.
uint32_t crc32Of(const std::string& bytes, size_t from, size_t count) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = from; i < from + count; ++i) {
    // The cast stops a byte of 0x80 or more from being sign-extended where char is signed, which
    // would also change the upper 24 bits.
    crc ^= static_cast<uint8_t>(bytes[i]);
    // 0u - (crc & 1u) is a mask of all ones when the low bit is set and zero otherwise, so the
    // polynomial is applied only for a set bit, without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A small PNG whose header claims `w` x `h` pixels (its image data is that of 4 x 4).
std::string pngClaiming(uint32_t w, uint32_t h) {
  std::string png = picture(7);
  auto put32 = [&png](size_t at, uint32_t v) {
    // PNG stores numbers with the high byte first: 16384 is 0x4000 and becomes the bytes 00 00 40
    // 00.
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  put32(16, w);  // the IHDR chunk's data starts after the signature, its length and its type
  put32(20, h);
  // The checksum covers the 4 type bytes at 12 and the 13 data bytes after them, 17 in all, and is
  // itself stored at 29. Without a matching value a decoder could refuse the file for a bad
  // checksum before the claimed size mattered.
  put32(29, crc32Of(png, 12, 17));
  return png;
}

// lstat looks at the entry itself, so a link counts even when its target does not exist. A missing
// path gives false.
bool isLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A JPEG picture (stored byte for byte).
std::string jpegBytes() {
  std::vector<uint8_t> jpg = testsupport::encodeJpeg(8, 8, std::vector<uint8_t>(8 * 8 * 3, 90), 90);
  return std::string(jpg.begin(), jpg.end());
}

// One notice as the tests pass it in and as the store holds it. The tests fill it by position, so
// the order index, path, click, url must stay; downloadWebViewPic takes the same values in a
// different order.
struct Slot {
  int index;
  std::string path;
  std::string click;
  std::string url;
};

// Gives each test its own folders, server, settings store and platform, because the engine objects
// are singletons that would otherwise carry state into the next test.
class WebPicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folders are set before the store is dropped and the platform is started, so whatever is
    // created from here on sees this test's folders.
    engine::FileUtils::getInstance()->setWritablePath(m_writable.path());
    engine::FileUtils::getInstance()->setDefaultResourceRootPath(m_package.path());
    UserDefault::destroyInstance();
    PlatformManager::InitPlatform();
    engine::HttpClient::getInstance();
  }
  // Ends the HTTP client first, then the platform, and only then the pool, the store and the
  // director, so the download side is gone before the state it works on.
  void TearDown() override {
    engine::HttpClient::destroyInstance();
    // PlatformDestroyedWhileAPictureIsOnItsWay has already made this call by now, so a second call
    // has to be harmless.
    PlatformManager::DestoryPlatform();
    engine::AutoreleasePool::getInstance()->clear();
    UserDefault::destroyInstance();
    engine::Director::resetForTests();
  }

  // Runs frames until `done` holds or the time is up; waiting here is for the worker's I/O.
  template <class Pred>
  bool pumpUntil(Pred done, std::chrono::milliseconds limit = 20s) {
    // The condition is tested before the deadline on each pass. One that already holds returns
    // without running a frame, and one that comes true in the last frame still counts.
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  // Frames until the server has answered `count` requests in all and their answers were handed
  // back (a few frames after the last request arrived).
  void settle(size_t count) {
    // `count` is the total since the server started, not since the last settle, so a test's second
    // download needs settle(2). A failed ASSERT here leaves only this function, and the calling
    // test goes on.
    ASSERT_TRUE(m_server.waitForRequests(count, 20s)) << "expected " << count << " requests";
    ASSERT_TRUE(pumpUntil([&] { return m_server.openConnections() == 0; }));
    // A closed connection only shows that the server is done. These 30 frames, at least 60 ms in
    // all, give the client time to hand the answer over and the manager time to store it.
    for (int i = 0; i < 30; ++i) {
      engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
      std::this_thread::sleep_for(2ms);
    }
  }

  // `count` is the length of the whole list the notice belongs to, not the number of this notice.
  // Slots from `count` to 9 are emptied by the call.
  void notice(const Slot& s, int count) {
    PlatformManager::downloadWebViewPic(s.url, s.path, s.click, s.index, count);
  }
  // Reads the four keys of a slot. An index of -1 can mean an emptied slot or a key that was never
  // written, so tests that care about the difference ask hasKey instead.
  Slot stored(int index) {
    UserDefault* u = UserDefault::getInstance();
    return Slot{u->getIntegerForKey(slotKey("WEB_PIC_INDEX_%d", index).c_str(), -1),
                u->getStringForKey(slotKey("WEB_PIC_FILE_PATH_%d", index).c_str(), "<none>"),
                u->getStringForKey(slotKey("WEB_PIC_CLICK_URL_%d", index).c_str(), "<none>"),
                u->getStringForKey(slotKey("WEB_PIC_URL_%d", index).c_str(), "<none>")};
  }
  // `index` chooses the slot whose keys are read, while want.index is the value expected under its
  // index key.
  void expectStored(int index, const Slot& want) {
    Slot got = stored(index);
    EXPECT_EQ(got.index, want.index) << "slot " << index;
    EXPECT_EQ(got.path, want.path) << "slot " << index;
    EXPECT_EQ(got.click, want.click) << "slot " << index;
    EXPECT_EQ(got.url, want.url) << "slot " << index;
  }

  testsupport::TempDir m_writable{"webpic-writable"};
  testsupport::TempDir m_package{"webpic-package"};
  // Holds the targets of links that lead out of the writable folder, so a test can see whether
  // anything was written through them.
  testsupport::TempDir m_outside{"webpic-outside"};
  // Declared last and therefore destroyed first, after TearDown has already ended the client that
  // talks to it.
  HttpServer m_server;
};

// [SECTION] Lists of notices -------------------------------------------------------------------

TEST_F(WebPicTest, ThreeNoticesFetchTheirPicturesAndStoreTheirSlots) {
  const std::string red = picture(255), blue = picture(40);
  m_server.setBody("/n/0.png", red);
  const std::string jpeg = jpegBytes();
  ASSERT_EQ(jpeg.substr(0, 2), "\xFF\xD8") << "a JPEG";
  m_server.setBody("/n/1.jpg", jpeg);
  m_server.setBody("/n/2.png", blue);
  // Slots 3 to 9 held pictures of an earlier, longer list.
  for (int i = 3; i < 10; ++i) UserDefault::getInstance()->setIntegerForKey(slotKey("WEB_PIC_INDEX_%d", i).c_str(), i);

  // The slots differ on purpose: two lie in a folder that does not exist yet, one lies directly in
  // the writable folder, and that last one has no click address.
  const Slot slots[] = {{0, "notice/0.png", "https://a.example/0", m_server.url("/n/0.png")},
                        {1, "notice/1.jpg", "https://a.example/1", m_server.url("/n/1.jpg")},
                        {2, "2.png", "", m_server.url("/n/2.png")}};
  for (const Slot& s : slots) notice(s, 3);
  // No frame has run since the calls, so the emptying has to happen inside downloadWebViewPic and
  // not when an answer arrives.
  for (int i = 3; i < 10; ++i) EXPECT_EQ(stored(i).index, -1) << "slot " << i << " emptied at once";
  EXPECT_EQ(stored(0).index, -1) << "nothing stored before the answer";
  settle(3);

  for (const Slot& s : slots) expectStored(s.index, s);
  EXPECT_EQ(readBytes(m_writable.file("notice/0.png")), red);
  EXPECT_EQ(readBytes(m_writable.file("notice/1.jpg")), jpeg);
  EXPECT_EQ(readBytes(m_writable.file("2.png")), blue);
  EXPECT_EQ(readBytes(m_writable.file("notice/0.png.part")), "<missing>") << "no temporary file is left";
  EXPECT_EQ(readBytes(ZynWritablePath::TempPathFor(m_writable.file("notice/0.png"))), "<missing>");
  // Written through to the store's file.
  UserDefault::destroyInstance();
  expectStored(1, slots[1]);
}

TEST_F(WebPicTest, UnchangedNoticeSendsNothingAndAChangeFetchesAgain) {
  const std::string first = picture(1), second = picture(2);
  m_server.setBody("/p.png", first);
  Slot s{0, "p.png", "https://a.example/x", m_server.url("/p.png")};
  notice(s, 1);
  settle(1);
  expectStored(0, s);

  notice(s, 1);
  for (int i = 0; i < 10; ++i) engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
  EXPECT_EQ(m_server.attempts("/p.png"), 1u) << "the same notice again: nothing sent";

  // Only the click address changes: downloaded again, all four keys written.
  m_server.setBody("/p.png", second);
  s.click = "https://a.example/y";
  notice(s, 1);
  settle(2);
  expectStored(0, s);
  // The server's bytes changed before this notice, so finding the second picture proves a new
  // download and not a file left from the first.
  EXPECT_EQ(readBytes(m_writable.file("p.png")), second);

  // The file went: downloaded again.
  std::remove(m_writable.file("p.png").c_str());
  // All four keys still match the notice here. Only the missing file calls for a download, so
  // comparing keys alone would not be enough.
  notice(s, 1);
  settle(3);
  EXPECT_EQ(readBytes(m_writable.file("p.png")), second);
}

TEST_F(WebPicTest, CountZeroEmptiesEverySlotAndSendsNothing) {
  const std::string bytes = picture(3);
  m_server.setBody("/p.png", bytes);
  // Index 4 is the last one in a list of 5, which shows that the index is counted from 0.
  Slot s{4, "p4.png", "c", m_server.url("/p.png")};
  notice(s, 5);
  settle(1);
  EXPECT_EQ(stored(4).index, 4) << "the stored index of slot 4 is 4";
  EXPECT_EQ(stored(4).path, "p4.png") << "the relative path, not the full one";

  // The notice still names slot 4, but a list of 0 has no room for it, so the call only empties
  // slots.
  notice(s, 0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(stored(i).index, -1) << "slot " << i;
  EXPECT_EQ(stored(4).path, "p4.png") << "the other keys stay";
  EXPECT_EQ(readBytes(m_writable.file("p4.png")), bytes) << "and the file";
  for (int i = 0; i < 10; ++i) engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
  EXPECT_EQ(m_server.attempts("/p.png"), 1u);
}

TEST_F(WebPicTest, FailedDownloadChangesNoKey) {
  m_server.setSteps("/gone.png", {HttpStep::withStatus(404)});
  notice({0, "gone.png", "c", m_server.url("/gone.png")}, 1);
  settle(1);
  // stored() would give -1 both for an absent key and for an emptied slot. hasKey shows that the
  // failure wrote nothing at all.
  EXPECT_FALSE(UserDefault::getInstance()->hasKey("WEB_PIC_INDEX_0")) << "a fresh slot 0 stays absent";
  EXPECT_EQ(readBytes(m_writable.file("gone.png")), "<missing>");
}

TEST_F(WebPicTest, SlotOutsideTheTableIsIgnored) {
  android_log::Capture log;
  m_server.setBody("/p.png", "bytes");
  // Marks slot 1 as filled, so that an emptying pass started by one of the refused calls would
  // show.
  UserDefault::getInstance()->setIntegerForKey("WEB_PIC_INDEX_1", 1);
  for (int index : {-1, 10, 1000}) notice({index, "p.png", "c", m_server.url("/p.png")}, 2);
  // Here the index is valid and the count is not. Were -3 handled like 0, slot 1 would be emptied,
  // so a negative count has to be refused before any slot is touched.
  notice({0, "p.png", "c", m_server.url("/p.png")}, -3);
  EXPECT_TRUE(log.contains("the slots are 0 to 9"));
  EXPECT_EQ(stored(1).index, 1) << "no slot emptied";
  for (int i = 0; i < 10; ++i) engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
  EXPECT_EQ(m_server.attempts("/p.png"), 0u);
}

// [SECTION] Paths a notice may not be stored under --------------------------------------------

struct HostilePath {
  // Becomes the end of the test's name, so it must be unique within the list and made of letters,
  // digits or underscores.
  const char* label;
  // A std::string and not a char pointer, because one case has a NUL byte in the middle of the
  // path.
  std::string path;
};

class HostilePathTest : public WebPicTest, public ::testing::WithParamInterface<HostilePath> {};

TEST_P(HostilePathTest, IsRefusedWithOneLogLineAndNothingWritten) {
  // What the package ships.
  m_package.write("js/BasicJs/main.js", "main();");
  m_package.write("white.png", "white");
  m_package.write("upgrade/add.cfg", "cfg");
  m_package.write("lyt/BasicCpp/WebView/WebViewLayer.lyti", "<lyti/>");
  m_package.write("uis/BasicImage/Login/loginback.png", "launch background");
  m_package.write("uis/BasicImage/WebView/confirm.png", "confirm button");
  // What the updater stored (one listed file is gone meanwhile), a file, a link to a folder
  // outside and a link to a file outside.
  m_writable.write("downres.md5", "pics/updated.png\nabc\nuis/a.png\ndef\n");
  // The manifest above also lists pics/updated.png, which is not created. The LytShadowsListedFile
  // case therefore depends on the listing alone, and LytShadowsUpdatedFile on a file that exists.
  m_writable.write("uis/a.png", "updated a");
  m_writable.write("taken.png", "taken");
  ASSERT_EQ(::symlink(m_outside.path().c_str(), m_writable.file("linked").c_str()), 0);
  m_outside.write("target.png", "outside");
  ASSERT_EQ(::symlink(m_outside.file("target.png").c_str(), m_writable.file("placed.png").c_str()), 0);
  // The search paths as the launch handler sets them (the writable folder first, "lyt/" folders).
  ZynFilePlatform::RedirectFirstPath();
  // A real picture is served, so a refusal can only come from the path and not from the content.
  m_server.setBody("/evil", picture(66));
  // Slot 0 holds a stored picture that must stay as it is.
  Slot before{0, "old.png", "old-click", "old-url"};
  UserDefault* u = UserDefault::getInstance();
  u->setIntegerForKey("WEB_PIC_INDEX_0", 0);
  u->setStringForKey("WEB_PIC_FILE_PATH_0", before.path);
  u->setStringForKey("WEB_PIC_CLICK_URL_0", before.click);
  u->setStringForKey("WEB_PIC_URL_0", before.url);

  android_log::Capture log;
  notice({0, GetParam().path, "c", m_server.url("/evil")}, 1);
  for (int i = 0; i < 10; ++i) engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
  EXPECT_EQ(m_server.attempts("/evil"), 0u) << "nothing fetched";
  expectStored(0, before);
  size_t refusals = 0;
  // The lines are counted and not just searched for, because a second message for the same notice
  // would be an error too.
  for (const auto& line : log.lines())
    if (line.text.find("cannot be stored") != std::string::npos) ++refusals;
  EXPECT_EQ(refusals, 1u);
  EXPECT_EQ(readBytes(m_package.file("js/BasicJs/main.js")), "main();");
  EXPECT_EQ(readBytes(m_outside.file("target.png")), "outside");
  // The ThroughLinkedFolder case, "linked/x.png", would end up here if the link were followed.
  EXPECT_EQ(readBytes(m_outside.file("x.png")), "<missing>");
  // What the lookups find is unchanged.
  engine::FileUtils* fu = engine::FileUtils::getInstance();
  // The writable folder is searched first, so a picture stored there as "lyt/white.png" would be
  // found in place of the package's white.png.
  EXPECT_EQ(fu->fullPathForFilename("white.png"), m_package.file("white.png"));
  EXPECT_EQ(fu->fullPathForFilename("uis/BasicImage/Login/loginback.png"),
            m_package.file("uis/BasicImage/Login/loginback.png"));
  EXPECT_EQ(fu->fullPathForFilename("uis/a.png"), m_writable.file("uis/a.png"));
}

// Each path must be refused for its own reason. The NUL case passes its length, 9 (5 for "x.png",
// 1 for the NUL, 3 for ".js"), as the literal would otherwise end at "x.png". The TooLong name has
// 251 + 4 = 255 characters, so any folder in front takes the whole path to 256 or more. A new kind
// of protected file needs a plain case and a "lyt/" case here.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostilePathTest,
    ::testing::Values(HostilePath{"MainScript", "js/BasicJs/main.js"}, HostilePath{"AnyScript", "js/new.js"},
                      HostilePath{"CompiledScript", "js/new.jsc"}, HostilePath{"ShippedPicture", "white.png"},
                      HostilePath{"UpdaterConfig", "upgrade/add.cfg"},
                      HostilePath{"NoticeSceneFile", "lyt/BasicCpp/WebView/WebViewLayer.lyti"},
                      HostilePath{"ParentFolder", "../x"}, HostilePath{"ParentInside", "pics/../../x.png"},
                      HostilePath{"Absolute", "/tmp/x.png"}, HostilePath{"Backslash", "pics\\x.png"},
                      HostilePath{"Nul", std::string("x.png\0.js", 9)}, HostilePath{"Empty", ""},
                      HostilePath{"Folder", "pics/"}, HostilePath{"DownloadedManifest", "downres.md5"},
                      HostilePath{"ManifestBackup", "downresbak.md5"}, HostilePath{"SettingsFile", "UserDefault.xml"},
                      HostilePath{"SettingsTemporary", "UserDefault.xml.tmp"},
                      HostilePath{"TooLong", std::string(251, 'a') + ".png"},
                      // Found through the "lyt/" resolution folder instead of a file of the game.
                      HostilePath{"LytShadowsShippedPicture", "lyt/white.png"},
                      HostilePath{"LytShadowsLaunchBackground", "uis/BasicImage/Login/lyt/loginback.png"},
                      HostilePath{"LytShadowsConfirmButton", "uis/BasicImage/WebView/lyt/confirm.png"},
                      HostilePath{"LytShadowsUpdaterConfig", "upgrade/lyt/add.cfg"},
                      HostilePath{"LytShadowsDownloadedManifest", "lyt/downres.md5"},
                      HostilePath{"LytShadowsSettings", "lyt/UserDefault.xml"},
                      HostilePath{"LytShadowsListedFile", "pics/lyt/updated.png"},
                      HostilePath{"LytShadowsUpdatedFile", "uis/lyt/a.png"},
                      // The same files named with "./" and empty components.
                      HostilePath{"DotManifest", "./downres.md5"}, HostilePath{"DotSlashSlashBackup", ".//downresbak.md5"},
                      HostilePath{"DotSettings", "./UserDefault.xml"}, HostilePath{"DoubleSlashShipped", "uis//BasicImage/Login/lyt/loginback.png"},
                      // Through a file, or a name that may not be written.
                      HostilePath{"ThroughMainScript", "js/BasicJs/main.js/x.png"},
                      HostilePath{"ThroughShippedPicture", "white.png/x.png"},
                      HostilePath{"ThroughStoredFile", "taken.png/x.png"},
                      HostilePath{"ThroughManifestName", "downres.md5/x.png"},
                      // Links below the writable folder.
                      HostilePath{"ThroughLinkedFolder", "linked/x.png"}, HostilePath{"LinkInPlace", "placed.png"}),
    [](const ::testing::TestParamInfo<HostilePath>& info) { return std::string(info.param.label); });

TEST_F(WebPicTest, FoldersOfThePathAreMade) {
  const std::string bytes = picture(4);
  m_server.setBody("/p.png", bytes);
  notice({0, "notice/2026/12/p.png", "c", m_server.url("/p.png")}, 1);
  settle(1);
  EXPECT_EQ(stored(0).path, "notice/2026/12/p.png");
  EXPECT_EQ(readBytes(m_writable.file("notice/2026/12/p.png")), bytes);
}

// [SECTION] Late and failed answers -----------------------------------------------------------

TEST_F(WebPicTest, SlotRefilledWhileItsFirstDownloadIsInFlightEndsWithTheNewerPicture) {
  const std::string oldPicture = picture(5), newPicture = picture(6);
  m_server.setBody("/old.png", oldPicture);
  // The first answer pauses in the middle of its body, so it is still incomplete when the newer
  // notice takes over the slot.
  m_server.setSteps("/old.png", {HttpStep::stallMidBody(3, 300ms)}, HttpStep::serve());
  m_server.setBody("/new.png", newPicture);
  const Slot older{0, "older.png", "old-click", m_server.url("/old.png")};
  const Slot newer{0, "newer.png", "new-click", m_server.url("/new.png")};
  notice(older, 1);
  // Without this wait the second notice could come before the first request was sent, and no
  // answer would be in flight.
  ASSERT_TRUE(m_server.waitForRequests(1, 5s));
  notice(newer, 1);
  // Waits for both answers, so the older one has had its chance to overwrite the slot before the
  // checks run.
  settle(2);
  expectStored(0, newer);
  EXPECT_EQ(readBytes(m_writable.file("newer.png")), newPicture);
  EXPECT_EQ(readBytes(m_writable.file("older.png")), "<missing>") << "the older answer is dropped";
}

TEST_F(WebPicTest, ShortWriteStoresNothing) {
  // The file size limit cuts the write short (EFBIG instead of the signal).
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // A picture with bytes after its end, which a decoder does not read.
  m_server.setBody("/big.png", picture(8) + std::string(256 * 1024, 'b'));
  // Only the start of the download happens under the old limit. The limit is lowered before settle
  // runs the frames in which the answer is handled.
  notice({0, "big.png", "c", m_server.url("/big.png")}, 1);
  rlimit small = old;
  // Only the soft limit goes down, to 65536 bytes against a body of more than 262144. The hard
  // limit stays, so the process may raise the soft one again.
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // If an ASSERT inside settle fails, control still comes back here, so the old limit is restored
  // for the tests that follow.
  settle(1);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
  EXPECT_FALSE(UserDefault::getInstance()->hasKey("WEB_PIC_URL_0")) << "a short write is no stored picture";
  EXPECT_EQ(stored(0).index, -1);
  EXPECT_EQ(readBytes(m_writable.file("big.png")), "<missing>");
  EXPECT_EQ(readBytes(m_writable.file("big.png.part")), "<missing>");
  EXPECT_FALSE(isLink(ZynWritablePath::TempPathFor(m_writable.file("big.png"))));
  EXPECT_EQ(readBytes(ZynWritablePath::TempPathFor(m_writable.file("big.png"))), "<missing>");
}

TEST_F(WebPicTest, UnwritablePlaceKeepsThePreviousPicture) {
  m_server.setBody("/p.png", picture(9));
  Slot s{0, "p.png", "c", m_server.url("/p.png")};
  notice(s, 1);
  settle(1);
  // The picture's place turns into a folder: the new picture cannot be moved there.
  std::remove(m_writable.file("p.png").c_str());
  // Makes "p.png" a folder with a file in it, and a rename cannot put a plain file in the place of
  // a folder.
  m_writable.write("p.png/inside", "x");
  Slot changed = s;
  changed.click = "c2";
  notice(changed, 1);
  settle(2);
  // The click address is still "c" and not "c2", so the keys may be written only after the picture
  // has reached its place.
  expectStored(0, s);
}

TEST_F(WebPicTest, PlatformDestroyedWhileAPictureIsOnItsWay) {
  m_server.setBody("/p.png", picture(10));
  m_server.setSteps("/p.png", {HttpStep::trickle(8, 50ms)});
  Slot s{0, "p.png", "c", m_server.url("/p.png")};
  notice(s, 1);
  ASSERT_TRUE(m_server.waitForRequests(1, 5s));
  PlatformManager::DestoryPlatform();  // the request still holds the manager
  // The answer arrives after the platform was destroyed, yet it still has to be stored, so the
  // request must keep alive all that its handler uses.
  settle(1);
  expectStored(0, s);
}

// [SECTION] Writing below the writable folder --------------------------------------------------

TEST_F(WebPicTest, WholePathOf256BytesIsRefusedWithALogLineAnd255IsStored) {
  const std::string bytes = picture(11);
  m_server.setBody("/p.png", bytes);
  const size_t dir = m_writable.path().size();
  // Keeps the filler lengths below from wrapping around, since they are unsigned: with a folder of
  // 242 bytes, the longest allowed, 255 - 242 - 9 leaves 4.
  ASSERT_LT(dir + 12, 255u) << "the test's writable folder is too long";
  // "long/" + filler + ".png" with the writable folder in front: 255 and 256 bytes.
  const std::string fits = "long/" + std::string(255 - dir - 9, 'f') + ".png";
  // The 9 is "long/" plus ".png". With a folder of 40 bytes the filler here is 207 long, and 40 +
  // 5 + 207 + 4 = 256. No separator is counted, so path() has to end in one.
  const std::string over = "long/" + std::string(256 - dir - 9, 'o') + ".png";
  ASSERT_EQ(dir + fits.size(), 255u);

  android_log::Capture log;
  notice({0, over, "c", m_server.url("/p.png")}, 1);
  for (int i = 0; i < 10; ++i) engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
  EXPECT_EQ(m_server.attempts("/p.png"), 0u) << "a path that cannot be stored is not fetched";
  EXPECT_TRUE(log.contains("256 or more"));
  EXPECT_EQ(stored(0).index, -1);

  notice({0, fits, "c", m_server.url("/p.png")}, 1);
  settle(1);
  EXPECT_EQ(stored(0).path, fits);
  EXPECT_EQ(readBytes(m_writable.file(fits)), bytes);
}

TEST_F(WebPicTest, LinksPlacedAtTheTemporaryNamesAreNeverWrittenThrough) {
  const std::string bytes = picture(12);
  m_server.setBody("/p.png", bytes);
  m_outside.write("victim", "precious");
  // Where a temporary of "p.png" could be looked for, links to a file outside.
  for (const std::string& temp :
       {m_writable.file("p.png.part"), ZynWritablePath::TempPathFor(m_writable.file("p.png"))})
    ASSERT_EQ(::symlink(m_outside.file("victim").c_str(), temp.c_str()), 0) << temp;

  notice({0, "p.png", "c", m_server.url("/p.png")}, 1);
  settle(1);
  EXPECT_EQ(readBytes(m_outside.file("victim")), "precious");
  // readBytes follows links, so the byte check alone would also pass if a planted link had been
  // moved into place as "p.png".
  EXPECT_FALSE(isLink(m_writable.file("p.png")));
  EXPECT_EQ(readBytes(m_writable.file("p.png")), bytes);
  EXPECT_EQ(stored(0).index, 0);
}

TEST_F(WebPicTest, WritableFolderReachedThroughALinkStillStores) {
  // As on Android, the writable folder's own path may run through a link.
  const std::string link = m_outside.file("writable-link");
  ASSERT_EQ(::symlink(m_writable.path().c_str(), link.c_str()), 0);
  // Links on the way to the writable folder are allowed, while those below it are refused, as the
  // ThroughLinkedFolder and LinkInPlace cases show. A check for links must therefore start below
  // this folder.
  engine::FileUtils::getInstance()->setWritablePath(link);
  const std::string bytes = picture(13);
  m_server.setBody("/p.png", bytes);
  notice({0, "n/p.png", "c", m_server.url("/p.png")}, 1);
  settle(1);
  EXPECT_EQ(readBytes(m_writable.file("n/p.png")), bytes);
}

TEST_F(WebPicTest, StaleTemporaryOfTheSlotGoesWhenItIsDownloadedAgainEvenIfThatFails) {
  // A process killed while writing left the temporaries of the slot's stored picture and of
  // the one it was fetching.
  UserDefault* u = UserDefault::getInstance();
  u->setIntegerForKey("WEB_PIC_INDEX_0", 0);
  u->setStringForKey("WEB_PIC_FILE_PATH_0", "old.png");
  m_writable.write("old.png", picture(14));
  const std::string oldTemp = ZynWritablePath::TempPathFor(m_writable.file("old.png"));
  const std::string newTemp = ZynWritablePath::TempPathFor(m_writable.file("new.png"));
  for (const std::string& temp : {oldTemp, newTemp}) {
    // The unnamed stream is closed at the end of the statement, so all 100000 bytes are in the
    // file before the next line reads it.
    std::ofstream(temp, std::ios::binary) << std::string(100000, 'h');
    ASSERT_EQ(readBytes(temp).size(), 100000u);
  }
  // With a 503 no picture is ever written, so the leftovers cannot disappear just by being
  // overwritten and renamed.
  m_server.setSteps("/new.png", {HttpStep::withStatus(503)});
  notice({0, "new.png", "c", m_server.url("/new.png")}, 1);
  settle(1);
  EXPECT_EQ(readBytes(oldTemp), "<missing>");
  EXPECT_EQ(readBytes(newTemp), "<missing>");
  EXPECT_EQ(stored(0).path, "old.png") << "a failed download changes no key";
}

TEST_F(WebPicTest, NoticesAtANameAndAtThatNamePlusPartKeepTheirOwnPictures) {
  const std::string a = picture(15), b = picture(16);
  m_server.setBody("/a.png", a);
  m_server.setBody("/b.png", b);
  // The picture named "p.png.part" is stored first. Were the temporary name of "p.png" made by
  // adding ".part", the next download would destroy it.
  notice({1, "p.png.part", "c1", m_server.url("/b.png")}, 2);
  settle(1);
  notice({0, "p.png", "c0", m_server.url("/a.png")}, 2);
  settle(2);
  EXPECT_EQ(readBytes(m_writable.file("p.png")), a);
  EXPECT_EQ(readBytes(m_writable.file("p.png.part")), b) << "the other notice's temporary replaced it";
  EXPECT_EQ(stored(0).index, 0);
  EXPECT_EQ(stored(1).index, 1);
}

// [SECTION] What a picture must be -------------------------------------------------------------

struct BodyCase {
  const char* label;
  std::string body;
  // The expected outcome: true when the body must be stored byte for byte, false when no key and
  // no file may appear.
  bool stored;
};

class PictureBodyTest : public WebPicTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(PictureBodyTest, OnlyAPictureOfAtMost2048PixelsASideIsStored) {
  const BodyCase& c = GetParam();
  m_server.setBody("/p", c.body);
  android_log::Capture log;
  // Every body goes to a name ending in ".png", the JPEG as well, so a picture is accepted for its
  // content and not for its extension.
  notice({0, "n/p.png", "c", m_server.url("/p")}, 1);
  settle(1);
  if (c.stored) {
    EXPECT_EQ(stored(0).index, 0);
    EXPECT_EQ(readBytes(m_writable.file("n/p.png")), c.body);
    return;
  }
  EXPECT_FALSE(UserDefault::getInstance()->hasKey("WEB_PIC_INDEX_0")) << "no key changed";
  EXPECT_FALSE(UserDefault::getInstance()->hasKey("WEB_PIC_URL_0"));
  EXPECT_EQ(readBytes(m_writable.file("n/p.png")), "<missing>");
}

// The sizes sit right at the limits: 2048 passes and 2049 fails, with the other side at 1 pixel to
// keep the files small. The truncated case keeps 60 bytes; signature and header chunk take 33 of
// them, so the size is readable and only the image data is incomplete. The padded case adds 9 MiB
// to a valid picture, so only its length can cause the refusal.
INSTANTIATE_TEST_SUITE_P(
    Bodies, PictureBodyTest,
    ::testing::Values(BodyCase{"NotAPicture", "<html>notice</html>", false},
                      BodyCase{"ClaimsHugeSize", pngClaiming(16384, 16384), false},
                      BodyCase{"OnePixelTooWide", picture(20, 2049, 1), false},
                      BodyCase{"OnePixelTooHigh", picture(21, 1, 2049), false},
                      BodyCase{"TruncatedPicture", picture(22, 64, 64).substr(0, 60), false},
                      // A picture padded past the notice body limit of 8 MiB.
                      BodyCase{"OverTheBodyLimit", picture(23) + std::string(size_t(9) << 20, '\0'), false},
                      BodyCase{"WidestAccepted", picture(24, 2048, 1), true},
                      BodyCase{"JpegAccepted", jpegBytes(), true}),
    [](const ::testing::TestParamInfo<BodyCase>& info) { return std::string(info.param.label); });

TEST_F(WebPicTest, PictureRefusedForItsSizeWritesOneLogLine) {
  m_server.setBody("/p", pngClaiming(16384, 16384));
  android_log::Capture log;
  notice({0, "p.png", "c", m_server.url("/p")}, 1);
  settle(1);
  size_t lines = 0;
  for (const auto& line : log.lines())
    if (line.text.find("is not stored") != std::string::npos) ++lines;
  EXPECT_EQ(lines, 1u);
  // The claimed side length has to appear in the message, so the log tells why the picture was
  // refused.
  EXPECT_TRUE(log.contains("16384"));
}

// [SECTION] Withdrawn notices ------------------------------------------------------------------

TEST_F(WebPicTest, ShorterListWithdrawsTheSlotsItNoLongerHoldsWithTheirAnswersOnTheirWay) {
  const std::string a0 = picture(30), a1 = picture(31), b0 = picture(32);
  // Both answers arrive whole, but late.
  for (const char* path : {"/a0.png", "/a1.png"}) m_server.setSteps(path, {HttpStep::trickle(16, 60ms)});
  m_server.setBody("/a0.png", a0);
  m_server.setBody("/a1.png", a1);
  m_server.setBody("/b0.png", b0);
  notice({0, "a0.png", "c", m_server.url("/a0.png")}, 2);
  notice({1, "a1.png", "c", m_server.url("/a1.png")}, 2);
  // One request is enough here. The second may still be waiting its turn, and its slot has to be
  // withdrawn all the same.
  ASSERT_TRUE(m_server.waitForRequests(1, 5s));
  // The next list holds one notice only.
  const Slot b{0, "b0.png", "cb", m_server.url("/b0.png")};
  notice(b, 1);
  // Three requests are expected, so a withdrawn download still runs to its end and its answer is
  // dropped on arrival.
  settle(3);
  expectStored(0, b);
  EXPECT_EQ(stored(1).index, -1) << "the withdrawn slot stays empty";
  // The index reads -1 for an emptied slot anyway. The absent address key shows that the late
  // answer wrote none of its values.
  EXPECT_FALSE(UserDefault::getInstance()->hasKey("WEB_PIC_URL_1"));
  EXPECT_EQ(readBytes(m_writable.file("a1.png")), "<missing>");
}

TEST_F(WebPicTest, EmptyListWithdrawsEveryAnswerOnItsWay) {
  m_server.setBody("/a0.png", picture(33));
  m_server.setSteps("/a0.png", {HttpStep::trickle(16, 60ms)});
  notice({0, "a0.png", "c", m_server.url("/a0.png")}, 1);
  ASSERT_TRUE(m_server.waitForRequests(1, 5s));
  PlatformManager::downloadWebViewPic("", "", "", 0, 0);
  // Waits until the late answer has come in, as the checks below would pass too early while it was
  // still on its way.
  settle(1);
  EXPECT_EQ(stored(0).index, -1);
  EXPECT_FALSE(UserDefault::getInstance()->hasKey("WEB_PIC_URL_0"));
  EXPECT_EQ(readBytes(m_writable.file("a0.png")), "<missing>");
}

}  // namespace
