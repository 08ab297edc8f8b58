// The script host: start, registration order, running script files (byte code before source),
// the error reporter, calling global functions, the log function.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/2d/MenuItem.h"
#include "engine/base/ScriptEngineManager.h"
#include "engine/platform/FileUtils.h"
#include "engine/script/ScriptBinding.h"
#include "engine/script/ScriptHost.h"
#include "support/ScriptFixture.h"
#include "support/TempDir.h"

namespace {

// Runs the script host against script files in a temporary directory, inline snippets and calls of
// global functions, then reads the outcome back through script globals and the collected error
// reports. The fixture points the resource root at that directory before each test, so a plain
// name such as main.js is looked up there. Log lines and registration callbacks are recorded by
// lambdas that capture nothing into static vectors, which outlive a single test and are therefore
// cleared before use.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  // The explicit length writes byte code whole, zero bytes included; the cast is needed because
  // the stream takes char pointers.
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class HostTest : public testsupport::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    m_dir = testsupport::makeTempDir("script_host");
    // A fatal failure in SetUp makes gtest skip the test body, so no test writes its files under
    // an empty prefix.
    ASSERT_FALSE(m_dir.empty());
    engine::FileUtils::getInstance()->setDefaultResourceRootPath(m_dir);
  }

  // Returns the bytes even when compilation fails, because ASSERT macros need a void function; the
  // EXPECT still marks the test as failed.
  std::vector<uint8_t> compile(const std::string& source, const std::string& name) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(host()->compileToByteCode(source, name, bytes));
    return bytes;
  }

  // Prefix of every test file name, joined to it without adding a separator.
  std::string m_dir;
};

// Both files set the same global to different strings, so its value tells which one ran although
// the caller names only main.js.
TEST_F(HostTest, RunScriptPrefersByteCode) {
  writeFile(m_dir + "main.js", "var origin = 'source';");
  writeFile(m_dir + "main.jsc", compile("var origin = 'bytecode';", "main.js"));
  EXPECT_TRUE(host()->runScript("main.js"));
  EXPECT_EQ(value("origin"), "bytecode");
}

TEST_F(HostTest, RunScriptRunsSourceWithoutByteCode) {
  // The trailing expression gives the script a completion value; a var statement alone would leave
  // the result undefined.
  writeFile(m_dir + "only.js", "var origin = 'source'; origin");
  JS::RootedValue result(cx());
  EXPECT_TRUE(host()->runScript("only.js", &result));
  EXPECT_TRUE(result.isString());
  EXPECT_EQ(value("origin"), "source");
}

TEST_F(HostTest, UndecodableByteCodeFallsBackToSource) {
  writeFile(m_dir + "stale.js", "var origin = 'source';");
  writeFile(m_dir + "stale.jsc", std::string("not byte code at all, just text......"));
  // Byte code that cannot be decoded does not fail the run: the call still returns true once the
  // source has run.
  EXPECT_TRUE(host()->runScript("stale.js"));
  EXPECT_EQ(value("origin"), "source");
}

TEST_F(HostTest, ByteCodeAloneRuns) {
  // No packed.js is written, so the value can only come from the byte code.
  writeFile(m_dir + "packed.jsc", compile("var packed = 42;", "packed.js"));
  EXPECT_TRUE(host()->runScript("packed.js"));
  EXPECT_EQ(value("packed"), "42");
}

TEST_F(HostTest, MissingScriptFails) {
  EXPECT_FALSE(host()->runScript("absent.js"));
  // A missing file raises no script error; the false return is the only sign of it.
  EXPECT_TRUE(reports().empty());
}

TEST_F(HostTest, SyntaxErrorIsReportedWithFileAndLine) {
  writeFile(m_dir + "bad.js", "var a = 1;\nvar b = 2;\nvar = ;\n");
  EXPECT_FALSE(host()->runScript("bad.js"));
  // Fatal on purpose: the checks below index the first report, which must exist.
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].file, "bad.js");
  // Lines count from 1, and two line breaks precede the broken statement, giving 3.
  EXPECT_EQ(reports()[0].line, 3u);
  EXPECT_NE(reports()[0].message.find("SyntaxError"), std::string::npos) << reports()[0].message;
}

TEST_F(HostTest, ErrorThrownByByteCodeIsReportedWithItsLine) {
  writeFile(m_dir + "throws.jsc", compile("var x = 1;\nthrow new Error('from byte code');", "throws.js"));
  EXPECT_FALSE(host()->runScript("throws.js"));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].file, "throws.js");
  EXPECT_EQ(reports()[0].line, 2u);
  EXPECT_EQ(reports()[0].message, "Error: from byte code");
}

