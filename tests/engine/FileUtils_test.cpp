// File lookup: search-path precedence, resolution folders, the lookup cache.
#include "engine/platform/FileUtils.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using engine::FileUtils;

namespace {

// Checks how FileUtils turns a name into a full path, with two real temporary folders as package
// root and writable path. SetUp destroys the singleton before fetching it, so search paths,
// resolution folders and cached lookups of an earlier test cannot leak in, and TearDown drops it
// again. Tests write files into the folders, ask for a path and compare it with the place that
// should win. A successful lookup is remembered, so a test that adds or removes files afterwards
// has to purge the cache to see the change.
class FileUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FileUtils::destroyInstance();
    m_fu = FileUtils::getInstance();
    m_fu->setDefaultResourceRootPath(m_package.path());
    m_fu->setWritablePath(m_writable.path());
  }
  void TearDown() override { FileUtils::destroyInstance(); }

  testsupport::TempDir m_package;
  testsupport::TempDir m_writable;
  FileUtils* m_fu = nullptr;
};

TEST_F(FileUtilsTest, RootsEndWithASlash) {
  // With the slash in place a relative name can be appended directly. Setting the package root
  // also changes the search paths, as the last check shows.
  m_fu->setWritablePath("/some/dir");
  EXPECT_EQ("/some/dir/", m_fu->getWritablePath());
  m_fu->setDefaultResourceRootPath("/pkg");
  EXPECT_EQ("/pkg/", m_fu->getDefaultResourceRootPath());
  EXPECT_EQ(std::vector<std::string>{"/pkg/"}, m_fu->getSearchPaths());
}

TEST_F(FileUtilsTest, PackageRootIsTheLastSearchPath) {
  // An absolute entry is kept as it is, while a relative one is put behind the package root
  // without being normalised. The root itself is then added at the end as the fallback.
  m_fu->setSearchPaths({m_writable.path(), "../../Resources/"});
  std::vector<std::string> expected = {m_writable.path(), m_package.path() + "../../Resources/", m_package.path()};
  EXPECT_EQ(expected, m_fu->getSearchPaths());
  // Named explicitly, it is not repeated.
  m_fu->setSearchPaths({m_package.path(), m_writable.path()});
  EXPECT_EQ((std::vector<std::string>{m_package.path(), m_writable.path()}), m_fu->getSearchPaths());
}

TEST_F(FileUtilsTest, EarlierSearchPathWins) {
  m_package.write("notice/a.png", "packaged");
  m_fu->setSearchPaths({m_writable.path()});
  EXPECT_EQ(m_package.file("notice/a.png"), m_fu->fullPathForFilename("notice/a.png"));

  m_writable.write("notice/a.png", "downloaded");
  // The lookup above cached the packaged path, so without this purge the downloaded file would
  // stay hidden.
  m_fu->purgeCachedEntries();
  EXPECT_EQ(m_writable.file("notice/a.png"), m_fu->fullPathForFilename("notice/a.png"));
  EXPECT_EQ("downloaded", m_fu->getStringFromFile("notice/a.png"));
}

TEST_F(FileUtilsTest, ResolutionFolderGoesBeforeTheFileNameAndEmptyComesFirst) {
  // An empty list still yields one empty entry, so the plain file name is always tried.
  m_fu->setSearchResolutionsOrder({});
  EXPECT_EQ(std::vector<std::string>{""}, m_fu->getSearchResolutionsOrder());
  m_fu->addSearchResolutionsOrder("lyt");
  EXPECT_EQ((std::vector<std::string>{"", "lyt/"}), m_fu->getSearchResolutionsOrder());

  m_package.write("BasicCpp/lyt/Layer.lyti", "in lyt");
  // The folder is inserted after the directory part of the name: "BasicCpp/" + "lyt/" +
  // "Layer.lyti".
  EXPECT_EQ(m_package.file("BasicCpp/lyt/Layer.lyti"), m_fu->fullPathForFilename("BasicCpp/Layer.lyti"));
  // Without a resolution folder the plain file comes first.
  m_package.write("BasicCpp/Layer.lyti", "plain");
  m_fu->purgeCachedEntries();
  EXPECT_EQ(m_package.file("BasicCpp/Layer.lyti"), m_fu->fullPathForFilename("BasicCpp/Layer.lyti"));
}

TEST_F(FileUtilsTest, SearchPathOrderBeatsResolutionOrder) {
  m_fu->setSearchPaths({m_writable.path()});
  m_fu->addSearchResolutionsOrder("lyt/");
  m_writable.write("x/lyt/f.txt", "writable-lyt");
  m_package.write("x/f.txt", "package-plain");
  // All resolution folders are tried within one search path before the next path. The candidates
  // are x/f.txt and x/lyt/f.txt in the writable folder, then x/f.txt in the package, so the second
  // one wins.
  EXPECT_EQ(m_writable.file("x/lyt/f.txt"), m_fu->fullPathForFilename("x/f.txt"));
}

