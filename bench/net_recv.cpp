// Receiving 256 MiB of 1 KiB frames from a loopback peer through the socket layer (one receive
// into the ring's free run per call, then the frame splitter) against a plain non-blocking recv
// loop into a 16 KiB buffer on the same kind of connection, in the same run.
// Counter "ratio" = socket-layer throughput / plain throughput, best runs (goal: at least 0.7).
#include "Classes/net/PackSocket.h"
#include "support/TcpPeer.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::TcpPeer;

constexpr size_t kTotal = 256u << 20;
constexpr unsigned kFrame = 1024;
constexpr size_t kSendChunk = 64 * 1024;

std::string oneFrame() {
  std::string f(kFrame, '\0');
  f[0] = static_cast<char>(kFrame & 0xFF);
  f[1] = static_cast<char>(kFrame >> 8);
  f[2] = 0x2A;
  for (unsigned i = 4; i < kFrame; ++i) f[i] = static_cast<char>(i);
  return f;
}

class CountingSocket : public PackSocket {
 public:
  CountingSocket() : PackSocket(-1, 16384, 16384) {}
  void OnRead() override {
    got = true;
    ++receives;
    PackSocket::OnRead();
  }
  bool OnQueuePacket(PacketBuff* packet) override {
    bytes += packet->GetTotalLength();
    return false;
  }
  size_t bytes = 0;
  size_t receives = 0;
  bool got = false;
};

size_t g_layerReceives = 0, g_plainReceives = 0;

void waitIn(int fd) {
  pollfd p{fd, POLLIN, 0};
  ::poll(&p, 1, 5000);
}

double socketLayerSeconds(size_t* received) {
  TcpPeer peer;
  CountingSocket socket;
  socket.ConnectTo("127.0.0.1", peer.port());
  for (int i = 0; i < 100 && socket.GetState() == SOCKET_STATE_CONNECTING; ++i) socket.CheckConnectingFinish(0.0f);
  if (socket.GetState() != SOCKET_STATE_CONNECTED || !peer.accept()) return 0;
  peer.startWriter(oneFrame(), kTotal, kSendChunk);
  auto start = Clock::now();
  while (socket.bytes < kTotal && socket.GetState() == SOCKET_STATE_CONNECTED) {
    socket.got = false;
    socket.BurstRecv();
    if (!socket.got) waitIn(socket);  // nothing there yet (EAGAIN)
  }
  double s = std::chrono::duration<double>(Clock::now() - start).count();
  peer.joinWriter();
  *received = socket.bytes;
  g_layerReceives += socket.receives;
  return s;
}

double plainSeconds(size_t* received) {
  TcpPeer peer;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_port = htons(peer.port());
  sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0 || !peer.accept()) {
    ::close(fd);
    return 0;
  }
  ::fcntl(fd, F_SETFL, O_NONBLOCK);
  peer.startWriter(oneFrame(), kTotal, kSendChunk);
  static char buffer[16384];
  size_t bytes = 0;
  auto start = Clock::now();
  while (bytes < kTotal) {
    ssize_t r = ::recv(fd, buffer, sizeof buffer, 0);
    if (r > 0) {
      ++g_plainReceives;
      bytes += static_cast<size_t>(r);
      benchmark::DoNotOptimize(buffer);
    } else if (r < 0 && (errno == EAGAIN || errno == EINTR)) {
      waitIn(fd);
    } else {
      break;
    }
  }
  double s = std::chrono::duration<double>(Clock::now() - start).count();
  peer.joinWriter();
  ::close(fd);
  *received = bytes;
  return s;
}

void BM_Receive256MiBOf1KiBFrames(benchmark::State& state) {
  // The two transfers alternate; the machine's other load hits single runs hard, so the ratio is
  // taken from each side's best run ("ratio"), the mean over all runs is shown beside it.
  double layer = 0, plain = 0, bestLayer = 1e9, bestPlain = 1e9;
  for (auto _ : state) {
    size_t a = 0, b = 0;
    const double p = plainSeconds(&a);
    const double l = socketLayerSeconds(&b);
    if (a != kTotal || b != kTotal) {
      state.SkipWithError("a transfer did not complete");
      return;
    }
    plain += p;
    layer += l;
    bestPlain = std::min(bestPlain, p);
    bestLayer = std::min(bestLayer, l);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["socket_layer_MiB_per_s"] = 256.0 / bestLayer;
  state.counters["plain_recv_MiB_per_s"] = 256.0 / bestPlain;
  state.counters["ratio"] = bestPlain / bestLayer;
  state.counters["ratio_mean"] = plain / layer;
  state.counters["goal"] = 0.7;
  state.counters["socket_layer_bytes_per_receive"] = 256.0 * 1048576 * n / g_layerReceives;
  state.counters["plain_bytes_per_receive"] = 256.0 * 1048576 * n / g_plainReceives;
}
BENCHMARK(BM_Receive256MiBOf1KiBFrames)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
