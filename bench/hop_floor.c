/* hop_floor: the cheapest stand-ins for the two hops of the tunnel, to measure what the system
 * calls that a hop has to make cost on this machine, with nothing of their own around them.
 *
 *   hop_floor local PORT NEXT_PORT   SOCKS 5 without authentication on 127.0.0.1:PORT, as the
 *                                    engine's local side: CONNECT and UDP ASSOCIATE (IPv4)
 *   hop_floor remote PORT            the server's side on 127.0.0.1:PORT, TCP and UDP
 *
 * A CONNECT makes the calls the engine makes for one: the greeting and the method answer, the
 * request, a connect to 127.0.0.1:NEXT_PORT, the reply, a 7-byte address header to the next hop
 * (type 1, IPv4 address, port, as the tunnel's header starts) in a send of its own, then a relay
 * with poll until either side closes, and both closes. The remote hop reads the header, connects
 * to its destination and relays the same way. A UDP ASSOCIATE answers with a UDP port; each
 * datagram loses its 10-byte SOCKS header, gains the 7-byte address header and goes to the remote
 * hop's UDP port, which sends the payload on and wraps its answer back the same way. Nothing is
 * encrypted: the cost of the cipher, the plug-ins and the engine's threads is left out.
 *
 * One connection or association at a time, on the process's only thread: the shared workloads
 * are sequential, and this way no wake-up of a second thread is paid either. Every run is
 * bounded by alarm(HF_DEADLINE seconds, default 600). */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#define HEADER 7
static char buffer[65536 + 16];

static void die(const char* what) {
  perror(what);
  exit(2);
}

static int recv_exactly(int fd, void* data, size_t length) {
  for (size_t got = 0; got < length;) {
    ssize_t n = recv(fd, (char*)data + got, length - got, 0);
    if (n <= 0) return -1;
    got += (size_t)n;
  }
  return 0;
}

static int send_all(int fd, const void* data, size_t length) {
  for (size_t sent = 0; sent < length;) {
    ssize_t n = send(fd, (const char*)data + sent, length - sent, MSG_NOSIGNAL);
    if (n <= 0) return -1;
    sent += (size_t)n;
  }
  return 0;
}

static struct sockaddr_in loopback(uint16_t port) {
  struct sockaddr_in address = {.sin_family = AF_INET, .sin_port = htons(port)};
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

static int bound_socket(int type, uint16_t port) {
  int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0), on = 1;
  if (fd < 0) die("socket");
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  struct sockaddr_in address = loopback(port);
  if (bind(fd, (struct sockaddr*)&address, sizeof address) != 0) die("bind");
  if (type == SOCK_STREAM && listen(fd, 4096) != 0) die("listen");
  return fd;
}

static int connect_to(const struct sockaddr_in* address) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), on = 1;
  if (fd < 0) return -1;
  if (connect(fd, (const struct sockaddr*)address, sizeof *address) != 0) {
    close(fd);
    return -1;
  }
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

