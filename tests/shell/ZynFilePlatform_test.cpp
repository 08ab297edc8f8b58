// The game's file helpers and its search-path set-up. Cases that need a file root cannot read or
// delete run in a child process that drops its privileges (the tests run as root).
#include "Classes/common/ZynFilePlatform.h"
#include "ShellFixture.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/GLView.h"
#include "engine/renderer/Texture.h"
#include "engine/renderer/TextureCache.h"
#include "engine/director/Director.h"
#include "support/PngWriter.h"

#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

using namespace shelltest;
namespace fs = std::filesystem;

namespace {

// Runs `check` in a child that has given up root (uid/gid "nobody"); its answer, or -1 when the
// child could not drop its privileges.
int asUnprivileged(const std::function<bool()>& check) {
  // The check runs in a copy of the process, so the test itself stays root. The answer comes back
  // as the exit code: 1 for true, 0 for false, 3 when the privileges could not be dropped.
  pid_t child = ::fork();
  if (child == 0) {
    // The group has to go first: once the user id is given up, the process may no longer change
    // its group. _exit leaves without running the exit handlers or flushing the buffers inherited
    // from the parent.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    ::_exit(check() ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by a signal also gives -1, so a crash matches neither 0 nor 1 and fails the
  // test.
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 3) return -1;
  return WEXITSTATUS(status);
}

class FilePlatformTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::FileUtils::getInstance()->setWritablePath(m_dir.path()); }
  std::string p(const std::string& relative) const { return m_dir.file(relative); }
  // Below /tmp with mode 0755: the unprivileged child of some tests must enter it.
  TempDir m_dir{"fileplatform", TempDir::Reach::Everyone};
};

struct MakeCase {
  const char* name;
  const char* path;     // relative to the temp dir; "/" and "\\" both separate
  bool result;
  const char* made;     // a directory that must exist afterwards (null: none)
  const char* notMade;  // one that must not (null: none)
};
// Test names and failure messages show the case name.
void PrintTo(const MakeCase& c, std::ostream* os) { *os << c.name; }

class MakeAllDir : public FilePlatformTest, public ::testing::WithParamInterface<MakeCase> {};

