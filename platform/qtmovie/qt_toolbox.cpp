// Making the movie toolbox ready, and the standard compression dialog, which answers from the
// layer's settings when they are given and asks the user otherwise.
#include <algorithm>
#include <cstddef>
#include <charconv>
#include <string>

#include "norv/qt_movie.h"
#include "norv/settings.h"
#include "movie/movie_services.h"
#include "user/commdlg/compression_dialog.h"

namespace norv::qt {

namespace {

namespace commdlg = norv::platform::user::commdlg;

// Clamping first keeps the result within 0 to 100 even for a caller's out-of-range quality, and
// adding half of kQualityMax before the division rounds to the nearest percent instead of down.
int percent_of(int quality) { return (std::clamp(quality, 0, kQualityMax) * 100 + kQualityMax / 2) / kQualityMax; }

// Starts from the caller's settings and replaces only what the texts supply, so an empty text
// keeps the caller's codec or quality. A malformed text refuses the whole answer with the same
// nullopt that "cancel" gives.
std::optional<CodecSettings> settings_answer(CodecSettings chosen, const std::string& codec,
                                             const std::string& quality) {
  if (codec == "cancel") return std::nullopt;
  if (!codec.empty()) {
    if (codec.size() > 4) return std::nullopt;
    // Short codes are padded with spaces: "rle" becomes "rle ". The size check above keeps the
    // copy off the final zero.
    char text[5] = {' ', ' ', ' ', ' ', 0};
    std::copy(codec.begin(), codec.end(), text);
    chosen.type = four_cc(text);
  }
  if (!quality.empty()) {
    int percent = 0;
    // from_chars stops at the first character that is not part of the number, so the end pointer
    // is compared too: "50%" parses as 50 but is refused.
    const auto parsed = std::from_chars(quality.data(), quality.data() + quality.size(), percent);
    if (parsed.ec != std::errc{} || parsed.ptr != quality.data() + quality.size() || percent < 0 || percent > 100)
      return std::nullopt;
    chosen.quality = percent * kQualityMax / 100;
  }
  return chosen;
}

std::optional<CodecSettings> dialog_answer(const CodecSettings& initial) {
  commdlg::CompressionRequest request;
  request.title = "Compression Settings";
  for (const CodecInfo& codec : installed_codecs()) {
    request.choices.push_back({codec.name + " (" + codec.typeName + ")", codec.type,
                               platform::movie_services()->encoder_takes_quality(codec.type)});
  }
  request.initialCode = initial.type;
  // Percent is coarser than the quality itself, so this shown number is kept in the request and
  // compared with the answer below.
  request.initialQuality = percent_of(initial.quality);
  const auto answer = commdlg::ask_compression(request);
  if (!answer) return std::nullopt;
  CodecSettings chosen{answer->code, initial.quality};
  // A quality left as it was shown keeps the caller's exact value; an empty box means normal.
  if (answer->quality < 0) {
    chosen.quality = kQualityNormal;
  } else if (answer->quality != request.initialQuality) {
    chosen.quality = answer->quality * kQualityMax / 100;
  }
  return chosen;
}

}  // namespace

bool movie_toolbox_ready() {
  if (settings::get("MOVIE_TOOLBOX") == "absent") return false;
  const auto* services = platform::movie_services();
  return services != nullptr && services->has_movie_container();
}

std::optional<CodecSettings> standard_compression_dialog(const CodecSettings& initial, int width, int height,
                                                         std::span<const std::uint8_t> testPicture) {
  if (!movie_toolbox_ready() || width <= 0 || height <= 0) return std::nullopt;
  // Three bytes a pixel: 640 by 480 needs 921600. Widening before multiplying keeps the product
  // out of int, where large sizes would overflow.
  if (testPicture.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) return std::nullopt;
  const std::string codec = settings::get("QT_CODEC");
  const std::string quality = settings::get("QT_QUALITY");
  // One setting is enough to skip the dialog.
  const auto chosen =
      codec.empty() && quality.empty() ? dialog_answer(initial) : settings_answer(initial, codec, quality);
  // Both paths end here, so a codec named in the settings also needs an encoder.
  if (!chosen || !platform::movie_services()->has_encoder(chosen->type)) return std::nullopt;
  return chosen;
}

}  // namespace norv::qt
