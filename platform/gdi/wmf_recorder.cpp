// Recording Windows metafiles: the mapping calls and DIB records, in 16-bit coordinates.
#include <algorithm>
#include <limits>

#include "gdi/metafile_handles.h"
#include "gdi/metafile_recorder.h"

namespace {

using norv::gdi::DeviceContext;
using norv::gdi::MetafileSink;

// Builds a metafile in memory: each override turns one call into a record appended to records_,
// and finish() puts a header before them and an end record after them. Coordinates pass fits()
// first and then go through record(), which alone writes to records_ and largest_. A false result
// means the call was refused and nothing was appended.
class WmfSink final : public MetafileSink {
 public:
  bool set_map_mode(int mode) override { return record(0x0103, {mode}); }
  // Coordinate pairs are stored y first.
  bool set_window_ext(int x, int y) override { return fits({x, y}) && record(0x020C, {y, x}); }
  bool set_window_org(int x, int y) override { return fits({x, y}) && record(0x020B, {y, x}); }
  bool set_viewport_ext(int x, int y) override { return fits({x, y}) && record(0x020E, {y, x}); }
  bool set_viewport_org(int x, int y) override { return fits({x, y}) && record(0x020D, {y, x}); }

  // Rectangles here are (x, y, width, height).
  bool stretch_dib(const DeviceContext&, RECT dst, RECT src, const Dib& dib, DWORD rop) override {
    if (!fits({dst.left, dst.top, dst.right, dst.bottom, src.left, src.top, src.right, src.bottom})) return false;
    // Parameters go in reverse order, so the raster operation comes first, low word before high:
    // 0x00CC0020 is stored as 0x0020, then 0x00CC.
    return record(0x0F43,
                  {static_cast<int>(rop & 0xFFFF), static_cast<int>(rop >> 16), static_cast<int>(DIB_RGB_COLORS),
                   src.bottom, src.right, src.top, src.left, dst.bottom, dst.right, dst.top, dst.left},
                  &dib);
  }

  bool dib_to_device(const DeviceContext&, POINT dst, SIZE size, POINT src, UINT start, UINT lines,
                     const Dib& dib) override {
    // The unsigned counts are checked before the casts below: 0xFFFFFFFF would become -1 as an
    // int, which record() accepts.
    if (start > 0xFFFF || lines > 0xFFFF || !fits({dst.x, dst.y, size.cx, size.cy, src.x, src.y})) return false;
    return record(0x0D33,
                  {static_cast<int>(DIB_RGB_COLORS), static_cast<int>(lines), static_cast<int>(start), src.y, src.x,
                   size.cy, size.cx, dst.y, dst.x},
                  &dib);
  }

  std::optional<std::vector<std::uint8_t>> finish() override {
    std::vector<std::uint8_t> out;
    // Sizes count 16-bit words: 18 header bytes make 9 and the end record adds 3, so a metafile
    // without records has 12 words, or 24 bytes.
    std::uint32_t words = static_cast<std::uint32_t>((18 + records_.size()) / 2 + 3);
    put16(out, 1);       // in memory
    put16(out, 9);       // header words
    put16(out, 0x0300);  // version
    put32(out, words);
    put16(out, 0);       // objects
    // The end record is 3 words long and never passes through record(), hence the minimum.
    put32(out, std::max<std::uint32_t>(largest_, 3));
    put16(out, 0);
    out.insert(out.end(), records_.begin(), records_.end());
    put32(out, 3);  // end of file
    put16(out, 0);
    return out;
  }

 private:
  // Coordinates are signed 16-bit values; a value beyond them is refused, not cut short.
  static bool fits(std::initializer_list<LONG> coordinates) {
    return std::all_of(coordinates.begin(), coordinates.end(), [](LONG v) {
      return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max();
    });
  }
  // Words are 16-bit: coordinates, or unsigned counts and halves of 32-bit values.
  bool record(std::uint16_t function, std::initializer_list<int> params, const Dib* dib = nullptr) {
    // The range spans signed and unsigned words, so 40000 passes here yet would read back as the
    // coordinate -25536; callers with coordinates must use fits() first.
    for (int v : params)
      if (v < std::numeric_limits<std::int16_t>::min() || v > std::numeric_limits<std::uint16_t>::max()) return false;
    std::uint64_t bytes = 6 + params.size() * 2;
    if (dib) bytes += dib->header.size() + dib->bits.size();
    // Rounds up to whole words, as with 67 bytes giving 68, or 34 words; the padding byte pushed
    // after an odd-sized DIB keeps the data in step with this size.
    bytes = (bytes + 1) / 2 * 2;
    // Checked before the first write, so a refused record leaves no partial data; the 2 GB limit
    // also keeps the word total in finish() within 32 bits.
    if (bytes / 2 > std::numeric_limits<std::uint32_t>::max() || records_.size() + bytes > (std::uint64_t{1} << 31))
      return false;
    auto words = static_cast<std::uint32_t>(bytes / 2);
    put32(records_, words);
    put16(records_, function);
    for (int v : params) put16(records_, static_cast<std::uint16_t>(v));
    if (dib) {
      records_.insert(records_.end(), dib->header.begin(), dib->header.end());
      records_.insert(records_.end(), dib->bits.begin(), dib->bits.end());
      if ((dib->header.size() + dib->bits.size()) % 2) records_.push_back(0);
    }
    largest_ = std::max(largest_, words);
    return true;
  }
  static void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  static void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v));
    put16(out, static_cast<std::uint16_t>(v >> 16));
  }

  std::vector<std::uint8_t> records_;
  std::uint32_t largest_ = 0;
};

}  // namespace

HDC CreateMetaFileA(LPCSTR file_name) {
  return norv::gdi::make_recording_dc(std::make_unique<WmfSink>(), OBJ_METADC, file_name);
}

// Ends the recording and parses the finished bytes into a metafile object; the result is null if
// either step fails.
HMETAFILE CloseMetaFile(HDC dc) {
  auto bytes = norv::gdi::close_recording_dc(dc, OBJ_METADC);
  if (!bytes) return nullptr;
  auto loaded = gdi::metafile::load(*bytes);
  return loaded ? gdi::metafile::handles().add(std::move(*loaded)) : nullptr;
}
