// Script fixture: a started script host for tests, snippets evaluated with their value or their
// exact error text, and every error the host's reporter received.
//
//   class MyTest : public testsupport::ScriptFixture {};      // engine sets + Zyn registered
//   TEST_F(MyTest, Sample) {
//     EXPECT_EQ(value("Zyn.Math.getValue('a', 1)"), "0");      // String(result)
//     EXPECT_EQ(error("Zyn.Math.getValue('a')"), "wrong number of arguments");
//     ScriptResult r = run("var x = 1; x + 1");                 // ok, text, type, file, line
//   }
//
// Registration: by default the fixture registers the engine's binding sets and `Zyn`
// (register_all_extendtojsbinding). A test that needs other sets (e.g. `qx`) overrides
// registerCallbacks() and adds them with host()->addRegisterCallback(...) — calling the base
// first keeps the default sets. Set `m_bRegisterDefaults = false` before SetUp for a bare host.
//
// Frames: endFrame() drains the autorelease pool as the director does at the end of a frame.
// Every test process starts fresh (gtest discovery runs each test in its own process); TearDown
// shuts the host down so asan sees no script objects left.
#pragma once

#include <gtest/gtest.h>
#include <jsapi.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/script/ScriptHost.h"

namespace testsupport {

struct ScriptResult {
  bool ok = false;
  std::string text;  // ok: String(value); failed: the error's message (Error objects: .message)
  std::string type;  // ok: typeof value; failed: "error"
  std::string file;  // failed: file of the error ("" when unknown)
  unsigned line = 0; // failed: line of the error
};

// A row of a table of snippets (TEST_P): the snippet succeeds and String(value) is `result`,
// or it fails with exactly the error text `result`. Test names and failure messages show `name`.
//
//   class MyTable : public MyTest, public ::testing::WithParamInterface<testsupport::ScriptCase> {};
//   TEST_P(MyTable, GivesValueOrExactError) { expectCase(GetParam(), run(GetParam().snippet)); }
struct ScriptCase {
  const char* name;
  const char* snippet;
  bool ok;             // the snippet succeeds
  const char* result;  // String(value) when ok, else the error text
};
void PrintTo(const ScriptCase& c, std::ostream* os);

// Checks `r` (the outcome of c.snippet, perhaps after a prelude) against the case.
void expectCase(const ScriptCase& c, const ScriptResult& r);

struct ReportedError {
  std::string message;  // as the reporter received it ("Error: ..." for Error objects)
  std::string file;     // "" when the report has no file name
  unsigned line = 0;
};

class ScriptFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Adds the registration callbacks of this test (default: engine sets + Zyn).
  virtual void registerCallbacks();

  engine::ScriptHost* host() const { return engine::ScriptHost::getInstance(); }
  JSContext* cx() const { return host()->getGlobalContext(); }
  JSObject* global() const { return host()->getGlobalObject(); }

  // Evaluates `source` (file "<snippet>", line 1). Nothing is reported to the error reporter.
  ScriptResult run(const std::string& source);
  // String(value) of a snippet that must succeed (a failure is a test failure; "" returned).
  std::string value(const std::string& source);
  // The error text of a snippet that must fail (a success is a test failure; "" returned).
  std::string error(const std::string& source);
  // Evaluates through the host, so an uncaught error goes to the reporter (see reports()).
  bool evalReported(const std::string& source, const char* filename = "<snippet>");

  // Errors received by the host's error reporter since SetUp (or clearReports).
  const std::vector<ReportedError>& reports() const;
  void clearReports();

  // Drains the autorelease pool (the end of a frame).
  void endFrame();

  bool m_bRegisterDefaults = true;
};

// The same outside gtest fixtures (benchmarks, other fixtures): String(value) or the error text.
ScriptResult runSnippet(const std::string& source);

}  // namespace testsupport
