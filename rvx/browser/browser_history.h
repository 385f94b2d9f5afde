// The browser's folder history: up to 63 entries, each a file-system folder (its text ends with
// "\") or a shell namespace level (its display name and folder object), with the scroll it was
// last shown at. Opening an entry drops those after the current one; a 64th drops the oldest.
#pragma once

#include <string>
#include <vector>

#include "win/shlobj.h"

namespace rvx {

inline constexpr int kHistoryCapacity = 63;

struct HistoryEntry {
  std::string text;
  LONG scrollX = 0;
  LONG scrollY = 0;
  IShellFolder* shellFolder = nullptr;  // owned reference, or none for a file-system folder
};

class BinHistory {
 public:
  BinHistory() = default;
  ~BinHistory();
  BinHistory(const BinHistory&) = delete;
  BinHistory& operator=(const BinHistory&) = delete;

  // Pushes a file-system folder; "\" is appended when missing.
  void OpenFolder(const std::string& folder);
  // Pushes a shell level; takes over the reference to `folder`.
  void OpenShellLevel(const std::string& name, IShellFolder* folder);
  // -1 at the first entry, BIN_S_FIRST_ENTRY on reaching it, else 0.
  HRESULT Back();
  // -1 at the last entry, BIN_S_LAST_ENTRY on reaching it, else 0.
  HRESULT Forward();
  // Keeps only the current entry, as entry 1.
  void Clear();

  // Null before the first folder.
  HistoryEntry* Current();
  int CurrentIndex() const { return current_; }
  int LastIndex() const { return last_; }

 private:
  void Push(HistoryEntry entry);
  static void Free(HistoryEntry& entry);

  std::vector<HistoryEntry> entries_;  // entries 1 to last, at [0] to [last - 1]
  int current_ = 0;
  int last_ = 0;
};

}  // namespace rvx
