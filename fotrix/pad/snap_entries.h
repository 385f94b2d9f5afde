// The snaps the pad lists, as its namespace folder sees them: ids, captions and thumbnails. The
// window thread adds and removes entries while the browser's picon thread reads them, so the
// list is locked and an entry handed out stays alive while its reader holds it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "binsrv/draw_surface.h"
#include "pad/thumbnail_size.h"

namespace fotrix {

struct SnapEntry {
  // Room for a caption such as "65535.65535" with its terminator.
  static constexpr std::size_t kCaptionSize = 16;

  LONG id = -1;
  std::string file_name;
  char caption[kCaptionSize] = {};
  // 96 rows of 128 pixels (blue, green, red), bottom row first, as the snap file stores them.
  std::vector<std::uint8_t> thumbnail;
};

class SnapEntries {
 public:
  SnapEntries() = default;
  // `surface`, when given, supplies the buffers of the picons handed to the browser.
  explicit SnapEntries(IDrawSurface* surface);
  SnapEntries(const SnapEntries&) = delete;
  SnapEntries& operator=(const SnapEntries&) = delete;
  ~SnapEntries();

  // Lists a snap at the end under the next id, which it answers. The caption is cut to fit; a
  // thumbnail of another size is not read, and the entry's stays black.
  LONG Append(std::string file_name, const std::string& caption, std::span<const std::uint8_t> thumbnail);
  // Unlists a snap; false when no entry has that id.
  bool Remove(LONG id);
  // The entry with that id, or null.
  std::shared_ptr<const SnapEntry> Find(LONG id) const;
  // Snaps listed in the pad's life: deletions never lower it, and it gives the next id.
  LONG Listed() const { return listed_.load(std::memory_order_acquire); }
  std::size_t Count() const;

  // A picture buffer of `height` rows of 3 x `width` bytes from the drawing surface, freed with
  // its FreeBuffer (as the browser does); null without a surface or when it cannot be had.
  std::uint8_t* CreatePiconBuffer(LONG width, LONG height) const;

 private:
  IDrawSurface* surface_ = nullptr;
  mutable std::mutex lock_;
  std::vector<std::shared_ptr<const SnapEntry>> entries_;
  std::atomic<LONG> listed_{0};
};

}  // namespace fotrix