// What follows the last separator is taken as a file name and is not made. "dir/sub/file.png"
// gives dir/sub, while "a/b/" has nothing behind its last separator and gives both directories.
TEST_P(MakeAllDir, MakesTheDirectoriesUpToTheLastSeparator) {
  const MakeCase& c = GetParam();
  EXPECT_EQ(c.result, ZynFilePlatform::MakeAllDir(p(c.path).c_str()));
  if (c.made) {
    EXPECT_TRUE(fs::is_directory(p(c.made))) << c.made;
  }
  if (c.notMade) {
    EXPECT_FALSE(fs::exists(p(c.notMade))) << c.notMade;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shell, MakeAllDir,
    ::testing::Values(MakeCase{"FileInNestedDirs", "dir/sub/file.png", true, "dir/sub", "dir/sub/file.png"},
                      MakeCase{"TrailingSeparatorNamesTheDirectory", "a/b/", true, "a/b", nullptr},
                      MakeCase{"BackslashesSeparateToo", "w\\x\\file.png", true, "w\\x", "w\\x\\file.png"},
                      MakeCase{"MixedSeparators", "m/n\\o/file", true, "m/n\\o", nullptr}),
    [](const ::testing::TestParamInfo<MakeCase>& info) { return std::string(info.param.name); });

TEST_F(FilePlatformTest, MakeAllDirAgainFindsEverythingAndMakesNothing) {
  ASSERT_TRUE(ZynFilePlatform::MakeAllDir(p("dir/sub/file.png").c_str()));
  // A directory's modification time changes when an entry is added or removed, so an equal time
  // shows that nothing was made again inside it.
  auto before = fs::last_write_time(p("dir"));
  EXPECT_TRUE(ZynFilePlatform::MakeAllDir(p("dir/sub/file.png").c_str()));
  EXPECT_EQ(before, fs::last_write_time(p("dir")));
}

// A bare name has no separator, and "/file.png" has no directory besides the root. Empty and null
// paths are refused in the same way.
TEST_F(FilePlatformTest, MakeAllDirRefusesPathsWithoutADirectory) {
  EXPECT_FALSE(ZynFilePlatform::MakeAllDir("file.png"));
  EXPECT_FALSE(ZynFilePlatform::MakeAllDir("/file.png"));
  EXPECT_FALSE(ZynFilePlatform::MakeAllDir(""));
  EXPECT_FALSE(ZynFilePlatform::MakeAllDir(nullptr));
  EXPECT_FALSE(fs::exists("file.png"));
}

TEST_F(FilePlatformTest, MakeAllDirRefusesPathsLongerThanItsBufferAndTouchesNothing) {
  // Under the temp dir: "d/" repeated until the whole path is 300 bytes, then a file name.
  std::string path = m_dir.path();
  while (path.size() < 300) path += "d/";
  // The loop adds two bytes at a time and stops at 300 or 301, so the full path has 305 or 306
  // bytes.
  path += "f.png";
  EXPECT_FALSE(ZynFilePlatform::MakeAllDir(path.c_str()));
  // "d" is the first directory the call would make, so its absence shows that the length is
  // checked before any directory is made.
  EXPECT_FALSE(fs::exists(p("d"))) << "nothing was made";

  // A path that just fits (255 bytes) is made.
  std::string fits = m_dir.path();
  while (fits.size() < 250) fits += "e/";
  // The loop stops at 250 or 251 bytes, and a file name of 5 or 4 letters fills the path to
  // exactly 255, the longest length tested as accepted.
  fits += std::string(255 - fits.size(), 'x');
  ASSERT_EQ(255u, fits.size());
  EXPECT_TRUE(ZynFilePlatform::MakeAllDir(fits.c_str()));
  EXPECT_TRUE(fs::is_directory(fits.substr(0, fits.find_last_of('/'))));
}

TEST_F(FilePlatformTest, ExistenceTests) {
  m_dir.write("plain.txt", "x");
  EXPECT_FALSE(ZynFilePlatform::IsDirExist(p("plain.txt").c_str())) << "a plain file is no directory";
  EXPECT_TRUE(ZynFilePlatform::IsDirExist(m_dir.path().c_str()));
  EXPECT_FALSE(ZynFilePlatform::IsDirExist(p("missing").c_str()));
  EXPECT_TRUE(ZynFilePlatform::IsFileExist(p("plain.txt").c_str()));
  EXPECT_FALSE(ZynFilePlatform::IsFileExist(p("missing").c_str()));
}

TEST_F(FilePlatformTest, UnreadableFileDoesNotExistForTheGame) {
  // If the child could not enter a parent directory, it would get "false" for that reason alone,
  // and the checks below would say nothing about the file's own mode.
  if (const std::string closed = m_dir.unreachableByOthers(); !closed.empty())
    GTEST_SKIP() << "the unprivileged child cannot enter " << closed;
  m_dir.write("secret.png", "x");
  ::chmod(p("secret.png").c_str(), 0000);
  std::string path = p("secret.png");
  // The file is there but has no read permission, and IsFileExist answers false: it asks whether
  // the file can be used, not just whether it has an entry.
  EXPECT_EQ(0, asUnprivileged([&] { return ZynFilePlatform::IsFileExist(path.c_str()); }));
  EXPECT_EQ(0, asUnprivileged([&] { return ZynFilePlatform::IsDirExist(path.c_str()); }));
  // A directory that cannot be read is still a directory.
  fs::create_directory(p("locked"));
  ::chmod(p("locked").c_str(), 0000);
  std::string locked = p("locked");
  EXPECT_EQ(1, asUnprivileged([&] { return ZynFilePlatform::IsDirExist(locked.c_str()); }));
  ::chmod(p("locked").c_str(), 0755);
}

TEST_F(FilePlatformTest, PlainFileWhereADirectoryWouldGoIsNoDirectory) {
  m_dir.write("js", "a file, not a folder");
  EXPECT_FALSE(ZynFilePlatform::IsDirExist(p("js").c_str()));
  EXPECT_FALSE(ZynFilePlatform::IsDirExist(p("js/").c_str()));
  // The result is left open here; what counts is that the plain file is not replaced by a
  // directory.
  ZynFilePlatform::MakeAllDir(p("js/inner.bin").c_str());
  EXPECT_TRUE(fs::is_regular_file(p("js"))) << "the file is left as it is";
  EXPECT_FALSE(ZynFilePlatform::IsDirExist(p("js").c_str()));
}

TEST_F(FilePlatformTest, DeleteAndRename) {
  m_dir.write("a.txt", "a");
  EXPECT_TRUE(ZynFilePlatform::DeleteFileDo(p("a.txt").c_str()));
  EXPECT_FALSE(fs::exists(p("a.txt")));
  EXPECT_TRUE(ZynFilePlatform::DeleteFileDo(p("a.txt").c_str())) << "a missing file counts as deleted";

  m_dir.write("old.txt", "new content");
  m_dir.write("target.txt", "old content");
  // The target already exists, and the rename must still succeed. The second rename fails because
  // its source has moved away.
  EXPECT_TRUE(ZynFilePlatform::RenameFileDo(p("old.txt").c_str(), p("target.txt").c_str()));
  EXPECT_FALSE(fs::exists(p("old.txt")));
  EXPECT_FALSE(ZynFilePlatform::RenameFileDo(p("old.txt").c_str(), p("again.txt").c_str()));
  EXPECT_TRUE(ZynFilePlatform::DirCreate(p("made").c_str()));
  // Unlike MakeAllDir, DirCreate reports false for a directory that is already there.
  EXPECT_FALSE(ZynFilePlatform::DirCreate(p("made").c_str()));
}

TEST_F(FilePlatformTest, FileThatCannotBeRemovedIsNotDeleted) {
  if (const std::string closed = m_dir.unreachableByOthers(); !closed.empty())
    GTEST_SKIP() << "the unprivileged child cannot enter " << closed;
  // A file in a directory only root may write to: the unprivileged child cannot unlink it.
  fs::create_directory(p("locked"));
  // Removing a file needs write permission on its directory, not on the file. Mode 0755 lets the
  // child enter but not write.
  m_dir.write("locked/keep.txt", "x");
  ::chmod(p("locked").c_str(), 0755);
  std::string path = p("locked/keep.txt");
  // A missing file would count as deleted and give 1, so 0 can only come from a removal that
  // failed.
  EXPECT_EQ(0, asUnprivileged([&] { return ZynFilePlatform::DeleteFileDo(path.c_str()); }));
  EXPECT_TRUE(fs::exists(path));
}

// [SECTION] search paths
class RedirectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::FileUtils* fu = engine::FileUtils::getInstance();
    fu->setDefaultResourceRootPath(m_package.path());
    // Several levels that do not exist yet, so that RedirectFirstPath has to make the whole chain
    // itself.
    fu->setWritablePath(m_writable.file("not/yet/made"));
  }
  TempDir m_package;
  TempDir m_writable;
};

