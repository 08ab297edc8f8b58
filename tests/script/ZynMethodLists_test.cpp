// The method lists of the `Zyn` classes against what the scripts get: every listed method sits on
// the prototype (instance methods and the "ctor" hook) or on the constructor (static methods), in
// list order, permanent, enumerable and writable, with the listed count as its length, and is the
// native function named js_extendtojsbinding_<NativeClass>_<name>; nothing else enumerable and
// callable sits there.
#include <gtest/gtest.h>

#include <jsapi.h>
#include <jsfriendapi.h>
#include <js/PropertyAndElement.h>
#include <js/PropertyDescriptor.h>

#include <string>
#include <vector>

#include "shared/extendtojsbinding_methods.h"
#include "support/ScriptFixture.h"

// The native functions of the lists, under the names the lists give them (the definitions are
// in the bindings; a name the lists give and the bindings do not define fails the link).
#define DECLARE_LISTED_(b, C, kind, name, ...) bool js_##b##_##C##_##name(JSContext*, unsigned, JS::Value*);
ZYN_COMMONFNARGS_METHODS(DECLARE_LISTED_, extendtojsbinding, CommonFnArgs)
ZYN_VEXAMOVIECLIP_METHODS(DECLARE_LISTED_, extendtojsbinding, VexaMovieClip)
ZYN_VEXAMOVIEACTION_METHODS(DECLARE_LISTED_, extendtojsbinding, VexaMovieAction)
ZYN_ZYNASSETSMGR_METHODS(DECLARE_LISTED_, extendtojsbinding, ZynAssetsMgr)
ZYN_ZYNGAMEANALYTICSMGR_METHODS(DECLARE_LISTED_, extendtojsbinding, ZynGameAnalyticsMgr)
ZYN_GAMESESSION_METHODS(DECLARE_LISTED_, extendtojsbinding, GameSession)
ZYN_ZYNMATH_METHODS(DECLARE_LISTED_, extendtojsbinding, ZynMath)
ZYN_ZYNONLINESDKMGR_METHODS(DECLARE_LISTED_, extendtojsbinding, ZynOnlineSDKMgr)
ZYN_ZYNSKELETONMGR_METHODS(DECLARE_LISTED_, extendtojsbinding, ZynSkeletonMgr)

namespace {

struct Listed {
  const char* name;
  unsigned nargs;
  bool onConstructor;  // static: on the constructor; else on the prototype
  JSNative native;
};

#define ON_CONSTRUCTOR_METHOD_ false
#define ON_CONSTRUCTOR_METHOD_OVERLOADS_ false
#define ON_CONSTRUCTOR_CTOR_HOOK_ false
#define ON_CONSTRUCTOR_STATIC_ true
#define ON_CONSTRUCTOR_STATIC_OVERLOADS_ true
#define COUNT_(nargs, ...) nargs
#define LISTED_(b, C, kind, name, ...) \
  Listed{#name, COUNT_(__VA_ARGS__, ~), ON_CONSTRUCTOR_##kind##_, &js_##b##_##C##_##name},

struct ClassCase {
  const char* scriptName;  // the property of Zyn
  std::vector<Listed> listed;
};
void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.scriptName; }

const ClassCase kClasses[] = {
    {"CommonFnArgs", {ZYN_COMMONFNARGS_METHODS(LISTED_, extendtojsbinding, CommonFnArgs)}},
    {"VexaMovieClip", {ZYN_VEXAMOVIECLIP_METHODS(LISTED_, extendtojsbinding, VexaMovieClip)}},
    {"VexaMovieAction", {ZYN_VEXAMOVIEACTION_METHODS(LISTED_, extendtojsbinding, VexaMovieAction)}},
    {"AssetsMgr", {ZYN_ZYNASSETSMGR_METHODS(LISTED_, extendtojsbinding, ZynAssetsMgr)}},
    {"GameAnalyticsMgr", {ZYN_ZYNGAMEANALYTICSMGR_METHODS(LISTED_, extendtojsbinding, ZynGameAnalyticsMgr)}},
    {"GameSession", {ZYN_GAMESESSION_METHODS(LISTED_, extendtojsbinding, GameSession)}},
    {"Math", {ZYN_ZYNMATH_METHODS(LISTED_, extendtojsbinding, ZynMath)}},
    {"OnlineSDKMgr", {ZYN_ZYNONLINESDKMGR_METHODS(LISTED_, extendtojsbinding, ZynOnlineSDKMgr)}},
    {"SkeletonMgr", {ZYN_ZYNSKELETONMGR_METHODS(LISTED_, extendtojsbinding, ZynSkeletonMgr)}},
};

class ZynMethodListsTest : public testsupport::ScriptFixture, public ::testing::WithParamInterface<ClassCase> {
 protected:
  // The enumerable own function properties of `target`, in enumeration order, joined by ",".
  std::string enumerableFunctions(const std::string& target) {
    return value("(function (o) { return Object.keys(o).filter(function (k) { return typeof o[k] === 'function'; })"
                 ".join(); })(" + target + ")");
  }
};

TEST_P(ZynMethodListsTest, ListedMethodsAreTheClassesMethods) {
  const ClassCase& c = GetParam();
  const std::string ctorExpr = std::string("Zyn.") + c.scriptName;
  std::string onPrototype, onConstructor;
  for (const Listed& m : c.listed) {
    std::string& names = m.onConstructor ? onConstructor : onPrototype;
    names += (names.empty() ? "" : ",") + std::string(m.name);
  }
  EXPECT_EQ(enumerableFunctions(ctorExpr + ".prototype"), onPrototype);
  EXPECT_EQ(enumerableFunctions(ctorExpr), onConstructor);

  JSContext* context = cx();
  JSAutoRealm realm(context, global());
  JS::RootedValue ns(context), ctor(context), proto(context);
  ASSERT_TRUE(JS_GetProperty(context, JS::RootedObject(context, global()), "Zyn", &ns) && ns.isObject());
  ASSERT_TRUE(JS_GetProperty(context, JS::RootedObject(context, &ns.toObject()), c.scriptName, &ctor) &&
              ctor.isObject());
  JS::RootedObject ctorObj(context, &ctor.toObject());
  ASSERT_TRUE(JS_GetProperty(context, ctorObj, "prototype", &proto) && proto.isObject());
  JS::RootedObject protoObj(context, &proto.toObject());

  for (const Listed& m : c.listed) {
    SCOPED_TRACE(std::string(c.scriptName) + (m.onConstructor ? "." : ".prototype.") + m.name);
    JS::Rooted<mozilla::Maybe<JS::PropertyDescriptor>> desc(context);
    ASSERT_TRUE(JS_GetOwnPropertyDescriptor(context, m.onConstructor ? ctorObj : protoObj, m.name, &desc));
    ASSERT_TRUE(desc.isSome()) << "not an own property";
    EXPECT_TRUE(desc->enumerable());
    EXPECT_FALSE(desc->configurable()) << "permanent";
    EXPECT_TRUE(desc->writable());
    ASSERT_TRUE(desc->value().isObject());
    JSObject* fn = &desc->value().toObject();
    EXPECT_TRUE(JS_IsNativeFunction(fn, m.native)) << "not the listed native function";
    JSFunction* f = JS_GetObjectFunction(fn);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(JS_GetFunctionArity(f), m.nargs);
  }
}

INSTANTIATE_TEST_SUITE_P(Zyn, ZynMethodListsTest, ::testing::ValuesIn(kClasses),
                         [](const auto& info) { return std::string(info.param.scriptName); });

}  // namespace
