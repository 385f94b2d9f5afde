// The layer's private readers and converters, for the fuzz targets and benchmarks that drive
// them directly: they reach them through this test-support library, never through the layer's
// private headers. Product code cannot link it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "win/mmsystem.h"

namespace norv::test_internals {

// A resource bundle, or the bundle section of an ELF module file: false when it is refused;
// else `entry` sees the type number (0 for a named type) and data of each resource.
bool parse_resource_bundle(std::span<const std::uint8_t> bytes,
                           const std::function<void(std::uint32_t type, std::span<const std::uint8_t> data)>& entry);

// The WAV reader of PlaySoundA and the wave input device: the format and the byte count of the
// samples it keeps, or nullopt when the file is refused.
struct WavShape {
  WAVEFORMATEX format{};
  std::size_t sample_bytes = 0;
};
std::optional<WavShape> parse_wav(std::span<const std::uint8_t> bytes);

// Full-screen presentation's conversion of a surface (8 bits through `palette`, 15, 16, 24 or
// 32) into 0x00RRGGBB pixels, `width` a row.
void convert_frame_to_xrgb(const std::uint8_t* pixels, std::size_t pitch, std::uint32_t width, std::uint32_t height,
                           std::uint32_t depth, const std::array<std::uint32_t, 256>& palette, std::uint32_t* out);

// The shell-link reader: false when the bytes are refused.
bool read_shell_link(std::span<const std::uint8_t> bytes);

// The message-table reader: the text of `message_id`, or nullopt.
std::optional<std::string> read_message_text(std::span<const std::uint8_t> table, DWORD message_id);

// The menu template reader: false when the bytes make no menu (the menu made is destroyed).
bool read_menu_template(std::span<const std::uint8_t> bytes);

// The readers of LoadImageA's files and of icon and cursor resources: .ico and .cur files (at a
// size that makes them scale), .bmp files, group directories and image DIBs. Answers how many
// of them took the bytes.
int read_image_file(std::span<const std::uint8_t> bytes);

// The AVI container reader of the AVIFile calls: the number of streams and of data chunks it
// finds, or nullopt when the bytes are refused.
std::optional<std::pair<std::size_t, std::size_t>> read_avi_container(std::span<const std::uint8_t> bytes);

// The restart-time readers over the same bytes: the pending-operations list (false when the list
// written back from what was read does not read the same) and WinInit.ini's "[Rename]" renames
// (their number).
bool read_pending_operations(std::span<const std::uint8_t> bytes);
std::size_t read_wininit_renames(std::span<const std::uint8_t> bytes);

// The INF reader of the Setup API subset: the number of lines it finds, every field substituted
// once, or nullopt when the text is refused.
std::optional<std::size_t> read_inf_file(std::span<const std::uint8_t> bytes);

}  // namespace norv::test_internals
