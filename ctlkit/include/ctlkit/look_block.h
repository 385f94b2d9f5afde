// The look block: the 248 bytes of look settings every control carries (border, font, colours,
// alpha levels, text, string id, content layout and window-shape offsets). The same bytes follow
// the control type in a control's attribute stream, so the layout is a file format: fixed
// widths, little-endian, every offset pinned below.
//
// The process keeps one block of look defaults, built from the built-in values and the look
// configuration when the library's control classes start; every control copies it when it is
// made and afterwards owns its copy.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "win/types.h"

class LookConfig;

namespace ctlkit {

struct LookOffset {
  std::int32_t x;
  std::int32_t y;
};

struct LookBlock {
  std::int32_t border_x;                 // attribute 11
  std::int32_t border_y;                 // attribute 12
  char font_face[30];                    // zero-terminated, at most 29 characters; attribute 8
  std::int16_t font_size;                // attribute 9
  std::int16_t font_style;               // attribute 10
  std::uint8_t padding0[2];
  std::uint32_t text_colour;             // COLORREF; attribute 1
  std::uint32_t text_colour_pressed;     // attribute 2
  std::uint32_t text_colour_excited;     // while excited or selected; attribute 38
  std::uint32_t face_colour;             // attribute 28
  std::uint32_t face_colour_pressed;     // attribute 29
  std::uint32_t face_colour_excited;     // attribute 30
  std::uint32_t glow_colour;             // attribute 31
  std::uint32_t glow_colour_excited;     // attribute 37
  std::uint32_t class_colour;            // the control classes' own colour
  std::uint32_t reserved0;
  std::uint32_t text_colour_dimmed;      // attribute 42
  std::uint32_t face_colour_dimmed;      // attribute 43
  std::int32_t handle_width;             // -1: unset; the size of kind 1
  std::int32_t handle_height;
  std::int32_t track_width;
  std::int32_t track_height;
  std::int16_t edge_size;                // attribute 7
  std::int16_t glow_spill;               // attribute 14
  std::int16_t glow_alpha;               // attribute 51
  std::int16_t glow_alpha_excited;       // attribute 52
  std::int16_t bulb_alpha;               // attribute 53
  char text[80];                         // zero-terminated, at most 79 characters; attribute 21
  std::uint8_t padding1[2];
  std::int32_t content_alignment;        // kLayout* flags; attribute 27
  std::int32_t content_alpha;            // 0..255; attribute 34
  std::int32_t string_id;                // 0: none; attribute 54
  std::int32_t class_value;              // attribute 70
  std::int32_t class_state_mask;         // attribute 71
  std::int32_t region_offset_x;          // attribute 74
  std::int32_t region_offset_y;          // attribute 75
  LookOffset content_offset;             // attribute 77
  LookOffset content_offset_pressed;     // attribute 78
  std::uint32_t reserved1;
};

// The block is written and read as its raw bytes.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(LookBlock) == 248);
static_assert(offsetof(LookBlock, font_face) == 8);
static_assert(offsetof(LookBlock, font_size) == 38);
static_assert(offsetof(LookBlock, font_style) == 40);
static_assert(offsetof(LookBlock, text_colour) == 44);
static_assert(offsetof(LookBlock, glow_colour_excited) == 72);
static_assert(offsetof(LookBlock, class_colour) == 76);
static_assert(offsetof(LookBlock, text_colour_dimmed) == 84);
static_assert(offsetof(LookBlock, face_colour_dimmed) == 88);
static_assert(offsetof(LookBlock, handle_width) == 92);
static_assert(offsetof(LookBlock, track_width) == 100);
static_assert(offsetof(LookBlock, edge_size) == 108);
static_assert(offsetof(LookBlock, bulb_alpha) == 116);
static_assert(offsetof(LookBlock, text) == 118);
static_assert(offsetof(LookBlock, content_alignment) == 200);
static_assert(offsetof(LookBlock, content_alpha) == 204);
static_assert(offsetof(LookBlock, string_id) == 208);
static_assert(offsetof(LookBlock, class_value) == 212);
static_assert(offsetof(LookBlock, class_state_mask) == 216);
static_assert(offsetof(LookBlock, region_offset_x) == 220);
static_assert(offsetof(LookBlock, content_offset) == 228);
static_assert(offsetof(LookBlock, content_offset_pressed) == 236);
static_assert(offsetof(LookBlock, reserved1) == 244);

inline constexpr std::size_t kLookFontFaceMax = sizeof(LookBlock::font_face) - 1;  // 29
inline constexpr std::size_t kLookTextMax = sizeof(LookBlock::text) - 1;           // 79

// Content alignment flags (`content_alignment`), read by the control's layout.
inline constexpr std::int32_t kLayoutContentLeft = 0x1;
inline constexpr std::int32_t kLayoutRightAligned = 0x2;
inline constexpr std::int32_t kLayoutContentAbove = 0x10;
inline constexpr std::int32_t kLayoutBesideCentred = 0x20;
inline constexpr std::int32_t kLayoutContentBelow = 0x40;
inline constexpr std::int32_t kLayoutBeside = 0x70;  // any of these bits

// The excitement period (hover highlight timer) before any configuration sets it, in ms.
inline constexpr int kDefaultExcitementPeriod = 100;

// The built-in values, which every key absent from the look configuration keeps.
LookBlock BuiltInLookBlock();

// The process-wide defaults: a copy of the current block, and the excitement period in ms
// (0 or less: no hover highlight).
LookBlock LookDefaults();
int ExcitementPeriod();

// Resets the process-wide defaults to the built-in values and then applies every look key that
// `config` holds (none when it is null), the excitement period among them. Run when the control
// classes start, after the look configuration has been loaded.
void ReadLookDefaults(const LookConfig* config);
// The same over the process-wide look configuration (CurrentLookConfig).
void ReadLookDefaults();

// Copies at most `max` characters of `source` into `target` (which holds max + 1 bytes) with a
// terminator; a null source gives an empty text.
void CopyLookText(char* target, std::size_t max, const char* source);

}  // namespace ctlkit
