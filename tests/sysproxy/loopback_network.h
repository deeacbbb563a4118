#pragma once
// A network namespace of this process's own with the loopback interface alone, for tests
// that run a program making requests of its own (a real browser): whatever it tries, it
// reaches nothing beyond 127.0.0.0/8.

#include <string>

// Moves the calling thread, and every process it starts from then on, into a new network
// namespace and brings its loopback interface up. Call it before any thread starts (threads
// that exist keep the old namespace). False, with the reason in `why`, when the namespace
// cannot be made (not root) or holds more than loopback.
bool EnterLoopbackOnlyNetwork(std::string& why);
