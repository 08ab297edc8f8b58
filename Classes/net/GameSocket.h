// GameSocket: the session's PackSocket; turns socket events into ticks and script callbacks of
// its GameSession.
//
// Every handler's script callback is its last step (the script may destroy this socket or the
// session from inside it). Thread safety: the GL thread only.
#pragma once

#include "Classes/net/PackSocket.h"

class GameSession;

class GameSocket : public PackSocket {
 public:
  GameSocket(GameSession* session, int descriptor, unsigned recvSize, unsigned sendSize);

  // Connect under way: the session's connecting check starts.
  void OnConnecting() override;
  // Connected: connecting check ends, session tick starts, "OnNetConnectCallback"(0).
  void OnConnect() override;
  // Both ticks end; codes below 10 go to "OnNetConnectCallback", the others to
  // "OnNetDisconnectCallback".
  void OnDisconnect(eNetErrorCode code) override;
  // The session takes the packet into its received queue.
  bool OnQueuePacket(PacketBuff* packet) override;

  GameSession* GetSession() const { return m_pSession; }

  // For the session's operations that continue after a call into this socket.
  DestroyGuard::List& GetDestroyGuards() { return m_destroyGuards; }

 private:
  GameSession* m_pSession;
};
