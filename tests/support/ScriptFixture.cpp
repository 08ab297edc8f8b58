/*
 * Evaluates script snippets on the shared script host and turns each outcome into text a test can
 * compare. The fixture's value and error helpers both rest on runSnippet, which takes a failure's
 * exception off the context itself. evalReported leaves errors to the host, and recordingReporter
 * appends them to one list that outlives any single fixture. SetUp therefore empties that list
 * before it restarts the host with fresh registrations.
 */
#include "support/ScriptFixture.h"

#include <js/Exception.h>
#include <js/ErrorReport.h>
#include <js/PropertyAndElement.h>
#include <js/Conversions.h>

#include "engine-ext/script/ExtensionBindings.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/script/EngineBindings.h"
#include "shared/extendtojsbinding.h"

namespace testsupport {

namespace {

std::vector<ReportedError>& reportList() {
  static std::vector<ReportedError> list;
  return list;
}

void recordingReporter(JSContext*, const char* message, JSErrorReport* report) {
  ReportedError e;
  e.message = message ? message : "";
  if (report && report->filename) e.file = report->filename;
  e.line = report ? report->lineno : 0;
  reportList().push_back(e);
}

std::string toText(JSContext* cx, JS::HandleValue v) {
  JS::RootedString s(cx, JS::ToString(cx, v));
  // ToString runs script and can throw, for example on a Symbol or a toString that throws. The
  // exception is cleared so it does not leak into the next engine call; a snippet that succeeded
  // stays ok with this placeholder as its text.
  if (!s) {
    JS_ClearPendingException(cx);
    return "<unprintable>";
  }
  JS::UniqueChars utf8 = JS_EncodeStringToUTF8(cx, s);
  return utf8 ? utf8.get() : "<unprintable>";
}

std::string typeOf(JSContext* cx, JS::HandleValue v) {
  // Follows the typeof operator, so null gives "object".
  switch (JS_TypeOfValue(cx, v)) {
    case JSTYPE_UNDEFINED: return "undefined";
    case JSTYPE_OBJECT: return "object";
    case JSTYPE_FUNCTION: return "function";
    case JSTYPE_STRING: return "string";
    case JSTYPE_NUMBER: return "number";
    case JSTYPE_BOOLEAN: return "boolean";
    case JSTYPE_SYMBOL: return "symbol";
    case JSTYPE_BIGINT: return "bigint";
    default: return "?";
  }
}

}  // namespace

ScriptResult runSnippet(const std::string& source) {
  ScriptResult r;
  engine::ScriptHost* host = engine::ScriptHost::getInstance();
  JSContext* cx = host->getGlobalContext();
  if (!cx) {
    r.text = "script host not started";
    r.type = "error";
    return r;
  }
  JS::RootedValue v(cx);
  if (host->evaluateNoReport(source, &v, "<snippet>", 1)) {
    r.ok = true;
    r.text = toText(cx, v);
    r.type = typeOf(cx, v);
    return r;
  }
  r.type = "error";
  JS::ExceptionStack stack(cx);
  // Stealing also clears the exception from the context, so the property reads below can run
  // script. It fails when nothing is pending, as when a script is terminated without a catchable
  // error.
  if (!JS::StealPendingExceptionStack(cx, &stack)) {
    r.text = "<uncatchable error>";
    return r;
  }
  JS::RootedValue exc(cx, stack.exception());
  if (exc.isObject()) {
    JS::RootedObject obj(cx, &exc.toObject());
    JS::RootedValue message(cx);
    bool has = false;
    // Any object with a message counts, not only Error: throw {message: 'x'} gives "x", while
    // throw {code: 3} falls through to "[object Object]".
    if (JS_HasProperty(cx, obj, "message", &has) && has &&
        JS_GetProperty(cx, obj, "message", &message)) {
      r.text = toText(cx, message);
    } else {
      r.text = toText(cx, exc);
    }
  } else {
    r.text = toText(cx, exc);
  }
  JS::ErrorReportBuilder builder(cx);
  // NoSideEffects keeps the builder from running the thrown object's own script code.
  if (builder.init(cx, stack, JS::ErrorReportBuilder::NoSideEffects) && builder.report()) {
    if (builder.report()->filename) r.file = builder.report()->filename;
    r.line = builder.report()->lineno;
  }
  JS_ClearPendingException(cx);
  return r;
}

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

void expectCase(const ScriptCase& c, const ScriptResult& r) {
  EXPECT_EQ(r.ok, c.ok) << c.snippet << " -> " << r.text;
  EXPECT_EQ(r.text, c.result) << c.snippet;
}

void ScriptFixture::registerCallbacks() {
  if (!m_bRegisterDefaults) return;
  engine::jsb::addEngineBindingSetsWithExtensions(host());
  host()->addRegisterCallback(register_all_extendtojsbinding);
}

void ScriptFixture::SetUp() {
  reportList().clear();
  // Callbacks and reporter are set between shutdown and start, so errors raised while the host
  // starts are already recorded.
  host()->shutdown();
  host()->clearRegisterCallbacks();
  registerCallbacks();
  host()->setErrorReporter(recordingReporter);
  ASSERT_TRUE(host()->start()) << "the script host did not start";
}

void ScriptFixture::TearDown() {
  // Drained while the host is still up, so autoreleased objects are released before the script
  // context goes.
  engine::AutoreleasePool::getInstance()->clear();
  host()->shutdown();
  host()->setErrorReporter(nullptr);
  host()->clearRegisterCallbacks();
}

ScriptResult ScriptFixture::run(const std::string& source) { return runSnippet(source); }

std::string ScriptFixture::value(const std::string& source) {
  ScriptResult r = runSnippet(source);
  // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and so need
  // a void function.
  EXPECT_TRUE(r.ok) << "snippet failed: " << source << "\n  error: " << r.text;
  return r.ok ? r.text : "";
}

std::string ScriptFixture::error(const std::string& source) {
  ScriptResult r = runSnippet(source);
  EXPECT_FALSE(r.ok) << "snippet succeeded: " << source << "\n  value: " << r.text;
  return r.ok ? "" : r.text;
}

bool ScriptFixture::evalReported(const std::string& source, const char* filename) {
  return host()->evalString(source, filename);
}

const std::vector<ReportedError>& ScriptFixture::reports() const { return reportList(); }

void ScriptFixture::clearReports() { reportList().clear(); }

void ScriptFixture::endFrame() { engine::AutoreleasePool::getInstance()->clear(); }

}  // namespace testsupport
