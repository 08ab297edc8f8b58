// Notice pictures: the slots, their keys and the downloads against a real HTTP server on
// 127.0.0.1, the paths a notice may not be stored under, and answers that arrive late.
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

using namespace std::chrono_literals;
using engine::UserDefault;
using testsupport::HttpServer;
using testsupport::HttpStep;

namespace {

// The format must hold exactly one %d: "WEB_PIC_URL_%d" with slot 4 gives "WEB_PIC_URL_4". The
// keys used here stay far below the 64 bytes; a longer one would be cut off.
std::string slotKey(const char* format, int slot) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, slot);
  return buffer;
}

// A file that cannot be opened gives "<missing>", which keeps it apart from an empty file, whose
// result is an empty string. Binary mode keeps the picture bytes unchanged.
std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A PNG and a JPEG picture (stored byte for byte).
std::string pngBytes(const std::string& dir, uint8_t shade) {
  // Each call overwrites the same source.png, which does no harm because the bytes are read back
  // before the function returns.
  std::string path = dir + "source.png";
  testsupport::writePng(path, 4, 4, testsupport::fillRgba(4, 4, {shade, 0, 0, 255}));
  return readBytes(path);
}
std::string jpegBytes() {
  std::vector<uint8_t> jpg = testsupport::encodeJpeg(8, 8, std::vector<uint8_t>(8 * 8 * 3, 90), 90);
  return std::string(jpg.begin(), jpg.end());
}

// Serves both as the notice that is sent and as the contents the store should then hold, so one
// object can be passed to notice and afterwards to expectStored.
struct Slot {
  int index;
  std::string path;
  std::string click;
  std::string url;
};

// Runs the platform manager against a local server, with fresh writable and package folders for
// each test. Tests send notices, run frames by hand until the answers are in, then compare the
// stored keys and files.
class WebPicTest : public ::testing::Test {
 protected:
  // The paths are set before the store is dropped and the platform started, so both find this
  // test's folders and nothing from the test before.
  void SetUp() override {
    engine::FileUtils::getInstance()->setWritablePath(m_writable.path());
    engine::FileUtils::getInstance()->setDefaultResourceRootPath(m_package.path());
    UserDefault::destroyInstance();
    PlatformManager::InitPlatform();
    engine::HttpClient::getInstance();
  }
  void TearDown() override {
    engine::HttpClient::destroyInstance();
    // One test has already destroyed the platform by the time this runs, so the call has to cope
    // with being made twice.
    PlatformManager::DestoryPlatform();
    engine::AutoreleasePool::getInstance()->clear();
    UserDefault::destroyInstance();
    engine::Director::resetForTests();
  }

