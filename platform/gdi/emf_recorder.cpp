// Recording enhanced metafiles: the mapping calls and DIB records, with the bounds of what is
// drawn kept for the header.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdi/metafile_handles.h"
#include "gdi/metafile_recorder.h"

namespace {

using norv::gdi::DeviceContext;
using norv::gdi::MetafileSink;
namespace emf = gdi::emf;

// The reference device: its size in pixels and micrometres.
struct Reference {
  SIZE pixels;
  SIZE micrometres;
};

class EmfSink final : public MetafileSink {
 public:
  EmfSink(Reference reference, std::optional<RECT> frame, std::u16string description)
      : reference_(reference), frame_(frame), description_(std::move(description)) {}

  bool set_map_mode(int mode) override { return record(emf::kSetMapMode, {mode}); }
  bool set_window_ext(int x, int y) override { return record(emf::kSetWindowExt, {x, y}); }
  bool set_window_org(int x, int y) override { return record(emf::kSetWindowOrg, {x, y}); }
  bool set_viewport_ext(int x, int y) override { return record(emf::kSetViewportExt, {x, y}); }
  bool set_viewport_org(int x, int y) override { return record(emf::kSetViewportOrg, {x, y}); }

  // Rectangles here are (x, y, width, height).
  bool stretch_dib(const DeviceContext& dc, RECT dst, RECT src, const Dib& dib, DWORD rop) override {
    RECT bounds = add_bounds(dc, dst);
    return record(emf::kStretchDiBits,
                  {bounds.left, bounds.top, bounds.right, bounds.bottom, dst.left, dst.top, src.left, src.top,
                   src.right, src.bottom, 0, 0, 0, 0, static_cast<LONG>(DIB_RGB_COLORS), static_cast<LONG>(rop),
                   dst.right, dst.bottom},
                  &dib, 10);
  }

  // Stored as a stretch of the rows drawn onto the same number of device pixels: the same
  // picture, in the bitmap record that every reader of the format knows.
  bool dib_to_device(const DeviceContext& dc, POINT dst, SIZE size, POINT src, UINT start, UINT lines,
                     const Dib& dib) override {
    LONG height;
    std::memcpy(&height, dib.header.data() + offsetof(BITMAPINFOHEADER, biHeight), sizeof height);
    long long rows = std::min<long long>(lines, height < 0 ? -static_cast<long long>(height) : height);
    if (height < 0 && (start != 0 || rows < -static_cast<long long>(height))) return false;  // bands run bottom-up
    // Rows counted from the picture's bottom: those the source rectangle takes and the band holds.
    long long low = std::max<long long>(start, src.y);
    long long high = std::min<long long>(static_cast<long long>(start) + rows, static_cast<long long>(src.y) + size.cy);
    if (high <= low) return true;  // nothing of the band is drawn
    Dib band = dib;
    if (height > 0) {
      auto band_height = static_cast<LONG>(rows);
      std::memcpy(band.header.data() + offsetof(BITMAPINFOHEADER, biHeight), &band_height, sizeof band_height);
    }
    // The destination in device pixels, back in logical units for the record.
    POINT top_left = dc.to_device({dst.x, static_cast<LONG>(dst.y + src.y + size.cy - high)});
    POINT corner = dc.to_logical({top_left.x + size.cx, static_cast<LONG>(top_left.y + (high - low))});
    POINT origin = dc.to_logical(top_left);
    RECT target{origin.x, origin.y, corner.x - origin.x, corner.y - origin.y};
    return stretch_dib(dc, target, {src.x, static_cast<LONG>(low - start), size.cx, static_cast<LONG>(high - low)},
                       band, SRCCOPY);
  }

