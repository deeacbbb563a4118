#pragma once
// A route sink that records every route the engine asks for instead of touching the
// system's routing table.

#include <mutex>
#include <vector>

#include "platform/platform_routes.h"

class RecordingRouteSink final : public RouteSink {
 public:
  bool AddHostRoute(const CRouteRow& row) override {
    std::lock_guard<std::mutex> lock(lock_);
    rows_.push_back(row);
    return true;
  }
  std::vector<CRouteRow> Rows() const {
    std::lock_guard<std::mutex> lock(lock_);
    return rows_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(lock_);
    rows_.clear();
  }

 private:
  mutable std::mutex lock_;
  std::vector<CRouteRow> rows_;
};
