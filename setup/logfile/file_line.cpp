// One file line of an installable section: name, disk, source folder tag, destination macro,
// share mode, copy mode, "Register" and size.
#include <array>
#include <limits>

#include "common/ascii.h"
#include "setup/disk_description.h"
#include "setup/install_paths.h"

namespace setup {

namespace {

// Names and tags go into the container's 260-byte fields with their NUL.
constexpr std::size_t kMaxName = 259;

constexpr std::array<std::string_view, 4> kShareModes = {"NotShared", "WinShared", "NorvShared", "NorvSharedComponent"};
constexpr std::array<std::string_view, 4> kCopyModes = {"CopyForce", "CopyDate", "CopyVersion", "CopyReboot"};

template <std::size_t N>
std::optional<std::uint32_t> Keyword(std::string_view text, const std::array<std::string_view, N>& words) {
  for (std::size_t i = 0; i < N; ++i)
    if (EqualsNoCase(text, words[i])) return static_cast<std::uint32_t>(i);
  return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> ParseDecimal(std::string_view text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + std::uint64_t(c - '0');
  }
  if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::optional<LogfileFileLine> ParseFileLine(std::string_view line, bool allow_placeholder_size) {
  std::array<std::string_view, 8> fields;
  std::string_view rest = line;
  for (std::size_t i = 0; i < 7; ++i) {
    const std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    fields[i] = rest.substr(0, comma);
    rest.remove_prefix(comma + 1);
  }
  fields[7] = rest;

  LogfileFileLine parsed;
  if (!IsPlainFileName(fields[0]) || fields[0].size() > kMaxName) return std::nullopt;
  parsed.file_name = fields[0];
  const auto disk = ParseDecimal(fields[1]);
  if (!disk) return std::nullopt;
  parsed.disk = *disk;
  if (!IsRelativeFolder(fields[2]) || fields[2].size() > kMaxName) return std::nullopt;
  parsed.source_tag = fields[2];
  const std::string_view destination = fields[3] == "NA" ? fields[2] : fields[3];
  if (!IsRelativeFolder(destination)) return std::nullopt;
  // One spelling of the folder ("Tag\\", ".\Tag" and "Tag" alike), so that the copy, the
  // register list and the uninstall log all name a file by the same path. The source tag stays
  // as written: the medium's directory names its files by it.
  parsed.destination_macro = CanonicalPath(destination).value_or(std::string());
  const auto share = Keyword(fields[4], kShareModes);
  const auto copy = Keyword(fields[5], kCopyModes);
  if (!share || !copy) return std::nullopt;
  parsed.share = static_cast<ShareMode>(*share);
  parsed.copy = static_cast<CopyMode>(*copy);
  parsed.register_server = EqualsNoCase(fields[6], "Register");
  if (allow_placeholder_size && fields[7] == "*") return parsed;
  parsed.size = ParseDecimal(fields[7]);
  if (!parsed.size) return std::nullopt;
  return parsed;
}

}  // namespace setup
