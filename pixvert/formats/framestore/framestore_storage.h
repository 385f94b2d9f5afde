// The compound-file side of the frame store: the stream names, the two standards' sizes, and
// opening a file's frame streams for reading.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "pixvert/core/com_support.h"
#include "win/storage.h"

namespace pixvert {

inline constexpr std::int32_t kStandardNtsc = 0;
inline constexpr std::int32_t kStandardPal = 1;
inline constexpr std::int32_t kStandardNotSet = 255;

inline constexpr LONG kFrameWidth = 720;
inline constexpr LONG kNtscLines = 486;
inline constexpr LONG kPalLines = 576;
inline constexpr std::size_t kVideoLineBytes = 2 * kFrameWidth;  // Cb Y0 Cr Y1 per pixel pair
inline constexpr std::size_t kKeyLineBytes = kFrameWidth;        // one key byte per pixel
inline constexpr std::size_t kKeyedPixelBytes = 3;               // chroma, luma, key

// The stream names of one standard.
struct FrameStreamNames {
  const char16_t* video;
  const char16_t* key;
};
inline constexpr FrameStreamNames kNtscStreams{u"NTSC601", u"NTSCALPHA"};
inline constexpr FrameStreamNames kPalStreams{u"PAL601", u"PALALPHA"};

inline LONG lines_of(std::int32_t standard) { return standard == kStandardPal ? kPalLines : kNtscLines; }
inline const FrameStreamNames& streams_of(std::int32_t standard) {
  return standard == kStandardPal ? kPalStreams : kNtscStreams;
}
// The standard whose frames have `lines` lines; nothing for any other height.
std::optional<std::int32_t> standard_for_lines(LONG lines);
// The layout a frame of the standard loads into, with or without its key.
DWORD frame_pixel_format(std::int32_t standard, bool keyed);

// A frame store open for reading: its standard and the streams found (the video stream may be
// absent when the key stream is there, and the other way round).
struct FrameStoreFile {
  std::int32_t standard = kStandardNotSet;
  ComPtr<IStorage> storage;
  ComPtr<IStream> video;
  ComPtr<IStream> key;
  bool keyed() const { return static_cast<bool>(key); }
  LONG lines() const { return lines_of(standard); }
};

// A narrow (UTF-8) file name as the wide name the storage calls take; nothing when the name is
// not valid UTF-8.
std::optional<std::u16string> wide_file_name(const char* name);

// Opens a frame store for reading. The NTSC streams win over the PAL ones. The storage call's
// result when the file cannot be opened as a compound file; E_FAIL when it holds no frame
// stream.
HRESULT open_frame_store(const char* name, FrameStoreFile* file);

// Reads exactly bytes.size() bytes; E_FAIL when the stream ends first, else a failed read's result.
HRESULT read_exactly(IStream* stream, std::span<std::uint8_t> bytes);
// Writes all of bytes; E_FAIL when the write stops short, else a failed write's result.
HRESULT write_all(IStream* stream, std::span<const std::uint8_t> bytes);

}  // namespace pixvert
