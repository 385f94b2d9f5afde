// The run-length encoders and decoders; drawing alpha pictures is in rle_draw.cpp.
#include "pictures/rle_codecs.h"

#include <algorithm>
#include <limits>

#include "pictures/rle_reader.h"

namespace ctlkit {
namespace {

// Appends records to the output; once one does not fit, it remembers that and writes nothing more.
class RecordWriter {
 public:
  // Writes into the caller's span without owning it, so the buffer has to outlive the writer.
  explicit RecordWriter(std::span<BYTE> out) : out_(out) {}
  bool Room(std::size_t count) {
    // `used_` never passes the size, so the subtraction cannot wrap. Once set, `full_` stays set,
    // so a smaller record that would still fit cannot be written after one that was dropped.
    if (full_ || out_.size() - used_ < count) full_ = true;
    return !full_;
  }
  // Has no bounds check of its own: the caller must first have reserved the whole record with
  // Room, which also keeps half a record from being written.
  void Put(BYTE value) { out_[used_++] = value; }
  bool full() const { return full_; }
  std::size_t used() const { return used_; }

 private:
  std::span<BYTE> out_;
  std::size_t used_ = 0;
  bool full_ = false;
};

// Stores the length less 2, so 2..129 becomes 0..127 and the top bit stays clear to mark a run. A
// length below 2 has no code.
BYTE RunControl(std::size_t length) { return BYTE(length - 2); }
// Stores the length less 1 with the top bit set: 1 becomes 128, and 128 becomes 127 | 128 = 255.
BYTE LiteralControl(std::size_t length) { return BYTE(((length & 255) - 1) | 128); }

// The scheme-specific half of encoding: how a run and a literal of units are written.
struct ByteUnits {
  std::span<const BYTE> in;
  bool Same(std::size_t a, std::size_t b) const { return in[a] == in[b]; }
  void Run(RecordWriter& w, std::size_t start, std::size_t length) const {
    if (!w.Room(2)) return;
    w.Put(RunControl(length));
    w.Put(in[start]);
  }
  void Literal(RecordWriter& w, std::size_t start, std::size_t length) const {
    if (!w.Room(1 + length)) return;
    w.Put(LiteralControl(length));
    for (std::size_t i = 0; i < length; ++i) w.Put(in[start + i]);
  }
};

// Units are whole pixels, but only alpha decides whether two are the same; a run may hold many
// colours, which is why Run still writes a colour for each of its visible pixels.
struct AlphaUnits {
  std::span<const DWORD> in;
  static BYTE Alpha(DWORD pixel) { return BYTE(pixel >> 24); }
  bool Same(std::size_t a, std::size_t b) const { return Alpha(in[a]) == Alpha(in[b]); }
  void Colours(RecordWriter& w, std::size_t start, std::size_t length) const {
    for (std::size_t i = start; i < start + length; ++i) {
      // The reader expects no colour bytes after a zero alpha, so writing them here would shift
      // everything that follows.
      if (Alpha(in[i]) == 0) continue;
      w.Put(BYTE(in[i]));
      w.Put(BYTE(in[i] >> 8));
      w.Put(BYTE(in[i] >> 16));
    }
  }
  // Must count the same pixels that Colours writes, since Room is asked for this amount before the
  // unchecked Put calls. Three pixels of which one is transparent need 6 bytes.
  std::size_t ColourBytes(std::size_t start, std::size_t length) const {
    return 3 * std::size_t(std::count_if(in.begin() + std::ptrdiff_t(start), in.begin() + std::ptrdiff_t(start + length),
                                         [](DWORD p) { return Alpha(p) != 0; }));
  }
  void Run(RecordWriter& w, std::size_t start, std::size_t length) const {
    if (!w.Room(2 + ColourBytes(start, length))) return;
    w.Put(RunControl(length));
    w.Put(Alpha(in[start]));
    Colours(w, start, length);
  }
  void Literal(RecordWriter& w, std::size_t start, std::size_t length) const {
    if (!w.Room(1 + length + ColourBytes(start, length))) return;
    w.Put(LiteralControl(length));
    for (std::size_t i = start; i < start + length; ++i) w.Put(Alpha(in[i]));
    Colours(w, start, length);
  }
};

// Runs of 2..129 equal units, literals of 1..128 others; the records are chosen the same way for
// both schemes so that equal pictures always encode to equal bytes.
template <typename Units>
std::size_t Encode(std::span<BYTE> out, const Units& units, std::size_t count) {
  // Units from `start` up to `i` are pending and not yet written; `run` tells whether they are all
  // equal or a literal in the making. Each step compares unit `i` with its predecessor, and a
  // record goes out when the stretch changes kind or reaches its longest length. For A A A B C
  // this gives a run of 3 at i = 3, then a literal of 2 from the tail.
  RecordWriter writer(out);
  std::size_t start = 0;
  bool run = false;
  for (std::size_t i = 1; i < count && !writer.full(); ++i) {
    if (!units.Same(i, i - 1)) {
      if (run && i - start >= 2) {
        units.Run(writer, start, i - start);
        start = i;
      } else if (i - start == 128) {
        units.Literal(writer, start, 128);
        start = i;
      }
      run = false;
    } else if (run) {
      // Unit `i` is counted in, hence the + 1: with start 0 this is reached at i = 128.
      if (i - start + 1 == 129) {
        units.Run(writer, start, 129);
        run = false;
        start = i + 1;
        ++i;  // the unit after a full run starts a fresh stretch; it has nothing to compare with
      }
    } else {
      // The previous unit equals this one, so it belongs to the new run; the literal stops just
      // before it. With start 0 and i = 3, units 0 and 1 go out as a literal and the run starts at
      // 2.
      if (i - 1 > start) units.Literal(writer, start, i - 1 - start);
      run = true;
      start = i - 1;
    }
  }
  // The loop leaves the last stretch pending. A single unit ends up here as a literal of 1, while
  // a full run that ended the input leaves `start` equal to `count` and nothing to write.
  if (start < count && !writer.full()) {
    if (run) {
      units.Run(writer, start, count - start);
    } else {
      units.Literal(writer, start, count - start);
    }
  }
  // Empty input also gives 0, so a caller cannot tell it from an encoding that did not fit.
  return writer.full() ? 0 : writer.used();
}

bool PictureSize(long width, long height, std::size_t unit_bytes_per_row, std::size_t& total) {
  if (width < 1 || height < 1 || width > kMaxRlePictureSide || height > kMaxRlePictureSide) return false;
  total = unit_bytes_per_row * std::size_t(height);
  return true;
}

}  // namespace

std::size_t Stride24(long width) {
  if (width < 1 || width > kMaxRlePictureSide) return 0;
  // Rounds width * 3 up to a multiple of four: width 1 gives 6 & ~3 = 4, width 2 gives 8, width 3
  // gives 12.
  return ((std::size_t(width) + 1) * 3) & ~std::size_t(3);
}

std::size_t RleEncodeBytes(std::span<BYTE> out, std::span<const BYTE> block, long width, long height) {
  std::size_t size = 0;
  // A longer block is accepted and its surplus ignored. Row padding is encoded along with the
  // pixels, so runs may cross from one row into the next.
  if (!PictureSize(width, height, Stride24(width), size) || block.size() < size) return 0;
  return RleEncodeByteString(out, block.first(size));
}

std::size_t RleEncodeByteString(std::span<BYTE> out, std::span<const BYTE> bytes) {
  return Encode(out, ByteUnits{bytes}, bytes.size());
}

std::size_t RleEncodeAlpha(std::span<BYTE> out, std::span<const DWORD> pixels, long width, long height) {
  std::size_t count = 0;
  if (!PictureSize(width, height, std::size_t(width), count) || pixels.size() < count) return 0;
  return Encode(out, AlphaUnits{pixels.first(count)}, count);
}

std::size_t RleDecodeBytes(std::span<BYTE> out, std::span<const BYTE> in) {
  std::size_t written = 0;
  std::size_t pos = 0;
  while (written < out.size() && pos < in.size()) {
    const BYTE control = in[pos++];
    if (control < 128) {
      // A run control as the last byte has no value to repeat, so decoding ends there.
      if (pos >= in.size()) break;
      const std::size_t length = std::min<std::size_t>(control + 2u, out.size() - written);
      std::fill_n(out.begin() + std::ptrdiff_t(written), length, in[pos++]);
      written += length;
    } else {
      const std::size_t length = (control & 127u) + 1u;
      // A literal is cut to whichever ends first, the record, the output or the input: a control
      // of 130 with two bytes left copies 2 of its 3.
      const std::size_t copied = std::min({length, out.size() - written, in.size() - pos});
      std::copy_n(in.begin() + std::ptrdiff_t(pos), copied, out.begin() + std::ptrdiff_t(written));
      written += copied;
      // Moves on by the full length even after a short copy; `pos` may then lie beyond the input,
      // which the loop condition catches before anything is read.
      pos += length;
    }
  }
  return written;
}

std::size_t RleDecodeAlpha(std::span<DWORD> out, std::span<const BYTE> in) {
  std::size_t written = 0;
  ReadAlphaPixels(in, out.size(), [&](std::size_t, BYTE alpha, BYTE blue, BYTE green, BYTE red) {
    // A transparent pixel becomes a plain 0. The index needs no check, since the reader visits at
    // most `out.size()` pixels.
    out[written++] = alpha == 0 ? 0u : DWORD(alpha) << 24 | DWORD(red) << 16 | DWORD(green) << 8 | blue;
    return true;
  });
  return written;
}

}  // namespace ctlkit
