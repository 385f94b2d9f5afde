// The process-wide look defaults: built-in values, overridden key by key from the look
// configuration when the control classes start.
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "ctlkit/look_block.h"
#include "ctlkit/look_config.h"

namespace ctlkit {
namespace {

// Keeps the look values that other code takes as its starting point. BuiltInLookBlock gives the
// fixed base, ReadLookDefaults lays the configured keys over it through a table of key, number
// form and field offset, and LookDefaults hands out copies of the result under a lock. Before the
// first read the built-in values are served. Each read starts again from the base, so a key that
// has gone from the configuration falls back to its built-in value.
enum class KeyForm { Int32, Int16, Colour, Face };

// The form decides how many bytes are stored, so it must match the field: Int32 on a 16-bit field
// would overwrite its neighbour. Face rows do not use the offset.
struct LookKey {
  const char* key;
  KeyForm form;
  std::size_t offset;
};

// Fields without a row, such as content_alpha and the dimmed colours, keep their built-in values
// whatever the configuration says.
constexpr std::array kLookKeys = {
    LookKey{"border.x", KeyForm::Int32, offsetof(LookBlock, border_x)},
    LookKey{"border.y", KeyForm::Int32, offsetof(LookBlock, border_y)},
    LookKey{"font.name", KeyForm::Face, offsetof(LookBlock, font_face)},
    LookKey{"font.size", KeyForm::Int16, offsetof(LookBlock, font_size)},
    LookKey{"font.style", KeyForm::Int16, offsetof(LookBlock, font_style)},
    LookKey{"control.text.color", KeyForm::Colour, offsetof(LookBlock, text_colour)},
    LookKey{"control.text.color.high", KeyForm::Colour, offsetof(LookBlock, text_colour_pressed)},
    LookKey{"control.text.color.excited", KeyForm::Colour, offsetof(LookBlock, text_colour_excited)},
    LookKey{"control.color", KeyForm::Colour, offsetof(LookBlock, face_colour)},
    LookKey{"control.color.high", KeyForm::Colour, offsetof(LookBlock, face_colour_pressed)},
    LookKey{"control.color.excited", KeyForm::Colour, offsetof(LookBlock, face_colour_excited)},
    LookKey{"control.glow.color", KeyForm::Colour, offsetof(LookBlock, glow_colour)},
    LookKey{"control.glow.color.excited", KeyForm::Colour, offsetof(LookBlock, glow_colour_excited)},
    LookKey{"control.handle.width", KeyForm::Int32, offsetof(LookBlock, handle_width)},
    LookKey{"control.handle.height", KeyForm::Int32, offsetof(LookBlock, handle_height)},
    LookKey{"control.track.width", KeyForm::Int32, offsetof(LookBlock, track_width)},
    LookKey{"control.track.height", KeyForm::Int32, offsetof(LookBlock, track_height)},
    LookKey{"control.edge.size", KeyForm::Int16, offsetof(LookBlock, edge_size)},
    LookKey{"control.glow.spill", KeyForm::Int16, offsetof(LookBlock, glow_spill)},
    LookKey{"control.glow.alpha", KeyForm::Int16, offsetof(LookBlock, glow_alpha)},
    LookKey{"control.glow.alpha.excited", KeyForm::Int16, offsetof(LookBlock, glow_alpha_excited)},
    LookKey{"control.bulb.alpha", KeyForm::Int16, offsetof(LookBlock, bulb_alpha)},
};

template <class Field>
void Store(LookBlock& block, std::size_t offset, Field value) {
  std::memcpy(reinterpret_cast<BYTE*>(&block) + offset, &value, sizeof value);
}

// The value must not be null, since atoi reads it. Text that does not start with a number gives 0,
// which replaces the built-in value instead of keeping it.
void ApplyKey(LookBlock& block, const LookKey& key, const char* value) {
  switch (key.form) {
    case KeyForm::Int32:
      Store(block, key.offset, static_cast<std::int32_t>(std::atoi(value)));
      break;
    case KeyForm::Int16:
      // The number keeps only what the field's width holds.
      Store(block, key.offset, static_cast<std::int16_t>(std::atoi(value)));
      break;
    case KeyForm::Colour:
      Store(block, key.offset, static_cast<std::uint32_t>(ParseLookColour(value)));
      break;
    case KeyForm::Face:
      CopyLookText(block.font_face, kLookFontFaceMax, value);
      break;
  }
}

// Written when the classes start and read by every control made afterwards, possibly on
// other threads.
struct ProcessLook {
  // Guards the block, which is too large to read or replace in one step. The period is atomic so
  // that ExcitementPeriod can read it without the lock.
  std::mutex lock;
  LookBlock block = BuiltInLookBlock();
  std::atomic<int> excitement_period{kDefaultExcitementPeriod};
};

// A local static is built on first use, and the language lets just one thread build it, so callers
// need no start-up order.
ProcessLook& Process() {
  static ProcessLook look;
  return look;
}

}  // namespace

// The target needs max + 1 bytes, because the terminator comes after up to max characters: with
// max 4, "Arial" becomes "Aria". A null source gives an empty text. The two buffers must not
// overlap, since memcpy does the copying.
void CopyLookText(char* target, std::size_t max, const char* source) {
  const std::size_t length = source == nullptr ? 0 : strnlen(source, max);
  if (length > 0) std::memcpy(target, source, length);
  target[length] = '\0';
}

LookBlock BuiltInLookBlock() {
  // The braces initialise every member, so fields not named below, such as border_x, hold no
  // leftover bytes.
  LookBlock block{};
  CopyLookText(block.font_face, kLookFontFaceMax, "Arial");
  block.font_size = 14;
  block.font_style = 3;
  block.text_colour = 0x20C0FF;
  block.text_colour_pressed = 0xA0A0FF;
  block.text_colour_excited = 0x20C0FF;
  block.face_colour = 0x500018;
  block.face_colour_pressed = 0xA00C30;
  block.face_colour_excited = 0x780624;
  block.glow_colour = 0x00FFFF;
  block.glow_colour_excited = 0x00C8C8;
  block.class_colour = 0x969696;
  block.text_colour_dimmed = 0x404040;
  block.face_colour_dimmed = 0x808080;
  block.handle_width = -1;
  block.handle_height = -1;
  block.edge_size = 5;
  block.glow_alpha = 96;
  block.glow_alpha_excited = 30;
  block.bulb_alpha = 160;
  block.content_alpha = 255;
  block.content_offset_pressed = {1, 1};
  return block;
}

// Returns a copy made under the lock, so a later ReadLookDefaults does not change a block the
// caller already holds.
LookBlock LookDefaults() {
  ProcessLook& look = Process();
  std::lock_guard guard(look.lock);
  return look.block;
}

int ExcitementPeriod() { return Process().excitement_period.load(); }

// The new block is finished in a local before the lock is taken, so readers get the old look or
// the new one, never a mixture. A null configuration restores the built-in values.
void ReadLookDefaults(const LookConfig* config) {
  LookBlock block = BuiltInLookBlock();
  int period = kDefaultExcitementPeriod;
  if (config != nullptr) {
    for (const LookKey& key : kLookKeys) {
      if (const char* value = config->Find(key.key)) ApplyKey(block, key, value);
    }
    // The period is not part of the block, so it is read here and not through the key table.
    if (const char* value = config->Find("control.excitement.timeout")) period = std::atoi(value);
  }
  ProcessLook& look = Process();
  std::lock_guard guard(look.lock);
  look.block = block;
  look.excitement_period.store(period);
}

void ReadLookDefaults() { ReadLookDefaults(CurrentLookConfig()); }

}  // namespace ctlkit
