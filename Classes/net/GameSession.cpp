#include "Classes/net/GameSession.h"

#include "Classes/net/GameSocket.h"
#include "engine/director/Director.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"

#include <cstring>

namespace {

// Fixed line numbers of the consistency lines (matched by the game's log tools).
constexpr int kLineInstance = 30;
constexpr int kLineSendData = 112;     // payload longer than a frame can hold
constexpr int kLineSendDataString = 118;  // length beyond the script's string
constexpr int kLineSendRawData = 140;  // no stream, or a stream without a byte block

const GameSessionScriptHooks* g_pHooks = nullptr;

engine::Scheduler* scheduler() { return engine::Director::getInstance()->getScheduler(); }

}  // namespace

GameSession* GameSession::s_pGameSession = nullptr;

void GameSession::SetScriptHooks(const GameSessionScriptHooks* hooks) { g_pHooks = hooks; }

const GameSessionScriptHooks* GameSession::GetScriptHooks() { return g_pHooks; }

void OnJSCallbackHandle(const char* name, int code) {
  if (g_pHooks != nullptr && g_pHooks->callWithCode != nullptr) g_pHooks->callWithCode(name, code);
}

//------------------------------------------------------------------------------------------------
// [SECTION] The session of the process
//------------------------------------------------------------------------------------------------
void GameSession::InitNet() {
  CNetBase::Init();
  s_pGameSession = new GameSession();
}

void GameSession::CloseNet() {
  GameSession* session = s_pGameSession;
  // Cleared first: a script that runs inside the close (the disconnect callback) sees no session,
  // and one that calls InitNet there keeps the new one.
  s_pGameSession = nullptr;
  if (session != nullptr) {
    session->Close();
    session->release();
  }
  CNetBase::Clean();
}

GameSession* GameSession::Instance() {
  if (s_pGameSession == nullptr) engine::assertLine(kGameSessionSource, "Instance", kLineInstance);
  return s_pGameSession;
}

void GameSession::SendRawData(unsigned code, CommonFnArgs* args) {
  GameSession* session = Instance();
  if (session == nullptr) return;
  if (args == nullptr || args->GetData() == nullptr || args->LeftBytes() < 0) {
    engine::assertLine(kGameSessionSource, "SendRawData", kLineSendRawData);
    return;
  }
  // The whole count, not its low 16 bits: SendData refuses what a frame cannot hold.
  session->SendData(code, args->GetData(), static_cast<unsigned>(args->LeftBytes()));
}

//------------------------------------------------------------------------------------------------
// [SECTION] Life
//------------------------------------------------------------------------------------------------
GameSession::GameSession() = default;

GameSession::~GameSession() { Close(); }

void GameSession::Close() {
  if (m_bClosed) return;
  m_bClosed = true;
  DestroyGuard guard(m_destroyGuards);
  m_queue.clear();
  ReleaseGameSock();  // may report "OnNetDisconnectCallback"(10)
  if (guard.destroyed()) return;
  // Ticks a script started itself are stopped too: the scheduler must never call a dead session.
  EndUpdateTick();
  EndUpdateConnectingTick();
  m_queue.clear();
}

//------------------------------------------------------------------------------------------------
// [SECTION] The socket
//------------------------------------------------------------------------------------------------
bool GameSession::IsActive() const {
  return m_pSocket != nullptr && m_pSocket->GetState() == SOCKET_STATE_CONNECTED;
}

bool GameSession::ConnectNewSock(const char* host, unsigned port) {
  if (m_bClosed) return false;
  if (m_pSocket != nullptr) {
    DestroyGuard guard(m_destroyGuards);
    ReleaseGameSock();
    // The disconnect callback closed the session or connected anew: the request made last (the
    // script's, from inside the callback) stands.
    if (guard.destroyed() || m_bClosed || m_pSocket != nullptr) return true;
  }
  auto* socket = new GameSocket(this, -1, kRingSize, kRingSize);
  m_pSocket = socket;
  socket->ConnectTo(host, static_cast<unsigned short>(port & 0xFFFF));  // may run callbacks
  return true;
}

void GameSession::ReleaseGameSock() {
  GameSocket* socket = m_pSocket;
  if (socket == nullptr) return;
  // Taken from the session before the disconnect is reported, so whatever the callback does
  // (release, reconnect, close) it cannot reach this socket again; only this call destroys it.
  m_pSocket = nullptr;
  socket->Disconnect(NET_ERR_CLOSED_LOCAL);
  delete socket;
}

