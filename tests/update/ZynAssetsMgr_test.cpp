// The resource updater against the loopback HTTP server: full update, nothing to fetch, the
// retry rule, stored names and bodies, the start-up checks and the manifest replacement.
#include "tests/update/UpdaterFixture.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>

#include "Classes/update/ZynUpdateFiles.h"
#include "support/RowName.h"

using testsupport::HttpStep;
using namespace updater_test;

namespace {

// -------------------------------------------------------------------------------------------
// A whole update
// -------------------------------------------------------------------------------------------

TEST_F(UpdaterTest, FullUpdateStoresFilesManifestKeysEventsAndProgress) {
  // The same Published goes into the packaged manifest and into the server's list, so both digests
  // agree and the updater has nothing to fetch for it. That is why the expectations below count
  // two files although three are listed.
  const Published packaged{"uis/a.png", bytesOf(300, 1)};
  package("1.0-1", {packaged});
  const std::vector<Published> files = {packaged, {"js/main.js", bytesOf(5000, 2)}, {"uis/sub/deep/b.png", bytesOf(70000, 3)}};
  publish("1.0-2", files);

  ZynAssetsMgr* mgr = ZynAssetsMgr::GetInstance();
  // GetCurVersion gives the text after the last hyphen, so "1.0-1" reads as "1", while
  // CheckNeedUpdate below takes the full version string.
  EXPECT_EQ(mgr->GetCurVersion(), "1");  // from the packaged manifest on the first start
  ASSERT_TRUE(mgr->CheckNeedUpdate("1.0-2"));
  mgr->StartDownLoad(baseUrl(), "list.txt");
  EXPECT_EQ(mgr->GetCurDownState(), ZynAssetsMgr::DOWN_STATE_DOWNLOADING);

  // Holds one entry per change of progress instead of one per frame, so its length does not depend
  // on how fast the server answers. The loop further down needs neighbouring entries to rise, and
  // the last entry has to be 1.
  std::vector<float> progress;
  ASSERT_TRUE(pumpUpdate(mgr, [&](ZynAssetsMgr* m) {
    if (progress.empty() || progress.back() != m->GetDownProgress()) progress.push_back(m->GetDownProgress());
  }));

  EXPECT_EQ(mgr->GetCurDownState(), ZynAssetsMgr::DOWN_STATE_FINISHED);
  EXPECT_EQ(mgr->GetLastErrorCode(), 0);
  EXPECT_EQ(mgr->GetTotalFiles(), 2);
  EXPECT_EQ(mgr->GetCompleteFile(), 2);
  // 5000 + 70000 listed bytes. The 300 bytes of uis/a.png are not part of the total, because the
  // packaged copy already matches.
  EXPECT_EQ(mgr->GetTotalByte(), 75000);
  EXPECT_FLOAT_EQ(mgr->GetDownProgress(), 1.0f);
  EXPECT_EQ(mgr->GetCurVersion(), "2");
  ASSERT_FALSE(progress.empty());
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]) << "progress went back";
  EXPECT_FLOAT_EQ(progress.back(), 1.0f);

  EXPECT_EQ(storedFiles(dirs.wr()), (std::map<std::string, std::string>{{"js/main.js", files[1].bytes},
                                                                       {"uis/sub/deep/b.png", files[2].bytes}}));
  // Compares the raw text, not manifestOf(), because manifestOf() folds repeated names together
  // and drops pending "-" records. A finished update has to leave exactly one name line and one
  // digest line per file, here with "js/" before "uis/".
  EXPECT_EQ(readFile(dirs.wr() + "downres.md5"), "js/main.js\n" + md5Of(files[1].bytes) + "\nuis/sub/deep/b.png\n" +
                                                     md5Of(files[2].bytes) + "\n");
  EXPECT_FALSE(fs::exists(dirs.wr() + "downresbak.md5"));
  expectCompletedKeys("1.0-2");
  // The start event stands for the whole batch of files and comes once, while the end event comes
  // once for each of the two stored files.
  EXPECT_EQ(events, (std::vector<std::string>{"RESOURCE_MD5_DOWN", "RESOURCE_FILE_START", "RESOURCE_FILE_END",
                                              "RESOURCE_FILE_END"}));
  for (const char* once : {"RESOURCE_MD5_DOWN", "RESOURCE_FILE_START", "RESOURCE_FILE_END"})
    EXPECT_TRUE(store()->getBoolForKey(once, false)) << "the analytics manager took the once-only event " << once;

  // One request at a time, in list order: the list, then each differing file.
  std::vector<std::string> paths;
  // The paths show both the order and what was left out: uis/a.png is in the list but must not
  // appear among the requests.
  for (const auto& r : server.requests()) paths.push_back(r.path);
  EXPECT_EQ(paths, (std::vector<std::string>{listPath("1.0-2"), filePath("1.0-2", "js/main.js"),
                                             filePath("1.0-2", "uis/sub/deep/b.png")}));

  // Done: the same version needs nothing more.
  EXPECT_FALSE(mgr->CheckNeedUpdate("1.0-2"));
}

TEST_F(UpdaterTest, ExtenPathGoesIntoFileAddressesOnly) {
  // The last argument puts the file at "/res/7/hd/a.txt" on the server while the list stays at
  // "/res/7/list.txt". The stored name has no "hd/" either, so the extra path must not leak into
  // the writable directory or the manifest.
  publish("7", {{"a.txt", "alpha"}}, "hd/");
  ZynAssetsMgr* mgr = ZynAssetsMgr::GetInstance();
  mgr->SetExtenPath("hd/");
  mgr->CheckNeedUpdate("7");
  mgr->StartDownLoad(baseUrl(), "list.txt");
  ASSERT_TRUE(pumpUpdate(mgr));
  EXPECT_EQ(mgr->GetCurDownState(), ZynAssetsMgr::DOWN_STATE_FINISHED);
  EXPECT_EQ(server.attempts(listPath("7")), 1u);
  EXPECT_EQ(server.attempts(filePath("7", "a.txt", "hd/")), 1u);
  EXPECT_EQ(readFile(dirs.wr() + "a.txt"), "alpha");
}

TEST_F(UpdaterTest, StartWhileDownloadingChangesNothingAndSendsNothing) {
  publish("2", {{"a.txt", "alpha"}});
  ZynAssetsMgr* mgr = ZynAssetsMgr::GetInstance();
  mgr->CheckNeedUpdate("2");
  mgr->StartDownLoad(baseUrl(), "list.txt");
  // The refused call must also leave the target alone. If "3" replaced "2" here, the running
  // update would end by writing the wrong version into "versionres", which the last line of the
  // test would show.
  EXPECT_FALSE(mgr->CheckNeedUpdate("3")) << "no new target while downloading";
  mgr->StartDownLoad(baseUrl(), "other.txt");
  mgr->StartDownLoad(baseUrl(), "other.txt", "3");
  ASSERT_TRUE(pumpUpdate(mgr));
  EXPECT_EQ(mgr->GetCurDownState(), ZynAssetsMgr::DOWN_STATE_FINISHED);
  // Two requests are the list and a.txt. A third would mean that one of the later StartDownLoad
  // calls had asked for other.txt.
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(store()->getStringForKey("versionres", ""), "2");
}

