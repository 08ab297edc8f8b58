// GameSession: the game's one connection to its game server, as the scripts see it.
//
// The session owns at most one GameSocket. It connects, frames what scripts send, drives the
// socket from two scheduler ticks (the connecting check every frame while a connect is under
// way, the session tick every 0.03 s while connected) and hands every received packet, connect
// result and disconnect to the global script functions:
//   "OnNetConnectCallback"(0 connected | 1 time-out | 2 failed | 3 wait failed | 4 failed at once)
//   "OnNetDisconnectCallback"(10 closed here | 11 send failed | 12 receive failed / peer closed)
//   "OnNetPacketHandle"(reader over message code and payload)
// The calls go through the script hooks that the script binding installs (SetScriptHooks);
// without hooks the events are not reported and received packets are freed.
//
// Re-entrancy: the callbacks run synchronously inside the session's and the socket's
// operations. A script may call ReleaseGameSock, ConnectNewSock, CloseNet or InitNet from inside
// any of them; no socket or session is used after it was destroyed:
//   - ReleaseGameSock takes the socket from the session before it reports the disconnect, so a
//     script that connects again from inside "OnNetDisconnectCallback" keeps its new socket;
//   - ConnectNewSock whose release of the old socket made a script connect (or close the
//     session) does not connect a second time: the request the script made last wins;
//   - a closed session refuses ConnectNewSock and the Begin...Tick calls, and the scheduler
//     never calls a destroyed session.
//
// Thread safety: none; everything runs on the GL thread.
#pragma once

#include "Classes/net/CommonFnArgs.h"
#include "Classes/net/DestroyGuard.h"
#include "Classes/net/PacketBuff.h"
#include "Classes/net/PacketQueue.h"
#include "engine/base/Ref.h"

#include <string>

class GameSocket;

constexpr const char* kGameSessionSource = "Classes/net/GameSession.cpp";

// How the session reaches the scripts. Installed by the script binding of GameSession.
struct GameSessionScriptHooks {
  // Calls the global function `name` with one integer argument, when the global object has a
  // property of that name that is not undefined.
  void (*callWithCode)(const char* name, int code);
  // Calls "OnNetPacketHandle" with the reader's script object the same way.
  void (*callWithPacket)(const char* name, CommonFnArgs* reader);
};

// Calls the global script function `name` with `code` (through the installed hooks).
void OnJSCallbackHandle(const char* name, int code);

class GameSession : public engine::Ref {
 public:
  static constexpr unsigned kRingSize = 16384;
  static constexpr float kUpdateInterval = 0.03f;
  static constexpr const char* kUpdateTickKey = "GameSession::UpdateTick";
  static constexpr const char* kConnectingTickKey = "GameSession::UpdateConnectingTick";

  static GameSession* s_pGameSession;

  // Creates a new session and makes it the session of the process. A second call replaces the
  // reference without closing the first session (scripts close it before).
  static void InitNet();
  // Closes and releases the session, if any, and clears the reference.
  static void CloseNet();
  // The session; null (and the consistency line "Instance" 30) when there is none.
  static GameSession* Instance();
  // Sends the bytes a script wrote under `code`. Refused (consistency line, nothing sent) without
  // a session, for a null stream or one without a byte block, and for more than 65,531 bytes.
  static void SendRawData(unsigned code, CommonFnArgs* args);

  // Installs the script hooks (null: none).
  static void SetScriptHooks(const GameSessionScriptHooks* hooks);
  static const GameSessionScriptHooks* GetScriptHooks();

  GameSession();
  ~GameSession() override;

  bool IsActive() const;
  // Releases the current socket, then connects a new one to `host` and the low 16 bits of
  // `port`. The outcome arrives through the callbacks, possibly before this returns. Returns
  // false only on a closed session.
  bool ConnectNewSock(const char* host, unsigned port);
  // Ends and destroys the socket; "OnNetDisconnectCallback"(10) when it was connecting or
  // connected.
  void ReleaseGameSock();
  // Frames `length` bytes of `data` (zeros when `data` is null) under `code` and sends them.
  // More than 65,531 bytes cannot be framed: refused with a consistency line, nothing sent.
  void SendData(unsigned code, const char* data, unsigned length);
  // The scripts' form: `length` bytes from the start of `data`; a length beyond the string is
  // refused (consistency line, nothing sent), so no byte outside it is read.
  void SendData(unsigned code, const std::string& data, unsigned length);
  void SendPacket(PacketBuff* packet);

  void BeginUpdateTick();
  void EndUpdateTick();
  void BeginUpdateConnectingTick();
  void EndUpdateConnectingTick();
  void UpdateConnectingTick(float dt);
  void UpdateTick(float dt);

  // The session owns `packet` from here on.
  void QueuePacket(PacketBuff* packet);
  // Hands every queued packet, in arrival order, to "OnNetPacketHandle" and frees it.
  void UpdateHandleQueue();
  void OnSessionHandle(char* data, int length);

  GameSocket* GetSocket() const { return m_pSocket; }
  size_t GetQueuedCount() const;
  bool IsClosed() const { return m_bClosed; }

 private:
  // Frees the received queue, releases the socket and stops both ticks. Idempotent.
  void Close();

  PacketQueue m_queue;  // received packets not handed to the script yet, oldest first
  GameSocket* m_pSocket = nullptr;
  bool m_bClosed = false;
  DestroyGuard::List m_destroyGuards;
};
