// Counting a movie's frames from the file itself: the images of an animated GIF (and the rate
// its delays give), or the samples of the first track's time-to-sample table of a movie file.
// Both walks read through a bounded source, so no size or count in the file can take them past
// its end; a damaged file counts what was found before the damage (GIF) or nothing (atoms).
#pragma once

#include <cstdint>
#include <span>

#include "pixvert/stream.h"

namespace pixvert {

// Sequential reads over a file of known size. Every read and skip that would pass the end
// fails and leaves the source at the end.
class CountingSource {
 public:
  virtual ~CountingSource() = default;
  bool read(std::span<std::uint8_t> bytes);
  bool skip(std::uint64_t count);
  std::uint64_t position() const { return position_; }
  std::uint64_t size() const { return size_; }

 protected:
  explicit CountingSource(std::uint64_t size) : size_(size) {}
  // Fetches bytes at the current position; the base has already checked they lie in the file.
  virtual bool fetch(std::span<std::uint8_t> bytes) = 0;
  // Moves to an absolute position inside the file.
  virtual bool move_to(std::uint64_t position) = 0;

 private:
  std::uint64_t size_;
  std::uint64_t position_ = 0;
};

// A file held in memory.
class SpanSource final : public CountingSource {
 public:
  explicit SpanSource(std::span<const std::uint8_t> file) : CountingSource(file.size()), file_(file) {}

 private:
  bool fetch(std::span<std::uint8_t> bytes) override;
  bool move_to(std::uint64_t position) override;
  std::span<const std::uint8_t> file_;
  std::uint64_t at_ = 0;
};

// A translator's open stream, from its start; its size is taken when made.
class StreamSource final : public CountingSource {
 public:
  StreamSource(IPixvertStream* stream, std::uint64_t size) : CountingSource(size), stream_(stream) {}

 private:
  bool fetch(std::span<std::uint8_t> bytes) override;
  bool move_to(std::uint64_t position) override;
  IPixvertStream* stream_;
};

struct GifCount {
  std::int32_t frames = 0;       // 0 when the header is not a GIF's
  std::int32_t rate = 15;        // frames a second (scale 1)
  std::uint32_t totalDelay = 0;  // hundredths of a second
};

// The images of a GIF file and the rate their delays give: images x 100 / total delay rounded
// to the nearest whole number, 15 when no image carries a delay.
GifCount count_gif_frames(CountingSource& file);

// The sum of the sample counts of the time-to-sample table ("stts") of the first track of a
// movie file ("moov" / "trak" / "mdia" / "minf" / "stbl"); 0 when the path is missing or damaged.
std::int32_t count_movie_samples(CountingSource& file);

}  // namespace pixvert
