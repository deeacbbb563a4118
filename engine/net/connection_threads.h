#pragma once
// The connection threads: each accepted connection is served from its SOCKS request to
// its close by one thread of its own, with a stack of kConnectionThreadStack bytes. A
// thread whose connection ended waits a few seconds for the next accepted connection
// instead of ending, with its stack and relay buffers: a busy service then neither creates
// threads nor maps, zero-fills and unmaps their memory per connection.

#include <cstddef>
#include <cstdint>

// Hands an accepted socket to a waiting thread or a new one, which owns it from then on.
// False when no thread could be started; the socket then stays the caller's.
bool DispatchConnection(int socket);

// While the service is stopped no thread waits for work: this ends the waiting ones, and
// threads whose connections end later end with them. Open lets them wait again.
void SetConnectionThreadsWaiting(bool waiting);

// Number of connections being served (threads between hand-over and the end of their
// connection); waiting threads are not counted.
size_t ConnectionThreadCount();
// Threads that wait for a connection.
size_t WaitingConnectionThreadCount();
// Connection threads alive (serving or waiting), and started since the library was loaded.
size_t LiveConnectionThreadCount();
uint64_t StartedConnectionThreadCount();
