// The compression-options dialog shared by the AVI save options and the movie toolbox's standard
// compression dialog: a list of codecs, a quality where the chosen codec has one, OK and Cancel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "win/commdlg.h"
#include "win/types.h"

namespace norv::platform::user::commdlg {

// The dialog's controls, on the common dialogs' usual ids.
inline constexpr int kCodecList = cmb1;       // combo box of codecs
inline constexpr int kQualityBox = edt1;      // quality, 0 to 100
inline constexpr int kQualityLabel = 0x0440;  // "Quality (0-100):"

struct CodecChoice {
  std::string label;  // as the list shows it
  std::uint32_t code = 0;
  bool hasQuality = false;
};

struct CompressionRequest {
  std::string title;
  std::vector<CodecChoice> choices;
  std::uint32_t initialCode = 0;  // the first choice is selected when no choice has this code
  int initialQuality = -1;        // 0 to 100; -1 leaves the box empty (the codec's own)
  HWND owner = nullptr;
};

struct CompressionAnswer {
  std::uint32_t code = 0;
  int quality = -1;  // 0 to 100, -1 when left empty; the initial one for a codec without a quality
};

// Nothing when the user cancels or the dialog cannot be shown.
std::optional<CompressionAnswer> ask_compression(const CompressionRequest& request);

}  // namespace norv::platform::user::commdlg