// -------------------------------------------------------------------------------------------
// Nothing to fetch
// -------------------------------------------------------------------------------------------

struct NothingCase {
  const char* label;
  std::string list;  // null: the published list of the packaged files
};
class UpdaterNothingToFetch : public UpdaterTest, public ::testing::WithParamInterface<NothingCase> {};

TEST_P(UpdaterNothingToFetch, FinishesAtOnceWithoutFileRequests) {
  // Packaged and published with the same bytes, so even the row that keeps the published list
  // finds no file that differs.
  const Published packaged{"a.png", "packaged bytes"};
  package("1", {packaged});
  publish("1", {packaged});
  // The label takes part in the logic here: a row without list text keeps the list made by
  // publish() when its label is "all listed files match", and has the body replaced otherwise.
  // Renaming that label therefore changes what the row tests.
  if (!GetParam().list.empty() || std::string(GetParam().label) != "all listed files match")
    server.setBody(listPath("1"), GetParam().list);

  // The three-argument form with the current version still fetches the list.
  ZynAssetsMgr* mgr = ZynAssetsMgr::GetInstance();
  mgr->StartDownLoad(baseUrl(), "list.txt", "1");
  ASSERT_TRUE(pumpUpdate(mgr));
  EXPECT_EQ(mgr->GetCurDownState(), ZynAssetsMgr::DOWN_STATE_FINISHED) << GetParam().label;
  EXPECT_EQ(server.requests().size(), 1u) << "only the list";
  EXPECT_EQ(events, (std::vector<std::string>{"RESOURCE_MD5_DOWN"}));
  // With nothing to fetch the totals stay at zero and so does the progress, although the state is
  // FINISHED. Code that waits for the end of an update has to look at the state, since a progress
  // of 1 may not come.
  EXPECT_EQ(mgr->GetTotalFiles(), 0);
  EXPECT_EQ(mgr->GetDownProgress(), 0.0f);
  expectCompletedKeys("1");
  EXPECT_TRUE(storedFiles(dirs.wr()).empty());
}

// After the version, each file takes a group of three tokens: name, digest, size. The last row
// stops after two of them, so b.png must be ignored rather than requested with an unknown size.
// The rows without any group must end as a normal finished update and not as a failed list.
INSTANTIATE_TEST_SUITE_P(Lists, UpdaterNothingToFetch,
                         ::testing::Values(NothingCase{"all listed files match", ""},
                                           NothingCase{"empty body", ""},
                                           NothingCase{"token-less body", " \r\n\t \n"},
                                           NothingCase{"header only", "1\n"},
                                           NothingCase{"incomplete first group", "1\nb.png 0cc175b9c0f1b6a831c399e269772661\n"}),
                         testsupport::RowName());

// -------------------------------------------------------------------------------------------
// The retry rule
// -------------------------------------------------------------------------------------------

struct RetryCase {
  const char* label;
  // Answers the server gives first, one per request. Once they are used up it serves the body set
  // by publish(), so four failing steps are followed by a good fifth answer. An empty vector means
  // the first request already succeeds.
  std::vector<HttpStep> listSteps;
  std::vector<HttpStep> fileSteps;
  int32_t state;
  // The expected GetLastErrorCode(): 0 for success, 1 when the list request failed, 2 when a file
  // request failed, 3 when a file's bytes did not match the listed digest.
  int32_t code;
  bool stored;
};
class UpdaterRetries : public UpdaterTest, public ::testing::WithParamInterface<RetryCase> {};

// The two helpers stand for two kinds of failure. A status of 500 fails the request itself, while
// wrongBody() is a successful answer whose digest differs from the listed one, so the updater
// reports different codes for them.
HttpStep fail500() { return HttpStep::withStatus(500); }
HttpStep wrongBody() { return HttpStep::withStatus(200, "not the listed bytes"); }
std::vector<HttpStep> times(int n, HttpStep step) { return std::vector<HttpStep>(static_cast<size_t>(n), step); }
std::vector<HttpStep> concat(std::vector<HttpStep> a, const std::vector<HttpStep>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_P(UpdaterRetries, FifthConsecutiveFailureEndsWithItsCode) {
  const RetryCase& c = GetParam();
  const Published file{"f/data.bin", bytesOf(4000, 9)};
  publish("5", {file});
  // The steps are set after publish(), which provides the good bodies that are served once the
  // steps run out.
  server.setSteps(listPath("5"), c.listSteps);
  server.setSteps(filePath("5", file.name), c.fileSteps);

  ZynAssetsMgr* mgr = runUpdate("5");
  EXPECT_EQ(mgr->GetCurDownState(), c.state) << c.label;
  EXPECT_EQ(mgr->GetLastErrorCode(), c.code) << c.label;
  // The request that follows the failing steps is the + 1, and five attempts are the ceiling. No
  // steps give min(1, 5) = 1, four steps give min(5, 5) = 5 with the last one good, and five steps
  // give min(6, 5) = 5 with all of them failed.
  EXPECT_EQ(server.attempts(listPath("5")), std::min<size_t>(c.listSteps.size() + 1, 5)) << c.label;
  EXPECT_EQ(fs::exists(dirs.wr() + file.name), c.stored) << c.label;
  if (c.stored) {
    EXPECT_EQ(readFile(dirs.wr() + file.name), file.bytes);
    expectCompletedKeys("5");
  } else {
    EXPECT_EQ(manifestOf(dirs.wr()).count(file.name), 0u) << "a file never stored is never listed";
    // "updirty" is what makes CheckNeedUpdate answer true for this version later on. If a failed
    // update cleared it, nothing would mark the half-finished set of files as such.
    EXPECT_TRUE(store()->getBoolForKey("updirty", false)) << "a failed update stays pending";
    EXPECT_NE(store()->getStringForKey("versionres", ""), "5");
  }
  // Runs for the successful rows as well: after a good update the temporary has become the real
  // file, and after a failed one it must have been removed.
  for (const auto& e : fs::recursive_directory_iterator(dirs.wr()))
    EXPECT_EQ(e.path().string().find(" .part"), std::string::npos) << "temporary left: " << e.path();
}

// The mixed rows pin down how failures are counted. Three 500 answers and two wrong bodies make
// five in a row, and the fifth decides the code, so it is 3 and not 2. Four list failures and four
// file failures are eight in all, but the good list answer between them starts the count again, so
// the update finishes.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdaterRetries,
    ::testing::Values(
        RetryCase{"list fails 4 times", times(4, fail500()), {}, ZynAssetsMgr::DOWN_STATE_FINISHED, 0, true},
        RetryCase{"list fails 5 times", times(5, fail500()), {}, ZynAssetsMgr::DOWN_STATE_FAILED, 1, false},
        RetryCase{"file fails 4 times", {}, times(4, fail500()), ZynAssetsMgr::DOWN_STATE_FINISHED, 0, true},
        RetryCase{"file fails 5 times", {}, times(5, fail500()), ZynAssetsMgr::DOWN_STATE_FAILED, 2, false},
        RetryCase{"file body mismatches 4 times", {}, times(4, wrongBody()), ZynAssetsMgr::DOWN_STATE_FINISHED, 0, true},
        RetryCase{"file body mismatches 5 times", {}, times(5, wrongBody()), ZynAssetsMgr::DOWN_STATE_FAILED, 3, false},
        RetryCase{"last failure's code counts", {}, concat(times(3, fail500()), times(2, wrongBody())),
                  ZynAssetsMgr::DOWN_STATE_FAILED, 3, false},
        RetryCase{"success in between resets the count", times(4, fail500()), times(4, fail500()),
                  ZynAssetsMgr::DOWN_STATE_FINISHED, 0, true},
        RetryCase{"not found is a failed request", {}, times(5, HttpStep::withStatus(404)),
                  ZynAssetsMgr::DOWN_STATE_FAILED, 2, false}),
    testsupport::RowName());

