// What the show and shortcut scans share: a directory search and the stop test asked between
// files.
#pragma once

#include <functional>

#include "norv/owned_handle.h"
#include "win/file.h"

namespace setup {

// A directory search, closed when it goes.
class Search {
 public:
  explicit Search(const std::string& pattern) : handle_(FindFirstFileA(pattern.c_str(), &data_)) {}
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;
  // Calls `visit` with each entry found while it answers true.
  template <class Visit>
  void Each(Visit visit) {
    if (!handle_.valid()) return;
    do {
      if (!visit(data_)) return;
    } while (FindNextFileA(handle_.get(), &data_));
  }

 private:
  WIN32_FIND_DATAA data_{};
  norv::OwnedFindHandle handle_;
};

inline bool IsFolder(const WIN32_FIND_DATAA& entry) { return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// Asks the caller's stop test; once it has said stop, it keeps saying so.
class ScanStop {
 public:
  explicit ScanStop(const std::function<bool()>& keep_going) : keep_going_(keep_going) {}
  bool operator()() {
    if (keep_going_ && !keep_going_()) stopped_ = true;
    return !stopped_;
  }
  bool stopped() const { return stopped_; }

 private:
  const std::function<bool()>& keep_going_;
  bool stopped_ = false;
};

}  // namespace setup
