/*
 * Turns the folders on disk into the checked values that clips work with, and back again. A clip
 * is a folder holding a "clip.ini" and numbered frame files; its description is read in full and
 * checked before anyone gets it, and written back under the same keys. Layout codes tie the parts
 * together: the description stores one, frame_layout turns it into lines and bytes per pixel, and
 * standard_layout supplies one from the system's setting. Nothing is cached or locked here, so
 * callers that read, change and write a description must take turns themselves.
 */
#include "videodev/video_folders.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <system_error>

#include "norv/utf16.h"
#include "norv/settings.h"
#include "win/profile.h"

namespace norv::videodev {
namespace {

constexpr const char* kSection = "Clip";

std::string description_file(const std::filesystem::path& clip) { return (clip / "clip.ini").string(); }

// A missing key yields the empty default and so nullopt. The whole text must be one decimal
// number: "12x" is refused, and so is a number too large for 64 bits.
std::optional<std::int64_t> read_number(const std::string& file, const char* key) {
  char text[32] = {};
  const DWORD length = GetPrivateProfileStringA(kSection, key, "", text, sizeof text, file.c_str());
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text, text + length, value);
  if (length == 0 || error != std::errc() || end != text + length) return std::nullopt;
  return value;
}

}  // namespace

std::filesystem::path devices_folder() { return settings::root() / "VideoDevices"; }

std::vector<std::filesystem::path> device_folders() {
  std::vector<std::filesystem::path> folders;
  std::error_code error;
  // With the error code, a missing devices folder gives an empty list instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(devices_folder(), error))
    if (entry.is_directory(error)) folders.push_back(entry.path());
  // Directory iteration has no set order; sorting keeps the list the same from call to call.
  std::sort(folders.begin(), folders.end());
  return folders;
}

std::optional<std::string> clip_folder_name(const char16_t* name) {
  if (name == nullptr) return std::nullopt;
  std::string utf8;
  std::size_t units = 0;
  for (const char16_t* p = name; *p != 0; ++p, ++units) {
    if (units >= kClipNameMax) return std::nullopt;
    std::uint32_t code = *p;
    if (code < 0x20 || code == 0x7F || code == '/' || code == '\\' || code == ':') return std::nullopt;
    if (code >= 0xDC00 && code < 0xE000) return std::nullopt;
    if (code >= 0xD800 && code < 0xDC00) {
      // Reading p[1] stays within the string: at worst it is the closing zero, which is no low
      // surrogate and is refused.
      const std::uint32_t low = p[1];
      if (low < 0xDC00 || low >= 0xE000) return std::nullopt;
      // For example D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      ++p;
      ++units;
    }
    norv::platform::append_utf8(utf8, code);
  }
  // The length is checked again because a surrogate pair that starts at the last allowed unit ends
  // one past the limit. "." and ".." would name the parent folders instead of a clip.
  if (units > kClipNameMax || utf8.empty() || utf8 == "." || utf8 == "..") return std::nullopt;
  return utf8;
}

std::u16string wide_name(const std::string& utf8) { return norv::platform::utf16_from_utf8(utf8); }

std::optional<FrameLayout> frame_layout(std::uint32_t pixelFormat) {
  switch (pixelFormat) {
    case 0x4: return FrameLayout{kNtscLines, 2};
    case 0x8: return FrameLayout{kNtscLines, 3};
    case 0x20000: return FrameLayout{kPalLines, 2};
    case 0x40000: return FrameLayout{kPalLines, 3};
    default: return std::nullopt;
  }
}

std::uint32_t system_standard() {
  std::string value = settings::get("VIDEO_STANDARD", "ntsc");
  // Lowers ASCII letters only, whatever the locale. Any value other than "pal" means NTSC.
  for (char& c : value) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return value == "pal" ? kVideoStandardPal : kVideoStandardNtsc;
}

std::uint32_t standard_layout(std::uint32_t standard) { return standard == kVideoStandardPal ? 0x20000 : 0x4; }

std::optional<ClipDescription> read_description(const std::filesystem::path& clip) {
  const std::string file = description_file(clip);
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  const auto format = read_number(file, "Format");
  const auto frames = read_number(file, "Frames");
  const auto components = read_number(file, "Components");
  // The bounds are checked on the 64-bit numbers, before the casts below could wrap a negative or
  // oversized one into range.
  if (!format || !frames || !components || *frames < 0 || *frames > kMaxFrames ||
      *components < INT32_MIN || *components > INT32_MAX)
    return std::nullopt;
  ClipDescription description;
  description.format = static_cast<std::uint32_t>(*format);
  description.frames = static_cast<std::uint32_t>(*frames);
  description.components = static_cast<std::int32_t>(*components);
  // A format must be a known layout, or 0 if the clip has no frames: format 0 with 5 frames is
  // refused.
  if (*format != 0 ? !frame_layout(description.format) : description.frames != 0) return std::nullopt;
  return description;
}

bool write_description(const std::filesystem::path& clip, const ClipDescription& description) {
  const std::string file = description_file(clip);
  const auto put = [&](const char* key, long long value) {
    // Written in decimal, as read_number expects: layout 0x20000 is stored as 131072.
    const std::string text = std::to_string(value);
    return WritePrivateProfileStringA(kSection, key, text.c_str(), file.c_str()) != FALSE;
  };
  return put("Format", description.format) && put("Frames", description.frames) &&
         put("Components", description.components);
}

std::filesystem::path frame_file(const std::filesystem::path& clip, std::uint32_t frame) {
  char name[32];
  // Padded to six digits, so that names sort in frame order: frame 7 is "frame000007.raw".
  std::snprintf(name, sizeof name, "frame%06u.raw", frame);
  return clip / name;
}

}  // namespace norv::videodev
