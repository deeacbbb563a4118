#pragma once
// Installing a set of checked downloads into the client's folder as one change, so that the
// folder holds the old release or the new one and never a mix (a new program beside an old
// engine library). Every new file is first written in full beside its target and flushed to
// the disk (Add); only then is each renamed over its target (Commit), the old file kept aside
// under a second name until all are in place. When a step fails, the files already replaced
// get their old content back and the new ones go again.

#include <memory>
#include <string>
#include <vector>

#include "common/atomic_file.h"

namespace quorvex::update {

class CInstallation {
 public:
  CInstallation() = default;
  // Without a successful Commit: removes the files written beside the targets and the
  // folders made for them.
  ~CInstallation();
  CInstallation(const CInstallation&) = delete;
  CInstallation& operator=(const CInstallation&) = delete;

  // Copies `from` beside `to`, making the missing folders of `to`. A replaced file keeps its
  // permission bits; a new file is executable (0755) when its content starts like a program
  // (ELF or "#!"), else 0644. False when `to` is a folder or the copy cannot be written (a
  // full disk); no target has changed then.
  bool Add(const std::string& from, const std::string& to);
  // Puts every added file in place. True when all are; false with every target as it was.
  bool Commit();

 private:
  struct Item {
    std::unique_ptr<CReplacementFile> file;
    std::string backup;     // the old file's second name while the change is under way
    bool had_old = false;   // the target existed before
    bool replaced = false;  // the new file is in place
  };
  bool Replace(Item& item);
  void RollBack();
  void RemoveMadeFolders();
  void SyncFolders() const;

  std::vector<Item> items_;
  std::vector<std::string> made_folders_;  // in the order made, outermost first
  bool committed_ = false;
};

}  // namespace quorvex::update