  std::optional<std::vector<std::uint8_t>> finish() override {
    std::vector<std::uint8_t> header(sizeof(ENHMETAHEADER));
    std::vector<std::uint8_t> description(description_.size() * 2);
    if (!description.empty()) std::memcpy(description.data(), description_.data(), description.size());
    description.resize((description.size() + 3) / 4 * 4, 0);
    std::vector<std::uint8_t> end;
    for (std::uint32_t v : {static_cast<std::uint32_t>(emf::kEndOfFile), 20u, 0u, 16u, 20u}) put(end, v);

    ENHMETAHEADER h{};
    h.iType = EMR_HEADER;
    h.nSize = static_cast<DWORD>(header.size() + description.size());
    h.rclBounds = drawn_ ? bounds_ : RECT{0, 0, -1, -1};
    h.rclFrame = frame_ ? *frame_ : frame_of(h.rclBounds);
    h.dSignature = ENHMETA_SIGNATURE;
    h.nVersion = 0x10000;
    std::uint64_t total = h.nSize + records_.size() + end.size();
    if (total > 0xFFFFFFFFu) return std::nullopt;
    h.nBytes = static_cast<DWORD>(total);
    h.nRecords = count_ + 2;
    h.nHandles = 1;
    h.nDescription = static_cast<DWORD>(description_.size());
    h.offDescription = description_.empty() ? 0 : sizeof(ENHMETAHEADER);
    h.szlDevice = reference_.pixels;
    h.szlMillimeters = {reference_.micrometres.cx / 1000, reference_.micrometres.cy / 1000};
    h.szlMicrometers = reference_.micrometres;
    std::memcpy(header.data(), &h, sizeof h);

    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(total));
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), description.begin(), description.end());
    out.insert(out.end(), records_.begin(), records_.end());
    out.insert(out.end(), end.begin(), end.end());
    return out;
  }

 private:
  // The bounds of a (x, y, width, height) rectangle in the reference device's pixels,
  // inclusive, added to the picture's.
  RECT add_bounds(const DeviceContext& dc, RECT r) {
    RECT device = dc.rect_to_device({r.left, r.top, r.left + r.right, r.top + r.bottom});
    RECT inclusive{device.left, device.top, std::max(device.left, device.right - 1), std::max(device.top, device.bottom - 1)};
    if (!drawn_) {
      bounds_ = inclusive;
      drawn_ = true;
    } else {
      bounds_ = {std::min(bounds_.left, inclusive.left), std::min(bounds_.top, inclusive.top),
                 std::max(bounds_.right, inclusive.right), std::max(bounds_.bottom, inclusive.bottom)};
    }
    return inclusive;
  }

  // The frame, in hundredths of a millimetre, that covers the bounds' pixels.
  RECT frame_of(RECT b) const {
    auto hundredths = [](double pixels, LONG device_pixels, LONG micrometres) {
      return static_cast<LONG>(std::lround(pixels * micrometres / 10.0 / std::max<LONG>(device_pixels, 1)));
    };
    if (!drawn_) return {0, 0, 0, 0};
    return {hundredths(b.left, reference_.pixels.cx, reference_.micrometres.cx),
            hundredths(b.top, reference_.pixels.cy, reference_.micrometres.cy),
            hundredths(b.right + 1.0, reference_.pixels.cx, reference_.micrometres.cx),
            hundredths(b.bottom + 1.0, reference_.pixels.cy, reference_.micrometres.cy)};
  }

  // A record of 32-bit values, then the DIB (whose offsets go into the four values from
  // `dib_at`: header offset and size, bits offset and size).
  bool record(std::uint32_t type, std::initializer_list<LONG> values, const Dib* dib = nullptr, std::size_t dib_at = 0) {
    std::uint64_t fixed = 8 + values.size() * 4;
    std::uint64_t size = fixed + (dib ? (dib->header.size() + 3) / 4 * 4 + (dib->bits.size() + 3) / 4 * 4 : 0);
    if (records_.size() + size > (std::uint64_t{1} << 31)) return false;
    std::vector<std::uint32_t> words(values.begin(), values.end());
    if (dib) {
      std::uint64_t bits_at = fixed + (dib->header.size() + 3) / 4 * 4;
      words[dib_at] = static_cast<std::uint32_t>(fixed);
      words[dib_at + 1] = static_cast<std::uint32_t>(dib->header.size());
      words[dib_at + 2] = static_cast<std::uint32_t>(bits_at);
      words[dib_at + 3] = static_cast<std::uint32_t>(dib->bits.size());
    }
    put(records_, type);
    put(records_, static_cast<std::uint32_t>(size));
    for (std::uint32_t w : words) put(records_, w);
    if (dib) {
      append_padded(dib->header);
      append_padded(dib->bits);
    }
    ++count_;
    return true;
  }
  void append_padded(const std::vector<std::uint8_t>& bytes) {
    records_.insert(records_.end(), bytes.begin(), bytes.end());
    records_.resize((records_.size() + 3) / 4 * 4, 0);
  }
  static void put(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  }

  Reference reference_;
  std::optional<RECT> frame_;
  std::u16string description_;
  std::vector<std::uint8_t> records_;
  std::uint32_t count_ = 0;
  RECT bounds_{};
  bool drawn_ = false;
};

// Two strings, each ended by a NUL, then one more NUL (the last included in the count).
std::u16string description_of(LPCSTR text) {
  std::u16string out;
  if (!text) return out;
  for (int part = 0; part < 2; ++part) {
    std::size_t n = strnlen(text, 4096);
    for (std::size_t k = 0; k < n; ++k) out.push_back(static_cast<unsigned char>(text[k]));
    out.push_back(0);
    text += n + 1;
  }
  out.push_back(0);
  return out;
}

}  // namespace

HDC CreateEnhMetaFileA(HDC reference, LPCSTR file_name, const RECT* frame, LPCSTR description) {
  HDC measure = reference ? reference : CreateCompatibleDC(nullptr);
  if (!measure) return nullptr;
  Reference ref{{GetDeviceCaps(measure, HORZRES), GetDeviceCaps(measure, VERTRES)},
                {GetDeviceCaps(measure, HORZSIZE) * 1000, GetDeviceCaps(measure, VERTSIZE) * 1000}};
  if (!reference) DeleteDC(measure);
  if (ref.pixels.cx <= 0 || ref.pixels.cy <= 0 || ref.micrometres.cx <= 0 || ref.micrometres.cy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::optional<RECT> given;
  if (frame) given = *frame;
  auto sink = std::make_unique<EmfSink>(ref, given, description_of(description));
  return norv::gdi::make_recording_dc(std::move(sink), OBJ_ENHMETADC, file_name);
}

HENHMETAFILE CloseEnhMetaFile(HDC dc) {
  auto bytes = norv::gdi::close_recording_dc(dc, OBJ_ENHMETADC);
  if (!bytes) return nullptr;
  auto loaded = emf::load(*bytes);
  return loaded ? emf::handles().add(std::move(*loaded)) : nullptr;
}
