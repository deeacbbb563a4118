#include "net/connection_threads.h"

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

#include "core/engine_state.h"
#include "net/relay_buffer.h"
#include "net/ssr_client.h"
#include "platform/platform_socket.h"
#include "platform/platform_thread.h"

namespace {
// Threads that wait in accept at most: bounded so that an idle service keeps little memory.
constexpr size_t kMaxWaitingThreads = 32;

// One lock for the registry and the threads waiting in accept: a connection taken and a
// connection ended each take it once.
std::mutex poolLock;
// The accept thread sleeps on this while connection threads wait in accept. Never destroyed:
// a detached connection thread may still signal it while the process exits.
std::condition_variable& AcceptDuty() {
  static auto* duty = new std::condition_variable;
  return *duty;
}

// Registry of the connections being served, by id, under poolLock. Bookkeeping only: no
// one joins the threads; each removes its own entry when its connection ends.
std::map<uint32_t, bool>& Registry() {
  // Never destroyed: threads remove themselves even while the process exits.
  static auto* registry = new std::map<uint32_t, bool>;
  return *registry;
}
std::atomic<uint32_t> nextConnectionId{1};

// Under poolLock: the socket to wait on, and the threads waiting in accept on it.
std::shared_ptr<AcceptSession>& AcceptSource() {
  static auto* source = new std::shared_ptr<AcceptSession>;
  return *source;
}
size_t acceptingThreads = 0;
std::atomic<size_t> liveThreads{0};
std::atomic<uint64_t> startedThreads{0};

// The first connection of a new thread; a spare starts with none and waits in accept.
struct FirstConnection {
  int socket;
  uint32_t connectionId;
};

void* WorkerThread(void* argument);

// Starts a thread with `first` (which it then owns) or, for kInvalidSocket, a spare that
// goes straight to waiting in accept. False when no thread could be started.
bool StartWorker(int socket, uint32_t connectionId) {
  auto* first = new FirstConnection{socket, connectionId};
  liveThreads.fetch_add(1);
  if (!StartDetachedThread(&WorkerThread, first, kConnectionThreadStack)) {
    liveThreads.fetch_sub(1);
    delete first;
    return false;
  }
  startedThreads.fetch_add(1);
  return true;
}

// The server that connections are relayed to; false while no ShadowsocksR server is set.
bool ShadowsocksServer(NodeSettings* settings) {
  *settings = Engine().node.Settings();
  return settings->IsConfigured() && settings->type == kNodeTypeShadowsocksR;
}

// One connection on this thread, counted while it runs, its buffers wiped after it: a SOCKS
// request, or with `address` (network order, as `port`) a connection whose destination is
// known already, whose socket then stays open for the caller.
void RunConnection(int socket, const NodeSettings& settings, RelayWorkspace& workspace, uint32_t address = 0,
                   uint16_t port = 0) {
  EngineState& engine = Engine();
  engine.connectionCount.fetch_add(1);
  {
    CSSRCLient client(socket, settings, workspace);
    if (address == 0) {
      client.Run();
    } else {
      client.RunTo(address, port);
      client.ReleaseClientSocket();
    }
  }
  workspace.Wipe();
  engine.connectionCount.fetch_sub(1);
}

void Serve(int socket, RelayWorkspace& workspace) {
  NodeSettings settings;
  if (!ShadowsocksServer(&settings)) {
    // Connections accepted before a server is set are closed without a reply.
    CloseSocket(socket);
    return;
  }
  RunConnection(socket, settings, workspace);
}

// The next connection from the listening socket, or kInvalidSocket when none came within
// the idle time or the service stopped.
int AcceptNext(int listening) {
  for (;;) {
    int client = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) return client;
    // A connection reset before it was taken: wait for the next one.
    if (errno == EINTR || errno == ECONNABORTED) continue;
    // EAGAIN: the idle time passed. Anything else (a stopped service's shut-down socket
    // among them): leave the socket to the accept thread, which ends the service on a
    // failure of its own.
    return kInvalidSocket;
  }
}

