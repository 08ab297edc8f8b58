// The single-file download writes the body into the target's temporary file as it arrives and
// renames it into place with the answer. Whatever happens to the transfer, the target is either
// the whole new body or what it was before, and no temporary file stays behind.
#include <filesystem>
#include <string>
#include <vector>

#include "UpdaterFixture.h"
#include "Classes/update/ZynUpdateFiles.h"

namespace updater_test {
namespace {

// Files below the writable directory whose name ends like a temporary file's.
std::vector<std::string> temporaryFiles(const std::string& dir) {
  // What the temporary's name adds to the file's.
  const std::string suffix = ZynUpdateFiles::TempPathFor("x").substr(1);
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      out.push_back(name);
  }
  return out;
}

struct StreamCase {
  const char* name;
  std::vector<testsupport::HttpStep> steps;  // then served normally
  bool stored;                               // the target holds the new body afterwards
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class SingleDownloadStream : public UpdaterTest, public ::testing::WithParamInterface<StreamCase> {
 protected:
  // Frames until the server saw `requests` requests and closed them, then a few more for the
  // completion.
  bool settle(size_t requests) {
    bool seen = false;
    for (int i = 0; i < 5000 && !seen; ++i) {
      engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      seen = server.requests("/big.bin").size() >= requests && server.openConnections() == 0;
    }
    for (int i = 0; i < 30; ++i) {
      engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return seen;
  }
};

TEST_P(SingleDownloadStream, TargetIsTheWholeBodyOrAsBefore) {
  const StreamCase& c = GetParam();
  const std::string body = bytesOf(3 * 1024 * 1024 + 17, 5);
  server.setBody("/big.bin", body);
  server.setSteps("/big.bin", c.steps);
  writeFile(dirs.wr() + "pics/big.bin", "the old picture");
  ZynAssetsMgr* mgr = ZynAssetsMgr::GetInstance();
  mgr->DownloadfileTo(server.url("/big.bin"), "pics/big.bin");
  ASSERT_TRUE(settle(c.steps.size() + (c.stored ? 1 : 0)));
  const std::string now = readFile(dirs.wr() + "pics/big.bin");
  if (c.stored) {
    EXPECT_EQ(now.size(), body.size());
    EXPECT_TRUE(now == body) << "the stored file is not the body";
  } else {
    EXPECT_EQ(now, "the old picture");
  }
  EXPECT_EQ(temporaryFiles(dirs.wr()), std::vector<std::string>{});
  EXPECT_EQ(mgr->GetCurDownState(), ZynAssetsMgr::DOWN_STATE_IDLE);
}

using testsupport::HttpStep;
INSTANTIATE_TEST_SUITE_P(
    Answers, SingleDownloadStream,
    ::testing::Values(StreamCase{"served", {}, true},
                      StreamCase{"not_found", {HttpStep::withStatus(404, "no such file")}, false},
                      StreamCase{"reset_then_resumed", {HttpStep::resetMidBody(1000000)}, true},
                      StreamCase{"reset_then_range_ignored", {HttpStep::resetMidBody(1000000), HttpStep::ignoreRange()},
                                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// The client goes away in the middle of the transfer: the answer never comes, and the
// temporary file that held the bytes so far goes with the request.
TEST_F(UpdaterTest, SingleDownloadDroppedMidTransferLeavesNoTemporaryFile) {
  server.setBody("/big.bin", bytesOf(2 * 1024 * 1024, 9));
  server.setSteps("/big.bin", {testsupport::HttpStep::stallMidBody(500000)});
  writeFile(dirs.wr() + "big.bin", "before");
  ZynAssetsMgr* mgr = ZynAssetsMgr::GetInstance();
  mgr->DownloadfileTo(server.url("/big.bin"), "big.bin");
  const std::string temp = ZynUpdateFiles::TempPathFor(dirs.wr() + "big.bin");
  bool streaming = false;
  for (int i = 0; i < 5000 && !streaming; ++i) {
    engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::error_code ec;
    streaming = fs::file_size(temp, ec) >= 500000 && !ec;
  }
  ASSERT_TRUE(streaming) << "the body is written as it arrives";
  engine::HttpClient::destroyInstance();
  engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_EQ(readFile(dirs.wr() + "big.bin"), "before");
}

}  // namespace
}  // namespace updater_test
