#include "net/listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

#include "net/connection_threads.h"
#include "platform/platform_thread.h"

namespace {
// The accept thread looks at its stop flag at least this often, even when the shutdown
// that wakes it promptly does not.
constexpr int kAcceptPollMs = 200;
}  // namespace

struct CSSManager::AcceptSession {
  explicit AcceptSession(int socket) : fd(socket) {}
  std::mutex lock;
  std::condition_variable ended;
  int fd;             // open until the accept thread ends; kInvalidSocket after
  bool stop = false;  // set by Close
  bool done = false;  // the accept thread has closed fd and left
  std::atomic<bool> serving{true};

  void Stop() {
    std::unique_lock<std::mutex> hold(lock);
    stop = true;
    // Wakes the accept thread at once; the socket stays the thread's to close.
    if (fd != kInvalidSocket) shutdown(fd, SHUT_RDWR);
    ended.wait(hold, [this] { return done; });
  }
  bool Stopping() {
    std::lock_guard<std::mutex> hold(lock);
    return stop;
  }
  void End() {
    serving.store(false);
    std::lock_guard<std::mutex> hold(lock);
    ::close(fd);
    fd = kInvalidSocket;
    done = true;
    ended.notify_all();
  }
};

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
  // The thread holds its own reference: the session outlives a Close that drops it here.
  auto session = std::make_shared<AcceptSession>(fd);
  auto* threadReference = new std::shared_ptr<AcceptSession>(session);
  if (!StartDetachedThread(&CSSManager::AcceptThread, threadReference, 0)) {
    delete threadReference;
    lastError_ = kListenerThreadFailed;
    ::close(fd);
    return false;
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    session_ = std::move(session);
  }
  SetConnectionThreadsWaiting(true);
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
  session->Stop();
  SetConnectionThreadsWaiting(false);
  return wasServing;
}

bool CSSManager::IsOpen() const {
  std::lock_guard<std::mutex> hold(lock_);
  return session_ && session_->serving.load();
}

void* CSSManager::AcceptThread(void* reference) {
  std::shared_ptr<AcceptSession> session = std::move(*static_cast<std::shared_ptr<AcceptSession>*>(reference));
  delete static_cast<std::shared_ptr<AcceptSession>*>(reference);
  const int fd = session->fd;
  // The accept itself waits, at most kAcceptPollMs at a time (accept honours the receive
  // time-out and then fails with EAGAIN): one system call per connection, no poll before it.
  timeval step{0, kAcceptPollMs * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &step, sizeof(step));
  while (!session->Stopping()) {
    int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      // A stop by Close lands here too: the shutdown makes accept fail.
      break;
    }
    if (!DispatchConnection(client)) ::close(client);
  }
  session->End();
  return nullptr;
}