TEST_F(HostTest, UncaughtErrorOfEvalIsReported) {
  EXPECT_FALSE(evalReported("\n\nnull.x", "snippet.js"));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].file, "snippet.js");
  EXPECT_EQ(reports()[0].line, 3u);
  EXPECT_NE(reports()[0].message.find("TypeError"), std::string::npos);
}

TEST_F(HostTest, ErrorOfBindingIsReportedAsItsText) {
  EXPECT_FALSE(evalReported("Zyn.Math.getValue('a')", "calls.js"));
  ASSERT_EQ(reports().size(), 1u);
  // The binding's error arrives as an ordinary Error, its text prefixed with the class name just
  // like one thrown by a script.
  EXPECT_EQ(reports()[0].message, "Error: wrong number of arguments");
  EXPECT_EQ(reports()[0].line, 1u);
}

// Default reporter: "%s:%u:%s\n" through the host's log function.
std::vector<std::string>& loggedLines() {
  static std::vector<std::string> lines;
  return lines;
}

TEST_F(HostTest, DefaultReporterLogsFileLineAndMessage) {
  // A null reporter selects the default one, which writes through the log function set next.
  host()->setErrorReporter(nullptr);
  host()->setLogFunction([](const char* text) { loggedLines().push_back(text); });
  loggedLines().clear();
  EXPECT_FALSE(evalReported("throw new Error('x1')", "js/main.js"));
  // An error raised with no script running has no file name.
  JS_ReportErrorUTF8(cx(), "outside");
  // Raising the error only leaves it pending on the context; this call turns it into a log line.
  host()->reportPendingException();
  host()->setLogFunction(nullptr);
  ASSERT_EQ(loggedLines().size(), 2u);
  EXPECT_EQ(loggedLines()[0], "js/main.js:1:Error: x1\n");
  EXPECT_EQ(loggedLines()[1], "<no filename=\"filename\">:0:Error: outside\n");
}

TEST_F(HostTest, ScriptLogFunctionWritesThroughTheHost) {
  host()->setLogFunction([](const char* text) { loggedLines().push_back(text); });
  loggedLines().clear();
  EXPECT_EQ(value("log('a', 1, true); 0"), "0");
  host()->setLogFunction(nullptr);
  ASSERT_EQ(loggedLines().size(), 1u);
  // Arguments are converted to text and joined by single spaces, with no line break added, unlike
  // the lines of the default error reporter.
  EXPECT_EQ(loggedLines()[0], "a 1 true");
}

TEST_F(HostTest, GlobalFunctionIsCalledOnlyWhenDefined) {
  // Starts as true so that the check below proves the host writes false itself.
  bool called = true;
  JS::RootedValue result(cx());
  EXPECT_FALSE(host()->callGlobalFunction("OnSomething", JS::HandleValueArray::empty(), &result,
                                          &called));
  EXPECT_FALSE(called);

  // A global that exists but holds undefined is treated like a missing one: not called, and no
  // error reported.
  EXPECT_EQ(value("var OnUndefined = undefined; 1"), "1");
  EXPECT_FALSE(host()->callGlobalFunction("OnUndefined", JS::HandleValueArray::empty(), &result,
                                          &called));
  EXPECT_FALSE(called);

  EXPECT_EQ(value("var got = null; function OnSomething(a, b) { got = a + ':' + b; return 7; } 1"),
            "1");
  // The arguments are rooted because creating the string can trigger a collection.
  JS::RootedValueArray<2> args(cx());
  args[0].setInt32(3);
  args[1].setString(JS_NewStringCopyZ(cx(), "x"));
  EXPECT_TRUE(host()->callGlobalFunction("OnSomething", args, &result, &called));
  EXPECT_TRUE(called);
  EXPECT_EQ(result.toInt32(), 7);
  EXPECT_EQ(value("got"), "3:x");
  EXPECT_TRUE(reports().empty());
}

TEST_F(HostTest, DefinedNonFunctionFailsInsideTheCallAndIsReported) {
  EXPECT_EQ(value("var OnNumber = 5; 1"), "1");
  bool called = false;
  JS::RootedValue result(cx());
  EXPECT_FALSE(host()->callGlobalFunction("OnNumber", JS::HandleValueArray::empty(), &result,
                                          &called));
  // The flag means a call was attempted, not that it succeeded: 5 is not undefined, so the host
  // tries to call it and the engine throws.
  EXPECT_TRUE(called);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_NE(reports()[0].message.find("TypeError"), std::string::npos) << reports()[0].message;
}

