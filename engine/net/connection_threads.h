#pragma once
// The connection threads: each accepted connection is served from its SOCKS request to
// its close by one thread of its own, with a stack of kConnectionThreadStack bytes. A
// thread whose connection ended waits in accept on the service's listening socket for the
// next connection, with its stack and relay buffers, instead of ending: a busy service then
// neither creates threads nor maps, zero-fills and unmaps their memory per connection, and
// the kernel wakes the thread that serves a connection directly, with no hand-over through
// another thread. A thread that takes the last waiting place starts a spare to wait in its
// stead, so that the next connection finds a thread waiting even when it comes before the
// last one's thread is back. The accept thread watches the socket only while no connection
// thread waits on it (before the first connection, once idle threads have ended, or when no
// spare could be started), and starts a new thread for each connection it accepts.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "net/accept_session.h"

// How long a connection thread waits for its next connection before it ends: enough for a
// browser's bursts, short enough that an idle service keeps little memory. The listening
// socket's receive time-out, which bounds each accept.
constexpr std::chrono::seconds kConnectionThreadIdle{5};

// Hands an accepted socket to a new thread, which owns it from then on. False when no
// thread could be started; the socket then stays the caller's.
bool DispatchConnection(int socket);

// Serves, on the calling thread and until it ends, a connection whose destination is
// already known (`address`:`port`, network order): registered and counted like the
// service's own. The socket stays the caller's, open. False, with nothing done, when no
// ShadowsocksR server is set.
bool ServeAddressedConnection(int socket, uint32_t address, uint16_t port);

// The listening socket that threads between connections wait on; nullptr while the
// service is stopped, and then threads whose connections end, end with them.
void SetConnectionThreadsAcceptFrom(std::shared_ptr<AcceptSession> session);

// The accept thread's wait: returns true once no connection thread waits in accept (the
// accept thread must watch the socket itself), false once the session stops.
bool WaitForAcceptDuty(AcceptSession& session);
// The accept thread's accept after its poll found the socket ready: the queued connection,
// or kInvalidSocket with errno EAGAIN when a connection thread waits in accept (and takes
// it) or none is queued any more; kInvalidSocket with accept's errno when accept failed.
int AcceptUnlessThreadWaits(int listening);
// Wakes an accept thread waiting in WaitForAcceptDuty, to see that its session stops.
void WakeAcceptThread();

// Number of connections being served (threads between hand-over and the end of their
// connection); waiting threads are not counted.
size_t ConnectionThreadCount();
// Threads that wait for a connection.
size_t WaitingConnectionThreadCount();
// Connection threads alive (serving or waiting), and started since the library was loaded.
size_t LiveConnectionThreadCount();
uint64_t StartedConnectionThreadCount();