  // Runs frames until `done` holds or the time is up; waiting here is for the worker's I/O.
  template <class Pred>
  bool pumpUntil(Pred done, std::chrono::milliseconds limit = 20s) {
    // The steady clock does not jump when the system time is set, so the limit holds. The
    // condition is tested before the first frame: if it already holds, no frame runs.
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
      // Without the pause the loop would spin through frames and leave the download worker little
      // time to get on.
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  // Frames until the server has answered `count` requests in all and their answers were handed
  // back (a few frames after the last request arrived).
  void settle(size_t count) {
    // The count covers all requests since the server started, not those since the last call, so a
    // test with three downloads calls settle(1), settle(2) and settle(3). A failed ASSERT leaves
    // only this helper; the test itself goes on.
    ASSERT_TRUE(m_server.waitForRequests(count, 20s)) << "expected " << count << " requests";
    ASSERT_TRUE(pumpUntil([&] { return m_server.openConnections() == 0; }));
    // A closed connection means the server is done, not that the client has handled the answer.
    // Thirty frames with 2 ms pauses give it at least 60 ms for that.
    for (int i = 0; i < 30; ++i) {
      engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
      std::this_thread::sleep_for(2ms);
    }
  }

  // The argument order differs from the fields of Slot: the address comes first and the index
  // fourth. The count is the length of the whole list, not a number of pictures to fetch.
  void notice(const Slot& s, int count) {
    PlatformManager::downloadWebViewPic(s.url, s.path, s.click, s.index, count);
  }
  Slot stored(int index) {
    UserDefault* u = UserDefault::getInstance();
    return Slot{u->getIntegerForKey(slotKey("WEB_PIC_INDEX_%d", index).c_str(), -1),
                u->getStringForKey(slotKey("WEB_PIC_FILE_PATH_%d", index).c_str(), "<none>"),
                u->getStringForKey(slotKey("WEB_PIC_CLICK_URL_%d", index).c_str(), "<none>"),
                u->getStringForKey(slotKey("WEB_PIC_URL_%d", index).c_str(), "<none>")};
  }
  // Uses EXPECT throughout so that one run shows every key that differs, not just the first.
  void expectStored(int index, const Slot& want) {
    Slot got = stored(index);
    EXPECT_EQ(got.index, want.index) << "slot " << index;
    EXPECT_EQ(got.path, want.path) << "slot " << index;
    EXPECT_EQ(got.click, want.click) << "slot " << index;
    EXPECT_EQ(got.url, want.url) << "slot " << index;
  }

  // Members are destroyed in reverse order after TearDown, so the server stops before the two
  // folders are removed.
  testsupport::TempDir m_writable{"webpic-writable"};
  testsupport::TempDir m_package{"webpic-package"};
  HttpServer m_server;
};

// [SECTION] Lists of notices -------------------------------------------------------------------

TEST_F(WebPicTest, ThreeNoticesFetchTheirPicturesAndStoreTheirSlots) {
  // Two different shades give two different files, so pictures that ended up in each other's place
  // would be noticed.
  const std::string red = pngBytes(m_writable.path(), 255), blue = pngBytes(m_writable.path(), 40);
  m_server.setBody("/n/0.png", red);
  const std::string jpeg = jpegBytes();
  // A JPEG file begins with the bytes FF D8. Checking that here separates a faulty test picture
  // from a faulty download.
  ASSERT_EQ(jpeg.substr(0, 2), "\xFF\xD8") << "a JPEG";
  m_server.setBody("/n/1.jpg", jpeg);
  m_server.setBody("/n/2.png", blue);
  // Slots 3 to 9 held pictures of an earlier, longer list.
  for (int i = 3; i < 10; ++i) UserDefault::getInstance()->setIntegerForKey(slotKey("WEB_PIC_INDEX_%d", i).c_str(), i);

  // The third notice has no folder in its path and an empty click address; both are valid and must
  // be stored as they are.
  const Slot slots[] = {{0, "notice/0.png", "https://a.example/0", m_server.url("/n/0.png")},
                        {1, "notice/1.jpg", "https://a.example/1", m_server.url("/n/1.jpg")},
                        {2, "2.png", "", m_server.url("/n/2.png")}};
  // Each call passes the list length 3, which makes slots 3 to 9 surplus and leaves 0 to 2 alone.
  for (const Slot& s : slots) notice(s, 3);
  // No frame has run yet, so the emptying must happen inside the call itself and cannot wait for a
  // download.
  for (int i = 3; i < 10; ++i) EXPECT_EQ(stored(i).index, -1) << "slot " << i << " emptied at once";
  EXPECT_EQ(stored(0).index, -1) << "nothing stored before the answer";
  settle(3);

  for (const Slot& s : slots) expectStored(s.index, s);
  EXPECT_EQ(readBytes(m_writable.file("notice/0.png")), red);
  EXPECT_EQ(readBytes(m_writable.file("notice/1.jpg")), jpeg);
  EXPECT_EQ(readBytes(m_writable.file("2.png")), blue);
  EXPECT_EQ(readBytes(m_writable.file("notice/0.png.part")), "<missing>") << "no temporary file is left";
  // Written through to the store's file.
  UserDefault::destroyInstance();
  // The store instance is new, so these values can only have come from the file.
  expectStored(1, slots[1]);
}

TEST_F(WebPicTest, UnchangedNoticeSendsNothingAndAChangeFetchesAgain) {
  m_server.setBody("/p.png", "first");
  Slot s{0, "p.png", "https://a.example/x", m_server.url("/p.png")};
  notice(s, 1);
  settle(1);
  expectStored(0, s);

  notice(s, 1);
  // settle(2) would wait 20 seconds for a request that must not come, so a few plain frames run
  // before the attempts are counted.
  for (int i = 0; i < 10; ++i) engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
  EXPECT_EQ(m_server.attempts("/p.png"), 1u) << "the same notice again: nothing sent";

  // Only the click address changes: downloaded again, all four keys written.
  m_server.setBody("/p.png", "second");
  // The address and path stay the same, so it is the click address alone that makes the notice
  // differ. The server's new body then proves that the file was really fetched again.
  s.click = "https://a.example/y";
  notice(s, 1);
  settle(2);
  expectStored(0, s);
  EXPECT_EQ(readBytes(m_writable.file("p.png")), "second");

  // The file went: downloaded again.
  std::remove(m_writable.file("p.png").c_str());
  // All four keys still match this notice; only the missing file can cause the third request.
  notice(s, 1);
  settle(3);
  EXPECT_EQ(readBytes(m_writable.file("p.png")), "second");
}

TEST_F(WebPicTest, CountZeroEmptiesEverySlotAndSendsNothing) {
  m_server.setBody("/p.png", "bytes");
  // Slot 4 is the last one of a list of five, so the count of 5 keeps it.
  Slot s{4, "p4.png", "c", m_server.url("/p.png")};
  notice(s, 5);
  settle(1);
  EXPECT_EQ(stored(4).index, 4) << "the stored index of slot 4 is 4";
  EXPECT_EQ(stored(4).path, "p4.png") << "the relative path, not the full one";

  // The index 4 lies outside a list of length 0, yet the call is not refused: the count is acted
  // on and the slots from 0 up are emptied.
  notice(s, 0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(stored(i).index, -1) << "slot " << i;
  EXPECT_EQ(stored(4).path, "p4.png") << "the other keys stay";
  EXPECT_EQ(readBytes(m_writable.file("p4.png")), "bytes") << "and the file";
  for (int i = 0; i < 10; ++i) engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
  EXPECT_EQ(m_server.attempts("/p.png"), 1u);
}

TEST_F(WebPicTest, FailedDownloadChangesNoKey) {
  m_server.setSteps("/gone.png", {HttpStep::withStatus(404)});
  notice({0, "gone.png", "c", m_server.url("/gone.png")}, 1);
  settle(1);
  // Asks for the key itself, because stored(0) would give -1 for an absent key and for a written
  // -1 alike.
  EXPECT_FALSE(UserDefault::getInstance()->hasKey("WEB_PIC_INDEX_0")) << "a fresh slot 0 stays absent";
  EXPECT_EQ(readBytes(m_writable.file("gone.png")), "<missing>");
}

TEST_F(WebPicTest, SlotOutsideTheTableIsIgnored) {
  android_log::Capture log;
  m_server.setBody("/p.png", "bytes");
  // Slot 1 lies within a list of two, so the calls with count 2 would keep it in any case. It is
  // the count of -3 that would empty it if it were treated like 0.
  UserDefault::getInstance()->setIntegerForKey("WEB_PIC_INDEX_1", 1);
  // -1 and 10 are the direct neighbours of the valid range 0 to 9; 1000 lies far outside.
  for (int index : {-1, 10, 1000}) notice({index, "p.png", "c", m_server.url("/p.png")}, 2);
  notice({0, "p.png", "c", m_server.url("/p.png")}, -3);
  EXPECT_TRUE(log.contains("the slots are 0 to 9"));
  EXPECT_EQ(stored(1).index, 1) << "no slot emptied";
  for (int i = 0; i < 10; ++i) engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
  EXPECT_EQ(m_server.attempts("/p.png"), 0u);
}

// [SECTION] Paths a notice may not be stored under --------------------------------------------

struct HostilePath {
  // Becomes part of the test's name, so it may hold only letters and digits and must be unique in
  // the list.
  const char* label;
  std::string path;
};

// Adds GetParam to the WebPicTest fixture, so each path runs with its own folders, server and
// platform.
class HostilePathTest : public WebPicTest, public ::testing::WithParamInterface<HostilePath> {};

TEST_P(HostilePathTest, IsRefusedWithOneLogLineAndNothingWritten) {
  // What the package ships.
  m_package.write("js/BasicJs/main.js", "main();");
  m_package.write("white.png", "white");
  m_package.write("upgrade/add.cfg", "cfg");
  m_package.write("lyt/BasicCpp/WebView/WebViewLayer.lyti", "<lyti/>");
  m_server.setBody("/evil", "evil bytes");
  // Slot 0 holds a stored picture that must stay as it is.
  Slot before{0, "old.png", "old-click", "old-url"};
  UserDefault* u = UserDefault::getInstance();
  u->setIntegerForKey("WEB_PIC_INDEX_0", 0);
  u->setStringForKey("WEB_PIC_FILE_PATH_0", before.path);
  u->setStringForKey("WEB_PIC_CLICK_URL_0", before.click);
  u->setStringForKey("WEB_PIC_URL_0", before.url);

  android_log::Capture log;
  // With a count of 1, slot 0 belongs to the list and is not emptied as surplus. Any change to it
  // could only come from the refused notice.
  notice({0, GetParam().path, "c", m_server.url("/evil")}, 1);
  for (int i = 0; i < 10; ++i) engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
  EXPECT_EQ(m_server.attempts("/evil"), 0u) << "nothing fetched";
  expectStored(0, before);
  // Only lines with the refusal text are counted, so other log output does not matter, while a
  // path reported twice fails the test.
  size_t refusals = 0;
  for (const auto& line : log.lines())
    if (line.text.find("cannot be stored") != std::string::npos) ++refusals;
  EXPECT_EQ(refusals, 1u);
  EXPECT_EQ(readBytes(m_package.file("js/BasicJs/main.js")), "main();");
}

// Paths that would hit scripts, shipped files, the updater's or the store's own files, or leave
// the writable folder. "pics/../../x.png" goes down one level and up two, so it ends outside. The
// explicit length 9 keeps the NUL and the ".js" after it, which a plain literal would lose. The
// long name has 251 + 4 = 255 characters, and a ".part" suffix would bring it to 260.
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
                      HostilePath{"TooLong", std::string(251, 'a') + ".png"}),
    [](const ::testing::TestParamInfo<HostilePath>& info) { return std::string(info.param.label); });

