// The key-value store: typed values with defaults, persistence through flush, and a flush that
// a kill cannot tear.
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

using engine::FileUtils;
using engine::UserDefault;

namespace {

class UserDefaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FileUtils::getInstance()->setWritablePath(m_dir.path());
    UserDefault::destroyInstance();
  }
  void TearDown() override { UserDefault::destroyInstance(); }
  // Drops the instance and reads the store again from its file.
  UserDefault* reopen() {
    UserDefault::destroyInstance();
    return UserDefault::getInstance();
  }
  testsupport::TempDir m_dir;
};

TEST_F(UserDefaultTest, AbsentKeysGiveTheDefaultAndAreToldApart) {
  UserDefault* ud = UserDefault::getInstance();
  EXPECT_FALSE(ud->hasKey("WEB_PIC_INDEX_0"));
  EXPECT_EQ(-1, ud->getIntegerForKey("WEB_PIC_INDEX_0", -1));
  EXPECT_EQ("0", ud->getStringForKey("WEB_PIC_FILE_PATH_0", "0"));
  EXPECT_TRUE(ud->getBoolForKey("FirstDefine", true));
  EXPECT_FLOAT_EQ(2.5f, ud->getFloatForKey("f", 2.5f));

  // A stored value equal to the default is still a stored key.
  ud->setIntegerForKey("WEB_PIC_INDEX_0", -1);
  EXPECT_TRUE(ud->hasKey("WEB_PIC_INDEX_0"));
  ud->removeKey("WEB_PIC_INDEX_0");
  EXPECT_FALSE(ud->hasKey("WEB_PIC_INDEX_0"));
}

TEST_F(UserDefaultTest, ValuesSurviveFlushAndReopen) {
  UserDefault* ud = UserDefault::getInstance();
  ud->setIntegerForKey("int", -123456);
  ud->setStringForKey("str", "a <b> & \"c\"\nnext line");
  ud->setStringForKey("empty", "");
  ud->setBoolForKey("yes", true);
  ud->setBoolForKey("no", false);
  ud->setFloatForKey("float", 0.1f);
  ud->setDoubleForKey("double", 1.0 / 3.0);
  ud->setStringForKey("key with spaces/and:colons", "v");
  ASSERT_TRUE(ud->flush());

  ud = reopen();
  EXPECT_EQ(-123456, ud->getIntegerForKey("int", 0));
  EXPECT_EQ("a <b> & \"c\"\nnext line", ud->getStringForKey("str", "x"));
  EXPECT_TRUE(ud->hasKey("empty"));
  EXPECT_EQ("", ud->getStringForKey("empty", "x"));
  EXPECT_TRUE(ud->getBoolForKey("yes", false));
  EXPECT_FALSE(ud->getBoolForKey("no", true));
  EXPECT_EQ(0.1f, ud->getFloatForKey("float", 0.0f));
  EXPECT_EQ(1.0 / 3.0, ud->getDoubleForKey("double", 0.0));
  EXPECT_EQ("v", ud->getStringForKey("key with spaces/and:colons", ""));
}

TEST_F(UserDefaultTest, UnflushedValuesAreNotOnDisk) {
  UserDefault::getInstance()->setIntegerForKey("a", 1);
  ASSERT_TRUE(UserDefault::getInstance()->flush());
  UserDefault::getInstance()->setIntegerForKey("a", 2);
  EXPECT_EQ(1, reopen()->getIntegerForKey("a", 0));
}

TEST_F(UserDefaultTest, ValueOfAnotherTypeReadsAsTheDefault) {
  UserDefault* ud = UserDefault::getInstance();
  ud->setStringForKey("s", "abc");
  ud->setStringForKey("big", "99999999999");
  EXPECT_EQ(7, ud->getIntegerForKey("s", 7));
  EXPECT_EQ(7, ud->getIntegerForKey("big", 7));
  EXPECT_TRUE(ud->getBoolForKey("s", true));
  EXPECT_EQ(1.5, ud->getDoubleForKey("s", 1.5));
  ud->setIntegerForKey("n", 42);
  EXPECT_EQ("42", ud->getStringForKey("n", ""));
  EXPECT_EQ(42.0, ud->getDoubleForKey("n", 0.0));
}

