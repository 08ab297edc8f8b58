/*
 * Swaps the session's connecting poll for its regular tick on success, stops both at the end, and
 * passes frames cut by OnRead to the session's queue.
 */
#include "Classes/net/GameSocket.h"

#include "Classes/net/GameSession.h"

GameSocket::GameSocket(GameSession* session, int descriptor, unsigned recvSize, unsigned sendSize)
    : PackSocket(descriptor, recvSize, sendSize), m_pSession(session) {}

void GameSocket::OnConnecting() {
  if (m_pSession) m_pSession->BeginUpdateConnectingTick();
}

void GameSocket::OnConnect() {
  if (m_pSession == nullptr) return;
  m_pSession->EndUpdateConnectingTick();
  m_pSession->BeginUpdateTick();
  OnJSCallbackHandle("OnNetConnectCallback", 0);
}

void GameSocket::OnDisconnect(eNetErrorCode code) {
  if (m_pSession == nullptr) return;
  // Both ticks stop before the script runs: a reconnect from inside the callback starts ticks
  // under the same keys, which a later stop would cancel.
  m_pSession->EndUpdateConnectingTick();
  m_pSession->EndUpdateTick();
  OnJSCallbackHandle(code < NET_ERR_CLOSED_LOCAL ? "OnNetConnectCallback" : "OnNetDisconnectCallback", code);
}

bool GameSocket::OnQueuePacket(PacketBuff* packet) {
  // On false, OnRead still owns the packet and deletes it.
  if (m_pSession == nullptr) return false;
  m_pSession->QueuePacket(packet);
  return true;
}