TEST_F(WebPicTest, FoldersOfThePathAreMade) {
  m_server.setBody("/p.png", "bytes");
  // None of the three folder levels exists beforehand, so a single notice has to make them all.
  notice({0, "notice/2026/12/p.png", "c", m_server.url("/p.png")}, 1);
  settle(1);
  EXPECT_EQ(stored(0).path, "notice/2026/12/p.png");
  EXPECT_EQ(readBytes(m_writable.file("notice/2026/12/p.png")), "bytes");
}

// [SECTION] Late and failed answers -----------------------------------------------------------

TEST_F(WebPicTest, SlotRefilledWhileItsFirstDownloadIsInFlightEndsWithTheNewerPicture) {
  m_server.setBody("/old.png", "old picture");
  m_server.setSteps("/old.png", {HttpStep::stallMidBody(3, 300ms)}, HttpStep::serve());
  m_server.setBody("/new.png", "new picture");
  // Both notices aim at slot 0 but at different files, so the files left behind tell which answers
  // were stored.
  const Slot older{0, "older.png", "old-click", m_server.url("/old.png")};
  const Slot newer{0, "newer.png", "new-click", m_server.url("/new.png")};
  notice(older, 1);
  // The second notice may only follow once the server has seen the first request; otherwise the
  // first might never have been in flight.
  ASSERT_TRUE(m_server.waitForRequests(1, 5s));
  notice(newer, 1);
  // Waits for both answers, so the delayed older one has had its chance to overwrite the slot
  // before the checks.
  settle(2);
  expectStored(0, newer);
  EXPECT_EQ(readBytes(m_writable.file("newer.png")), "new picture");
  EXPECT_EQ(readBytes(m_writable.file("older.png")), "<missing>") << "the older answer is dropped";
}

