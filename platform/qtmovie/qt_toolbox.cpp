// Making the movie toolbox ready, and the standard compression dialog, which answers from the
// layer's settings.
#include <algorithm>
#include <cstddef>
#include <charconv>
#include <string>

#include "norv/qt_movie.h"
#include "norv/settings.h"
#include "qtmovie/qt_codecs.h"

namespace norv::qt {

bool movie_toolbox_ready() {
  if (settings::get("MOVIE_TOOLBOX") == "absent") return false;
  return movie_container() != nullptr;
}

std::optional<CodecSettings> standard_compression_dialog(const CodecSettings& initial, int width, int height,
                                                         std::span<const std::uint8_t> testPicture) {
  if (!movie_toolbox_ready() || width <= 0 || height <= 0) return std::nullopt;
  if (testPicture.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) return std::nullopt;
  CodecSettings chosen = initial;
  const std::string codec = settings::get("QT_CODEC");
  if (codec == "cancel") return std::nullopt;
  if (!codec.empty()) {
    if (codec.size() > 4) return std::nullopt;
    char text[5] = {' ', ' ', ' ', ' ', 0};
    std::copy(codec.begin(), codec.end(), text);
    chosen.type = four_cc(text);
  }
  const std::string quality = settings::get("QT_QUALITY");
  if (!quality.empty()) {
    int percent = 0;
    const auto parsed = std::from_chars(quality.data(), quality.data() + quality.size(), percent);
    if (parsed.ec != std::errc{} || percent < 0 || percent > 100) return std::nullopt;
    chosen.quality = percent * kQualityMax / 100;
  }
  if (encoder_for_type(chosen.type) == nullptr) return std::nullopt;
  return chosen;
}

}  // namespace norv::qt
