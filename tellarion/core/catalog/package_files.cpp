// Sorting the show's files into package kinds and estimating what each adds to the package.
#include <cstring>

#include "catalog/content_catalog.h"
#include "catalog/path_text.h"
#include "pixvert/manager.h"
#include "reduction/com_ref.h"
#include "reduction/temp_folder.h"
#include "tellarion/sound_conversion.h"
#include "win/crt.h"

namespace tellarion::catalog {

namespace {

// Extensions are told apart by their first three letters, in any case.
bool extension_is(const std::string& extension, const char* three) {
  // Only a prefix is compared, so "wave" passes as "wav" and "dll,SYS" as "dll";
  // cut_library_marker relies on the second.
  return extension.size() >= 3 && _strnicmp(extension.c_str(), three, 3) == 0;
}

bool ends_with_ignoring_case(const std::string& text, const char* tail) {
  const std::size_t n = std::strlen(tail);
  return text.size() >= n && _stricmp(text.c_str() + text.size() - n, tail) == 0;
}

constexpr bool is_shipped(std::uint32_t kind) {
  return kind == kKindShippedSound || kind == kKindShippedMusic || kind == kKindShippedContainer ||
         kind == kKindShippedPicture;
}

const char* package_folder(std::uint32_t kind) {
  switch (kind) {
    case kKindSound:
    case kKindShippedSound: return "\\Sounds\\";
    case kKindMusic:
    case kKindShippedMusic: return "\\Music\\";
    case kKindContainer:
    case kKindShippedContainer: return "\\Effects\\";
    case kKindPicture:
    case kKindShippedPicture: return "\\Pictures\\";
    default: return "\\";
  }
}

// Cuts a library's folder marker (",SYS" and the like) from a name; the marker's kind or 0.
std::uint32_t cut_library_marker(std::string& path) {
  // "C:\x\a.dll,SYS" has the extension "dll,SYS": the path becomes "C:\x\a.dll" and the result is
  // kKindSystemLibrary. An unknown marker is cut as well but gives 0, the same result as a name
  // without a marker.
  const std::string extension = ExtensionOf(path);
  const std::size_t comma = path.find_last_of(',');
  if (!extension_is(extension, "dll") || extension.find(',') == std::string::npos) return 0;
  const std::string marker = path.substr(comma + 1);
  path.erase(comma);
  if (extension_is(marker, "SYS")) return kKindSystemLibrary;
  if (extension_is(marker, "SHR")) return kKindSharedLibrary;
  if (extension_is(marker, "PRF")) return kKindProgramLibrary;
  return 0;
}

}  // namespace

// Names decide first, and only an extension that none of the tests claims makes the picture
// library open the file. The shipped flag changes the result for sounds, music, containers and
// pictures; a program, library or show gets its one kind either way.
std::uint32_t ContentCatalog::ClassifyPackageFile(std::string& path) const {
  const bool shipped = IsShippedContent(path);
  if (ExtensionOf(path).empty()) return kKindOther;
  if (const std::uint32_t library = cut_library_marker(path); library != 0) return library;
  const std::string extension = ExtensionOf(path);
  if (extension_is(extension, "vxd") || extension_is(extension, "exe")) return kKindProgram;
  if (extension_is(extension, "tlv") || extension_is(extension, "shw")) return kKindShow;
  if (extension_is(extension, "wav")) {
    // Only the innermost folder counts, and the tail matches because FolderOf keeps the closing
    // separator.
    if (ends_with_ignoring_case(FolderOf(path), "\\Music\\")) return shipped ? kKindShippedMusic : kKindMusic;
    return shipped ? kKindShippedSound : kKindSound;
  }
  if (extension_is(extension, "rjv") || extension_is(extension, "fde") || extension_is(extension, "clr"))
    return shipped ? kKindShippedContainer : kKindContainer;
  // Without a manager from ResetTable no picture is recognised and pictures end as kKindOther.
  // Open must return exactly S_OK; other success codes do not count.
  if (manager_ != nullptr) {
    std::string upper = extension;
    _strupr(upper.data());
    reduction::ComRef<IPixvertFormat> format;
    if (SUCCEEDED(manager_->GetFormatForExt(upper.c_str(), format.put())) && format &&
        format->Open(path.c_str()) == S_OK)
      return shipped ? kKindShippedPicture : kKindPicture;
  }
  return kKindOther;
}

std::uint32_t ContentCatalog::EstimatePackedSize(const PackageEntry& entry, int sound_quality,
                                                 int picture_quality) const {
  const std::uint32_t size = entry.size;
  switch (entry.kind) {
    case kKindSound:
    case kKindMusic:
    case kKindShippedSound:
    case kKindShippedMusic: {
      // When no conversion can be planned, the source size takes the place of the converted size.
      // A quarter comes off either way: 1,000,000 bytes give 750,000.
      std::uint64_t converted = size;
      SoundConversionPlan plan;
      if (RequestSoundQuality(sound_quality, &plan) &&
          SUCCEEDED(EstimateSoundConversion(entry.source_path, &plan, false)))
        converted = plan.output_size;
      return static_cast<std::uint32_t>(converted * 3 / 4);
    }
    case kKindPicture:
    case kKindShippedPicture: {
      if (picture_quality == 100) return size;
      reduction::PictureReduction reduction = reduction_;
      reduction.picture_quality = picture_quality;
      const int jpeg = reduction::GetJpegQuality(reduction, entry.source_path);
      // A picture already at or below the wanted quality keeps its size. Past this test a JPEG is
      // scaled by the ratio of the qualities: 180,000 bytes at 90, wanted at 75, give 180,000 * 75
      // / 90 = 150,000. The product is formed in 64 bits because it can exceed 32.
      if (jpeg <= picture_quality) return size;
      if (jpeg != 100) return static_cast<std::uint32_t>(std::uint64_t{size} * std::uint32_t(picture_quality) / std::uint32_t(jpeg));
      // Not a JPEG: what re-encoding typically leaves of a picture at each quality.
      switch (picture_quality) {
        case 35: return size / 25;
        case 75: return size / 15;
        case 95: return size / 10;
        default: return size;
      }
    }
    default: return size;
  }
}

bool ContentCatalog::AddFile(const std::string& source_name, bool allow_show, bool fit_to_screen, int sound_quality,
                             int picture_quality) {
  // The name is compared exactly, case and library marker included, so another spelling of the
  // same file is not caught here.
  if (source_name.empty() || FindEntry(source_name) != nullptr || entries_.size() >= capacity_) return true;
  PackageEntry entry;
  entry.source_name = source_name;
  entry.source_path = ResolveAgainstShow(source_name);
  entry.fit_to_screen = fit_to_screen;
  if (entry.source_path.empty()) return true;
  // Classifying must come before the length is read: it cuts a marker such as ",SYS" from
  // source_path, and the marker is not part of the file's name on disk.
  entry.kind = ClassifyPackageFile(entry.source_path);
  const std::int64_t length = reduction::FileLength(entry.source_path);
  if (length < 0 || length > 0xFFFFFFFFll) return true;
  if (is_shipped(entry.kind) && !include_suite_content_) return true;
  if (entry.kind == kKindShow && !allow_show) return true;
  // source_name keeps its marker so that FindEntry still matches it; a copy is cut for the
  // package, where "libs\a.dll,SYS" becomes "\a.dll".
  std::string name = source_name;
  cut_library_marker(name);
  entry.package_name = package_folder(entry.kind) + FileNameOf(name);
  if (entry.package_name.size() > kLongestName) return true;
  entry.size = static_cast<std::uint32_t>(length);
  // Totals rise only after the last refusal, so a skipped file leaves no trace in them. The
  // estimate reads kind, size and source_path, which must be set by now.
  total_source_ += entry.size;
  entry.compressed_size = EstimatePackedSize(entry, sound_quality, picture_quality);
  total_estimated_ += entry.compressed_size;
  entries_.push_back(std::move(entry));
  return true;
}

}  // namespace tellarion::catalog
