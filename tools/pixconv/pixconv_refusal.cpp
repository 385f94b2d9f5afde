/*
 * Works out a short reason why a file was refused. refusal_reason first asks unreadable_reason,
 * which opens the file and tries to read a byte; only when that finds nothing does it load the
 * file, up to a limit, and pass the bytes to unsupported_feature. That function chooses by the
 * leading bytes between tiff_feature and jpeg_feature, which walk the headers without decoding
 * pixels. An empty string means at each of these steps that no reason was found.
 */
#include "pixconv_refusal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

namespace pixconv {
namespace {

// A TIFF's directory may lie after all of its pixels; a refused file is read whole up to this.
constexpr std::size_t kLargestRead = std::size_t{64} << 20;

// Reads numbers from a borrowed span, which must outlive the object, and gives no value when any
// byte would lie outside it. Offsets are 64-bit so that sums of 32-bit values from the file cannot
// wrap before the check.
class Bytes {
 public:
  Bytes(std::span<const std::uint8_t> bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}
  std::optional<std::uint32_t> at(std::uint64_t offset, unsigned width) const {
    if (offset > bytes_.size() || bytes_.size() - offset < width) return std::nullopt;
    std::uint32_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
      const std::uint32_t byte = bytes_[offset + (bigEndian_ ? i : width - 1 - i)];
      value = value << 8 | byte;
    }
    return value;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  bool bigEndian_;
};

// Null means a scheme without a name here, among them 1, uncompressed; tiff_feature then does not
// mention the compression.
const char* tiff_compression_name(std::uint32_t compression) {
  switch (compression) {
    case 2: return "CCITT modified Huffman";
    case 3: return "CCITT Group 3";
    case 4: return "CCITT Group 4";
    case 5: return "LZW";
    case 6: return "old-style JPEG";
    case 7: return "JPEG";
    case 8:
    case 32946: return "Deflate";
    case 34712: return "JPEG 2000";
    case 34925: return "LZMA";
    case 50000: return "Zstandard";
    case 50001: return "WebP";
    default: return nullptr;
  }
}

// Needs at least one byte, since bytes[0] is read unchecked; unsupported_feature passes four or
// more. Tiling and compression are both gathered before the text is built, as one file can have
// both: "tiled TIFF with LZW compression".
std::string tiff_feature(std::span<const std::uint8_t> bytes) {
  const Bytes file(bytes, bytes[0] == 'M');
  const std::uint32_t magic = file.at(2, 2).value_or(0);
  // BigTIFF has a different header with 64-bit offsets, so the reads below would not fit it.
  if (magic == 43) return "BigTIFF";
  const std::optional<std::uint32_t> directory = file.at(4, 4);
  if (!directory) return {};
  const std::optional<std::uint32_t> count = file.at(*directory, 2);
  if (!count) return {};
  std::uint32_t compression = 1;
  bool tiled = false;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const std::uint64_t entry = std::uint64_t{*directory} + 2 + std::uint64_t{i} * 12;
    const std::optional<std::uint32_t> tag = file.at(entry, 2), type = file.at(entry + 2, 2);
    // A directory cut short ends the walk, but what earlier entries gave still counts.
    if (!tag || !type) break;
    // The width matters in a big-endian file: a 32-bit 5 is stored as 00 00 00 05, and its first
    // two bytes alone would read as 0.
    if (*tag == 259) compression = file.at(entry + 8, *type == 4 ? 4 : 2).value_or(1);
    if (*tag == 322 || *tag == 324) tiled = true;  // TileWidth, TileOffsets
  }
  std::string feature = tiled ? "tiled TIFF" : "TIFF";
  const char* name = tiff_compression_name(compression);
  // Deflate and JPEG have names but are not reported as the obstacle: such a file gets a reason
  // only when it is tiled, and then just "tiled TIFF".
  if (name != nullptr && compression != 8 && compression != 32946 && compression != 7)
    feature += std::string(" with ") + name + " compression";
  else if (!tiled)
    return {};
  return feature;
}

// Steps from marker to marker up to the first frame header and judges by that alone. It starts at
// 2, behind the start marker that unsupported_feature has checked.
std::string jpeg_feature(std::span<const std::uint8_t> bytes) {
  const Bytes file(bytes, true);
  std::uint64_t at = 2;
  while (true) {
    const std::optional<std::uint32_t> fill = file.at(at, 1), marker = file.at(at + 1, 1);
    if (!fill || !marker || *fill != 0xFF) return {};
    if (*marker == 0xFF) {  // fill bytes before a marker
      ++at;
      continue;
    }
    if (*marker == 0xD9 || *marker == 0xDA) return {};  // no frame header before the scan
    // These markers stand alone without a length, so the bytes behind them already belong to the
    // next marker.
    if (*marker == 0x01 || (*marker >= 0xD0 && *marker <= 0xD7)) {
      at += 2;
      continue;
    }
    const std::optional<std::uint32_t> length = file.at(at + 2, 2);
    // The length counts its own two bytes, so a smaller one is malformed; with 2 or more, each
    // step moves forward.
    if (!length || *length < 2) return {};
    // C4, C8 and CC lie within the range of the frame markers but do not start a frame.
    const bool frame = *marker >= 0xC0 && *marker <= 0xCF && *marker != 0xC4 && *marker != 0xC8 && *marker != 0xCC;
    if (frame) {
      // Precision follows marker and length at 4; height and width take two bytes each, which puts
      // the component count at 9.
      const std::optional<std::uint32_t> precision = file.at(at + 4, 1), components = file.at(at + 9, 1);
      if (!precision || !components) return {};
      // The order decides which feature is named when several apply: a 12-bit file with four
      // components is a "CMYK JPEG".
      if (*components == 4) return "CMYK JPEG";
      if (*marker == 0xC3 || *marker == 0xC7 || *marker == 0xCB || *marker == 0xCF) return "lossless JPEG";
      if (*precision != 8) return std::to_string(*precision) + "-bit JPEG";
      if (*components != 1 && *components != 3) return "JPEG with " + std::to_string(*components) + " colour components";
      return {};
    }
    at += 2 + *length;
  }
}

}  // namespace