void* WorkerThread(void* argument) {
  const FirstConnection first = *static_cast<FirstConnection*>(argument);
  delete static_cast<FirstConnection*>(argument);
  RelayWorkspace workspace;
  int socket = first.socket;
  uint32_t id = first.connectionId;
  for (;;) {
    if (socket != kInvalidSocket) Serve(socket, workspace);
    std::shared_ptr<AcceptSession> source;
    {
      std::lock_guard<std::mutex> hold(poolLock);
      if (socket != kInvalidSocket) Registry().erase(id);
      // Entered under poolLock: once a stop has made every thread leave the socket, none
      // is still counted as waiting on it.
      if (!AcceptSource() || acceptingThreads >= kMaxWaitingThreads || !AcceptSource()->Enter()) break;
      source = AcceptSource();
      ++acceptingThreads;
    }
    socket = AcceptNext(source->Socket());
    bool noneAccepts = false;
    {
      std::lock_guard<std::mutex> hold(poolLock);
      --acceptingThreads;
      source->Leave();
      if (socket != kInvalidSocket) {
        id = nextConnectionId.fetch_add(1);
        Registry()[id] = true;
      }
      noneAccepts = acceptingThreads == 0;
    }
    // Someone must wait for the next connection while this one is served. A spare thread
    // that waits in accept costs a thread start once: with it, a run of connections one
    // after another, whose next connect often comes before this thread is back in accept,
    // finds a thread waiting there. Without it the accept thread would wake for such a
    // connection, and go back to sleep, every time. The accept thread takes over when
    // no thread could be started, and when the last waiting thread ends.
    if (noneAccepts && (socket == kInvalidSocket || !StartWorker(kInvalidSocket, 0))) AcceptDuty().notify_all();
    if (socket == kInvalidSocket) break;
  }
  liveThreads.fetch_sub(1);
  return nullptr;
}
}  // namespace

bool ServeAddressedConnection(int socket, uint32_t address, uint16_t port) {
  NodeSettings settings;
  if (!EngineRunning() || !ShadowsocksServer(&settings)) return false;
  // The caller's thread keeps its buffers from one connection to the next, like a
  // connection thread of the service; destroyed when that thread ends.
  thread_local RelayWorkspace workspace;
  const uint32_t id = nextConnectionId.fetch_add(1);
  {
    std::lock_guard<std::mutex> hold(poolLock);
    Registry()[id] = true;
  }
  RunConnection(socket, settings, workspace, address, port);
  std::lock_guard<std::mutex> hold(poolLock);
  Registry().erase(id);
  return true;
}

bool DispatchConnection(int socket) {
  const uint32_t id = nextConnectionId.fetch_add(1);
  {
    std::lock_guard<std::mutex> hold(poolLock);
    // Registered before it can run to its end, which removes the entry.
    Registry()[id] = true;
  }
  if (StartWorker(socket, id)) return true;
  std::lock_guard<std::mutex> hold(poolLock);
  Registry().erase(id);
  return false;
}

void SetConnectionThreadsAcceptFrom(std::shared_ptr<AcceptSession> session) {
  std::lock_guard<std::mutex> hold(poolLock);
  AcceptSource() = std::move(session);
}

bool WaitForAcceptDuty(AcceptSession& session) {
  std::unique_lock<std::mutex> hold(poolLock);
  AcceptDuty().wait(hold, [&session] { return acceptingThreads == 0 || session.Stopping(); });
  return !session.Stopping();
}

int AcceptUnlessThreadWaits(int listening) {
  // Under poolLock no connection thread can start waiting in accept, so when none waits
  // and a connection is queued, this accept takes it at once: the accept thread never
  // blocks in accept, where the kernel would queue it ahead of connection threads that
  // come back to wait later.
  std::lock_guard<std::mutex> hold(poolLock);
  pollfd queued{listening, POLLIN, 0};
  if (acceptingThreads != 0 || poll(&queued, 1, 0) <= 0 || !(queued.revents & POLLIN)) {
    errno = EAGAIN;
    return kInvalidSocket;
  }
  return accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
}

void WakeAcceptThread() {
  { std::lock_guard<std::mutex> hold(poolLock); }
  AcceptDuty().notify_all();
}

size_t ConnectionThreadCount() {
  std::lock_guard<std::mutex> hold(poolLock);
  return Registry().size();
}

size_t WaitingConnectionThreadCount() {
  std::lock_guard<std::mutex> hold(poolLock);
  return acceptingThreads;
}

size_t LiveConnectionThreadCount() { return liveThreads.load(); }

uint64_t StartedConnectionThreadCount() { return startedThreads.load(); }
