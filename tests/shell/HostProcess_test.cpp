// The host as a process of its own, as `make demo` runs it: Host.main makes the GL thread (a
// Java thread with the JVM's default stack), renders the frames and ends the process with
// System.exit once that thread has ended. Checked here: the process exit code and its log.
//
// The process is this test executable itself, started with the hidden child test below (it does
// nothing unless the environment gives it the host's arguments): it makes its JVM as every test
// process does and calls Host.main, which never returns.
#include "ShellFixture.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace shelltest;

namespace {

constexpr const char* kEnvArgs = "HOST_PROCESS_ARGS";  // the host's arguments, one per line
constexpr const char* kEnvCpu = "HOST_PROCESS_CPU";    // the one CPU the whole process runs on

TEST(HostProcessChild, Run) {
  const char* lines = std::getenv(kEnvArgs);
  if (!lines) GTEST_SKIP() << "run by HostProcess only";
  if (const char* cpu = std::getenv(kEnvCpu)) {
    // Before the JVM starts: its threads (the GL thread too) inherit the pinning.
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(std::atoi(cpu), &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(93);
  }
  std::vector<std::string> args;
  std::istringstream in(lines);
  for (std::string a; std::getline(in, a);) args.push_back(a);
  JNIEnv* env = testsupport::Jvm::env();
  if (!env) _exit(91);
  jclass host = env->FindClass("com/korvel/platform/host/Host");
  jclass stringClass = env->FindClass("java/lang/String");
  jmethodID main = host ? env->GetStaticMethodID(host, "main", "([Ljava/lang/String;)V") : nullptr;
  if (!main || !stringClass) _exit(92);
  jobjectArray array = env->NewObjectArray(static_cast<jsize>(args.size()), stringClass, nullptr);
  for (size_t i = 0; i < args.size(); ++i) {
    jstring s = env->NewStringUTF(args[i].c_str());
    env->SetObjectArrayElement(array, static_cast<jsize>(i), s);
    env->DeleteLocalRef(s);
  }
  env->CallStaticVoidMethod(host, main, array);  // ends the process
  if (env->ExceptionCheck()) env->ExceptionDescribe();
  _exit(94);
}

struct HostRun {
  bool exited = false;  // false: killed by a signal (or by this test on its deadline)
  int code = -1;        // exit code, or the signal
  std::string log;      // standard output and error
};

class HostProcess : public ::testing::Test {
 protected:
  // Runs the host over the test's package folder for `frames` frames, pinned to one CPU when
  // `cpu` >= 0.
  HostRun run(int frames, int cpu) {
    const std::string logFile = m_out.file("host-" + std::to_string(m_runs++) + ".log");
    std::string args;
    for (const std::string& a : {std::string("--library"), std::string(GAME_SO_PATH), std::string("--resources"),
                                 files.package.path(), std::string("--writable"), files.writable.path(),
                                 std::string("--size"), std::string("320x240"), std::string("--frames"),
                                 std::to_string(frames), std::string("--no-wait")})
      args += a + "\n";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back(std::string(kEnvArgs) + "=" + args);
    if (cpu >= 0) env.push_back(std::string(kEnvCpu) + "=" + std::to_string(cpu));
    // A JVM that dies writes its crash file here, not into the working directory.
    env.push_back("JAVA_TOOL_OPTIONS=-XX:ErrorFile=" + m_out.file("hs_err_%p.log"));
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string exe = "/proc/self/exe";  // this executable (also when a rebuild replaced the file)
    std::string filter = "--gtest_filter=HostProcessChild.Run";
    char* argv[] = {exe.data(), filter.data(), nullptr};
    pid_t pid = -1;
    HostRun r;
    const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      ADD_FAILURE() << "cannot start the host process";
      return r;
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (waitpid(pid, &status, WNOHANG) != pid) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the host process did not end in time";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    r.exited = WIFEXITED(status);
    r.code = r.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    std::ifstream in(logFile);
    std::ostringstream text;
    text << in.rdbuf();
    r.log = text.str();
    return r;
  }
  // The first CPU this process may run on.
  static int firstCpu() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    for (int i = 0; i < CPU_SETSIZE; ++i)
      if (CPU_ISSET(i, &set)) return i;
    return 0;
  }

  ShellFiles files;
  TempDir m_out{"host-process"};
  int m_runs = 0;
};

// A script that leaves 100,000 nodes under the running scene: at exit the GL thread tears down
// the scenes and the script engine while nothing else runs, and the process exits 0. The
// process runs on one CPU, which is where a teardown racing the exit handlers showed most.
TEST_F(HostProcess, ManyNodesUnderTheRunningSceneExitCleanly) {
  files.writeMainScript(
      "var scene = engine.Scene.create();\n"
      "engine.Director.getInstance().replaceScene(scene);\n"
      "for (var i = 0; i < 100000; ++i) scene.addChild(engine.Node.create());\n"
      "log('made ' + scene.getChildrenCount() + ' nodes');\n");
#if defined(__SANITIZE_THREAD__)
  constexpr int kRuns = 4;  // a run takes many seconds there
#else
  constexpr int kRuns = 20;  // about 0.3 s a run, 1.5 s under the address sanitizer
#endif
  const int cpu = firstCpu();
  for (int i = 0; i < kRuns; ++i) {
    HostRun r = run(4, cpu);
    ASSERT_TRUE(r.exited && r.code == 0) << "run " << i << ": " << (r.exited ? "exit code " : "signal ") << r.code
                                         << "\n" << r.log;
    EXPECT_NE(r.log.find("made 100000 nodes"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("host: rendered 4 frames"), std::string::npos) << r.log;
  }
}

// Runaway recursion on the host's own GL thread (a Java thread's stack): each is reported as the
// script engine's error and the frames go on to the end.
TEST_F(HostProcess, RecursionOnTheGlThreadIsReportedAndTheFramesGoOn) {
  files.writeMainScript(
      "var scene = engine.Scene.create();\n"
      "engine.Director.getInstance().replaceScene(scene);\n"
      "var item = engine.MenuItem.create();\n"
      "item.setDelegate({ selectMenuItemCallback: function (it) { it.selected(); } });\n"
      "scene.addChild(engine.Menu.create(item));\n"
      "function f() { return f() + 1; }\n"
      "var frame = 0;\n"
      "scene.schedule(function () {\n"
      "  ++frame;\n"
      "  log('frame ' + frame);\n"
      "  if (frame === 2) f();\n"
      "  if (frame === 3) item.selected();\n"
      "  if (frame === 4) { try { f(); } catch (e) { log('caught ' + e.message); } }\n"
      "});\n");
  HostRun r = run(10, -1);
  ASSERT_TRUE(r.exited && r.code == 0) << (r.exited ? "exit code " : "signal ") << r.code << "\n" << r.log;
  EXPECT_NE(r.log.find("js/BasicJs/main.js:6:InternalError: too much recursion"), std::string::npos)
      << "the uncaught one of frame 2 is reported with its place:\n" << r.log;
  EXPECT_NE(r.log.find("js/BasicJs/main.js:4:InternalError: too much recursion"), std::string::npos)
      << "the menu item's, frame 3:\n" << r.log;
  EXPECT_NE(r.log.find("caught too much recursion"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("frame 5"), std::string::npos) << "the frame loop goes on:\n" << r.log;
  EXPECT_NE(r.log.find("host: rendered 10 frames"), std::string::npos) << r.log;
}

}  // namespace
