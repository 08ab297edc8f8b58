// The methods of the script classes of the namespace `Zyn`, each listed once.
//
// One list per class, in the order of its method tables: (kind, script name, declared argument
// count, native function(s)); see "A class's methods listed once" in engine/script/ClassBinding.h.
// The class's binding file (shared/extendtojsbinding_<NativeClass>.cpp) expands its list twice:
// into its native functions js_extendtojsbinding_<NativeClass>_<script name> and into its method
// tables. Functions named here without a class are that file's helpers, and the lists expand only
// where they are visible.
//
// Thread safety: declarations only.
#pragma once

// Zyn.CommonFnArgs (the string helpers are its binding file's).
#define ZYN_COMMONFNARGS_METHODS(X, b, C)                             \
  X(b, C, METHOD, WriteByte, 1, &CommonFnArgs::WriteByte)             \
  X(b, C, METHOD, WriteInt8, 1, &CommonFnArgs::WriteInt8)             \
  X(b, C, METHOD, WriteWord, 1, &CommonFnArgs::WriteWord)             \
  X(b, C, METHOD, WriteInt16, 1, &CommonFnArgs::WriteInt16)           \
  X(b, C, METHOD, WriteDWord, 1, &CommonFnArgs::WriteDWord)           \
  X(b, C, METHOD, WriteInt, 1, &CommonFnArgs::WriteInt)               \
  X(b, C, METHOD, WriteInt64, 1, &CommonFnArgs::WriteInt64)           \
  X(b, C, METHOD, WriteFloat, 1, &CommonFnArgs::WriteFloat)           \
  X(b, C, METHOD, WriteDouble, 1, &CommonFnArgs::WriteDouble)         \
  X(b, C, METHOD, WriteString, 1, &writeString)                       \
  X(b, C, METHOD, WriteCString, 1, &writeCString)                     \
  X(b, C, METHOD, WriteStream, 2, &writeStream)                       \
  X(b, C, METHOD, ReadByte, 0, &CommonFnArgs::ReadByte)               \
  X(b, C, METHOD, ReadInt8, 0, &CommonFnArgs::ReadInt8)               \
  X(b, C, METHOD, ReadWord, 0, &CommonFnArgs::ReadWord)               \
  X(b, C, METHOD, ReadInt16, 0, &CommonFnArgs::ReadInt16)             \
  X(b, C, METHOD, ReadDWord, 0, &CommonFnArgs::ReadDWord)             \
  X(b, C, METHOD, ReadInt, 0, &CommonFnArgs::ReadInt)                 \
  X(b, C, METHOD, ReadInt64, 0, &CommonFnArgs::ReadInt64)             \
  X(b, C, METHOD, ReadFloat, 0, &CommonFnArgs::ReadFloat)             \
  X(b, C, METHOD, ReadDouble, 0, &CommonFnArgs::ReadDouble)           \
  X(b, C, METHOD_OVERLOADS, ReadString, 0, &readCounted, &readCountN) \
  X(b, C, METHOD, ReadCString, 0, &readCString)                       \
  X(b, C, METHOD, Enough, 1, &CommonFnArgs::Enough)                   \
  X(b, C, CTOR_HOOK, ctor, 0)

// Zyn.VexaMovieClip.
#define ZYN_VEXAMOVIECLIP_METHODS(X, b, C)                           \
  X(b, C, METHOD, setScaleX, 1, &VexaMovieClip::setScaleX)           \
  X(b, C, METHOD, setScaleY, 1, &VexaMovieClip::setScaleY)           \
  X(b, C, METHOD, SetWingSuit, 2, &VexaMovieClip::SetWingSuit)       \
  X(b, C, METHOD, setOpacity, 1, &VexaMovieClip::setOpacity)         \
  X(b, C, METHOD, IsActionExist, 1, &VexaMovieClip::IsActionExist)   \
  X(b, C, METHOD, ChangePartSuit, 2, &VexaMovieClip::ChangePartSuit) \
  X(b, C, METHOD, ChangeSkeSuit, 3, &VexaMovieClip::ChangeSkeSuit)   \
  X(b, C, METHOD, setColor, 1, &VexaMovieClip::setColor)             \
  X(b, C, CTOR_HOOK, ctor, 0)                                        \
  X(b, C, STATIC, create, 2, &VexaMovieClip::create)

// Zyn.VexaMovieAction: no instance methods and no "ctor" hook.
#define ZYN_VEXAMOVIEACTION_METHODS(X, b, C)                                                    \
  X(b, C, STATIC_OVERLOADS, create, 2,                                                          \
      static_cast<VexaMovieAction* (*)(VexaMovieClip*, std::string)>(&VexaMovieAction::create), \
      static_cast<VexaMovieAction* (*)(VexaMovieClip*, std::string, bool)>(&VexaMovieAction::create), \
      static_cast<VexaMovieAction* (*)(VexaMovieClip*, std::string, bool, unsigned int)>(&VexaMovieAction::create))

