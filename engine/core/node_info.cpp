/*
 * Copies the settings in and out under one lock, so readers get a consistent snapshot.
 */
#include "core/node_info.h"

void CNodeInfo::SetSettings(const NodeSettings& settings) {
  std::lock_guard<std::mutex> lock(settingsLock_);
  settings_ = settings;
}

NodeSettings CNodeInfo::Settings() const {
  std::lock_guard<std::mutex> lock(settingsLock_);
  return settings_;
}
