// Single frames between pictures and clips. The device holds a frame's lines in the reverse
// order of the picture's memory: with L lines, device line k is memory line L - 1 - k.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <span>
#include <vector>

#include "pixvert/formats/clip/clip_storage.h"

namespace pixvert {
namespace {

// The picture's lines as a span of `lines` x `lineBytes` bytes; nothing when the picture is no
// unpadded Y'CbCr frame.
struct FrameLines {
  // Borrowed from the bitmap, so it is valid only as long as the picture keeps its memory.
  std::span<BYTE> bytes;
  std::size_t lineBytes = 0;
  std::size_t lines = 0;
};

// Both transfer directions pass through this check before any line is moved; *out is usable only
// after S_OK.
HRESULT frame_lines(const SNorvBitMap* bitmap, FrameLines* out) {
  if (bitmap == nullptr || bitmap->header == nullptr || bitmap->bits == nullptr) return E_INVALIDARG;
  if (FAILED(IsVideoLayout(bitmap->pixelFormat))) return E_FAIL;
  const LONG width = bitmap->header->biWidth;
  // A negative biHeight marks a top-down bitmap; only the number of lines matters here, so the
  // sign is dropped.
  const LONG height = std::abs(bitmap->header->biHeight);
  if (width <= 0 || height <= 0) return E_FAIL;
  // Keyed layouts take 3 bytes a pixel and the others 2, so a line of 720 pixels is 2160 or 1440
  // bytes.
  const std::size_t pixelBytes = bitmap->pixelFormat == PF_YUVA4224 || bitmap->pixelFormat == PF_YUVA4224_F1 ? 3 : 2;
  out->lineBytes = static_cast<std::size_t>(width) * pixelBytes;
  out->lines = static_cast<std::size_t>(height);
  // The line length must match exactly, which rules out padded lines, while the whole image may be
  // larger than needed. An unkeyed 720 x 486 frame needs 1440 * 486 = 699840 bytes.
  if (GetImageBytesForFormat(bitmap->pixelFormat, width) != out->lineBytes ||
      GetBitsSizeForFormat(bitmap->pixelFormat, width, height) < out->lineBytes * out->lines)
    return E_FAIL;
  out->bytes = std::span<BYTE>(static_cast<BYTE*>(bitmap->bits), out->lineBytes * out->lines);
  return S_OK;
}

// The header is shared with the picture and only the bits pointer is chosen by the caller, which
// lets WriteFrame pass a reordered copy under the same description.
VideoFrameBitmap device_bitmap(const SNorvBitMap* bitmap, void* bits) {
  return VideoFrameBitmap{bitmap->header, bitmap->pixelFormat, bits};
}

}  // namespace

HRESULT IsVideoLayout(DWORD code) {
  return code == PF_YUV422 || code == PF_YUVA4224 || code == PF_YUV422_F1 || code == PF_YUVA4224_F1 ? S_OK : E_FAIL;
}

HRESULT ClipStorage::ReadFrame(SNorvBitMap* bitmap, IDeviceClip* clip, LONG frame) {
  if (clip == nullptr) return E_INVALIDARG;
  FrameLines lines;
  HRESULT hr = frame_lines(bitmap, &lines);
  if (FAILED(hr)) return hr;
  // The device fills the picture's own memory, so no second buffer is needed, but a failed read
  // may leave the picture's contents changed.
  VideoFrameBitmap record = device_bitmap(bitmap, lines.bytes.data());
  hr = clip->ReadFrame(frame, 0, 0, 0, &record, 0);
  if (FAILED(hr)) return hr;
  // Reverses the lines in place: with 486 lines, 0 trades with 485 and so on to 242 with 243. An
  // odd count leaves the middle line alone, and lines - 1 cannot wrap because frame_lines refuses
  // a height of zero.
  for (std::size_t top = 0, bottom = lines.lines - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(lines.bytes.begin() + static_cast<std::ptrdiff_t>(top * lines.lineBytes),
                     lines.bytes.begin() + static_cast<std::ptrdiff_t>((top + 1) * lines.lineBytes),
                     lines.bytes.begin() + static_cast<std::ptrdiff_t>(bottom * lines.lineBytes));
  return hr;
}

HRESULT ClipStorage::WriteFrame(SNorvBitMap* bitmap, IDeviceClip* clip, LONG frame) {
  if (clip == nullptr) return E_INVALIDARG;
  FrameLines lines;
  HRESULT hr = frame_lines(bitmap, &lines);
  if (FAILED(hr)) return hr;
  // The lines are turned round in a copy, since the picture may be the very one the caller is
  // saving and must keep its order.
  std::vector<BYTE> reordered;
  try {
    reordered.resize(lines.bytes.size());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (std::size_t k = 0; k < lines.lines; ++k)
    std::copy_n(lines.bytes.begin() + static_cast<std::ptrdiff_t>((lines.lines - 1 - k) * lines.lineBytes),
                lines.lineBytes, reordered.begin() + static_cast<std::ptrdiff_t>(k * lines.lineBytes));
  VideoFrameBitmap record = device_bitmap(bitmap, reordered.data());
  return clip->WriteFrame(frame, 0, 0, 0, &record, 0);
}

}  // namespace pixvert
