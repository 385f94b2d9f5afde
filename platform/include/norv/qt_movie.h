// The movie services of the QuickTime-class translator: opening a movie and taking the picture
// shown at a time, building a movie from pictures with a codec chosen from the installed list,
// and the standard compression settings. Paths are Windows path text, as everywhere in the
// layer; files go through the layer's file calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace norv::qt {

// A four-character code as the movie toolbox holds it: the first character in the high byte.
constexpr std::uint32_t four_cc(const char (&text)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
         static_cast<unsigned char>(text[3]);
}

// Quality on the toolbox's scale (0 to 1023); "normal" is what frame-by-frame building uses.
inline constexpr int kQualityNormal = 512;
inline constexpr int kQualityMax = 1023;

// Makes the movie toolbox ready: true when movies can be opened and written. The setting
// NORV_MOVIE_TOOLBOX=absent makes it answer false, as on a machine without one.
bool movie_toolbox_ready();

// A movie opened for reading.
class Movie {
 public:
  virtual ~Movie() = default;
  // Nothing when the file is missing or holds no picture track the toolbox can decode.
  static std::unique_ptr<Movie> open(const std::string& path);

  // The movie's time scale (units a second) and its duration in those units.
  virtual std::int64_t time_scale() const = 0;
  virtual std::int64_t duration() const = 0;
  // The picture shown at `time` (time-scale units from 0) as a packed device-independent
  // bitmap: a 40-byte BITMAPINFOHEADER and 24-bit rows (32-bit, blue-green-red-alpha, when
  // some pixel is see-through), the bottom row first, each padded to four bytes. Nothing when no
  // frame can be decoded there.
  virtual std::optional<std::vector<std::uint8_t>> picture_at(std::int64_t time) = 0;
};

// The pixel layouts of the offscreen worlds pictures are drawn into before compression: rows
// top first, 16-bit 5-5-5 (little-endian words), 24-bit blue-green-red and 32-bit
// blue-green-red-alpha.
enum class WorldPixels { Rgb555, Bgr24, Bgra32 };

struct CodecSettings {
  std::uint32_t type = four_cc("rpza");
  int quality = kQualityNormal;  // 0 to kQualityMax
};

// A movie being written, one picture track of one frame size. The file appears under its name
// only when `finish` succeeds (it is written beside it under a passing name until then, and a
// movie never finished leaves nothing behind); an existing file of that name is replaced.
class MovieWriter {
 public:
  virtual ~MovieWriter() = default;
  // Nothing when the codec is not installed, cannot take pictures of that size, or the file
  // cannot be created.
  static std::unique_ptr<MovieWriter> create(const std::string& path, const CodecSettings& codec,
                                             int width, int height, WorldPixels pixels,
                                             int timeScale);
  // Compresses one picture of the writer's size and layout (`pitch` bytes a row) and adds it
  // as the next sample, lasting `duration` time-scale units.
  virtual bool add_frame(std::span<const std::uint8_t> rows, std::size_t pitch, int duration) = 0;
  virtual bool finish() = 0;
  virtual std::int32_t frames() const = 0;
};

struct CodecInfo {
  std::uint32_t type;    // its four-character code in movie files
  std::string typeName;  // short name, at most 15 characters
  std::string name;      // descriptive name
};

// The installed picture codecs a movie can be written with, in a stable order.
const std::vector<CodecInfo>& installed_codecs();

// The standard image compression dialog, asked for sequence settings with `testPicture` (24-bit
// rows of `width` x 3 bytes, bottom first) as its preview. When either setting is set it
// answers from them without asking: NORV_QT_CODEC (a four-character code, shorter ones padded
// with spaces; "cancel" cancels; unset keeps the `initial` codec) and NORV_QT_QUALITY (0 to 100;
// unset keeps the `initial` quality). With neither set, a dialog offers the installed codecs
// and a quality of 0 to 100 for those that have one, starting from `initial` (an emptied
// quality is normal quality). Nothing when cancelled, or when the answer names no installed
// codec.
std::optional<CodecSettings> standard_compression_dialog(const CodecSettings& initial, int width,
                                                         int height,
                                                         std::span<const std::uint8_t> testPicture);

}  // namespace norv::qt
