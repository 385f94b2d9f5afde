// Carrying the player archive into a package: its directory entries join the package's file
// table and the whole archive is copied behind the show's streams.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/content_catalog.h"
#include "win/kernel.h"

namespace tellarion::catalog {

// Reads the directory that starts at the file's current position (its magic) and ends four
// bytes before the end of the file, and adds every entry to the table. `data_start` receives the
// directory's data start, `source_bytes` grows by the entries' sizes. Fails without changing the
// table when the directory is damaged or the table has no room for all of it.
HRESULT GetPlayerFooter(HANDLE file, ContentCatalog& catalog, std::int32_t* data_start, std::uint64_t* source_bytes);

// Adds the archive's entries (GetPlayerFooter) and then appends the archive, from its first byte
// to its last, at the package file's current position.
HRESULT AppendPlayerData(const std::string& archive_path, HANDLE package, ContentCatalog& catalog,
                         std::int32_t* data_start, std::uint64_t* source_bytes);

}  // namespace tellarion::catalog
