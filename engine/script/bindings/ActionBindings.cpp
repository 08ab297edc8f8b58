// The engine's action classes in the script namespace `engine`.
//
// Classes (parent): Action, FiniteTimeAction (Action), ActionInterval (FiniteTimeAction) with
// Sequence, Spawn, Repeat, RepeatForever, DelayTime, MoveBy, MoveTo (MoveBy), ScaleTo, FadeTo,
// FadeIn, FadeOut, TintTo, RotateBy; ActionInstant (FiniteTimeAction) with CallFunc, Show, Hide,
// RemoveSelf, Place; Speed (Action), Follow (Action).
#include <jsapi.h>
#include <js/Array.h>
#include <js/Conversions.h>
#include <js/PropertyAndElement.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/2d/Node.h"
#include "engine/actions/Action.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/FollowAction.h"
#include "engine/script/ClassBinding.h"
#include "engine/script/EngineBindings.h"
#include "engine/script/ScriptCall.h"
#include "engine/script/ScriptHost.h"
#include "engine/script/bindings/CoreBindings.h"

namespace engine::jsb {

namespace {

// Every ClassSpec built by classNames carries this one path, so all the action classes report the
// same source name.
constexpr const char kFile[] = "engine/script/bindings/ActionBindings";

// The file name is filled in here, so a registration passes just the script name, the native name
// and the prefix. The aggregate is positional: swapping two strings would still compile, as they
// are all plain text pointers.
ClassSpec classNames(const char* scriptName, const char* nativeName, const char* prefix) {
  return ClassSpec{scriptName, nativeName, kFile, prefix};
}

ScriptHost* host() { return ScriptHost::getInstance(); }

// Entries that need no adapting point straight at the member function. The JS_FS_END entry must
// stay last, because the engine reads a JSFunctionSpec array up to that terminator and is given no
// length.
const JSFunctionSpec kActionMethods[] = {
    JSB_METHOD("isDone", Action, &Action::isDone, 0),
    JSB_METHOD("startWithTarget", Action, &Action::startWithTarget, 1),
    JSB_METHOD("stop", Action, &Action::stop, 0),
    JSB_METHOD("step", Action, &Action::step, 1),
    JSB_METHOD("update", Action, &Action::update, 1),
    JSB_METHOD("getTarget", Action, &Action::getTarget, 0),
    JSB_METHOD("getOriginalTarget", Action, &Action::getOriginalTarget, 0),
    JSB_METHOD("getTag", Action, &Action::getTag, 0),
    JSB_METHOD("setTag", Action, &Action::setTag, 1),
    JS_FS_END};

// A free function that takes the object as its first parameter can be bound like a member. Here
// that fixes the bound result type as FiniteTimeAction, whichever subclass the object belongs to.
FiniteTimeAction* finiteReverse(FiniteTimeAction* self) { return self->reverse(); }
const JSFunctionSpec kFiniteMethods[] = {
    JSB_METHOD("getDuration", FiniteTimeAction, &FiniteTimeAction::getDuration, 0),
    JSB_METHOD("setDuration", FiniteTimeAction, &FiniteTimeAction::setDuration, 1),
    JSB_METHOD("reverse", FiniteTimeAction, &finiteReverse, 0),
    JS_FS_END};

ActionInterval* intervalCreate(float d) { return ActionInterval::create(d); }
// The bool of initWithDuration is handed back as the script call's result, so a failed init shows
// up as a return value and not as an exception.
bool intervalInit(ActionInterval* self, float d) { return self->initWithDuration(d); }
const JSFunctionSpec kIntervalMethods[] = {
    JSB_METHOD("initWithDuration", ActionInterval, &intervalInit, 1),
    JSB_METHOD("getElapsed", ActionInterval, &ActionInterval::getElapsed, 0),
    JSB_CTOR_HOOK(ActionInterval),
    JS_FS_END};
const JSFunctionSpec kIntervalStatics[] = {
    JSB_STATIC("create", ActionInterval, &intervalCreate, 1), JS_FS_END};

// Sequence.create(a, b, ...) and Sequence.create([a, b, ...]); null entries are skipped.
bool collectActions(JSContext* cx, const JS::CallArgs& args, const CallSite& site,
                    std::vector<FiniteTimeAction*>* out) {
  // Reading an array element can run script and trigger a garbage collection, so the values are
  // held in a rooted vector until all of them have been read.
  JS::RootedValueVector values(cx);
  bool isArray = false;
  // The array form applies only when the array is the sole argument. create([a, b]) is unpacked to
  // a and b, while create([a], b) takes the other branch, where the array itself is then converted
  // as if it were an action.
  if (args.length() == 1 && args[0].isObject() && JS::IsArrayObject(cx, args[0], &isArray) &&
      isArray) {
    JS::RootedObject arr(cx, &args[0].toObject());
    uint32_t n = 0;
    // A false from the JS API means that an exception is already pending, so it is passed up
    // without raising a second one.
    if (!JS::GetArrayLength(cx, arr, &n)) return false;
    for (uint32_t i = 0; i < n; ++i) {
      JS::RootedValue v(cx);
      if (!JS_GetElement(cx, arr, i, &v) || !values.append(v)) return false;
    }
  } else {
    for (unsigned i = 0; i < args.length(); ++i)
      if (!values.append(args[i])) return false;
  }
  // Conversion starts only after the last element has been read, so no getter on the array can run
  // between collecting one native pointer and the next.
  for (size_t i = 0; i < values.length(); ++i) {
    // Holes in an array read as undefined and are dropped here too: [a, , b] yields two actions. A
    // list of nothing but nulls leaves the output empty, which listActionCreate checks for.
    if (values[i].isNullOrUndefined()) continue;
    void* c = nullptr;
    if (convertObjectArg(site, values[i], typeRecordOf<FiniteTimeAction>(), false, &c) !=
        ArgStatus::Ok)
      return false;
    // The converter writes an untyped pointer in canonical form, so fromCanonical has to turn it
    // back into the typed one; a plain cast could give a wrong address where a class has several
    // bases.
    out->push_back(fromCanonical<FiniteTimeAction>(c));
  }
  return true;
}

template <typename T>
bool listActionCreate(JSContext* cx, unsigned argc, JS::Value* vp) {
  // Shared body of Sequence.create and Spawn.create. T selects both the type record used in error
  // reports and the native create that receives the list.
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  CallSite site{cx, args, typeRecordOf<T>(), 1};
  // No argument at all is a wrong argument count. create(null) and create([]) pass this test and
  // end in the processing error below, once the list turns out to be empty.
  if (argc == 0) return raiseArgCount(cx);
  std::vector<FiniteTimeAction*> actions;
  if (!collectActions(cx, args, site, &actions)) return false;
  if (actions.empty()) return site.fail(kErrorProcessingArguments);
  return toValue(cx, T::create(actions), args.rval());
}

// The thin wrappers from here on give each create one exact signature. The binding macros take a
// function pointer, and the address of an overloaded native create, or of one with default
// parameters, would not say which form is meant.
Repeat* repeatCreate(FiniteTimeAction* a, uint32_t times) { return Repeat::create(a, times); }
RepeatForever* repeatForeverCreate(ActionInterval* a) { return RepeatForever::create(a); }
DelayTime* delayCreate(float d) { return DelayTime::create(d); }
// The point form and the form with separate coordinates reach the same native create: create(1, p)
// with p = (10, 20) equals create(1, 10, 20).
MoveBy* moveByCreate(float d, Vec2 p) { return MoveBy::create(d, p); }
MoveBy* moveByCreateXY(float d, float x, float y) { return MoveBy::create(d, Vec2(x, y)); }
MoveTo* moveToCreate(float d, Vec2 p) { return MoveTo::create(d, p); }
MoveTo* moveToCreateXY(float d, float x, float y) { return MoveTo::create(d, Vec2(x, y)); }
// The single factor goes to the one-factor native create and is not doubled into two factors here,
// so how it applies to both axes is left to the engine.
ScaleTo* scaleToCreate(float d, float s) { return ScaleTo::create(d, s); }
ScaleTo* scaleToCreateXY(float d, float sx, float sy) { return ScaleTo::create(d, sx, sy); }
// The parameter type sets the range: the native side receives a whole number from 0 to 255, as do
// the three colour parts of tintToCreate.
FadeTo* fadeToCreate(float d, uint8_t o) { return FadeTo::create(d, o); }
FadeIn* fadeInCreate(float d) { return FadeIn::create(d); }
FadeOut* fadeOutCreate(float d) { return FadeOut::create(d); }
TintTo* tintToCreate(float d, uint8_t r, uint8_t g, uint8_t b) { return TintTo::create(d, r, g, b); }
RotateBy* rotateByCreate(float d, float angle) { return RotateBy::create(d, angle); }
Show* showCreate() { return Show::create(); }
Hide* hideCreate() { return Hide::create(); }
RemoveSelf* removeSelfCreate() { return RemoveSelf::create(); }
// The point is taken apart so that both forms of Place.create end in the same two-number call.
Place* placeCreate(Vec2 p) { return Place::create(p.x, p.y); }
Place* placeCreateXY(float x, float y) { return Place::create(x, y); }
// The inner action has to be an ActionInterval. An instant action such as Show is a
// FiniteTimeAction too but sits on another branch, so it does not fit this parameter.
Speed* speedCreate(ActionInterval* a, float s) { return Speed::create(a, s); }
FollowAction* followCreate1(Node* n) { return FollowAction::create(n); }
// Without a rectangle the one-argument native create is used; no empty Rect is made up in its
// place, so the engine can tell the two cases apart.
FollowAction* followCreate2(Node* n, Rect r) { return FollowAction::create(n, r); }

// Sequence and Spawn take any number of arguments, which a fixed C++ signature cannot express.
// They are therefore bound as raw natives that read the CallArgs themselves.
const JSFunctionSpec kSequenceStatics[] = {JSB_NATIVE("create", listActionCreate<Sequence>, 1),
                                           JS_FS_END};
const JSFunctionSpec kSpawnStatics[] = {JSB_NATIVE("create", listActionCreate<Spawn>, 1),
                                        JS_FS_END};
const JSFunctionSpec kRepeatStatics[] = {JSB_STATIC("create", Repeat, &repeatCreate, 2), JS_FS_END};
const JSFunctionSpec kRepeatForeverStatics[] = {
    JSB_STATIC("create", RepeatForever, &repeatForeverCreate, 1), JS_FS_END};
const JSFunctionSpec kDelayStatics[] = {JSB_STATIC("create", DelayTime, &delayCreate, 1),
                                        JS_FS_END};
// The two forms differ in argument count, 2 for a point and 3 for coordinates. A further form with
// one of these counts would need another way to be told apart.
const JSFunctionSpec kMoveByStatics[] = {
    JSB_STATIC_OVERLOADS("create", MoveBy, 2, &moveByCreate, &moveByCreateXY), JS_FS_END};
const JSFunctionSpec kMoveToStatics[] = {
    JSB_STATIC_OVERLOADS("create", MoveTo, 2, &moveToCreate, &moveToCreateXY), JS_FS_END};
const JSFunctionSpec kScaleToStatics[] = {
    JSB_STATIC_OVERLOADS("create", ScaleTo, 2, &scaleToCreate, &scaleToCreateXY), JS_FS_END};
const JSFunctionSpec kFadeToStatics[] = {JSB_STATIC("create", FadeTo, &fadeToCreate, 2), JS_FS_END};
const JSFunctionSpec kFadeInStatics[] = {JSB_STATIC("create", FadeIn, &fadeInCreate, 1), JS_FS_END};
const JSFunctionSpec kFadeOutStatics[] = {JSB_STATIC("create", FadeOut, &fadeOutCreate, 1),
                                          JS_FS_END};
const JSFunctionSpec kTintToStatics[] = {JSB_STATIC("create", TintTo, &tintToCreate, 4), JS_FS_END};
const JSFunctionSpec kRotateByStatics[] = {JSB_STATIC("create", RotateBy, &rotateByCreate, 2),
                                           JS_FS_END};
const JSFunctionSpec kShowStatics[] = {JSB_STATIC("create", Show, &showCreate, 0), JS_FS_END};
const JSFunctionSpec kHideStatics[] = {JSB_STATIC("create", Hide, &hideCreate, 0), JS_FS_END};
const JSFunctionSpec kRemoveSelfStatics[] = {JSB_STATIC("create", RemoveSelf, &removeSelfCreate, 0),
                                             JS_FS_END};
// One argument means a point and two mean x and y, as there is no duration in front.
const JSFunctionSpec kPlaceStatics[] = {
    JSB_STATIC_OVERLOADS("create", Place, 1, &placeCreate, &placeCreateXY), JS_FS_END};
const JSFunctionSpec kSpeedMethods[] = {
    JSB_METHOD("getSpeed", Speed, &Speed::getSpeed, 0),
    JSB_METHOD("setSpeed", Speed, &Speed::setSpeed, 1),
    JS_FS_END};
const JSFunctionSpec kSpeedStatics[] = {JSB_STATIC("create", Speed, &speedCreate, 2), JS_FS_END};
const JSFunctionSpec kFollowMethods[] = {
    JSB_METHOD("SetSpeedData", FollowAction, &FollowAction::SetSpeedData, 1), JS_FS_END};
const JSFunctionSpec kFollowStatics[] = {
    JSB_STATIC_OVERLOADS("create", FollowAction, 1, &followCreate1, &followCreate2), JS_FS_END};

// CallFunc.create(fn[, target[, data]]): fn.call(target, node, data) when the action runs. The
// function, target and data stay rooted while the action lives.
constexpr const char kCallFuncRoot[] = "CallFunc";

// The native action is given a closure that holds no script value, only a shared root id. The
// script values sit in one holder object that is rooted under the action's address, so the
// collector sees them through the root.
bool callFuncCreate(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  CallSite site{cx, args, typeRecordOf<CallFunc>(), 1};
  if (argc < 1 || argc > 3) return raiseArgCount(cx);
  if (!args[0].isObject() || !JS::IsCallable(&args[0].toObject()))
    return site.fail(kErrorProcessingArguments);
  // The data argument is kept in a holder object so any value can be rooted.
  JS::RootedObject holder(cx, JS_NewPlainObject(cx));
  if (!holder) return false;
  // Only arguments that were passed become properties. For create(fn) the later reads of "target"
  // and "data" find nothing and give undefined, so the function runs with an undefined this and
  // data.
  if (!JS_SetProperty(cx, holder, "fn", args[0]) ||
      (argc > 1 && !JS_SetProperty(cx, holder, "target", args[1])) ||
      (argc > 2 && !JS_SetProperty(cx, holder, "data", args[2])))
    return false;
  // The closure must exist before the action does, but the root needs the action's address as its
  // owner. This shared cell breaks the circle: it starts at 0 and receives the id once the action
  // has been created and the holder rooted.
  auto call = std::make_shared<RootId>(0);
  CallFunc* action = CallFunc::create([call](Node* node) {
    JSContext* cx = host()->getGlobalContext();
    // An id of 0 means that the holder has not been rooted, and without a global context there is
    // nothing to run script in. Either way the action does nothing.
    if (!cx || !*call) return;
    JS::RootedObject h(cx, rootedObject(*call));
    // The root may be gone although the id is still set; the call is then dropped without an
    // error.
    if (!h) return;
    JS::RootedValue fn(cx), target(cx), data(cx);
    if (!JS_GetProperty(cx, h, "fn", &fn) || !JS_GetProperty(cx, h, "target", &target) ||
        !JS_GetProperty(cx, h, "data", &data)) {
      // The closure returns void to native code, so no caller could receive the exception. It is
      // reported here so that it does not stay pending on the context.
      host()->reportPendingException();
      return;
    }
    JS::RootedValueArray<2> callArgs(cx);
    // The raw object pointer goes into the rooted array right away. Any call that can collect
    // garbage, placed between these two lines, could leave it dangling.
    JSObject* nodeObj = getOrCreateObject(cx, node);
    callArgs[0].set(nodeObj ? JS::ObjectValue(*nodeObj) : JS::NullValue());
    callArgs[1].set(data);
    JS::RootedValue ignored(cx);
    callFunctionValue(cx, target, fn, callArgs, &ignored);
  });
  // When the native create fails, script gets the conversion of a null pointer. Nothing has been
  // rooted yet, so the holder is simply collected.
  if (!action) return toValue(cx, static_cast<CallFunc*>(nullptr), args.rval());
  *call = addRoot(cx, holder, kCallFuncRoot, canonicalPointer(action));
  return toValue(cx, action, args.rval());
}
const JSFunctionSpec kCallFuncStatics[] = {JSB_NATIVE("create", callFuncCreate, 1), JS_FS_END};

}  // namespace

// A class has to come after its parent, since registerClass names the parent as its second type:
// ActionInterval precedes Sequence, MoveBy precedes MoveTo, and ActionInstant precedes CallFunc.
// Keep this when adding or moving an entry.
void registerActionClasses(JSContext* cx, JS::HandleObject ns) {
  constexpr unsigned kAttrs = kClassPropertyAttrs;
  registerClass<Action>(cx, ns, classNames("Action", "engine::Action", "js_engine_Action_"),
                        noConstructor, kActionMethods, nullptr, kAttrs);
  registerClass<FiniteTimeAction, Action>(
      cx, ns, classNames("FiniteTimeAction", "engine::FiniteTimeAction", "js_engine_FiniteTimeAction_"),
      noConstructor, kFiniteMethods, nullptr, kAttrs);
  // This is the one action class here registered with a constructor; the others pass noConstructor
  // and offer their static create, if they have one.
  registerClass<ActionInterval, FiniteTimeAction>(
      cx, ns, classNames("ActionInterval", "engine::ActionInterval", "js_engine_ActionInterval_"),
      countedConstructor<ActionInterval, 0>, kIntervalMethods, kIntervalStatics, kAttrs);
  registerClass<Sequence, ActionInterval>(cx, ns,
                                          classNames("Sequence", "engine::Sequence", "js_engine_Sequence_"),
                                          noConstructor, nullptr, kSequenceStatics, kAttrs);
  registerClass<Spawn, ActionInterval>(cx, ns, classNames("Spawn", "engine::Spawn", "js_engine_Spawn_"),
                                       noConstructor, nullptr, kSpawnStatics, kAttrs);
  registerClass<Repeat, ActionInterval>(cx, ns, classNames("Repeat", "engine::Repeat", "js_engine_Repeat_"),
                                        noConstructor, nullptr, kRepeatStatics, kAttrs);
  registerClass<RepeatForever, ActionInterval>(
      cx, ns, classNames("RepeatForever", "engine::RepeatForever", "js_engine_RepeatForever_"),
      noConstructor, nullptr, kRepeatForeverStatics, kAttrs);
  registerClass<DelayTime, ActionInterval>(
      cx, ns, classNames("DelayTime", "engine::DelayTime", "js_engine_DelayTime_"), noConstructor,
      nullptr, kDelayStatics, kAttrs);
  registerClass<MoveBy, ActionInterval>(cx, ns, classNames("MoveBy", "engine::MoveBy", "js_engine_MoveBy_"),
                                        noConstructor, nullptr, kMoveByStatics, kAttrs);
  // The parent is MoveBy and not ActionInterval, so a MoveTo is also accepted where a MoveBy is
  // expected. It adds only its own static create.
  registerClass<MoveTo, MoveBy>(cx, ns, classNames("MoveTo", "engine::MoveTo", "js_engine_MoveTo_"),
                                noConstructor, nullptr, kMoveToStatics, kAttrs);
  registerClass<ScaleTo, ActionInterval>(cx, ns,
                                         classNames("ScaleTo", "engine::ScaleTo", "js_engine_ScaleTo_"),
                                         noConstructor, nullptr, kScaleToStatics, kAttrs);
  registerClass<FadeTo, ActionInterval>(cx, ns, classNames("FadeTo", "engine::FadeTo", "js_engine_FadeTo_"),
                                        noConstructor, nullptr, kFadeToStatics, kAttrs);
  // FadeIn and FadeOut derive from ActionInterval, so for script neither of them is a FadeTo.
  registerClass<FadeIn, ActionInterval>(cx, ns, classNames("FadeIn", "engine::FadeIn", "js_engine_FadeIn_"),
                                        noConstructor, nullptr, kFadeInStatics, kAttrs);
  registerClass<FadeOut, ActionInterval>(cx, ns,
                                         classNames("FadeOut", "engine::FadeOut", "js_engine_FadeOut_"),
                                         noConstructor, nullptr, kFadeOutStatics, kAttrs);
  registerClass<TintTo, ActionInterval>(cx, ns, classNames("TintTo", "engine::TintTo", "js_engine_TintTo_"),
                                        noConstructor, nullptr, kTintToStatics, kAttrs);
  registerClass<RotateBy, ActionInterval>(cx, ns,
                                          classNames("RotateBy", "engine::RotateBy", "js_engine_RotateBy_"),
                                          noConstructor, nullptr, kRotateByStatics, kAttrs);
  // With no methods or statics of its own, this class serves as the common parent of the instant
  // actions registered after it.
  registerClass<ActionInstant, FiniteTimeAction>(
      cx, ns, classNames("ActionInstant", "engine::ActionInstant", "js_engine_ActionInstant_"),
      noConstructor, nullptr, nullptr, kAttrs);
  registerClass<CallFunc, ActionInstant>(cx, ns,
                                         classNames("CallFunc", "engine::CallFunc", "js_engine_CallFunc_"),
                                         noConstructor, nullptr, kCallFuncStatics, kAttrs);
  registerClass<Show, ActionInstant>(cx, ns, classNames("Show", "engine::Show", "js_engine_Show_"),
                                     noConstructor, nullptr, kShowStatics, kAttrs);
  registerClass<Hide, ActionInstant>(cx, ns, classNames("Hide", "engine::Hide", "js_engine_Hide_"),
                                     noConstructor, nullptr, kHideStatics, kAttrs);
  registerClass<RemoveSelf, ActionInstant>(
      cx, ns, classNames("RemoveSelf", "engine::RemoveSelf", "js_engine_RemoveSelf_"), noConstructor,
      nullptr, kRemoveSelfStatics, kAttrs);
  registerClass<Place, ActionInstant>(cx, ns, classNames("Place", "engine::Place", "js_engine_Place_"),
                                      noConstructor, nullptr, kPlaceStatics, kAttrs);
  registerClass<Speed, Action>(cx, ns, classNames("Speed", "engine::Speed", "js_engine_Speed_"),
                               noConstructor, kSpeedMethods, kSpeedStatics, kAttrs);
  // The script name differs from the native one: scripts use engine.Follow, while the C++ type is
  // FollowAction.
  registerClass<FollowAction, Action>(cx, ns,
                                      classNames("Follow", "engine::FollowAction", "js_engine_Follow_"),
                                      noConstructor, kFollowMethods, kFollowStatics, kAttrs);
}

}  // namespace engine::jsb
