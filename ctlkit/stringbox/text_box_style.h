// What every text box of the library keeps of its look: three text colours, a font and the
// text's alignment. The boxes start from the class values read from the look configuration's
// "stringbox.*" keys and save them in the "NorvStringBoxAttributes" stream.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "control/mirrored_value.h"
#include "ctlkit/control.h"
#include "ctlkit/look_config.h"
#include "norv/utf8_text.h"
#include "win/storage.h"

namespace ctlkit {

// The face field of the stream, with its terminator.
inline constexpr std::size_t kBoxFaceBytes = 30;

struct TextBoxStyle {
  COLORREF text = 0x00FF00, high = 0x00FF00, excited = 0x00FF00;
  std::array<char, kBoxFaceBytes> face{'A', 'r', 'i', 'a', 'l'};
  std::int16_t size = 14;
  std::int16_t style = 1;
  std::int32_t alignment = 0;
};

// Copies at most the field's room less one and terminates; a character that would not fit whole
// is left out with all that follows it, so the field never ends in half a character.
template <std::size_t N>
void CopyBounded(std::array<char, N>& to, const char* from) {
  // A character is at most four bytes: looking that far past the room finds the one cut there.
  std::size_t seen = 0;
  while (seen < N + 3 && from[seen] != '\0') ++seen;
  const std::size_t n = norv::platform::whole_chars_within(std::string_view(from, seen), N - 1);
  std::memcpy(to.data(), from, n);
  to[n] = '\0';
}

// The class values: the defaults, overridden by the keys the configuration has.
TextBoxStyle ReadTextBoxClassStyle(const LookConfig* config);

// The stream holds the control type, the colours, the face (ended inside its 30 bytes), size,
// style, a reserved half-word and the alignment: 56 bytes.
inline constexpr unsigned long kTextBoxStreamBytes = 56;
HRESULT SaveTextBoxStream(IStorage* storage, long type, const TextBoxStyle& style);
// The open's failure when the stream is missing; a short stream leaves the rest zero.
HRESULT LoadTextBoxStream(IStorage* storage, TextBoxStyle* style);

}  // namespace ctlkit

namespace ctlkit {

// Attribute ids the text boxes keep in their style.
inline constexpr long kAttrBoxTextColor = 17;
inline constexpr long kAttrBoxTextColorHigh = 20;
inline constexpr long kAttrBoxTextColorExcited = 26;
inline constexpr long kAttrBoxFontName = 48;
inline constexpr long kAttrBoxFontSize = 49;
inline constexpr long kAttrBoxFontStyle = 50;

// Reads one of the style's attributes into `out` (colours as 32 bits, size and style as 16, the
// face as a string). False for ids the style does not hold; `result` then is untouched.
bool GetStyleAttribute(const TextBoxStyle& style, long id, void* out, HRESULT* result);

// The text with its terminator into the caller's buffer: E_INVALIDARG for none, E_FAIL when it
// is too small.
HRESULT CopyTextOut(const char* text, char* buffer, long size);

// What a text box takes from the control it follows: with cookie 5 a text box's text or a
// slider's or scroll bar's value; with cookie 6 that value mirrored inside the source's range.
// `set_int` receives a value; the text is copied into `text`. False when the source or cookie
// brings nothing.
template <class SetInt>
bool FollowSource(INorvControl* source, long cookie, std::array<char, 100>& text, SetInt set_int) {
  if (source == nullptr) return false;
  const long type = source->GetType();
  const bool counter = type == kTypeSequenceScrollBar || type == kTypeSlider;
  if (cookie == 5 && (type == kTypeStringBox || type == kTypeTimeCodeBox || type == kTypeNumberBox)) {
    std::array<char, 100> copy{};
    // The source's text is taken only when it fits the box whole.
    if (SUCCEEDED(source->GetText(copy.data(), long(copy.size())))) CopyBounded(text, copy.data());
    return true;
  }
  if (cookie == 5 && counter) {
    set_int(source->GetInt());
    return true;
  }
  if (cookie == 6 && counter) {
    set_int(MirroredValue(source));
    return true;
  }
  return false;
}

}  // namespace ctlkit