// Zyn.AssetsMgr.
#define ZYN_ZYNASSETSMGR_METHODS(X, b, C)                                       \
  X(b, C, METHOD, CheckNeedUpdate, 1, &ZynAssetsMgr::CheckNeedUpdate)           \
  X(b, C, METHOD_OVERLOADS, StartDownLoad, 2, &startDownLoad2, &startDownLoad3) \
  X(b, C, METHOD, GetCurDownState, 0, &ZynAssetsMgr::GetCurDownState)           \
  X(b, C, METHOD, GetTotalFiles, 0, &ZynAssetsMgr::GetTotalFiles)               \
  X(b, C, METHOD, SetExtenPath, 1, &ZynAssetsMgr::SetExtenPath)                 \
  X(b, C, METHOD, GetTotalByte, 0, &ZynAssetsMgr::GetTotalByte)                 \
  X(b, C, METHOD, GetCompleteFile, 0, &ZynAssetsMgr::GetCompleteFile)           \
  X(b, C, METHOD, GetDownProgress, 0, &ZynAssetsMgr::GetDownProgress)           \
  X(b, C, METHOD, DownloadfileTo, 2, &ZynAssetsMgr::DownloadfileTo)             \
  X(b, C, METHOD, GetCurVersion, 0, &ZynAssetsMgr::GetCurVersion)               \
  X(b, C, METHOD, GetLastErrorCode, 0, &ZynAssetsMgr::GetLastErrorCode)         \
  X(b, C, CTOR_HOOK, ctor, 0)                                                   \
  X(b, C, STATIC, GetInstance, 0, &ZynAssetsMgr::GetInstance)                   \
  X(b, C, STATIC, DestroyInstance, 0, &ZynAssetsMgr::DestroyInstance)

// Zyn.GameAnalyticsMgr (Mgr: the native class).
#define ZYN_ZYNGAMEANALYTICSMGR_METHODS(X, b, C)                                          \
  X(b, C, METHOD, HandleOpenUrl, 1, &Mgr::HandleOpenUrl)                                  \
  X(b, C, METHOD, DidBecomeActive, 0, &Mgr::DidBecomeActive)                              \
  X(b, C, METHOD, RequestFacebookId, 1, &Mgr::RequestFacebookId)                          \
  X(b, C, METHOD, RequestFacebookFriends, 0, &Mgr::RequestFacebookFriends)                \
  X(b, C, METHOD, GetConfigParams, 1, &Mgr::GetConfigParams)                              \
  X(b, C, METHOD, StopAnalyticsSystem, 0, &Mgr::StopAnalyticsSystem)                      \
  X(b, C, METHOD, ReportMission, 3, &Mgr::ReportMission)                                  \
  X(b, C, METHOD_OVERLOADS, sendSocialEvent, 3,                                           \
      static_cast<void (Mgr::*)(const char*, const char*, const char*, const char*, const char*, int)>(&Mgr::sendSocialEvent), \
      static_cast<void (Mgr::*)(const char*, const char*, int)>(&Mgr::sendSocialEvent))   \
  X(b, C, METHOD_OVERLOADS, PushEvent, 2,                                                 \
      static_cast<void (Mgr::*)(const char*, const char*, const char*)>(&Mgr::PushEvent), \
      static_cast<void (Mgr::*)(const char*, const char*)>(&Mgr::PushEvent))              \
  X(b, C, METHOD, autorelease, 0, &autoreleaseNothing)                                    \
  X(b, C, METHOD, SendSocialSDKMSG, 1, &Mgr::SendSocialSDKMSG)                            \
  X(b, C, METHOD, SendFacebookIdMSG, 2, &Mgr::SendFacebookIdMSG)                          \
  X(b, C, METHOD, StartAnalyticsSystem, 0, &Mgr::StartAnalyticsSystem)                    \
  X(b, C, METHOD, ReportPlayerInfo, 3, &Mgr::ReportPlayerInfo)                            \
  X(b, C, METHOD, PushEventCount, 3, &Mgr::PushEventCount)                                \
  X(b, C, CTOR_HOOK, ctor, 0)                                                             \
  X(b, C, STATIC, sharedAnalyticsMgr, 0, &Mgr::sharedAnalyticsMgr)                        \
  X(b, C, STATIC, purgeSharedAnalyticsMgr, 0, &Mgr::purgeSharedAnalyticsMgr)

// Zyn.GameSession (the helpers convert a word; they are its binding file's).
#define ZYN_GAMESESSION_METHODS(X, b, C)                                                 \
  X(b, C, METHOD, IsActive, 0, &GameSession::IsActive)                                   \
  X(b, C, METHOD, ConnectNewSock, 2, &connectNewSock)                                    \
  X(b, C, METHOD, ReleaseGameSock, 0, &GameSession::ReleaseGameSock)                     \
  X(b, C, METHOD, SendData, 3, &sendData)                                                \
  X(b, C, METHOD, BeginUpdateTick, 0, &GameSession::BeginUpdateTick)                     \
  X(b, C, METHOD, EndUpdateTick, 0, &GameSession::EndUpdateTick)                         \
  X(b, C, METHOD, BeginUpdateConnectingTick, 0, &GameSession::BeginUpdateConnectingTick) \
  X(b, C, METHOD, EndUpdateConnectingTick, 0, &GameSession::EndUpdateConnectingTick)     \
  X(b, C, CTOR_HOOK, ctor, 0)                                                            \
  X(b, C, STATIC, InitNet, 0, &GameSession::InitNet)                                     \
  X(b, C, STATIC, CloseNet, 0, &GameSession::CloseNet)                                   \
  X(b, C, STATIC, Instance, 0, &instance)                                                \
  X(b, C, STATIC, SendRawData, 2, &sendRawData)

