// The script namespace `Zyn`: the game's own native classes for the scripts.
//
// register_all_extendtojsbinding is a registration callback of the script host (added after
// the engine's binding sets, so that parent prototypes such as engine::Sprite's exist). It finds
// the global property "Zyn" (a plain object is created when the property is undefined; an
// existing value is converted to an object and filled further) and registers the nine classes
// in this order: CommonFnArgs, VexaMovieClip, VexaMovieAction, AssetsMgr, GameAnalyticsMgr,
// GameSession, Math, OnlineSDKMgr, SkeletonMgr.
//
// Each class has its own file shared/extendtojsbinding_<NativeClass>.cpp defining its
// js_register_extendtojsbinding_<NativeClass>(cx, ns), written with engine/script/ClassBinding.h
// (see the example there; file tag "shared/extendtojsbinding", function prefix
// "js_extendtojsbinding_<NativeClass>_"). The classes' methods are listed once each, in
// shared/extendtojsbinding_methods.h; a file makes its native functions and its method tables
// from its class's list.
//
// Thread safety: GL thread only (inside the script host's start).
#pragma once

#include <jsapi.h>

void register_all_extendtojsbinding(JSContext* cx, JS::HandleObject global);

void js_register_extendtojsbinding_CommonFnArgs(JSContext* cx, JS::HandleObject ns);
void js_register_extendtojsbinding_VexaMovieClip(JSContext* cx, JS::HandleObject ns);
void js_register_extendtojsbinding_VexaMovieAction(JSContext* cx, JS::HandleObject ns);
void js_register_extendtojsbinding_ZynAssetsMgr(JSContext* cx, JS::HandleObject ns);
void js_register_extendtojsbinding_ZynGameAnalyticsMgr(JSContext* cx, JS::HandleObject ns);
void js_register_extendtojsbinding_GameSession(JSContext* cx, JS::HandleObject ns);
void js_register_extendtojsbinding_ZynMath(JSContext* cx, JS::HandleObject ns);
void js_register_extendtojsbinding_ZynOnlineSDKMgr(JSContext* cx, JS::HandleObject ns);
void js_register_extendtojsbinding_ZynSkeletonMgr(JSContext* cx, JS::HandleObject ns);
