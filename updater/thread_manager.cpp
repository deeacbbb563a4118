#include "thread_manager.h"

#include <vector>

namespace quorvex::update {

std::thread::id CWindowMultiThreadManager::Start(ThreadFunction function, void* argument) {
  // The new thread looks itself up under the functions lock, which is held until its entries
  // are recorded: it cannot run ahead of its registration.
  std::lock_guard handles(handles_lock_);
  std::lock_guard functions(functions_lock_);
  std::lock_guard arguments(arguments_lock_);
  std::jthread thread([this](std::stop_token stop) { Body(std::move(stop)); });
  const std::thread::id id = thread.get_id();
  functions_[id] = function;
  arguments_[id] = argument;
  handles_[id] = std::move(thread);
  return id;
}

void CWindowMultiThreadManager::Body(std::stop_token stop) {
  const std::thread::id self = std::this_thread::get_id();
  ThreadFunction function = nullptr;
  void* argument = nullptr;
  {
    std::lock_guard functions(functions_lock_);
    const auto found = functions_.find(self);
    if (found != functions_.end()) function = found->second;
  }
  {
    std::lock_guard arguments(arguments_lock_);
    const auto found = arguments_.find(self);
    if (found != arguments_.end()) argument = found->second;
  }
  if (function != nullptr) function(argument, stop);
  {
    std::lock_guard functions(functions_lock_);
    functions_.erase(self);
  }
  std::lock_guard arguments(arguments_lock_);
  arguments_.erase(self);
  // The handle stays until Release joins it: a thread cannot join itself, and a detached one
  // could still be returning while the registry is destroyed.
}

void CWindowMultiThreadManager::Release() {
  std::vector<std::jthread> threads;
  {
    std::lock_guard handles(handles_lock_);
    for (auto& [id, thread] : handles_) threads.push_back(std::move(thread));
    handles_.clear();
  }
  for (std::jthread& thread : threads) thread.request_stop();
  threads.clear();  // joins each
}

size_t CWindowMultiThreadManager::Running() const {
  std::lock_guard functions(functions_lock_);
  return functions_.size();
}

}  // namespace quorvex::update
