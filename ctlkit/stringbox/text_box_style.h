// What every text box of the library keeps of its look: three text colours, a font and the
// text's alignment. The boxes start from the class values read from the look configuration's
// "stringbox.*" keys and save them in the "NorvStringBoxAttributes" stream.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ctlkit/look_config.h"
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

// Copies at most the field's room less one and terminates.
template <std::size_t N>
void CopyBounded(std::array<char, N>& to, const char* from) {
  std::size_t n = 0;
  while (n + 1 < N && from[n] != '\0') ++n;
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
