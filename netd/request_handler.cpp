/*
 * Answers each request line by checking the peer, parsing the line and passing the verb to
 * NetworkControl, whose error text goes back after "error ". owner_ holds the connection that set
 * the mode up and is empty while the mode is off; Handle, Closed and Shutdown all decide by it.
 */
#include "request_handler.h"

namespace netd {

std::string RequestHandler::Handle(int connection, const PeerIdentity& peer, std::string_view line) {
  if (!Allows(peer)) return kNotAllowed;
  Request request;
  std::string error;
  if (!ParseRequest(line, &request, &error)) return "error " + error;
  switch (request.verb) {
    case Verb::Up:
      if (owner_) {
        return *owner_ == connection ? "error whole-machine mode is already on"
                                     : "error whole-machine mode is in use by another client";
      }
      if (!control_.SetUp(request, peer.uid, &pass_, &error)) return "error " + error;
      // Set only after SetUp succeeded, so a failed "up" leaves no owner. active_ keeps the
      // request because Closed needs its blockWhenDown later.
      owner_ = connection;
      active_ = request;
      return "ok tun=" + request.tunName;
    case Verb::Down:
      // An empty owner_ equals no connection, so "down" without a running mode is refused here
      // too.
      if (owner_ != connection) return "error whole-machine mode was not set up on this connection";
      control_.TakeDown(false);
      owner_.reset();
      return "ok";
    case Verb::Restore:
      // Also from another client: the way to give the network back after a crash.
      control_.TakeDown(false);
      // When the former owner closes later, Closed finds no match and leaves a newer mode alone.
      owner_.reset();
      return "ok";
    case Verb::Status:
      return std::string("ok mode=") + (owner_ ? "on" : "off") + " block=" + (control_.BlockHolds() ? "1" : "0");
    case Verb::Block:
      // While the mode runs, its own request decides the kill switch.
      if (owner_) {
        return *owner_ == connection ? "error whole-machine mode is already on"
                                     : "error whole-machine mode is in use by another client";
      }
      if (!control_.Block(request, &error)) return "error " + error;
      return "ok block=1";
    case Verb::Bypass:
      if (owner_ != connection) return "error whole-machine mode was not set up on this connection";
      if (!control_.AddBypass(request.bypassAddress, &error)) return "error " + error;
      return "ok";
  }
  return "error unknown request";
}

void RequestHandler::Closed(int connection) {
  if (owner_ != connection) return;
  control_.TakeDown(active_.blockWhenDown);
  owner_.reset();
}

void RequestHandler::Shutdown() {
  if (owner_) Closed(*owner_);
}

}  // namespace netd
