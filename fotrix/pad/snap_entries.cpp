/*
 * Keeps the pad's snaps as shared entries under one mutex, with a counter beside it that can be
 * read without the lock. Append fills an entry before taking the lock and then gives it the next
 * id; Remove drops only the list's hold, so an entry obtained from Find stays valid for its
 * reader. The drawing surface is referenced for the object's lifetime and supplies the picon
 * buffers.
 */
#include "pad/snap_entries.h"

#include <algorithm>
#include <cstdio>

namespace fotrix {

SnapEntries::SnapEntries(IDrawSurface* surface) : surface_(surface) {
  if (surface_ != nullptr) surface_->AddRef();
}

SnapEntries::~SnapEntries() {
  if (surface_ != nullptr) surface_->Release();
}

LONG SnapEntries::Append(std::string file_name, const std::string& caption, std::span<const std::uint8_t> thumbnail) {
  auto entry = std::make_shared<SnapEntry>();
  entry->file_name = std::move(file_name);
  std::snprintf(entry->caption, sizeof entry->caption, "%s", caption.c_str());
  entry->thumbnail.assign(kThumbnailBytes, 0);
  if (thumbnail.size() == kThumbnailBytes) std::ranges::copy(thumbnail, entry->thumbnail.begin());
  std::lock_guard guard(lock_);
  // Relaxed order is enough here because listed_ is written only under this lock.
  entry->id = listed_.load(std::memory_order_relaxed);
  entries_.push_back(entry);
  // Stored after the push with release order, so a reader that sees the new count knows the entry
  // has been added.
  listed_.store(entry->id + 1, std::memory_order_release);
  return entry->id;
}

bool SnapEntries::Remove(LONG id) {
  std::lock_guard guard(lock_);
  const auto found = std::ranges::find_if(entries_, [id](const auto& entry) { return entry->id == id; });
  if (found == entries_.end()) return false;
  entries_.erase(found);
  return true;
}

std::shared_ptr<const SnapEntry> SnapEntries::Find(LONG id) const {
  std::lock_guard guard(lock_);
  const auto found = std::ranges::find_if(entries_, [id](const auto& entry) { return entry->id == id; });
  return found != entries_.end() ? *found : nullptr;
}

std::size_t SnapEntries::Count() const {
  std::lock_guard guard(lock_);
  return entries_.size();
}

std::uint8_t* SnapEntries::CreatePiconBuffer(LONG width, LONG height) const {
  if (surface_ == nullptr) return nullptr;
  LONG stride = 0;
  BYTE* bits = nullptr;
  if (surface_->CreateBuffer(width, height, 3, &stride, &bits) != S_OK) return nullptr;
  return bits;
}

}  // namespace fotrix
