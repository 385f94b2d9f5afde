// The drawing work a metafile playback may do: pixel writes in proportion to the target
// surface's area, so that a file of a few dozen bytes (a pen thousands of pixels wide, a shape
// repeated over and over) cannot keep a load busy for minutes. When the budget is spent the
// rest of the records is skipped, and one log line says so.
#pragma once

#include <cstddef>
#include <memory>

#include "win/gdi.h"

namespace norv::gdi {

class DeviceContext;

// Pixel writes a playback may make per pixel of the target surface, and at least, so that
// small targets still take detailed drawings whole.
inline constexpr long long kPlaybackWorkPerPixel = 8;
inline constexpr long long kPlaybackLeastWork = 1 << 20;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Fuzzing builds run the drawing loops tens of times slower under their instrumentation; there a
// playback also stops after this much counted work, so that one input stays within the fuzzer's
// time limit. Work that escapes the count still shows as a timeout.
inline constexpr long long kPlaybackMostWork = 1 << 22;
#endif

class PlaybackBudget {
 public:
  // Sets the budget of the DC's surface on the DC for the life of the object.
  explicit PlaybackBudget(HDC dc);
  ~PlaybackBudget();
  PlaybackBudget(const PlaybackBudget&) = delete;
  PlaybackBudget& operator=(const PlaybackBudget&) = delete;

  long long units() const { return units_; }
  // Whether the next record may still be played; counts the records played and skipped.
  bool admit();
  // The one log line of a playback that stopped early ("metafile", "enhanced metafile").
  void report(const char* kind) const;

 private:
  std::shared_ptr<DeviceContext> dc_;
  long long previous_ = -1;
  long long units_ = 0;
  std::size_t played_ = 0, skipped_ = 0;
};

}  // namespace norv::gdi