TEST_F(UpdaterTest, FileAnswerFarBeyondItsListedSizeFailsTheRequestWithoutHoldingIt) {
  // A lying server: the file is listed with 4000 bytes, but every answer is a body without a
  // length that does not end. The request's limit comes from the listed size.
  const Published file{"f/data.bin", bytesOf(4000, 9)};
  publish("5", {file});
  // size_t(64) << 20 is 67108864, while the limit for a listed size of 4000 is below 1048576 (see
  // UpdaterBodyLimit), so the limit is passed long before that amount. Five steps are needed
  // because the update gives up after the fifth failure in a row; with four, the good body would
  // be served next.
  server.setSteps(filePath("5", file.name), times(5, HttpStep::endlessBody(size_t(64) << 20)));

  ZynAssetsMgr* mgr = runUpdate("5");
  EXPECT_EQ(mgr->GetCurDownState(), ZynAssetsMgr::DOWN_STATE_FAILED);
  // An answer that is too long counts as a failed request and not as a digest mismatch, since it
  // is cut off before there is a complete body to check.
  EXPECT_EQ(mgr->GetLastErrorCode(), ZynAssetsMgr::DOWN_ERR_FILE_REQUEST);
  EXPECT_EQ(server.attempts(filePath("5", file.name)), 5u);
  EXPECT_FALSE(fs::exists(dirs.wr() + file.name));
}

TEST(UpdaterBodyLimit, ListedSizeWithAMargin) {
  EXPECT_GE(ZynAssetsMgr::BodyLimitForListedSize(4000), 4000u);
  // The upper bound of 1048576 bytes matters as much as the lower one: a small listed size must
  // not allow a huge body into memory.
  EXPECT_LT(ZynAssetsMgr::BodyLimitForListedSize(4000), size_t(1) << 20);
  // For large files the margin has to grow with the size. For 100000000 it is at least one eighth,
  // 12500000, which makes a limit of 112500000 or more.
  EXPECT_GE(ZynAssetsMgr::BodyLimitForListedSize(100000000), 100000000u + 100000000u / 8);
  // A listed size that is no size (negative) still leaves room for a small file.
  EXPECT_EQ(ZynAssetsMgr::BodyLimitForListedSize(-5), ZynAssetsMgr::BodyLimitForListedSize(0));
  EXPECT_GT(ZynAssetsMgr::BodyLimitForListedSize(0), 0u);
}

TEST_F(UpdaterTest, FailedUpdateResumesLaterAndKeepsTheCodeUntilTheNextStartUpChecks) {
  const std::vector<Published> files = {{"one.txt", bytesOf(100, 1)}, {"two.txt", bytesOf(300, 2)}};
  publish("3", files);
  // Exactly five failing steps: the first update uses them all up, so the second one gets the good
  // body of two.txt without any change to the server.
  server.setSteps(filePath("3", "two.txt"), times(5, fail500()));

  ZynAssetsMgr* mgr = runUpdate("3");
  ASSERT_EQ(mgr->GetCurDownState(), ZynAssetsMgr::DOWN_STATE_FAILED);
  EXPECT_EQ(mgr->GetLastErrorCode(), 2);
  // "oldbyte" carries the bytes already stored, here the 100 of one.txt, over to the next update.
  // It is back at 0 once an update completes, as expectCompletedKeys checks.
  EXPECT_EQ(store()->getIntegerForKey("oldbyte", 0), 100);
  EXPECT_EQ(manifestOf(dirs.wr()), (std::map<std::string, std::string>{{"one.txt", md5Of(files[0].bytes)}}));

  // The next update skips the stored file and continues the progress from "oldbyte".
  EXPECT_TRUE(mgr->CheckNeedUpdate("3")) << "pending through updirty";
  mgr->StartDownLoad(baseUrl(), "list.txt");
  EXPECT_EQ(mgr->GetLastErrorCode(), 2) << "kept while a new update runs";
  // -1 means "not taken yet", because 0 is a valid progress. The callback also waits for a total
  // above zero, since before the list is read there is nothing to measure the progress against.
  float firstProgress = -1;
  ASSERT_TRUE(pumpUpdate(mgr, [&](ZynAssetsMgr* m) {
    if (firstProgress < 0 && m->GetTotalByte() > 0) firstProgress = m->GetDownProgress();
  }));
  EXPECT_FLOAT_EQ(firstProgress, 0.25f) << "100 of 400 bytes stored before";
  EXPECT_EQ(mgr->GetCurDownState(), ZynAssetsMgr::DOWN_STATE_FINISHED);
  // The two totals differ in what they cover. The file count holds just what this update still has
  // to fetch, which is two.txt, while the byte total also includes the 100 bytes stored by the
  // failed update, 100 + 300.
  EXPECT_EQ(mgr->GetTotalFiles(), 1);
  EXPECT_EQ(mgr->GetTotalByte(), 400);
  // The code of the earlier failure survives even a successful update, so a caller must read the
  // state first and the code only after a FAILED state.
  EXPECT_EQ(mgr->GetLastErrorCode(), 2);
  EXPECT_EQ(server.attempts(filePath("3", "one.txt")), 1u);
  expectCompletedKeys("3");

  // A new instance runs the start-up checks again, and that is where the old code goes away and
  // the state returns to IDLE.
  ZynAssetsMgr::DestroyInstance();
  EXPECT_EQ(ZynAssetsMgr::GetInstance()->GetLastErrorCode(), 0);
  EXPECT_EQ(ZynAssetsMgr::GetInstance()->GetCurDownState(), ZynAssetsMgr::DOWN_STATE_IDLE);
}

TEST_F(UpdaterTest, ProgressCountsListedSizesAndHalfwayIsOneHalf) {
  // Listed sizes count, not body lengths: two files listed with 100 bytes each.
  const std::string a = "aaaa", b = "bbbbbbbb";
  // The bodies have 4 and 8 bytes, yet both rows say 100. The listed size is thus not compared
  // with the body length when a file is accepted; the digest decides.
  std::string list = "9\na.txt " + md5Of(a) + " 100\nb.txt " + md5Of(b) + " 100\n";
  server.setBody(listPath("9"), list);
  server.setBody(filePath("9", "a.txt"), a);
  server.setBody(filePath("9", "b.txt"), b);
  // b.txt fails five times and ends the update, which freezes the progress after a.txt: 100 of 200
  // listed bytes.
  server.setSteps(filePath("9", "b.txt"), times(5, fail500()));
  ZynAssetsMgr* mgr = runUpdate("9");
  EXPECT_EQ(mgr->GetTotalByte(), 200);
  EXPECT_FLOAT_EQ(mgr->GetDownProgress(), 0.5f);
}

