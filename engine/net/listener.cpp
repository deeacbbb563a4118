#include "net/listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "core/engine_alloc.h"
#include "core/engine_state.h"
#include "net/platform_thread.h"
#include "net/ssr_client.h"

namespace {
constexpr auto kAcceptEndPause = std::chrono::milliseconds(1000);

// Hand-over record from the accept thread to a connection thread.
struct HandOver {
  int socket;
  uint32_t threadId;
};

// Registry of running connection threads, by id. Bookkeeping only: the threads are
// detached and end on their own.
std::mutex registryLock;
std::map<uint32_t, bool>& Registry() {
  // Never destroyed: detached connection threads remove themselves even while the
  // process exits.
  static auto* registry = new std::map<uint32_t, bool>;
  return *registry;
}
std::atomic<uint32_t> nextThreadId{1};

void* ConnectionThread(void* argument) {
  auto* record = static_cast<HandOver*>(argument);
  int socket = record->socket;
  uint32_t threadId = record->threadId;
  EngineFree(record);

  EngineState& engine = Engine();
  NodeSettings settings = engine.node.Settings();
  if (!settings.IsConfigured() || settings.type != kNodeTypeShadowsocksR) {
    // Connections accepted before a server is set are closed without a reply.
    CloseSocket(socket);
  } else {
    engine.connectionCount.fetch_add(1);
    {
      CSSRCLient client(socket, settings);
      client.Run();
    }
    engine.connectionCount.fetch_sub(1);
  }
  std::lock_guard<std::mutex> lock(registryLock);
  Registry().erase(threadId);
  return nullptr;
}
}  // namespace

CListener::~CListener() { CloseSocket(socket_); }

CSSManager& Listener() {
  static auto* manager = new CSSManager;
  return *manager;
}

size_t ConnectionThreadCount() {
  std::lock_guard<std::mutex> lock(registryLock);
  return Registry().size();
}

bool CSSManager::Open(uint16_t port, uint16_t* boundPort) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    lastError_ = kListenerSocketFailed;
    return false;
  }
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));

  int attemptsLeft = bindAttempts;
  bool bound = false;
  for (;;) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
      bound = true;
      break;
    }
    if (!tryNextPort || --attemptsLeft <= 0 || port == 0xFFFF) break;
    ++port;
  }
  if (!bound) {
    lastError_ = kListenerBindFailed;
    ::close(fd);
    return false;
  }
  if (listen(fd, SOMAXCONN) != 0) {
    lastError_ = kListenerListenFailed;
    ::close(fd);
    return false;
  }
  listenSocket_.store(fd);
  if (!StartDetachedThread(&CSSManager::AcceptThread, this, 0)) {
    lastError_ = kListenerThreadFailed;
    int open = listenSocket_.exchange(kInvalidSocket);
    if (open != kInvalidSocket) ::close(open);
    return false;
  }
  lastError_ = kListenerOk;
  *boundPort = port;
  return true;
}

bool CSSManager::Close() {
  int fd = listenSocket_.exchange(kInvalidSocket);
  if (fd == kInvalidSocket) return false;
  // shutdown wakes the accept thread blocked in accept(); close alone does not on Linux.
  shutdown(fd, SHUT_RDWR);
  ::close(fd);
  return true;
}

void* CSSManager::AcceptThread(void* self) {
  auto* listener = static_cast<CSSManager*>(self);
  // The descriptor this thread accepts on; it only changes when the listener closes.
  int fd = listener->listenSocket_.load();
  while (listener->listenSocket_.load() == fd && fd != kInvalidSocket) {
    int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // A close by StopLocalSocksService also lands here.
      int expected = fd;
      if (listener->listenSocket_.compare_exchange_strong(expected, kInvalidSocket)) ::close(fd);
      std::this_thread::sleep_for(kAcceptEndPause);
      return nullptr;
    }
    auto* record = static_cast<HandOver*>(EngineAlloc(sizeof(HandOver)));
    if (!record) {
      ::close(client);
      continue;
    }
    record->socket = client;
    record->threadId = nextThreadId.fetch_add(1);
    std::lock_guard<std::mutex> lock(registryLock);
    // Registered before it can run to its end, which removes the entry under this lock.
    Registry()[record->threadId] = true;
    if (!StartDetachedThread(&ConnectionThread, record, kConnectionThreadStack)) {
      Registry().erase(record->threadId);
      ::close(client);
      EngineFree(record);
    }
  }
  return nullptr;
}