TEST_F(HostTest, ThrowingCallbackIsReported) {
  EXPECT_EQ(value("function AppDidEnterBackground() { throw new Error('bg'); } 1"), "1");
  EXPECT_FALSE(host()->callGlobalFunction("AppDidEnterBackground"));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].message, "Error: bg");
  // The report names the snippet that defined the function, where the throw happened, although the
  // call came from native code.
  EXPECT_EQ(reports()[0].file, "<snippet>");
}

TEST_F(HostTest, ContextAndGlobalAreNullAfterShutdown) {
  EXPECT_NE(host()->getGlobalContext(), nullptr);
  EXPECT_NE(host()->getGlobalObject(), nullptr);
  host()->shutdown();
  EXPECT_EQ(host()->getGlobalContext(), nullptr);
  EXPECT_EQ(host()->getGlobalObject(), nullptr);
  // With no context left, running a file or calling a function fails by its return value.
  EXPECT_FALSE(host()->runScript("main.js"));
  EXPECT_FALSE(host()->callGlobalFunction("x"));
}

// The host's own roots (the global object, the bootstrap's extend function) are roots of the
// binding layer's registry, so they go with every other root before the context is destroyed.
TEST_F(HostTest, TheHostsRootsAreInTheRootRegistry) {
  using engine::ScriptHost;
  ASSERT_EQ(1u, engine::jsb::rootCount(ScriptHost::kGlobalRootName));
  ASSERT_EQ(1u, engine::jsb::rootCount(ScriptHost::kExtendRootName));
  // Without their roots, the collection could free the global object and the extend function
  // checked next.
  host()->forceGC();
  EXPECT_EQ(value("typeof this.log"), "function") << "the global object survives a collection";
  EXPECT_NE(host()->extendFunction(), nullptr);
  host()->shutdown();
  // Without a name the count covers the whole registry, so no root of any kind may remain after
  // shutdown.
  EXPECT_EQ(0u, engine::jsb::rootCount());
  EXPECT_EQ(host()->extendFunction(), nullptr);
  ASSERT_TRUE(host()->start());
  // Exactly one again: the restart roots its new global without a leftover from the previous run.
  EXPECT_EQ(1u, engine::jsb::rootCount(ScriptHost::kGlobalRootName));
}

// Registration order and arguments.
std::vector<std::string>& callOrder() {
  static std::vector<std::string> order;
  return order;
}

class RegistrationTest : public testsupport::ScriptFixture {
 protected:
  void registerCallbacks() override {
    m_bRegisterDefaults = false;
    callOrder().clear();
    host()->addRegisterCallback([](JSContext* cx, JS::HandleObject global) {
      // The host's getters must already return the new context and global while callbacks run. A
      // mismatch is recorded in the name, so the later comparison of the order catches it too.
      callOrder().push_back(global == engine::ScriptHost::getInstance()->getGlobalObject() &&
                                    cx == engine::ScriptHost::getInstance()->getGlobalContext()
                                ? "first"
                                : "first(bad arguments)");
    });
    host()->addRegisterCallback([](JSContext*, JS::HandleObject) { callOrder().push_back("second"); });
  }
};

TEST_F(RegistrationTest, CallbacksRunInOrderWithContextAndGlobal) {
  EXPECT_EQ(callOrder(), (std::vector<std::string>{"first", "second"}));
  // A second start without shutdown does nothing.
  EXPECT_TRUE(host()->start());
  // Still two entries: a repeated registration would have made four.
  EXPECT_EQ(callOrder().size(), 2u);
}

// A widget's delegate is no Ref: its destruction reaches the running host (the engine's lifetime
// listener, also before the host is made the script engine), and its script object forgets it.
TEST_F(HostTest, ADestroyedPlainDelegateLosesItsScriptObject) {
  struct Delegate : engine::MenuItemDelegate {
    void selectMenuItemCallback(engine::MenuItem*, bool) override {}
  };
  auto* delegate = new Delegate();
  // The cast to the base type gives the pointer under which the object is registered, and the
  // lookup at the end uses the same cast. Rooting keeps the script object alive after its native
  // is deleted, so it can still be inspected.
  JS::RootedObject obj(cx(), engine::jsb::getOrCreateObject(cx(), static_cast<engine::MenuItemDelegate*>(delegate)));
  ASSERT_TRUE(obj);
  EXPECT_EQ(engine::jsb::nativeAs<engine::MenuItemDelegate>(obj), delegate);
  delete delegate;
  // The link is checked in both directions: the script object no longer has a native, and the
  // native's address no longer finds a script object.
  EXPECT_EQ(engine::jsb::nativeOf(obj), nullptr);
  EXPECT_EQ(engine::jsb::findObjectFor(static_cast<engine::MenuItemDelegate*>(delegate)), nullptr);
}

}  // namespace