TEST_F(UserDefaultTest, UnreadableStoreIsKeptAsideAndTheStoreStartsEmpty) {
  m_dir.write("UserDefault.xml", "<userDefaultRoot><entry key=\"a\">1</entr");
  UserDefault* ud = UserDefault::getInstance();
  EXPECT_FALSE(ud->hasKey("a"));
  EXPECT_TRUE(std::filesystem::exists(m_dir.file("UserDefault.xml.bad")));
  ud->setIntegerForKey("b", 2);
  ASSERT_TRUE(ud->flush());
  EXPECT_EQ(2, reopen()->getIntegerForKey("b", 0));
}

TEST_F(UserDefaultTest, FlushThatCannotWriteFailsAndKeepsTheOldFile) {
  UserDefault::getInstance()->setIntegerForKey("a", 1);
  ASSERT_TRUE(UserDefault::getInstance()->flush());
  // A directory where the temporary file would go makes the write fail, even for root.
  std::filesystem::create_directory(m_dir.file("UserDefault.xml.tmp"));
  UserDefault::getInstance()->setIntegerForKey("a", 2);
  EXPECT_FALSE(UserDefault::getInstance()->flush());
  EXPECT_EQ(1, reopen()->getIntegerForKey("a", 0));
}

// Values a script can store: each must read back exactly as written after a flush and a
// reopen, whatever XML would make of it as plain text.
struct ExactValue {
  const char* label;
  std::string value;
};
void PrintTo(const ExactValue& v, std::ostream* os) { *os << v.label; }

class UserDefaultExactValueTest : public UserDefaultTest, public ::testing::WithParamInterface<ExactValue> {};

TEST_P(UserDefaultExactValueTest, ReadsBackExactlyAsValueAndAsKey) {
  const std::string& v = GetParam().value;
  const std::string key = "k" + v;
  UserDefault* ud = UserDefault::getInstance();
  ud->setStringForKey("value", v);
  ud->setStringForKey(key.c_str(), "as key");
  ASSERT_TRUE(ud->flush());
  ud = reopen();
  EXPECT_TRUE(ud->hasKey("value"));
  EXPECT_EQ(v, ud->getStringForKey("value", "<absent>"));
  EXPECT_EQ("as key", ud->getStringForKey(key.c_str(), "<absent>"));
}

INSTANTIATE_TEST_SUITE_P(
    Values, UserDefaultExactValueTest,
    ::testing::Values(ExactValue{"OneSpace", " "}, ExactValue{"OneTab", "\t"}, ExactValue{"OnlyNewlines", "\n\n"},
                      ExactValue{"MixedWhitespace", " \t\r\n "}, ExactValue{"CrLf", "a\r\nb"},
                      ExactValue{"LoneCr", "a\rb\r"}, ExactValue{"LeadingAndTrailingSpaces", "  a b  "},
                      ExactValue{"Markup", "<a href=\"x\">&amp; 'b'</a>"}, ExactValue{"CdataEnd", "]]>"},
                      ExactValue{"ControlBytes", "\x01\x08\x0b\x1f\x7f"},
                      ExactValue{"NotUtf8", "\xff\xfe\x80 \xc3"}, ExactValue{"Utf8", "\xe6\x97\xa5\xf0\x9f\x98\x80"}),
    [](const ::testing::TestParamInfo<ExactValue>& i) { return std::string(i.param.label); });

