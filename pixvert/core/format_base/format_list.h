// The process-wide list of translators, read once from the registrations in the registry.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "win/guid.h"
#include "win/errors.h"

namespace pixvert {

struct FormatListEntry {
  // The "Ext" text with every '|' a NUL and one more NUL after the last: a list of
  // NUL-terminated extensions ending with an empty one.
  std::vector<char> extensionBlock;
  std::string longText;
  CLSID clsid{};
  std::int32_t formatKey = 0;
  std::int32_t blockSize = 0;  // bytes of the block, both final NULs included
  std::int32_t mode = 0;       // load 0x1, save 0x2
  std::int32_t movie = 0;
  std::int32_t cache = 0;
  std::int32_t useBruteForce = 1;
  std::int32_t priority = 50;
  std::int32_t id = 0;

  const char* first_extension() const { return extensionBlock.data(); }
  bool has_extensions() const { return !extensionBlock.empty() && extensionBlock[0] != '\0'; }
};

// Turns "TIF|TIFF" into "TIF\0TIFF\0\0".
std::vector<char> make_extension_block(const std::string& extensions);

class FormatList {
 public:
  static FormatList& instance();

  // Reads the list once; a later call after a failed read tries again. Safe to call from
  // several threads at once; the list is read-only once loaded.
  HRESULT load();
  bool loaded() const { return loaded_.load(std::memory_order_acquire); }
  std::size_t count() const { return loaded() ? entries_.size() : 0; }
  const FormatListEntry& entry(std::size_t index) const { return entries_[index]; }
  bool IsDuplicateEntry(std::size_t a, std::size_t b) const;

 private:
  std::mutex loading_;
  std::atomic<bool> loaded_{false};
  std::vector<FormatListEntry> entries_;
};

bool is_duplicate_entry(const FormatListEntry& a, const FormatListEntry& b);

}  // namespace pixvert
