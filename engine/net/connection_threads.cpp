#include "net/connection_threads.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "core/engine_state.h"
#include "net/relay_buffer.h"
#include "net/ssr_client.h"
#include "platform/platform_socket.h"
#include "platform/platform_thread.h"

namespace {
// How long a thread waits for the next connection, and how many wait at most: enough for
// a browser's bursts, bounded so that an idle service keeps little memory.
constexpr auto kWaitForWork = std::chrono::seconds(5);
constexpr size_t kMaxWaitingThreads = 32;

// One lock for the registry and the waiting threads: a hand-over and a thread's return
// each take it once, which keeps the accept thread and the connection threads from
// contending twice per connection.
std::mutex poolLock;

// Registry of the connections being served, by id, under poolLock. Bookkeeping only: no
// one joins the threads; each removes its own entry when its connection ends.
std::map<uint32_t, bool>& Registry() {
  // Never destroyed: threads remove themselves even while the process exits.
  static auto* registry = new std::map<uint32_t, bool>;
  return *registry;
}
std::atomic<uint32_t> nextConnectionId{1};

// One connection thread; the thread owns it and deletes it when it ends.
struct Worker {
  std::condition_variable wake;
  int socket = kInvalidSocket;  // the next connection; kInvalidSocket while there is none
  uint32_t connectionId = 0;
  bool release = false;  // end instead of waiting
  // Hand-overs whose wake-up call is still to come: the thread is woken outside the lock,
  // so it must not end while one is pending.
  std::atomic<int> wakesPending{0};
};

// Threads waiting for work, the most recently parked last (its memory is the warmest).
std::vector<Worker*>& Waiting() {
  static auto* waiting = new std::vector<Worker*>;
  return *waiting;
}
bool waitingAllowed = true;
std::atomic<size_t> liveThreads{0};
std::atomic<uint64_t> startedThreads{0};

void Serve(int socket, RelayWorkspace& workspace) {
  EngineState& engine = Engine();
  NodeSettings settings = engine.node.Settings();
  if (!settings.IsConfigured() || settings.type != kNodeTypeShadowsocksR) {
    // Connections accepted before a server is set are closed without a reply.
    CloseSocket(socket);
    return;
  }
  engine.connectionCount.fetch_add(1);
  {
    CSSRCLient client(socket, settings, workspace);
    client.Run();
  }
  workspace.Wipe();
  engine.connectionCount.fetch_sub(1);
}

void* WorkerThread(void* argument) {
  auto* worker = static_cast<Worker*>(argument);
  RelayWorkspace workspace;
  int socket = worker->socket;
  uint32_t id = worker->connectionId;
  for (;;) {
    Serve(socket, workspace);
    std::unique_lock<std::mutex> hold(poolLock);
    Registry().erase(id);
    std::vector<Worker*>& waiting = Waiting();
    if (!waitingAllowed || waiting.size() >= kMaxWaitingThreads) break;
    worker->socket = kInvalidSocket;
    waiting.push_back(worker);
    worker->wake.wait_for(hold, kWaitForWork, [worker] { return worker->socket != kInvalidSocket || worker->release; });
    if (worker->socket == kInvalidSocket) {
      // Timed out or released: whoever hands out work must no longer find this thread.
      waiting.erase(std::remove(waiting.begin(), waiting.end(), worker), waiting.end());
      break;
    }
    socket = worker->socket;
    id = worker->connectionId;
  }
  // A thread that woke on its own (time-out, spurious wake-up) may have served its last
  // connection before the wake-up call for it was made.
  while (worker->wakesPending.load(std::memory_order_acquire) != 0) sched_yield();
  delete worker;
  liveThreads.fetch_sub(1);
  return nullptr;
}
}  // namespace

bool DispatchConnection(int socket) {
  const uint32_t id = nextConnectionId.fetch_add(1);
  Worker* parked = nullptr;
  {
    std::lock_guard<std::mutex> hold(poolLock);
    // Registered before it can run to its end, which removes the entry.
    Registry()[id] = true;
    std::vector<Worker*>& waiting = Waiting();
    if (!waiting.empty()) {
      parked = waiting.back();
      waiting.pop_back();
      parked->socket = socket;
      parked->connectionId = id;
      parked->wakesPending.fetch_add(1);
    }
  }
  if (parked) {
    // Woken after the lock is released: a thread woken under it would run only to block
    // on the lock at once, a second sleep and wake-up for every connection.
    parked->wake.notify_one();
    parked->wakesPending.fetch_sub(1, std::memory_order_release);
    return true;
  }
  auto* worker = new Worker;
  worker->socket = socket;
  worker->connectionId = id;
  liveThreads.fetch_add(1);
  if (!StartDetachedThread(&WorkerThread, worker, kConnectionThreadStack)) {
    liveThreads.fetch_sub(1);
    delete worker;
    std::lock_guard<std::mutex> hold(poolLock);
    Registry().erase(id);
    return false;
  }
  startedThreads.fetch_add(1);
  return true;
}

void SetConnectionThreadsWaiting(bool waiting) {
  std::lock_guard<std::mutex> hold(poolLock);
  waitingAllowed = waiting;
  if (waiting) return;
  for (Worker* worker : Waiting()) {
    worker->release = true;
    worker->wake.notify_one();
  }
  Waiting().clear();
}

size_t ConnectionThreadCount() {
  std::lock_guard<std::mutex> hold(poolLock);
  return Registry().size();
}

size_t WaitingConnectionThreadCount() {
  std::lock_guard<std::mutex> hold(poolLock);
  return Waiting().size();
}

size_t LiveConnectionThreadCount() { return liveThreads.load(); }

uint64_t StartedConnectionThreadCount() { return startedThreads.load(); }