/* Both directions until either side closes or fails: the tunnel has no half-close. */
static void relay(int a, int b) {
  struct pollfd sockets[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  for (;;) {
    if (poll(sockets, 2, -1) <= 0) return;
    for (int i = 0; i < 2; ++i) {
      if (!sockets[i].revents) continue;
      ssize_t n = recv(sockets[i].fd, buffer, sizeof buffer, 0);
      if (n <= 0 || send_all(sockets[1 - i].fd, buffer, (size_t)n) != 0) return;
    }
  }
}

static void associate(int control, uint16_t next_port) {
  int local = bound_socket(SOCK_DGRAM, 0), next = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in bound, remote = loopback(next_port), program = {0};
  socklen_t length = sizeof bound;
  getsockname(local, (struct sockaddr*)&bound, &length);
  if (next < 0 || connect(next, (struct sockaddr*)&remote, sizeof remote) != 0) die("udp next hop");
  uint8_t reply[10] = {5, 0, 0, 1};
  memcpy(reply + 4, &bound.sin_addr, 4);
  memcpy(reply + 8, &bound.sin_port, 2);
  if (send_all(control, reply, sizeof reply) != 0) goto done;
  struct pollfd sockets[3] = {{local, POLLIN, 0}, {next, POLLIN, 0}, {control, POLLIN, 0}};
  for (;;) {
    if (poll(sockets, 3, -1) <= 0 || sockets[2].revents) break;
    if (sockets[0].revents) { /* from the program: 10-byte SOCKS header, payload */
      socklen_t from = sizeof program;
      ssize_t n = recvfrom(local, buffer, sizeof buffer, 0, (struct sockaddr*)&program, &from);
      if (n > 10) send(next, buffer + 3, (size_t)n - 3, 0);
    }
    if (sockets[1].revents) { /* from the remote hop: address header, payload */
      ssize_t n = recv(next, buffer + 3, sizeof buffer - 3, 0);
      if (n > HEADER && program.sin_port) {
        memset(buffer, 0, 3);
        sendto(local, buffer, (size_t)n + 3, 0, (struct sockaddr*)&program, sizeof program);
      }
    }
  }
done:
  close(local);
  close(next);
}

static void serve_local(int client, uint16_t next_port) {
  uint8_t request[10];
  if (recv(client, buffer, sizeof buffer, 0) < 3 || send_all(client, "\x05\x00", 2) != 0) return;
  if (recv_exactly(client, request, sizeof request) != 0 || request[0] != 5 || request[3] != 1) return;
  if (request[1] == 3) return associate(client, next_port);
  if (request[1] != 1) return;
  struct sockaddr_in remote = loopback(next_port), bound;
  int server = connect_to(&remote);
  if (server < 0) return;
  socklen_t length = sizeof bound;
  getsockname(server, (struct sockaddr*)&bound, &length);
  uint8_t reply[10] = {5, 0, 0, 1}, header[HEADER] = {1};
  memcpy(reply + 4, &bound.sin_addr, 4);
  memcpy(reply + 8, &bound.sin_port, 2);
  memcpy(header + 1, request + 4, 6);
  if (send_all(client, reply, sizeof reply) == 0 && send_all(server, header, sizeof header) == 0) relay(client, server);
  close(server);
}

static void serve_remote(int hop) {
  uint8_t header[HEADER];
  if (recv_exactly(hop, header, sizeof header) != 0 || header[0] != 1) return;
  struct sockaddr_in destination = {.sin_family = AF_INET};
  memcpy(&destination.sin_addr, header + 1, 4);
  memcpy(&destination.sin_port, header + 5, 2);
  int target = connect_to(&destination);
  if (target < 0) return;
  relay(hop, target);
  close(target);
}

/* The remote hop's UDP side: one datagram in flight, as the round-trip workload sends them. */
static void serve_remote_udp(int hop) {
  int out = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in last_hop = {0}, destination = {.sin_family = AF_INET};
  struct pollfd sockets[2] = {{hop, POLLIN, 0}, {out, POLLIN, 0}};
  for (;;) {
    if (poll(sockets, 2, -1) <= 0) return;
    if (sockets[0].revents) {
      socklen_t from = sizeof last_hop;
      ssize_t n = recvfrom(hop, buffer, sizeof buffer, 0, (struct sockaddr*)&last_hop, &from);
      if (n <= HEADER || buffer[0] != 1) continue;
      memcpy(&destination.sin_addr, buffer + 1, 4);
      memcpy(&destination.sin_port, buffer + 5, 2);
      sendto(out, buffer + HEADER, (size_t)n - HEADER, 0, (struct sockaddr*)&destination, sizeof destination);
    }
    if (sockets[1].revents) {
      struct sockaddr_in source;
      socklen_t from = sizeof source;
      ssize_t n = recvfrom(out, buffer + HEADER, sizeof buffer - HEADER, 0, (struct sockaddr*)&source, &from);
      if (n < 0 || !last_hop.sin_port) continue;
      buffer[0] = 1;
      memcpy(buffer + 1, &source.sin_addr, 4);
      memcpy(buffer + 5, &source.sin_port, 2);
      sendto(hop, buffer, (size_t)n + HEADER, 0, (struct sockaddr*)&last_hop, sizeof last_hop);
    }
  }
}

int main(int argc, char** argv) {
  const char* deadline = getenv("HF_DEADLINE");
  const unsigned seconds = deadline && *deadline ? (unsigned)atoi(deadline) : 600;
  alarm(seconds);
  signal(SIGPIPE, SIG_IGN);
  int local = argc == 4 && strcmp(argv[1], "local") == 0, remote = argc == 3 && strcmp(argv[1], "remote") == 0;
  if (!local && !remote) {
    fprintf(stderr, "usage: hop_floor local PORT NEXT_PORT | hop_floor remote PORT\n");
    return 2;
  }
  uint16_t port = (uint16_t)atoi(argv[2]);
  int listener = bound_socket(SOCK_STREAM, port);
  if (remote && fork() == 0) {
    /* A child has no alarm of its parent's, and ends with it. */
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    alarm(seconds);
    close(listener);
    serve_remote_udp(bound_socket(SOCK_DGRAM, port));
    return 0;
  }
  for (;;) {
    int connection = accept4(listener, NULL, NULL, SOCK_CLOEXEC);
    if (connection < 0) continue;
    if (local) {
      serve_local(connection, (uint16_t)atoi(argv[3]));
    } else {
      serve_remote(connection);
    }
    close(connection);
  }
}