TEST_F(RedirectTest, WritableDirectoryComesFirstAndScenesAreFoundUnderLyt) {
  ZynFilePlatform::RedirectFirstPath();
  engine::FileUtils* fu = engine::FileUtils::getInstance();
  std::string writable = m_writable.file("not/yet/made/");
  EXPECT_TRUE(fs::is_directory(writable)) << "the writable directory is made";
  // The order decides which copy of a file is used: the writable directory is searched before both
  // package locations.
  EXPECT_EQ((std::vector<std::string>{writable, m_package.path() + "../../Resources/", m_package.path()}),
            fu->getSearchPaths());
  // The empty entry stands first, so a file in the plain directory is preferred to one below lyt/.
  EXPECT_EQ((std::vector<std::string>{"", "lyt/"}), fu->getSearchResolutionsOrder());

  m_package.write("BasicCpp/WebView/lyt/WebViewLayer.lyti", "<lyt/>");
  // The lyt/ part is put between the directory and the file name, so callers ask for the path
  // without it.
  EXPECT_EQ(m_package.file("BasicCpp/WebView/lyt/WebViewLayer.lyti"),
            fu->fullPathForFilename("BasicCpp/WebView/WebViewLayer.lyti"));
}

TEST_F(RedirectTest, StoredPictureIsLoadedAheadOfThePackagedOne) {
  // Loading a picture as a texture needs a GL view, which the other search-path test does without.
  engine::GLView* view = engine::GLView::getInstance();
  ASSERT_TRUE(view->setFrameSize(64, 64));
  engine::Director::getInstance()->setOpenGLView(view);
  ZynFilePlatform::RedirectFirstPath();
  std::string writable = engine::FileUtils::getInstance()->getWritablePath();
  fs::create_directories(m_package.file("notice"));
  fs::create_directories(writable + "notice");
  // The copies differ in width, 4 in the package and 2 in the writable directory, so the loaded
  // texture's width tells which one was found.
  testsupport::writePng(m_package.file("notice/a.png"), 4, 4, testsupport::fillRgba(4, 4, {1, 2, 3, 255}));
  testsupport::writePng(writable + "notice/a.png", 2, 2, testsupport::fillRgba(2, 2, {4, 5, 6, 255}));
  engine::Texture* t = engine::TextureCache::getInstance()->addImage("notice/a.png");
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(2, t->getPixelsWide()) << "the downloaded picture wins";
}

}  // namespace
