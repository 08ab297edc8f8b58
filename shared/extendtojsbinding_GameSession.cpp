// Script class `Zyn.GameSession` over the game session: no parent, counted constructor (0).
//
// Scripts use the session made by the static "InitNet" ("Instance", "SendRawData"); `new` and
// the "ctor" hook make further, separate sessions (engine objects, autoreleased).
// The registration also installs the session's script hooks: connect results and disconnects
// go to the global functions "OnNetConnectCallback" / "OnNetDisconnectCallback" with the code,
// received packets to "OnNetPacketHandle" with a Zyn.CommonFnArgs reader that lives only during
// that call.
#include "Classes/net/GameSession.h"
#include "engine/script/ClassBinding.h"
#include "engine/script/ScriptCall.h"
#include "engine/script/ScriptHost.h"
#include "shared/extendtojsbinding.h"
#include "shared/extendtojsbinding_methods.h"

#include <js/ValueArray.h>

namespace jsb = engine::jsb;

JSClass* jsb_GameSession_class = nullptr;
JS::PersistentRootedObject* jsb_GameSession_prototype = nullptr;

namespace {

const jsb::ClassSpec kGameSessionSpec = {"GameSession", "GameSession", "shared/extendtojsbinding",
                                         "js_extendtojsbinding_GameSession_"};

//------------------------------------------------------------------------------------------------
// [SECTION] Script hooks of the session
//------------------------------------------------------------------------------------------------
// Calls the global function `name` with one argument, made by `makeArg(cx, arg)`, when the
// script host runs and the function exists (the argument is made only then). A thrown error
// goes to the error reporter.
template <typename MakeArg>
void callSessionCallback(const char* name, MakeArg makeArg) {
  // The rule of every global callback; the lookup's own failures count as absent.
  jsb::callGlobalCallback(
      name, jsb::OnError::Report,
      [&makeArg](JSContext* cx, JS::RootedValueVector& args) {
        JS::RootedValue arg(cx);
        makeArg(cx, &arg);
        return args.append(arg);
      },
      jsb::OnError::Ignore);
}

void callWithCode(const char* name, int code) {
  callSessionCallback(name, [code](JSContext*, JS::MutableHandleValue arg) { arg.setInt32(code); });
}

// The reader's script object is made only for a handler that exists.
void callWithPacket(const char* name, CommonFnArgs* reader) {
  callSessionCallback(name, [reader](JSContext* cx, JS::MutableHandleValue arg) {
    if (JSObject* obj = jsb::getOrCreateObject(cx, reader)) {
      arg.setObject(*obj);
    } else {
      JS_ClearPendingException(cx);
      arg.setNull();
    }
  });
}

const GameSessionScriptHooks kHooks = {callWithCode, callWithPacket};

//------------------------------------------------------------------------------------------------
// [SECTION] Methods that need a word of conversion
//------------------------------------------------------------------------------------------------
// Scripts always get true: the outcome of a connect (a closed session's refusal included)
// reaches them only through the callbacks.
bool connectNewSock(GameSession* s, const std::string& host, uint32_t port) {
  s->ConnectNewSock(host.c_str(), port);
  return true;
}

void sendData(GameSession* s, uint32_t code, const std::string& data, uint32_t length) {
  s->SendData(code, data, length);
}

// "Instance" without a session writes the session's consistency line and gives null.
GameSession* instance() { return GameSession::Instance(); }

void sendRawData(uint32_t code, CommonFnArgs* args) { GameSession::SendRawData(code, args); }

}  // namespace

JSB_DEFINE_FINALIZE(extendtojsbinding, GameSession)
JSB_DEFINE_CONSTRUCTOR(extendtojsbinding, GameSession, ::engine::jsb::countedConstructor<GameSession, 0>)
JSB_DEFINE_LISTED(extendtojsbinding, GameSession, ZYN_GAMESESSION_METHODS)

void js_register_extendtojsbinding_GameSession(JSContext* cx, JS::HandleObject ns) {
  static const JSFunctionSpec methods[] = {JSB_LISTED_METHODS(extendtojsbinding, GameSession, ZYN_GAMESESSION_METHODS) JS_FS_END};
  static const JSFunctionSpec statics[] = {JSB_LISTED_STATICS(extendtojsbinding, GameSession, ZYN_GAMESESSION_METHODS) JS_FS_END};
  if (!jsb::registerNamedClass<GameSession>(cx, ns, kGameSessionSpec, js_extendtojsbinding_GameSession_constructor,
                                  methods, statics, js_extendtojsbinding_GameSession_finalize,
                                  &jsb_GameSession_class, &jsb_GameSession_prototype))
    return;
  GameSession::SetScriptHooks(&kHooks);
}