// -------------------------------------------------------------------------------------------
// Names and bodies from the server
// -------------------------------------------------------------------------------------------

struct HostileName {
  const char* label;
  std::string name;
  std::string alsoServedAt = {};  // the address's path after the HTTP client removed dot segments
};
// GoogleTest calls this to print the parameter. The label keeps names with a NUL byte, a backslash
// or 300 characters out of the test output.
void PrintTo(const HostileName& h, std::ostream* os) { *os << h.label; }
class UpdaterHostileNames : public UpdaterTest, public ::testing::WithParamInterface<HostileName> {};

TEST_P(UpdaterHostileNames, WriteNothingAndFailWithTheWriteFileCode) {
  std::string name = GetParam().name;
  const std::string outside = dirs.root() + "outside";
  // The absolute name depends on this test's temporary directory, which does not exist yet when
  // the parameter table is built, so the table holds a marker that is replaced here.
  if (name == "<absolute>") name = outside + "/abs.txt";
  const std::string body = "hostile body";
  // An earlier download with its manifest entry, so the test can show that a refused name leaves
  // existing files and records exactly as they were.
  writeFile(dirs.wr() + "downres.md5", "kept.txt\n" + md5Of("kept") + "\n");
  writeFile(dirs.wr() + "kept.txt", "kept");
  // The digest is right and 12 is the true length of the body, so the name is the one thing left
  // to refuse.
  server.setBody(listPath("6"), "6\n" + name + " " + md5Of(body) + " 12\n");
  // The body must really be served. Otherwise the update would end with the file-request code, and
  // the test would say nothing about the check of the name.
  server.setBody(filePath("6", name), body);
  // Without a NUL, find() gives npos and substr() the whole name, so the same address is set
  // twice. For the NUL row it is cut to "nul".
  server.setBody(filePath("6", name.substr(0, name.find('\0'))), body);  // the address ends at a NUL
  // Dot segments are resolved before the request is sent: "/res/6/../escape.txt" becomes
  // "/res/escape.txt", and "/res/6/.//downres.md5" becomes "/res/6//downres.md5" with its double
  // slash kept.
  if (!GetParam().alsoServedAt.empty()) server.setBody(GetParam().alsoServedAt, body);

  ZynAssetsMgr* mgr = ZynAssetsMgr::GetInstance();
  mgr->CheckNeedUpdate("6");
  mgr->StartDownLoad(baseUrl(), "list.txt");
  ASSERT_TRUE(pumpUpdate(mgr));

  EXPECT_EQ(mgr->GetCurDownState(), ZynAssetsMgr::DOWN_STATE_FAILED) << GetParam().label;
  EXPECT_EQ(mgr->GetLastErrorCode(), ZynAssetsMgr::DOWN_ERR_WRITE_FILE) << GetParam().label;
  EXPECT_EQ(storedFiles(dirs.wr()), (std::map<std::string, std::string>{{"kept.txt", "kept"}})) << GetParam().label;
  // The raw text also shows that no pending "-" record was added, so a name has to be refused
  // before its replacement is announced in the manifest.
  EXPECT_EQ(readFile(dirs.wr() + "downres.md5"), "kept.txt\n" + md5Of("kept") + "\n");
  EXPECT_FALSE(fs::exists(dirs.wr() + "downresbak.md5"));
  // Two of the rows name the store or its side file. Finding the key on disk shows that the store
  // was not replaced by the served body.
  EXPECT_NE(readFile(dirs.wr() + "UserDefault.xml").find("updirty"), std::string::npos) << "store intact";
  // Nothing anywhere else in the test's directories.
  for (const auto& e : fs::recursive_directory_iterator(dirs.root())) {
    const std::string p = e.path().string();
    // rfind with position 0 matches at the start of the path only, so this is a prefix test. The
    // test puts no file into the package directory, so a regular file outside the writable
    // directory can only come from the update.
    if (e.is_regular_file() && p.rfind(dirs.wr(), 0) != 0) ADD_FAILURE() << "written outside: " << p;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, UpdaterHostileNames,
    ::testing::Values(HostileName{"parent", "../escape.txt", "/res/escape.txt"},
                      HostileName{"nested parent", "a/../../escape.txt", "/res/escape.txt"},
                      HostileName{"absolute", "<absolute>"}, HostileName{"backslash", "a\\..\\b.txt"},
                      HostileName{"NUL", std::string("nul\0.txt", 8)},
                      HostileName{"too long", std::string(300, 'x')},
                      HostileName{"manifest", "downres.md5"}, HostileName{"backup manifest", "downresbak.md5"},
                      HostileName{"dotted manifest", ".//downres.md5", "/res/6//downres.md5"},
                      HostileName{"store", "UserDefault.xml"}, HostileName{"store side file", "UserDefault.xml.tmp"}),
    testsupport::RowName());

TEST(UpdaterNames, StorableNameRules) {
  // The length rule counts this directory together with the name. A name of kMaxPathBytes minus
  // the 9 bytes of "/data/wr/" just fits, and one more byte is refused; both rows stand in the
  // table.
  const std::string dir = "/data/wr/";
  // The less obvious rows: two dots are refused even inside a name ("a..b"), while single dots and
  // double slashes between folders are accepted. The manifest and store names are reserved at the
  // top level, also behind "./" and as a folder name, but "sub/downres.md5" is an ordinary file.
  // Names starting with "UserDefault.xml" are covered by the same rule, and a name must not end in
  // a slash or a dot segment.
  struct Row {
    std::string name;
    bool ok;
  } rows[] = {
      {"a.png", true},          {"uis/sub/a.png", true}, {"./a.png", true},      {"a..b", false},
      {"..", false},            {"/a", false},           {"a\\b", false},        {std::string("a\0", 2), false},
      {"", false},              {".", false},            {"downres.md5", false}, {"sub/downres.md5", true},
      {"UserDefault.xml.bad", false}, {std::string(ZynUpdateFiles::kMaxPathBytes - dir.size(), 'n'), true},
      {"a//b.png", true},       {"a/./b.png", true},     {"a/", false},          {"a/.", false},
      {"./UserDefault.xml", false}, {"downres.md5/x", false}, {"a\\part", false},
      {std::string(ZynUpdateFiles::kMaxPathBytes - dir.size() + 1, 'n'), false},
  };
  for (const Row& r : rows) EXPECT_EQ(ZynUpdateFiles::IsStorableName(r.name, dir), r.ok) << "name \"" << r.name << "\"";
}

// Links below the writable folder: a name through a linked folder is refused, and a link put at
// the temporary's name is removed, never written through.
TEST_F(UpdaterTest, LinksBelowTheWritableFolderAreNeverWrittenThrough) {
  const std::string outside = dirs.root() + "outside/";
  writeFile(outside + "victim", "precious");
  // Two traps: a folder link that would lead "linked/x.txt" out of the writable directory, and a
  // link at the place where the temporary for a.txt is written, which would send the new bytes
  // into the victim file.
  fs::create_symlink(outside, dirs.wr() + "linked");
  fs::create_symlink(outside + "victim", ZynUpdateFiles::TempPathFor(dirs.wr() + "a.txt"));

  publish("3", {{"a.txt", "new a"}});
  ZynAssetsMgr* mgr = runUpdate("3");
  EXPECT_EQ(mgr->GetCurDownState(), ZynAssetsMgr::DOWN_STATE_FINISHED);
  EXPECT_EQ(readFile(dirs.wr() + "a.txt"), "new a");
  // If the link itself had been renamed into place, reading a.txt could still give the right text
  // through it. So the test asks separately that a.txt is a regular file of its own.
  EXPECT_FALSE(fs::is_symlink(dirs.wr() + "a.txt"));
  EXPECT_EQ(readFile(outside + "victim"), "precious");

  // A second version, since the first update has to succeed and this one has to fail. The name
  // looks harmless as text; the link on disk is what must make the updater refuse it.
  publish("4", {{"linked/x.txt", "x"}});
  mgr = runUpdate("4");
  EXPECT_EQ(mgr->GetCurDownState(), ZynAssetsMgr::DOWN_STATE_FAILED);
  EXPECT_EQ(mgr->GetLastErrorCode(), ZynAssetsMgr::DOWN_ERR_WRITE_FILE);
  EXPECT_FALSE(fs::exists(outside + "x.txt"));
}

// The updater replaces packaged files: packaged names, scripts and files of the "lyt/" folders.
TEST_F(UpdaterTest, PackagedNamesScriptsAndLytFilesAreStored) {
  // The packaged copies exist as files but no packaged manifest lists them, so there is no digest
  // that would let the updater skip them. The new bytes go to the writable directory, where they
  // come first in the search paths.
  writeFile(dirs.pkg() + "white.png", "packaged white");
  writeFile(dirs.pkg() + "js/BasicJs/main.js", "packaged main");
  const std::vector<Published> files = {
      {"white.png", "new white"}, {"js/BasicJs/main.js", "new main"}, {"uis/lyt/a.png", "lyt a"}};
  publish("3", files);
  ZynAssetsMgr* mgr = runUpdate("3");
  EXPECT_EQ(mgr->GetCurDownState(), ZynAssetsMgr::DOWN_STATE_FINISHED);
  EXPECT_EQ(readFile(dirs.wr() + "white.png"), "new white");
  EXPECT_EQ(readFile(dirs.wr() + "js/BasicJs/main.js"), "new main");
  EXPECT_EQ(readFile(dirs.wr() + "uis/lyt/a.png"), "lyt a");
}

TEST_F(UpdaterTest, StoreOverADirectoryFailsWithTheWriteFileCodeAndLeavesNoTemporary) {
  publish("4", {{"taken", "bytes"}});
  // A file cannot be renamed over a directory, and the inner folder keeps it from being removed as
  // an empty one. The body arrives and is correct, so the failure comes at the very last step,
  // after the temporary was written, and the temporary has to be cleaned up there.
  fs::create_directories(dirs.wr() + "taken/inner");
  ZynAssetsMgr* mgr = runUpdate("4");
  EXPECT_EQ(mgr->GetCurDownState(), ZynAssetsMgr::DOWN_STATE_FAILED);
  EXPECT_EQ(mgr->GetLastErrorCode(), ZynAssetsMgr::DOWN_ERR_WRITE_FILE);
  EXPECT_TRUE(fs::is_directory(dirs.wr() + "taken/inner"));
  EXPECT_FALSE(fs::exists(ZynUpdateFiles::TempPathFor(dirs.wr() + "taken")));
  EXPECT_TRUE(manifestOf(dirs.wr()).empty());
}

// A device that takes fewer bytes than a file has (the file size limit of a child process):
// the short write is the write-file error, and neither the file nor a temporary stays.
TEST_F(UpdaterTest, ShortWriteIsNeverRecordedAsAGoodFile) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer cannot start threads in a child forked from a threaded process";
#endif
  // 4 bytes and 200000 bytes on either side of the 65536 byte limit set below. The small file
  // comes first in the list, so the test also shows that a file stored before the failure stays
  // stored and listed.
  publish("8", {{"small.txt", "fits"}, {"big.bin", bytesOf(200000, 4)}});
  // The limit cannot be raised again once its hard value is lowered, so it is set in a child and
  // the test process keeps its own. The server goes on running in the parent and answers the
  // child, and the updater is first created after the fork.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal ends the process when a write passes the limit. Ignored, the write
    // fails with an error instead, which is the path under test.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    ZynAssetsMgr* mgr = ZynAssetsMgr::GetInstance();
    mgr->CheckNeedUpdate("8");
    mgr->StartDownLoad(baseUrl(), "list.txt");
    const bool ended = pumpUpdate(mgr);
    const bool ok = ended && mgr->GetCurDownState() == ZynAssetsMgr::DOWN_STATE_FAILED &&
                    mgr->GetLastErrorCode() == ZynAssetsMgr::DOWN_ERR_WRITE_FILE;
    // The child reports through its exit status, since a failed expectation there would not reach
    // the parent. _exit also skips the destructors, which would remove the temporary directory
    // that the parent still checks.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "expected FAILED with DOWN_ERR_WRITE_FILE";
  EXPECT_EQ(storedFiles(dirs.wr()), (std::map<std::string, std::string>{{"small.txt", "fits"}}));
  EXPECT_EQ(manifestOf(dirs.wr()), (std::map<std::string, std::string>{{"small.txt", md5Of("fits")}}));
}

