#pragma once
// The update itself, without any window: read "update.json" of the client's folder, download
// every listed file into the staging area and check its MD5, install them all as one change
// (or none, when any of them fails), start the client again.
// It reports through UpdateSink, which the window implements by posting events to itself.

#include <stop_token>
#include <string>

namespace quorvex::update {

struct UpdateResult {
  int files = 0;      // the number of files named
  int installed = 0;  // in place: all the files named, or 0 when the update failed
  bool client_started = false;
  bool stopped = false;  // a stop request ended the update early; the client was not started
};

class UpdateSink {
 public:
  virtual ~UpdateSink() = default;
  // The number of files to fetch, before the first download.
  virtual void OnFileCount(int count) = 0;
  // `percent` (0-100) of file `index` (1-based); only when the server announced the size.
  virtual void OnProgress(int percent, int index) = 0;
  // The client was started (or could not be): the updater's work is done.
  virtual void OnFinished(const UpdateResult& result) = 0;
};

struct UpdateFolders {
  std::string client;   // the client's folder ("update.json", "quorvex"), ending in "/"
  std::string staging;  // the download staging area, ending in "/"
};

// Runs the whole update on the calling thread. A stop request aborts the current download
// and ends the update without starting the client.
UpdateResult RunUpdate(const UpdateFolders& folders, UpdateSink& sink, std::stop_token stop);

}  // namespace quorvex::update