TEST_F(FileUtilsTest, CacheKeepsAHitUntilPurged) {
  m_writable.write("a.txt", "w");
  m_package.write("a.txt", "p");
  m_fu->setSearchPaths({m_writable.path()});
  EXPECT_EQ(m_writable.file("a.txt"), m_fu->fullPathForFilename("a.txt"));
  EXPECT_EQ(1u, m_fu->cachedEntryCount());

  // Deleted without telling FileUtils, so the cached path now names a missing file. Code that
  // deletes or replaces files has to purge as well.
  std::filesystem::remove(m_writable.file("a.txt"));
  EXPECT_EQ(m_writable.file("a.txt"), m_fu->fullPathForFilename("a.txt")) << "cached until purged";
  m_fu->purgeCachedEntries();
  EXPECT_EQ(0u, m_fu->cachedEntryCount());
  EXPECT_EQ(m_package.file("a.txt"), m_fu->fullPathForFilename("a.txt"));
}

TEST_F(FileUtilsTest, MissesAreNotCachedAndComeBackUnchanged) {
  // A miss returns the name itself, not an empty string, so a caller cannot detect it by testing
  // for empty.
  EXPECT_EQ("later.txt", m_fu->fullPathForFilename("later.txt"));
  EXPECT_EQ(0u, m_fu->cachedEntryCount());
  m_package.write("later.txt", "now");
  EXPECT_EQ(m_package.file("later.txt"), m_fu->fullPathForFilename("later.txt"));
}

TEST_F(FileUtilsTest, ChangingSearchPathsForgetsTheCache) {
  m_package.write("a.txt", "p");
  m_fu->fullPathForFilename("a.txt");
  ASSERT_EQ(1u, m_fu->cachedEntryCount());
  m_fu->setSearchPaths({m_writable.path()});
  EXPECT_EQ(0u, m_fu->cachedEntryCount());
  // Fills the cache again, so that the second setter has an entry to forget.
  m_fu->fullPathForFilename("a.txt");
  m_fu->addSearchResolutionsOrder("lyt/");
  EXPECT_EQ(0u, m_fu->cachedEntryCount());
}

TEST_F(FileUtilsTest, AbsoluteNamesAreUsedAsGiven) {
  m_writable.write("abs.txt", "x");
  EXPECT_TRUE(m_fu->isAbsolutePath(m_writable.file("abs.txt")));
  EXPECT_FALSE(m_fu->isAbsolutePath("rel/abs.txt"));
  EXPECT_EQ(m_writable.file("abs.txt"), m_fu->fullPathForFilename(m_writable.file("abs.txt")));
  EXPECT_TRUE(m_fu->isFileExist(m_writable.file("abs.txt")));
  EXPECT_FALSE(m_fu->isFileExist(m_writable.file("missing.txt")));
  // A directory is not a file.
  EXPECT_FALSE(m_fu->isFileExist(m_writable.path()));
}

TEST_F(FileUtilsTest, RelativeExistenceIsAgainstThePackageRoot) {
  m_package.write("white.png", "png");
  EXPECT_TRUE(m_fu->isFileExist("white.png"));
  EXPECT_FALSE(m_fu->isFileExist("black.png"));
  // An empty name joined to the root would give the folder itself, which is not a file either.
  EXPECT_FALSE(m_fu->isFileExist(""));
}

TEST_F(FileUtilsTest, GetFileDataReadsBytesOrFails) {
  // The explicit length keeps the zero byte inside the string; without it the string would end
  // after "a".
  std::string bytes("a\0b\xff", 4);
  m_package.write("bin.dat", bytes);
  std::vector<uint8_t> out;
  ASSERT_TRUE(m_fu->getFileData("bin.dat", out));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), out);
  // out still holds the four bytes of the successful read, so the check below shows that a failure
  // empties it.
  EXPECT_FALSE(m_fu->getFileData("missing.dat", out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(m_fu->getFileData("", out));
  EXPECT_EQ("", m_fu->getStringFromFile("missing.dat"));
}

TEST_F(FileUtilsTest, RelativeFileIsNextToItsReference) {
  // The reference's folder, up to its last slash, is put before the name. A reference without a
  // slash adds nothing, and an absolute name ignores it. None of these files needs to exist.
  EXPECT_EQ("uis/Login/loginback.png", m_fu->fullPathFromRelativeFile("loginback.png", "uis/Login/loginback.plist"));
  EXPECT_EQ("x.png", m_fu->fullPathFromRelativeFile("x.png", "sheet.plist"));
  EXPECT_EQ("/abs/x.png", m_fu->fullPathFromRelativeFile("/abs/x.png", "uis/a.plist"));
}

TEST(FileUtilsEnvironment, RootsComeFromTheEnvironment) {
  // The variables are read when the instance is created, so an existing one has to go first. It is
  // destroyed again below so that later tests do not inherit these roots.
  FileUtils::destroyInstance();
  ::setenv("GAME_RESOURCE_ROOT", "/res/root", 1);
  ::setenv("GAME_WRITABLE_PATH", "/writable/here/", 1);
  EXPECT_EQ("/res/root/", FileUtils::getInstance()->getDefaultResourceRootPath());
  EXPECT_EQ("/writable/here/", FileUtils::getInstance()->getWritablePath());
  FileUtils::destroyInstance();
  ::unsetenv("GAME_RESOURCE_ROOT");
  ::unsetenv("GAME_WRITABLE_PATH");
}

}  // namespace