std::string unreadable_reason(const std::filesystem::path& file) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(file, error);
  if (status.type() == std::filesystem::file_type::not_found) return "no such file";
  // Tested before opening, because a folder can be opened read-only and would then fail only at
  // the read, with the general message.
  if (std::filesystem::is_directory(status)) return "a folder, not a file";
  const int descriptor = ::open(file.c_str(), O_RDONLY);
  if (descriptor < 0) return errno == EACCES ? "permission denied" : "cannot be read";
  std::uint8_t byte = 0;
  // An open that succeeds does not prove that data can be read; one byte tells a failure (-1) from
  // an empty file (0).
  const ssize_t got = ::read(descriptor, &byte, 1);
  ::close(descriptor);
  if (got < 0) return "cannot be read";
  if (got == 0) return "the file is empty";
  return {};
}

std::string unsupported_feature(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 4 && ((bytes[0] == 'I' && bytes[1] == 'I') || (bytes[0] == 'M' && bytes[1] == 'M'))) {
    // Plain text can start with II or MM too, so the number behind the byte order mark has to
    // match as well.
    const std::uint32_t magic = Bytes(bytes, bytes[0] == 'M').at(2, 2).value_or(0);
    if (magic == 42 || magic == 43) return tiff_feature(bytes);
  }
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return jpeg_feature(bytes);
  return {};
}

std::string refusal_reason(const std::filesystem::path& file) {
  std::string reason = unreadable_reason(file);
  if (!reason.empty()) return reason;
  const int descriptor = ::open(file.c_str(), O_RDONLY);
  if (descriptor < 0) return {};
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  // When the size cannot be found the buffer stays empty, and no feature is reported.
  std::vector<std::uint8_t> bytes(error ? 0 : static_cast<std::size_t>(std::min<std::uintmax_t>(size, kLargestRead)));
  std::size_t filled = 0;
  // read() may give fewer bytes than asked for, so it is repeated until the buffer is full, the
  // file ends or an error occurs. Only the `filled` bytes are examined; the rest of the buffer is
  // just zeros.
  for (ssize_t got; filled < bytes.size() && (got = ::read(descriptor, bytes.data() + filled, bytes.size() - filled)) > 0;)
    filled += static_cast<std::size_t>(got);
  ::close(descriptor);
  const std::string feature = unsupported_feature(std::span(bytes.data(), filled));
  return feature.empty() ? feature : feature + " is not supported";
}

}  // namespace pixconv
