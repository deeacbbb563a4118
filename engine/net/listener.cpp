#include "net/listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "net/connection_threads.h"
#include "platform/platform_thread.h"

namespace {
// The accept thread looks at its session at least this often while it watches the socket,
// even when the shutdown that wakes it promptly does not.
constexpr int kAcceptPollMs = 200;
}  // namespace

CListener::~CListener() { CloseSocket(socket_); }

CSSManager& Listener() {
  static auto* manager = new CSSManager;
  return *manager;
}

bool CSSManager::Open(uint16_t port, uint16_t* boundPort) {
  Close();  // a service still open from before ends first
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    lastError_ = kListenerSocketFailed;
    return false;
  }
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  // Accepted sockets inherit the no-delay option: set once here, not per connection.
  SetNoDelay(fd);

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
  // Connection threads wait in accept with this time-out: a thread that got no connection
  // within it ends.
  const auto idleMs = connectionThreadIdle.count();
  timeval idle{static_cast<time_t>(idleMs / 1000), static_cast<suseconds_t>(idleMs % 1000 * 1000)};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof(idle));
  // The thread holds its own reference: the session outlives a Close that drops it here.
  auto session = std::make_shared<AcceptSession>(fd);
  auto* threadReference = new std::shared_ptr<AcceptSession>(session);
  if (!StartDetachedThread(&CSSManager::AcceptThread, threadReference, 0)) {
    delete threadReference;
    lastError_ = kListenerThreadFailed;
    ::close(fd);
    return false;
  }
  SetConnectionThreadsAcceptFrom(session);
  {
    std::lock_guard<std::mutex> hold(lock_);
    session_ = std::move(session);
  }
  lastError_ = kListenerOk;
  *boundPort = port;
  return true;
}

bool CSSManager::Close() {
  std::shared_ptr<AcceptSession> session;
  {
    std::lock_guard<std::mutex> hold(lock_);
    session.swap(session_);
  }
  if (!session) return false;
  bool wasServing = session->serving.load();
  // No thread between connections takes up the socket any more; those waiting on it now
  // fail their accept and end.
  SetConnectionThreadsAcceptFrom(nullptr);
  session->BeginStop();
  WakeAcceptThread();
  session->WaitClosed();
  return wasServing;
}

bool CSSManager::IsOpen() const {
  std::lock_guard<std::mutex> hold(lock_);
  return session_ && session_->serving.load();
}

void* CSSManager::AcceptThread(void* reference) {
  std::shared_ptr<AcceptSession> session = std::move(*static_cast<std::shared_ptr<AcceptSession>*>(reference));
  delete static_cast<std::shared_ptr<AcceptSession>*>(reference);
  // While a connection thread waits in accept, the kernel hands it the next connection
  // and this thread sleeps. It watches the socket only while none does, and with poll,
  // which unlike accept does not queue it ahead of a connection thread that comes back
  // to wait: a connection is then accepted here only while no thread waits for it.
  bool failed = false;
  while (!failed && WaitForAcceptDuty(*session)) {
    if (!session->Enter()) break;
    const int fd = session->Socket();
    pollfd watch{fd, POLLIN, 0};
    const int ready = poll(&watch, 1, kAcceptPollMs);
    int client = kInvalidSocket;
    if (ready < 0) {
      failed = errno != EINTR;
    } else if (ready > 0 && (watch.revents & (POLLERR | POLLHUP | POLLNVAL))) {
      failed = true;  // a stop by Close lands here too: the shutdown wakes the poll
    } else if (ready > 0) {
      client = AcceptUnlessThreadWaits(fd);
      failed = client < 0 && errno != EINTR && errno != ECONNABORTED && errno != EAGAIN && errno != EWOULDBLOCK;
    }
    session->Leave();
    if (client != kInvalidSocket && !DispatchConnection(client)) ::close(client);
  }
  session->AcceptThreadEnded();
  return nullptr;
}
