// A control's face as last drawn, kept between paints. A panel paints every control over its
// background each time its window repaints, and most repaints change nothing a control shows; the
// kept face is put back instead of drawn again while the pixels under it and everything that
// shapes it are as they were.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "ctlkit/look_block.h"
#include "foundation/dib.h"

namespace ctlkit {

// What a face is drawn from besides the pixels under it. `generation` counts the control's
// invalidations (every change a control shows asks for a repaint); `epoch` counts changes shared
// by every control (lighting, the panels' named pictures).
struct FaceKey {
  std::uint64_t generation = 0;
  std::uint64_t epoch = 0;
  DWORD state = 0;
  SIZE size{0, 0};
  SIZE minimum{0, 0};
  SIZE content{0, 0};
  POINT area_offset{0, 0};
  POINT content_offset{0, 0};
  LookBlock look{};

  bool operator==(const FaceKey& other) const;
};

// Counts changes that reach every control's face; bumped where lighting or shared pictures change.
std::uint64_t FaceEpoch();
void BumpFaceEpoch();

// A face is kept for two places: a control in a panel is drawn both into the panel's picture and,
// when its own window repaints, into a picture of its window alone. Locked: a panel may be
// painted from another thread than the one whose paint drew a face.
class FaceCache {
 public:
  // Which drawing a kept face belongs to (see KeepBackground).
  struct Ticket {
    std::size_t place = 0;
    std::uint64_t number = 0;
  };

  // Puts the kept face into `target` at `box` when it was drawn there over the same pixels as
  // `target` holds now and under the same key; false (and `target` untouched) otherwise.
  bool Restore(Dib& target, const RECT& box, const FaceKey& key);
  // Around a drawing of the whole face at `box`: the pixels under it before, then the face after.
  // The face is kept only with the background of the same drawing: another drawing begun in
  // between at that place (a paint of the control re-entered or on another thread) gets the next
  // ticket.
  Ticket KeepBackground(const Dib& target, const RECT& box);
  void KeepFace(const Ticket& ticket, const Dib& target, const RECT& box, const FaceKey& key);
  void Forget();

 private:
  struct Place {
    RECT box{0, 0, 0, 0};
    int bit_count = 0;
    FaceKey key;
    std::vector<std::uint8_t> background;
    std::vector<std::uint8_t> face;
    bool holds_face = false;
    std::uint64_t ticket = 0;
    std::uint64_t last_used = 0;
  };

  // Bytes a row of the box takes in `target`; 0 when faces of that depth are not kept.
  static std::size_t RowBytes(const Dib& target, const RECT& box);

  std::mutex mutex_;
  std::uint64_t clock_ = 0;
  std::array<Place, 2> places_;
};

}  // namespace ctlkit