void GameSession::SendData(unsigned code, const char* data, unsigned length) {
  if (length > PacketBuff::kMaxPayload) {
    // The length field is 16 bits: a longer payload cannot be framed, and cutting it would send
    // a frame whose length does not match what follows.
    engine::assertLine(kGameSessionSource, "SendData", kLineSendData);
    return;
  }
  const unsigned short n = static_cast<unsigned short>(length);
  PacketBuff packet(static_cast<unsigned short>(n + PacketBuff::kHeaderSize));
  if (packet.GetBuffer() == nullptr) return;
  packet.SetOpcode(static_cast<unsigned short>(code & 0xFFFF));
  if (data != nullptr) {
    packet.SetData(data, n);
  } else if (n > 0) {
    std::memset(packet.GetBuffer() + PacketBuff::kHeaderSize, 0, n);
  }
  SendPacket(&packet);  // the socket copies what it keeps; may run callbacks
}

void GameSession::SendData(unsigned code, const std::string& data, unsigned length) {
  if (length > data.size()) {
    engine::assertLine(kGameSessionSource, "SendData", kLineSendDataString);
    return;
  }
  SendData(code, data.data(), length);
}

void GameSession::SendPacket(PacketBuff* packet) {
  if (m_pSocket != nullptr) m_pSocket->SendPacket(packet);
}

//------------------------------------------------------------------------------------------------
// [SECTION] Ticks
//------------------------------------------------------------------------------------------------
void GameSession::BeginUpdateTick() {
  if (m_bClosed) return;
  scheduler()->schedule([this](float dt) { UpdateTick(dt); }, this, kUpdateInterval, engine::kRepeatForever,
                        0.0f, false, kUpdateTickKey);
}

void GameSession::EndUpdateTick() { scheduler()->unschedule(kUpdateTickKey, this); }

void GameSession::BeginUpdateConnectingTick() {
  if (m_bClosed) return;
  scheduler()->schedule([this](float dt) { UpdateConnectingTick(dt); }, this, 0.0f, engine::kRepeatForever,
                        0.0f, false, kConnectingTickKey);
}

void GameSession::EndUpdateConnectingTick() { scheduler()->unschedule(kConnectingTickKey, this); }

void GameSession::UpdateConnectingTick(float dt) {
  // Only a connect under way is polled: polling a connected or disconnected socket would report
  // it connected (again).
  if (m_pSocket != nullptr && m_pSocket->GetState() == SOCKET_STATE_CONNECTING)
    m_pSocket->CheckConnectingFinish(dt);
}

void GameSession::UpdateTick(float dt) {
  DestroyGuard guard(m_destroyGuards);
  if (GameSocket* socket = m_pSocket) {
    // Each step may run a script that closes the session or replaces the socket.
    DestroyGuard socketGuard(socket->GetDestroyGuards());
    socket->UpdateSendQueue();
    if (guard.destroyed()) return;
    if (!socketGuard.destroyed()) socket->BurstSend();
    if (guard.destroyed()) return;
    if (!socketGuard.destroyed()) socket->BurstRecv();
    if (guard.destroyed()) return;
  }
  UpdateHandleQueue();
}

//------------------------------------------------------------------------------------------------
// [SECTION] Received packets
//------------------------------------------------------------------------------------------------
void GameSession::QueuePacket(PacketBuff* packet) { m_queue.push(packet); }

size_t GameSession::GetQueuedCount() const { return m_queue.size(); }

void GameSession::UpdateHandleQueue() {
  DestroyGuard guard(m_destroyGuards);
  while (!m_queue.empty()) {
    PacketBuff* packet = m_queue.pop();
    const int length = static_cast<int>(packet->GetTotalLength()) - 2;
    OnSessionHandle(packet->GetBuffer() + 2, length);
    delete packet;
    if (guard.destroyed()) return;
  }
}

void GameSession::OnSessionHandle(char* data, int length) {
  if (g_pHooks == nullptr || g_pHooks->callWithPacket == nullptr) return;
  // The reader is heap-made and released, so it goes the way of every engine object even when
  // the binding layer took a reference to it. Its block is the packet's, freed right after:
  // the reader is detached from it first, so a reader kept by a script reads nothing.
  auto* reader = new CommonFnArgs(data, length);
  g_pHooks->callWithPacket("OnNetPacketHandle", reader);
  reader->DetachBlock();
  reader->release();
}
