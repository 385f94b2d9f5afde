// Whether a file is an install container at all, before the installer's reader takes it: the
// installer reads any file as one (it looks at no signature and reads records up to the end of
// the file), so the tool looks first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace trnread {

// The header bytes (the first 268 bytes of the file, or fewer when it is shorter) and the file's
// size: true when the header starts with the writer's signature and the directory it names is
// whole 564-byte records from after the header to the end of the file.
bool LooksLikeInstallContainer(std::span<const std::uint8_t> header, std::uint64_t file_size);

// The same for the file at `path`; false when it cannot be read.
bool IsInstallContainer(const std::filesystem::path& path);

}  // namespace trnread