TEST_F(UserDefaultTest, StoreWrittenAsPlainXmlStillReads) {
  // The form earlier versions wrote: every value as plain element text.
  m_dir.write("UserDefault.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<userDefaultRoot>\n"
              "  <entry key=\"versionres\">1.0.3</entry>\n"
              "  <entry key=\"name\">a &amp; b &lt;c&gt;</entry>\n"
              "  <entry key=\"lines\">one\ntwo</entry>\n"
              "  <entry key=\"spaced\">  x  </entry>\n"
              "  <entry key=\"empty\" />\n"
              "</userDefaultRoot>\n");
  UserDefault* ud = UserDefault::getInstance();
  EXPECT_EQ("1.0.3", ud->getStringForKey("versionres", ""));
  EXPECT_EQ("a & b <c>", ud->getStringForKey("name", ""));
  EXPECT_EQ("one\ntwo", ud->getStringForKey("lines", ""));
  EXPECT_EQ("  x  ", ud->getStringForKey("spaced", ""));
  EXPECT_TRUE(ud->hasKey("empty"));
  EXPECT_EQ("", ud->getStringForKey("empty", "x"));
  // And what it reads it writes back so that it reads the same.
  ASSERT_TRUE(ud->flush());
  ud = reopen();
  EXPECT_EQ("a & b <c>", ud->getStringForKey("name", ""));
  EXPECT_EQ("one\ntwo", ud->getStringForKey("lines", ""));
  EXPECT_EQ("  x  ", ud->getStringForKey("spaced", ""));
}

// ---------------------------------------------------------------------------------------------
// Kill during flush
// ---------------------------------------------------------------------------------------------

// The store's generation g: 400 keys, each holding g (and a long text so that a write takes a while).
void fillGeneration(UserDefault* ud, int generation) {
  std::string pad(200, static_cast<char>('a' + generation % 26));
  for (int i = 0; i < 400; ++i) {
    std::string key = "key" + std::to_string(i);
    ud->setIntegerForKey(key.c_str(), generation);
    ud->setStringForKey((key + "_pad").c_str(), pad);
  }
  ud->setIntegerForKey("generation", generation);
}

// Reads the file as it is on disk: it must parse and hold one whole generation.
void expectOneWholeGeneration(const std::string& path, int maxGeneration) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(path.c_str())) << "torn store file " << path;
  std::map<std::string, std::string> values;
  for (pugi::xml_node e : doc.child("userDefaultRoot").children("entry")) values[e.attribute("key").value()] = e.text().get();
  ASSERT_EQ(801u, values.size());
  int generation = std::stoi(values["generation"]);
  ASSERT_GE(generation, 0);
  ASSERT_LE(generation, maxGeneration);
  for (int i = 0; i < 400; ++i)
    ASSERT_EQ(std::to_string(generation), values["key" + std::to_string(i)]) << "mixed generations";
}

TEST_F(UserDefaultTest, KillDuringFlushLeavesTheOldOrTheNewStore) {
  {
    UserDefault* ud = UserDefault::getInstance();
    fillGeneration(ud, 0);
    ASSERT_TRUE(ud->flush());
  }
  UserDefault::destroyInstance();

  // Each round: a child flushes generation after generation, reporting each flush start on a
  // pipe and waiting for the parent's go; the parent kills it after a different number of
  // flushes and a different time into the last one, so the kill lands at different points of a
  // write, and at most generation round + 1 was ever started.
  for (int round = 0; round < 12; ++round) {
    int fds[2], acks[2];
    ASSERT_EQ(0, ::pipe(fds));
    ASSERT_EQ(0, ::pipe(acks));
    pid_t child = ::fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
      ::close(fds[0]);
      ::close(acks[1]);
      UserDefault* ud = UserDefault::getInstance();
      for (int g = 1;; ++g) {
        fillGeneration(ud, g);
        char c = 'f';
        if (::write(fds[1], &c, 1) != 1) ::_exit(2);
        // Waits for the parent, so the child is never more than one flush ahead of it.
        if (::read(acks[0], &c, 1) != 1) ::_exit(2);
        ud->flush();
      }
    }
    ::close(fds[1]);
    ::close(acks[0]);
    char c;
    for (int i = 0; i < round + 1; ++i) {
      ASSERT_EQ(1, ::read(fds[0], &c, 1));
      ASSERT_EQ(1, ::write(acks[1], "a", 1));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200 * round));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(fds[0]);
    ::close(acks[1]);
    ASSERT_TRUE(WIFSIGNALED(status));

    expectOneWholeGeneration(m_dir.file("UserDefault.xml"), round + 1);
    // And the store reopens with those values.
    UserDefault* ud = reopen();
    int generation = ud->getIntegerForKey("generation", -1);
    EXPECT_GE(generation, 0);
    EXPECT_EQ(generation, ud->getIntegerForKey("key399", -2));
    UserDefault::destroyInstance();
  }
}

}  // namespace
