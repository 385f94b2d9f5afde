/*
 * Keeps up to two drawn faces together with the pixels that lay under them, and puts a face back
 * when key, box, bit depth and underlying pixels all match. A paint asks Restore first; on a miss
 * it calls KeepBackground, draws, then hands the ticket to KeepFace, or calls Forget if the key
 * changed while drawing. Each call takes the mutex only for its own duration, so the drawing
 * itself runs unlocked and the ticket shows whether another drawing took the place meanwhile.
 */
#include "control/face_cache.h"

#include <cstring>

namespace ctlkit {

namespace {

std::atomic<std::uint64_t>& Epoch() {
  static std::atomic<std::uint64_t> epoch{0};
  return epoch;
}

bool SameSize(SIZE a, SIZE b) { return a.cx == b.cx && a.cy == b.cy; }
bool SamePoint(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }
bool SameBox(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

// The look is compared byte for byte, padding included, so equal looks may at worst compare as
// different and cost a redraw.
bool FaceKey::operator==(const FaceKey& other) const {
  return generation == other.generation && epoch == other.epoch && state == other.state &&
         SameSize(size, other.size) && SameSize(minimum, other.minimum) && SameSize(content, other.content) &&
         SamePoint(area_offset, other.area_offset) && SamePoint(content_offset, other.content_offset) &&
         std::memcmp(&look, &other.look, sizeof look) == 0;
}

std::uint64_t FaceEpoch() { return Epoch().load(std::memory_order_relaxed); }
void BumpFaceEpoch() { Epoch().fetch_add(1, std::memory_order_relaxed); }

std::size_t FaceCache::RowBytes(const Dib& target, const RECT& box) {
  const int bits = target.GetBitCount();
  if (bits != 24 && bits != 32) return 0;
  if (box.left < 0 || box.top < 0 || box.right <= box.left || box.bottom <= box.top) return 0;
  if (box.right > target.GetWidth() || box.bottom > target.Rows()) return 0;
  // A box from 10 to 30 at 24 bits takes 20 * 3 = 60 bytes a row.
  return std::size_t(box.right - box.left) * std::size_t(bits / 8);
}

bool FaceCache::Restore(Dib& target, const RECT& box, const FaceKey& key) {
  const std::lock_guard lock(mutex_);
  const std::size_t row_bytes = RowBytes(target, box);
  if (row_bytes == 0) return false;
  for (Place& place : places_) {
    if (!place.holds_face || place.bit_count != target.GetBitCount() || !SameBox(place.box, box) || !(place.key == key))
      continue;
    const std::size_t left = std::size_t(box.left) * std::size_t(place.bit_count / 8);
    // Every row is checked before the first one is written. A mismatch ends the search, since
    // KeepBackground does not give the same box a second place.
    for (int y = box.top; y < box.bottom; ++y) {
      const std::size_t kept = std::size_t(y - box.top) * row_bytes;
      if (std::memcmp(target.Row(y) + left, place.background.data() + kept, row_bytes) != 0) return false;
    }
    for (int y = box.top; y < box.bottom; ++y)
      std::memcpy(target.Row(y) + left, place.face.data() + std::size_t(y - box.top) * row_bytes, row_bytes);
    place.last_used = ++clock_;
    return true;
  }
  return false;
}

FaceCache::Ticket FaceCache::KeepBackground(const Dib& target, const RECT& box) {
  const std::lock_guard lock(mutex_);
  // The place drawn at that box before, else the one used longest ago.
  std::size_t chosen = 0;
  // For a new box, with last_used at 5 and 3, the second place is taken.
  for (std::size_t i = 0; i < places_.size(); ++i) {
    if (SameBox(places_[i].box, box)) {
      chosen = i;
      break;
    }
    if (places_[i].last_used < places_[chosen].last_used) chosen = i;
  }
  Place& place = places_[chosen];
  // The old face is dropped before its background is replaced; otherwise, if this drawing ended
  // without KeepFace, Restore could put that face back over the wrong pixels.
  place.holds_face = false;
  place.box = box;
  place.last_used = ++clock_;
  const Ticket ticket{chosen, ++place.ticket};
  const std::size_t row_bytes = RowBytes(target, box);
  if (row_bytes == 0) return ticket;
  place.bit_count = target.GetBitCount();
  place.background.resize(row_bytes * std::size_t(box.bottom - box.top));
  const std::size_t left = std::size_t(box.left) * std::size_t(place.bit_count / 8);
  for (int y = box.top; y < box.bottom; ++y)
    std::memcpy(place.background.data() + std::size_t(y - box.top) * row_bytes, target.Row(y) + left, row_bytes);
  return ticket;
}

void FaceCache::KeepFace(const Ticket& ticket, const Dib& target, const RECT& box, const FaceKey& key) {
  const std::lock_guard lock(mutex_);
  if (ticket.place >= places_.size()) return;
  Place& place = places_[ticket.place];
  const std::size_t row_bytes = RowBytes(target, box);
  // A different ticket number means that a later drawing, or Forget, has claimed the place, so its
  // background is not the one under this face.
  if (ticket.number != place.ticket || row_bytes == 0 || !SameBox(box, place.box) ||
      target.GetBitCount() != place.bit_count || place.background.size() != row_bytes * std::size_t(box.bottom - box.top))
    return;
  place.face.resize(place.background.size());
  const std::size_t left = std::size_t(box.left) * std::size_t(place.bit_count / 8);
  for (int y = box.top; y < box.bottom; ++y)
    std::memcpy(place.face.data() + std::size_t(y - box.top) * row_bytes, target.Row(y) + left, row_bytes);
  place.key = key;
  place.holds_face = true;
}

void FaceCache::Forget() {
  const std::lock_guard lock(mutex_);
  for (Place& place : places_) {
    place.holds_face = false;
    // Advancing the number also turns away a KeepFace from a drawing still under way.
    ++place.ticket;
  }
}

}  // namespace ctlkit
