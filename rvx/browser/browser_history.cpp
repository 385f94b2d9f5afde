/*
 * Keeps visited folders in a vector with a 1-based position, 0 meaning empty. Both ways of opening
 * go through Push, which cuts the forward entries before it appends; Back and Forward only move
 * the position. Shell folder references are raw pointers, released when their entry is dropped.
 */
#include "browser/browser_history.h"

#include "rvx/ibin_browser.h"

namespace rvx {

BinHistory::~BinHistory() {
  for (HistoryEntry& entry : entries_) Free(entry);
}

void BinHistory::Free(HistoryEntry& entry) {
  if (entry.shellFolder != nullptr) entry.shellFolder->Release();
  entry.shellFolder = nullptr;
}

void BinHistory::Push(HistoryEntry entry) {
  // With 5 entries and the third current, entries 5 and 4 go and the new one becomes the fourth.
  while (int(entries_.size()) > current_) {
    Free(entries_.back());
    entries_.pop_back();
  }
  // When full, the position stays at the capacity and the entries shift down by one instead.
  if (current_ == kHistoryCapacity) {
    Free(entries_.front());
    entries_.erase(entries_.begin());
  } else {
    ++current_;
  }
  entries_.push_back(std::move(entry));
  last_ = current_;
}

void BinHistory::OpenFolder(const std::string& folder) {
  HistoryEntry entry;
  entry.text = folder;
  if (entry.text.empty() || entry.text.back() != '\\') entry.text += '\\';
  Push(std::move(entry));
}

void BinHistory::OpenShellLevel(const std::string& name, IShellFolder* folder) {
  HistoryEntry entry;
  entry.text = name;
  entry.shellFolder = folder;
  Push(std::move(entry));
}

HRESULT BinHistory::Back() {
  if (current_ <= 1) return -1;
  --current_;
  return current_ == 1 ? BIN_S_FIRST_ENTRY : S_OK;
}

HRESULT BinHistory::Forward() {
  if (current_ >= last_) return -1;
  ++current_;
  return current_ == last_ ? BIN_S_LAST_ENTRY : S_OK;
}

void BinHistory::Clear() {
  if (current_ == 0) return;
  HistoryEntry kept = std::move(entries_[current_ - 1]);
  // Moving an entry only copies its raw folder pointer; without this reset the loop below would
  // release the reference that `kept` still owns.
  entries_[current_ - 1] = {};
  for (HistoryEntry& entry : entries_) Free(entry);
  entries_.clear();
  entries_.push_back(std::move(kept));
  current_ = last_ = 1;
}

HistoryEntry* BinHistory::Current() { return current_ == 0 ? nullptr : &entries_[current_ - 1]; }

}  // namespace rvx
