// Where the simulated video system keeps its devices and clips, and the clip description: every
// folder under NORV_ROOT/VideoDevices/ is a device, every folder in a device a clip, holding
// "clip.ini" and one raw file per frame written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "win/video_system.h"

namespace norv::videodev {

inline constexpr std::int32_t kFrameWidth = 720;
inline constexpr std::int32_t kNtscLines = 486;
inline constexpr std::int32_t kPalLines = 576;
// Frames a clip may hold: a bound on what a damaged description can make anyone read.
inline constexpr std::uint32_t kMaxFrames = 100000;

std::filesystem::path devices_folder();
// The device folders, in the order of their names.
std::vector<std::filesystem::path> device_folders();

// The clip name as a folder name (UTF-8); nothing for a name no clip can have: empty, longer than
// kClipNameMax, not valid UTF-16, ".", "..", or holding '/', '\\', ':' or a control character.
std::optional<std::string> clip_folder_name(const char16_t* name);
std::u16string wide_name(const std::string& utf8);

// The frame layout of a pixel-format code: lines and bytes a pixel; nothing for other codes.
struct FrameLayout {
  std::int32_t lines;
  std::int32_t pixelBytes;
  std::size_t line_bytes() const { return static_cast<std::size_t>(kFrameWidth) * static_cast<std::size_t>(pixelBytes); }
  std::size_t frame_bytes() const { return line_bytes() * static_cast<std::size_t>(lines); }
};
std::optional<FrameLayout> frame_layout(std::uint32_t pixelFormat);

// The system's standard (kVideoStandardNtsc or kVideoStandardPal) from NORV_VIDEO_STANDARD, and
// the unkeyed layout of its frames.
std::uint32_t system_standard();
std::uint32_t standard_layout(std::uint32_t standard);

// What "clip.ini" says about a clip. Format 0: no frame written yet.
struct ClipDescription {
  std::uint32_t format = 0;
  std::uint32_t frames = 0;
  std::int32_t components = 1;
};
// Nothing when the folder holds no clip or its description is damaged (an unknown layout, more
// than kMaxFrames frames).
std::optional<ClipDescription> read_description(const std::filesystem::path& clip);
bool write_description(const std::filesystem::path& clip, const ClipDescription& description);
std::filesystem::path frame_file(const std::filesystem::path& clip, std::uint32_t frame);

}  // namespace norv::videodev