TEST_F(WebPicTest, ShortWriteStoresNothing) {
  // The file size limit cuts the write short (EFBIG instead of the signal).
  std::signal(SIGXFSZ, SIG_IGN);
  // Keeps the limit found at the start, so that exactly this one can be put back.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // 256 KiB against a limit of 64 KiB: the write begins normally and fails partway.
  m_server.setBody("/big.png", std::string(256 * 1024, 'b'));
  notice({0, "big.png", "c", m_server.url("/big.png")}, 1);
  rlimit small = old;
  // Only the soft limit goes down. The hard limit stays, so the process may raise the soft one
  // again without special rights.
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  settle(1);
  // The limit applies to the whole process, so it is lifted before the checks; later tests and
  // their files would otherwise be cut as well. This line is reached even when settle fails, as
  // its ASSERT returns only from settle.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
  EXPECT_FALSE(UserDefault::getInstance()->hasKey("WEB_PIC_URL_0")) << "a short write is no stored picture";
  EXPECT_EQ(stored(0).index, -1);
  EXPECT_EQ(readBytes(m_writable.file("big.png")), "<missing>");
  // The partly written temporary file must go too, not just stay unused.
  EXPECT_EQ(readBytes(m_writable.file("big.png.part")), "<missing>");
}

TEST_F(WebPicTest, UnwritablePlaceKeepsThePreviousPicture) {
  m_server.setBody("/p.png", "first");
  Slot s{0, "p.png", "c", m_server.url("/p.png")};
  notice(s, 1);
  settle(1);
  // The picture's place turns into a folder: the new picture cannot be moved there.
  std::remove(m_writable.file("p.png").c_str());
  // Writing a file below p.png makes p.png a folder, and a file cannot be renamed onto a folder.
  // The download succeeds, and only the last step fails.
  m_writable.write("p.png/inside", "x");
  Slot changed = s;
  changed.click = "c2";
  notice(changed, 1);
  settle(2);
  // Compared with the first notice, so the stored click address must still be "c" and not "c2":
  // the keys are written only after the file is in place.
  expectStored(0, s);
}

TEST_F(WebPicTest, PlatformDestroyedWhileAPictureIsOnItsWay) {
  m_server.setBody("/p.png", "bytes");
  // The slow answer leaves time to destroy the platform while the body is still being sent.
  m_server.setSteps("/p.png", {HttpStep::trickle(1, 50ms)});
  Slot s{0, "p.png", "c", m_server.url("/p.png")};
  notice(s, 1);
  ASSERT_TRUE(m_server.waitForRequests(1, 5s));
  PlatformManager::DestoryPlatform();  // the request still holds the manager
  // Frames still run without the platform, and the answer must be stored just as if it were there.
  settle(1);
  expectStored(0, s);
}

}  // namespace