// -------------------------------------------------------------------------------------------
// Single-file download
// -------------------------------------------------------------------------------------------

TEST_F(UpdaterTest, DownloadfileToStoresTheBodyAndChangesNoState) {
  server.setBody("/pic/notice.png", "png bytes");
  ZynAssetsMgr* mgr = ZynAssetsMgr::GetInstance();
  const std::string storeBefore = readFile(dirs.wr() + "UserDefault.xml");
  // Runs frames until the condition holds, for up to 5000 rounds of at least one millisecond. The
  // condition is asked once more at the end, so the result is its final value and not just whether
  // the loop ran out.
  auto pumpUntil = [&](auto done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
      engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  // After the answer came and the connection closed, a few frames deliver the completion.
  auto settle = [&](size_t requests) {
    // A refused or failed download leaves no file to wait for, so the wait looks at the server
    // instead. The argument is the number of requests since the start of the test, not since the
    // last call, which is why it goes from 2 to 3.
    EXPECT_TRUE(pumpUntil([&] { return server.requests().size() >= requests && server.openConnections() == 0; }));
    for (int i = 0; i < 30; ++i) {
      engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };

  mgr->DownloadfileTo(server.url("/pic/notice.png"), "notice.png");
  ASSERT_TRUE(pumpUntil([&] { return fs::exists(dirs.wr() + "notice.png"); }));
  EXPECT_EQ(readFile(dirs.wr() + "notice.png"), "png bytes");

  mgr->DownloadfileTo(server.url("/pic/missing.png"), "missing.png");
  settle(2);
  EXPECT_FALSE(fs::exists(dirs.wr() + "missing.png")) << "a failed answer stores nothing";

  mgr->DownloadfileTo(server.url("/pic/notice.png"), "../escaped.png");
  settle(3);
  // The writable directory is "wr/" below the root, so "../escaped.png" would land directly in the
  // root.
  EXPECT_FALSE(fs::exists(dirs.root() + "escaped.png"));

  EXPECT_EQ(mgr->GetCurDownState(), ZynAssetsMgr::DOWN_STATE_IDLE);
  // The whole store file is compared, so a single download may not write any key, and below it may
  // not create a manifest either.
  EXPECT_EQ(readFile(dirs.wr() + "UserDefault.xml"), storeBefore);
  EXPECT_FALSE(fs::exists(dirs.wr() + "downres.md5"));
}

// -------------------------------------------------------------------------------------------
// Versions
// -------------------------------------------------------------------------------------------

struct VersionCase {
  const char* label;
  const char* version;
  const char* tail;
};
class UpdaterCurVersion : public UpdaterTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(UpdaterCurVersion, TextAfterTheLastHyphen) {
  store()->setStringForKey("versionres", GetParam().version);
  // Must equal the version the fixture reports. Otherwise the updater takes this for the first
  // start of a new application version and runs the steps that may replace "versionres" before the
  // test reads it.
  store()->setStringForKey("versionc", appVersion);
  store()->flush();
  EXPECT_EQ(ZynAssetsMgr::GetInstance()->GetCurVersion(), GetParam().tail);
}

// The part after the last hyphen counts, so "2-3-4" gives "4". Without a hyphen the whole text is
// the version, and "7-" has nothing after its hyphen.
INSTANTIATE_TEST_SUITE_P(Versions, UpdaterCurVersion,
                         ::testing::Values(VersionCase{"one hyphen", "1.0.2-57", "57"},
                                           VersionCase{"several hyphens", "2-3-4", "4"},
                                           VersionCase{"no hyphen", "1.0.2", "1.0.2"},
                                           VersionCase{"empty", "", ""},
                                           VersionCase{"trailing hyphen", "7-", ""}),
                         testsupport::RowName());

TEST_F(UpdaterTest, CheckNeedUpdateAnswers) {
  store()->setStringForKey("versionres", "1.0-3");
  store()->setStringForKey("versionc", appVersion);
  store()->flush();
  ZynAssetsMgr* mgr = ZynAssetsMgr::GetInstance();
  EXPECT_FALSE(mgr->CheckNeedUpdate("1.0-3"));
  EXPECT_TRUE(mgr->CheckNeedUpdate("1.0-4"));
  EXPECT_TRUE(mgr->CheckNeedUpdate("1.0-2")) << "any difference counts";
  // Each accepted check replaces the target, so the last one asked for is the one that stays, even
  // though it is lower than the installed version.
  EXPECT_EQ(mgr->GetTargetVersion(), "1.0-2");
  // With this key set, the same version that was answered with false above now needs an update.
  // Equal versions alone do not prove that the files are complete.
  store()->setBoolForKey("updirty", true);
  EXPECT_TRUE(mgr->CheckNeedUpdate("1.0-3")) << "an interrupted update is pending";
  EXPECT_EQ(mgr->GetDownProgress(), 0.0f);
}

// -------------------------------------------------------------------------------------------
// Start-up checks
// -------------------------------------------------------------------------------------------

TEST_F(UpdaterTest, VeryFirstStartTakesThePackagedVersion) {
  package("3.1-9", {{"a.png", "x"}});
  ZynAssetsMgr* mgr = ZynAssetsMgr::GetInstance();
  EXPECT_EQ(store()->getStringForKey("versionres", ""), "3.1-9");
  EXPECT_EQ(store()->getStringForKey("versionc", ""), "app-1");
  EXPECT_EQ(mgr->GetCurVersion(), "9");
  EXPECT_EQ(mgr->GetCurDownState(), ZynAssetsMgr::DOWN_STATE_IDLE);

  // A later start of the same application version changes no key.
  store()->setStringForKey("versionres", "3.1-10");
  // Written out before the file is read for the comparison, because the second start has to load
  // this version from disk.
  store()->flush();
  const std::string before = readFile(dirs.wr() + "UserDefault.xml");
  // Both singletons have to go. A store that stayed in memory would hide whether the updater
  // really finds its state in the file.
  ZynAssetsMgr::DestroyInstance();
  engine::UserDefault::destroyInstance();
  EXPECT_EQ(ZynAssetsMgr::GetInstance()->GetCurVersion(), "10");
  EXPECT_EQ(readFile(dirs.wr() + "UserDefault.xml"), before);
}

TEST_F(UpdaterTest, MissingPackagedManifestKeepsTheVersion) {
  // "versionc" is not set, so this is handled as a new application version, but there is no
  // packaged manifest to take a version from. The stored version stays, and "versionc" is still
  // written so that the step counts as done.
  store()->setStringForKey("versionres", "old-2");
  store()->flush();
  EXPECT_EQ(ZynAssetsMgr::GetInstance()->GetCurVersion(), "2");
  EXPECT_EQ(store()->getStringForKey("versionc", ""), "app-1");
}

TEST_F(UpdaterTest, NewApplicationVersionDropsSupersededDownloads) {
  writeFile(dirs.wr() + "a.png", "downloaded a");
  writeFile(dirs.wr() + "b.png", "downloaded b");
  writeFile(dirs.wr() + "c.png", "downloaded c");
  // b.png stands twice, as it can when records are appended. The rewritten manifest has to hold it
  // once, with the entries in name order and a.png gone.
  writeFile(dirs.wr() + "downres.md5", "a.png\nA1\nb.png\nB\nc.png\nC\nb.png\nB\n");
  package("2.0-5", {});
  // Replaces the manifest made by package(), which would compute real digests. Short made-up ones
  // are enough, since the packaged digest is compared with the one in the downloaded manifest: A1
  // against A2 differs, B against B is the same, and C has no packaged partner.
  writeFile(dirs.pkg() + "upgrade/add.cfg", "2.0-5\na.png A2 10\nb.png B 10\n");
  store()->setStringForKey("versionc", "app-0");
  store()->setStringForKey("versionres", "1.0-4");
  store()->flush();

  ZynAssetsMgr* mgr = ZynAssetsMgr::GetInstance();
  EXPECT_FALSE(fs::exists(dirs.wr() + "a.png")) << "packaged with another md5: superseded";
  EXPECT_TRUE(fs::exists(dirs.wr() + "b.png")) << "packaged with the same md5: kept";
  EXPECT_TRUE(fs::exists(dirs.wr() + "c.png")) << "not packaged: kept";
  EXPECT_EQ(readFile(dirs.wr() + "downres.md5"), "b.png\nB\nc.png\nC\n");
  EXPECT_FALSE(fs::exists(dirs.wr() + "downresbak.md5"));
  EXPECT_EQ(store()->getStringForKey("versionres", ""), "2.0-5");
  EXPECT_EQ(store()->getStringForKey("versionc", ""), "app-1");
  // The default is true on purpose: a missing key would fail the test, so this shows that the flag
  // was actually written as false.
  EXPECT_FALSE(store()->getBoolForKey("resmd5dirty", true));
  EXPECT_EQ(mgr->GetCurVersion(), "5");
}

TEST_F(UpdaterTest, LaterManifestGroupOfANameWins) {
  writeFile(dirs.wr() + "downres.md5", "a.png\nold\na.png\nnew\n");
  store()->setStringForKey("versionc", appVersion);
  store()->flush();
  ZynAssetsMgr* mgr = ZynAssetsMgr::GetInstance();
  // No update runs in this test, so the digest tables are filled by hand before they are asked.
  // The last group of a name replaces the earlier one, and the comparison is case-sensitive, as
  // the "NEW" line shows.
  mgr->BuildCheckMD5Data();
  EXPECT_TRUE(mgr->CompareFileMD5("a.png", "new"));
  EXPECT_FALSE(mgr->CompareFileMD5("a.png", "old"));
  EXPECT_FALSE(mgr->CompareFileMD5("a.png", "NEW"));
}

// A downloaded file that cannot be deleted at the first start of a new application version:
// the log line and an orderly end with status 0; "versionc" is not written, so the next start
// tries again. Run as an unprivileged user, for whom the file's directory is read-only.
// Directories below /tmp that the unprivileged child can enter.
class UnprivilegedUpdaterTest : public UpdaterTest {
 protected:
  // The child gives up its user rights and must still reach the test's directories, which the
  // default kind of directory does not promise.
  UnprivilegedUpdaterTest() : UpdaterTest(testsupport::TempDir::Reach::Everyone) {}
};

TEST_F(UnprivilegedUpdaterTest, UndeletableSupersededFileEndsTheProcessWithStatusZero) {
  if (const std::string closed = dirs.dir().unreachableByOthers(); !closed.empty())
    GTEST_SKIP() << "the unprivileged child cannot enter " << closed;
  // "fast" style: the child is forked at this point and works on this test's directories.
  GTEST_FLAG_SET(death_test_style, "fast");
  writeFile(dirs.wr() + "locked/a.png", "downloaded a");
  writeFile(dirs.wr() + "downres.md5", "locked/a.png\nA1\n");
  writeFile(dirs.pkg() + "upgrade/add.cfg", "2\nlocked/a.png A2 10\n");
  store()->setStringForKey("versionc", "app-0");
  store()->flush();
  // The folders get mode 0755, "locked" included: other users can enter and read but not delete an
  // entry. The permission to delete a file comes from its directory, not from the file itself.
  for (const auto& p : {dirs.root(), dirs.wr(), dirs.pkg(), dirs.pkg() + "upgrade", dirs.wr() + "locked"})
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  // The child is forked with whatever is in memory. Dropping the store here makes it read the
  // flushed file, and makes the check of "versionc" at the end read what is on disk after the
  // child has ended.
  engine::UserDefault::destroyInstance();
  // The statuses tell the outcomes apart: 2 means the rights could not be given up, 1 means
  // GetInstance returned, and 0 can only come from GetInstance ending the process itself. The
  // group is changed before the user, because after the change of user the right to change the
  // group is gone.
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        ZynAssetsMgr::GetInstance();
        _exit(1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(fs::exists(dirs.wr() + "locked/a.png"));
  // The entry has to stay along with the file. If the entry went first, the next start would no
  // longer know that this download is superseded.
  EXPECT_EQ(readFile(dirs.wr() + "downres.md5"), "locked/a.png\nA1\n");
  EXPECT_EQ(store()->getStringForKey("versionc", ""), "app-0");
}

// -------------------------------------------------------------------------------------------
// Manifest replacement
// -------------------------------------------------------------------------------------------

struct PendingCase {
  const char* label;
  // The value of "resmd5dirty" at the start. It says that the backup is complete and still has to
  // be renamed over the manifest.
  bool flag;
  bool backup;
  const char* manifestAfter;
  bool backupAfter;
};
class UpdaterPendingBackup : public UpdaterTest, public ::testing::WithParamInterface<PendingCase> {};

// Plays the states in which a process can end while it replaces the manifest. Only flag and backup
// together lead to the rename. A backup alone may be cut short, so the old manifest stays valid,
// and a flag alone means there is nothing left to rename. In all cases the flag is down after the
// start.
TEST_P(UpdaterPendingBackup, CompletedOrLeftAtStart) {
  const PendingCase& c = GetParam();
  writeFile(dirs.wr() + "downres.md5", "old.png\nO\n");
  if (c.backup) writeFile(dirs.wr() + "downresbak.md5", "new.png\nN\n");
  store()->setBoolForKey("resmd5dirty", c.flag);
  store()->setStringForKey("versionc", appVersion);
  store()->flush();
  engine::UserDefault::destroyInstance();

  ZynAssetsMgr::GetInstance();
  EXPECT_EQ(readFile(dirs.wr() + "downres.md5"), c.manifestAfter) << c.label;
  EXPECT_EQ(fs::exists(dirs.wr() + "downresbak.md5"), c.backupAfter) << c.label;
  EXPECT_FALSE(store()->getBoolForKey("resmd5dirty", false)) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Starts, UpdaterPendingBackup,
    ::testing::Values(PendingCase{"flag and backup: renamed into place", true, true, "new.png\nN\n", false},
                      PendingCase{"flag without backup: cleared", true, false, "old.png\nO\n", false},
                      PendingCase{"backup without flag: an unfinished write, ignored", false, true, "old.png\nO\n", true}),
    testsupport::RowName());

TEST_F(UpdaterTest, UnwritableBackupKeepsTheOldManifestAndTheTables) {
  store()->setStringForKey("versionc", appVersion);
  store()->flush();
  writeFile(dirs.wr() + "downres.md5", "a.png\nA\n");
  fs::create_directories(dirs.wr() + "downresbak.md5/blocker");  // cannot be opened as a file
  ZynAssetsMgr* mgr = ZynAssetsMgr::GetInstance();
  mgr->BuildCheckMD5Data();
  mgr->SerializeMD5Data();
  EXPECT_EQ(readFile(dirs.wr() + "downres.md5"), "a.png\nA\n");
  // The flag must stay down when the backup could not be written. Set, it would tell the next
  // start to put something unusable in place of the good manifest.
  EXPECT_FALSE(store()->getBoolForKey("resmd5dirty", false));
  EXPECT_TRUE(mgr->CompareFileMD5("a.png", "A")) << "tables keep their contents";
}

TEST_F(UpdaterTest, PendingRecordWithoutItsDigestRemovesTheFileAtTheNextList) {
  // A process ended between "about to replace" and the new digest: the bytes on disk are
  // unknown. The next list removes such files; a listed one is fetched again.
  store()->setStringForKey("versionc", appVersion);
  store()->flush();
  writeFile(dirs.wr() + "a.png", "old or new a");
  writeFile(dirs.wr() + "gone.png", "old or new gone");
  writeFile(ZynUpdateFiles::TempPathFor(dirs.wr() + "gone.png"), "half written");
  writeFile(dirs.wr() + "b.png", "b");
  // Read from top to bottom, the last record of each name counts: a.png ends as "-" in spite of
  // its earlier digest, gone.png is "-" as well, and b.png has a true digest. So b.png is skipped,
  // a.png is the one file to fetch, and gone.png is removed because the new list does not name it.
  writeFile(dirs.wr() + "downres.md5", "a.png\nAOLD\nb.png\n" + md5Of("b") + "\na.png\n-\ngone.png\n-\n");
  publish("2", {{"a.png", "new a"}, {"b.png", "b"}});

  ZynAssetsMgr* mgr = runUpdate("2");
  EXPECT_EQ(mgr->GetCurDownState(), ZynAssetsMgr::DOWN_STATE_FINISHED);
  EXPECT_EQ(mgr->GetTotalFiles(), 1);
  // storedFiles() returns all regular files but the manifests and the store, so this also shows
  // that the half-written temporary of gone.png was removed.
  EXPECT_EQ(storedFiles(dirs.wr()), (std::map<std::string, std::string>{{"a.png", "new a"}, {"b.png", "b"}}));
  EXPECT_EQ(readFile(dirs.wr() + "downres.md5"), "a.png\n" + md5Of("new a") + "\nb.png\n" + md5Of("b") + "\n");
}

TEST_F(UpdaterTest, PendingRecordIsResolvedAlsoWhenNothingIsFetched) {
  store()->setStringForKey("versionc", appVersion);
  store()->flush();
  writeFile(dirs.wr() + "gone.png", "unknown bytes");
  writeFile(dirs.wr() + "downres.md5", "gone.png\nG\ngone.png\n-\n");
  // The list holds just the version line, so no file is stored that could trigger a rewrite of the
  // manifest. The pending record has to be cleared anyway, or it would outlive a finished update.
  publish("2", {});
  ZynAssetsMgr* mgr = runUpdate("2");
  EXPECT_EQ(mgr->GetCurDownState(), ZynAssetsMgr::DOWN_STATE_FINISHED);
  EXPECT_TRUE(storedFiles(dirs.wr()).empty());
  EXPECT_EQ(readFile(dirs.wr() + "downres.md5"), "");
  EXPECT_FALSE(store()->getBoolForKey("resmd5dirty", true));
}

TEST_F(UpdaterTest, FailedReplacementKeepsTheOldFileListed) {
  store()->setStringForKey("versionc", appVersion);
  store()->flush();
  writeFile(dirs.wr() + "d/x.txt", "old x");
  writeFile(dirs.wr() + "downres.md5", "d/x.txt\n" + md5Of("old x") + "\n");
  publish("2", {{"d/x.txt", "new x"}});
  // The temporary cannot be made: a directory stands where it would go.
  fs::create_directories(ZynUpdateFiles::TempPathFor(dirs.wr() + "d/x.txt") + "/blocker");
  ZynAssetsMgr* mgr = runUpdate("2");
  EXPECT_EQ(mgr->GetCurDownState(), ZynAssetsMgr::DOWN_STATE_FAILED);
  EXPECT_EQ(mgr->GetLastErrorCode(), ZynAssetsMgr::DOWN_ERR_WRITE_FILE);
  EXPECT_EQ(readFile(dirs.wr() + "d/x.txt"), "old x");
  // manifestOf() drops names whose last record is "-". Finding the old digest therefore shows that
  // the failure did not leave d/x.txt marked as pending, which would get the intact old file
  // removed at the next list.
  EXPECT_EQ(manifestOf(dirs.wr()), (std::map<std::string, std::string>{{"d/x.txt", md5Of("old x")}}));
}

// -------------------------------------------------------------------------------------------
// Lifetime
// -------------------------------------------------------------------------------------------

TEST_F(UpdaterTest, DestroyDuringAnUpdateLeavesNoLateWorkAndANewInstanceStartsFresh) {
  const std::vector<Published> files = {{"a.txt", bytesOf(1000, 1)}, {"b.txt", bytesOf(1000, 2)}};
  publish("2", files);
  // Holds the first answer for a.txt back long enough to destroy the updater while its request is
  // under way. Later requests for it are answered normally, which the second update relies on.
  server.setSteps(filePath("2", "a.txt"), {HttpStep::stallBeforeHeaders(std::chrono::milliseconds(300))});
  ZynAssetsMgr* mgr = ZynAssetsMgr::GetInstance();
  mgr->CheckNeedUpdate("2");
  mgr->StartDownLoad(baseUrl(), "list.txt");
  // Runs frames until the request has reached the server. Destroying the updater earlier could hit
  // the list request instead and miss the case under test.
  for (int i = 0; i < 5000 && server.attempts(filePath("2", "a.txt")) == 0; ++i) {
    engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(server.attempts(filePath("2", "a.txt")), 1u);
  ZynAssetsMgr::DestroyInstance();
  EXPECT_EQ(ZynAssetsMgr::PeekInstance(), nullptr);
  // 20 rounds of 20 ms are at least 400 ms, longer than the 300 ms stall, so an answer that still
  // had a receiver would be delivered within these frames.
  for (int i = 0; i < 20; ++i) {
    engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(fs::exists(dirs.wr() + "a.txt")) << "no completion after the destruction";
  EXPECT_EQ(server.attempts(filePath("2", "b.txt")), 0u);

  ZynAssetsMgr* fresh = ZynAssetsMgr::GetInstance();
  EXPECT_NE(fresh->GetCurDownState(), ZynAssetsMgr::DOWN_STATE_DOWNLOADING);
  // The destroyed updater never finished, so the pending mark must be in the store for the new
  // instance to find, even though no failure was reported.
  EXPECT_TRUE(fresh->CheckNeedUpdate("2")) << "the interrupted update is pending";
  fresh->StartDownLoad(baseUrl(), "list.txt");
  ASSERT_TRUE(pumpUpdate(fresh));
  EXPECT_EQ(fresh->GetCurDownState(), ZynAssetsMgr::DOWN_STATE_FINISHED);
  expectCompletedKeys("2");
}

TEST_F(UpdaterTest, SeparateUpdaterGoingAwayLeavesTheSharedOneAlone) {
  ZynAssetsMgr* shared = ZynAssetsMgr::GetInstance();
  auto* other = new ZynAssetsMgr();
  EXPECT_EQ(other->GetCurVersion(), "");
  EXPECT_EQ(other->GetCurDownState(), ZynAssetsMgr::DOWN_STATE_IDLE);
  // Ends the separate updater. Its destruction must not clear the shared pointer, which belongs to
  // the other object.
  other->release();
  // Asked through PeekInstance first, because GetInstance creates an updater when there is none
  // and could cover up a lost one.
  EXPECT_EQ(ZynAssetsMgr::PeekInstance(), shared);
  EXPECT_EQ(ZynAssetsMgr::GetInstance(), shared);
}

}  // namespace
