// Making a show's pictures smaller for a package: JPEG at the package's picture quality, shrunk
// to the screen where the show scales the picture anyway, unless the gain would be small.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/package_entry.h"
#include "pixvert/manager.h"
#include "reduction/temp_folder.h"

namespace tellarion {
class SettingsFile;
}

namespace tellarion::reduction {

struct PictureReduction {
  IPixvertManager* manager = nullptr;  // not owned
  int picture_quality = 75;            // 35, 75 or 95
  // "ReJPEG": measure a JPEG's quality by re-encoding it instead of reading its tables.
  bool measure_by_reencoding = false;
  // "Force Recompression": re-encode JPEG files whatever their quality.
  bool force_recompression = false;
  PrivateTempFolder* temp = nullptr;  // where re-encoded pictures are written
};

// The two switches from the program's settings ("Yes" in any case turns one on).
void ReadReductionSettings(const SettingsFile& settings, PictureReduction* reduction);

// 100 for a file not named as a JPEG, else its quality, measured or estimated.
int GetJpegQuality(const PictureReduction& reduction, const std::string& path);

// Re-encodes the entry's picture; on success the entry's source path, package name extension
// and size describe the new file and `size_change` is new size - old size. A failure leaves the
// entry as it was: the picture is packed unchanged.
HRESULT RecompressPicture(const PictureReduction& reduction, catalog::PackageEntry& entry,
                          std::int64_t* size_change);

}  // namespace tellarion::reduction
