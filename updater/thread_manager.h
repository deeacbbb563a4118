#pragma once
// CWindowMultiThreadManager: the window's registry of worker threads, keyed by thread id.
// A thread is recorded before it runs, so it always finds its own function and argument;
// when it returns it removes them. Release (also at destruction) asks every thread still
// running to stop and waits for all of them, so none outlives the window that owns it.

#include <map>
#include <mutex>
#include <stop_token>
#include <thread>

namespace quorvex::update {

class CWindowMultiThreadManager {
 public:
  using ThreadFunction = void (*)(void* argument, std::stop_token stop);

  CWindowMultiThreadManager() = default;
  ~CWindowMultiThreadManager() { Release(); }
  CWindowMultiThreadManager(const CWindowMultiThreadManager&) = delete;
  CWindowMultiThreadManager& operator=(const CWindowMultiThreadManager&) = delete;

  std::thread::id Start(ThreadFunction function, void* argument);
  void Release();
  // Threads whose function has not returned yet.
  size_t Running() const;

 private:
  void Body(std::stop_token stop);

  mutable std::mutex handles_lock_;
  mutable std::mutex functions_lock_;
  mutable std::mutex arguments_lock_;
  std::map<std::thread::id, std::jthread> handles_;
  std::map<std::thread::id, ThreadFunction> functions_;
  std::map<std::thread::id, void*> arguments_;
};

}  // namespace quorvex::update
