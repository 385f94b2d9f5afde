/*
 * Recognises an install container by its header and the file's size, without reading the
 * directory's entries. The path form reads just the header and leaves the decision to the span
 * form; a file that is too short or cannot be read is no container.
 */
#include "container_check.h"

#include <cstring>
#include <fstream>

#include "setup/trn_format.h"

namespace trnread {

bool LooksLikeInstallContainer(std::span<const std::uint8_t> header, std::uint64_t file_size) {
  if (header.size() < sizeof(setup::TrnHeader) || file_size < sizeof(setup::TrnHeader)) return false;
  const auto fields = setup::RecordFromBytes<setup::TrnHeader>(header.first<sizeof(setup::TrnHeader)>());
  if (std::memcmp(fields.signature, setup::kTrnSignature, sizeof setup::kTrnSignature) != 0) return false;
  // The directory runs from this offset to the end of the file, so that stretch must divide into
  // whole entries; an offset equal to the file size is an empty directory and passes.
  const std::uint64_t directory = fields.directory_offset;
  return directory >= sizeof(setup::TrnHeader) && directory <= file_size &&
         (file_size - directory) % sizeof(setup::TrnEntry) == 0;
}

bool IsInstallContainer(const std::filesystem::path& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return false;
  std::ifstream file(path, std::ios::binary);
  std::uint8_t header[sizeof(setup::TrnHeader)] = {};
  if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return false;
  return LooksLikeInstallContainer(header, size);
}

}  // namespace trnread