// Zyn.Math.
#define ZYN_ZYNMATH_METHODS(X, b, C)                                           \
  X(b, C, METHOD, autorelease, 0, &ZynMath::autorelease)                       \
  X(b, C, CTOR_HOOK, ctor, 0)                                                  \
  X(b, C, STATIC, loadFormulaToMap, 3, &ZynMath::loadFormulaToMap)             \
  X(b, C, STATIC, clearFormula, 0, &ZynMath::clearFormula)                     \
  X(b, C, STATIC_OVERLOADS, getValue, 2,                                       \
      static_cast<double (*)(std::string, int)>(&ZynMath::getValue),           \
      static_cast<double (*)(std::string, int, int)>(&ZynMath::getValue),      \
      static_cast<double (*)(std::string, int, int, int)>(&ZynMath::getValue))

// Zyn.OnlineSDKMgr (Mgr: the native class).
#define ZYN_ZYNONLINESDKMGR_METHODS(X, b, C)                                 \
  X(b, C, METHOD, LoginAccount, 0, &Mgr::LoginAccount)                       \
  X(b, C, METHOD, HandleOpenUrl, 2, &Mgr::HandleOpenUrl)                     \
  X(b, C, METHOD, GetValueForKey, 1, &Mgr::GetValueForKey)                   \
  X(b, C, METHOD, SetRoleId, 2, &Mgr::SetRoleId)                             \
  X(b, C, METHOD, ShowUserCenter, 0, &Mgr::ShowUserCenter)                   \
  X(b, C, METHOD, SwitchAccount, 0, &Mgr::SwitchAccount)                     \
  X(b, C, METHOD, ShowToolBar, 1, &Mgr::ShowToolBar)                         \
  X(b, C, METHOD, StartOnlineSDKSystem, 0, &Mgr::StartOnlineSDKSystem)       \
  X(b, C, METHOD, IsLogined, 0, &Mgr::IsLogined)                             \
  X(b, C, METHOD, BuyGoods, 0, &Mgr::BuyGoods)                               \
  X(b, C, METHOD, StopOnlineSDKSystem, 0, &Mgr::StopOnlineSDKSystem)         \
  X(b, C, METHOD, AppFlyerTrackEvent, 2, &Mgr::AppFlyerTrackEvent)           \
  X(b, C, METHOD, SendOnlineSDKMSG, 2, &Mgr::SendOnlineSDKMSG)               \
  X(b, C, METHOD, SetServerId, 2, &Mgr::SetServerId)                         \
  X(b, C, METHOD, OnWillEnterForeground, 0, &Mgr::OnWillEnterForeground)     \
  X(b, C, METHOD, autorelease, 0, &autoreleaseNothing)                       \
  X(b, C, METHOD, DidBecomeActive, 0, &Mgr::DidBecomeActive)                 \
  X(b, C, METHOD, LogoutAccount, 0, &Mgr::LogoutAccount)                     \
  X(b, C, METHOD, SetValueForKey, 2, &Mgr::SetValueForKey)                   \
  X(b, C, CTOR_HOOK, ctor, 0)                                                \
  X(b, C, STATIC, sharedOnlineSDKMgr, 0, &Mgr::sharedOnlineSDKMgr)           \
  X(b, C, STATIC, purgeSharedOnlineSDKMgr, 0, &Mgr::purgeSharedOnlineSDKMgr)

// Zyn.SkeletonMgr.
#define ZYN_ZYNSKELETONMGR_METHODS(X, b, C)                                                         \
  X(b, C, METHOD, InitSkeletonDatas, 0, &ZynSkeletonMgr::InitSkeletonDatas)                         \
  X(b, C, METHOD, CleanSkeletonData, 1, &ZynSkeletonMgr::CleanSkeletonData)                         \
  X(b, C, METHOD, AddSkeletonPart, 2, &ZynSkeletonMgr::AddSkeletonPart)                             \
  X(b, C, METHOD, autorelease, 0, &autoreleaseNothing)                                              \
  X(b, C, METHOD, MakeSkeletonData, 1, &ZynSkeletonMgr::MakeSkeletonData)                           \
  X(b, C, CTOR_HOOK, ctor, 0)                                                                       \
  X(b, C, STATIC, sharedSkeletonMgr, 0, &ZynSkeletonMgr::sharedSkeletonMgr)                         \
  X(b, C, STATIC, setLayerAndChildTouchPriority, 2, &ZynSkeletonMgr::setLayerAndChildTouchPriority) \
  X(b, C, STATIC, purgeSharedSkeletonMgr, 0, &ZynSkeletonMgr::purgeSharedSkeletonMgr)
