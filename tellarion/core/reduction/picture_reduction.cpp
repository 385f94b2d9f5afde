/*
 * Re-encodes pictures as JPEG for a package and judges beforehand whether that is worthwhile.
 * RecompressPicture detects the source format, asks GetJpegQuality about JPEG sources, loads the
 * picture, shrinks it if the entry wants that, and saves it into the private temporary folder. The
 * package entry is changed only after the last check has passed, so a failure leaves it intact.
 * Files written along the way are deleted when they are not kept.
 */
#include "reduction/picture_reduction.h"

#include <algorithm>

#include "pixvert/ids.h"
#include "pixvert/translator.h"
#include "reduction/com_ref.h"
#include "reduction/jpeg_quality.h"
#include "tellarion/settings_file.h"
#include "win/com.h"
#include "win/file.h"

namespace tellarion::reduction {

namespace {

constexpr DWORD kTrueColour = 0x400;
// A re-encoding that keeps more than this share of the bytes is not worth it.
constexpr double kSmallGain = 0.8;

// A missing key counts as no.
bool is_yes(const SettingsFile& settings, const char* key) {
  std::string value;
  return settings.GetString(key, &value) && EqualsNoCase(value, "Yes");
}

// The picture library's JPEG format set to the package's quality.
HRESULT jpeg_format(const PictureReduction& reduction, ComRef<IPixvertFormat>& format) {
  const HRESULT hr = reduction.manager->GetFormatForExt("JPG", format.put());
  if (FAILED(hr)) return hr;
  // A success code without an object is turned into a failure, so callers need to test only the
  // result.
  if (!format) return E_FAIL;
  ComRef<IPixvertFormatInfo> info;
  // A format without this interface is still returned as a success; the quality is then simply not
  // set.
  if (SUCCEEDED(format->QueryInterface(IID_IPixvertFormatInfo, info.put_void())) && info)
    info->SetCompressionValue(static_cast<WORD>(reduction.picture_quality));
  return S_OK;
}

HRESULT load_true_colour(const PictureReduction& reduction, const std::string& path, ComRef<IPixvertImage>& image) {
  const HRESULT hr = reduction.manager->LoadFile(path.c_str(), kTrueColour, image.put(), nullptr, nullptr);
  if (FAILED(hr)) return hr;
  return image ? S_OK : E_FAIL;
}

// A negative height marks a bitmap stored top row first, so its sign is dropped. On failure the
// two outputs are left untouched.
bool picture_size(IPixvertImage* image, LONG* width, LONG* height) {
  SNorvBitMap* bitmap = nullptr;
  if (FAILED(image->GetSNorvBitMap(&bitmap)) || bitmap == nullptr || bitmap->header == nullptr) return false;
  *width = bitmap->header->biWidth;
  *height = bitmap->header->biHeight < 0 ? -bitmap->header->biHeight : bitmap->header->biHeight;
  return true;
}

// Shrinks a picture larger than 640x480 to fit it, keeping its proportions. Without the pixel
// translator the picture keeps its size.
void fit_to_screen(ComRef<IPixvertImage>& image) {
  LONG width = 0, height = 0;
  if (!picture_size(image.get(), &width, &height)) return;
  // 0.0015625 is 1/640. The larger ratio decides, so both sides fit: 1600x960 gives 2.5 and 2.0,
  // and dividing by 2.5 makes 640x384. A factor of 1 or less means the picture already fits.
  const double factor = std::max(width * 0.0015625, height * (1.0 / 480.0));
  if (factor <= 1.0) return;
  ComRef<IPixvertTranslator> translator;
  if (FAILED(CoCreateInstance(CLSID_PixTranslator, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertTranslator2,
                              translator.put_void())) ||
      !translator)
    return;
  ComRef<IPixvertImage> smaller;
  const auto new_width = static_cast<LONG>(width / factor), new_height = static_cast<LONG>(height / factor);
  // If the conversion fails the original image stays; on success its replacement is handed over
  // without an extra reference.
  if (SUCCEEDED(translator->ConvertEx(image.get(), smaller.put(), new_width, new_height, 2)) && smaller)
    image.reset(smaller.detach());
}

}  // namespace

void ReadReductionSettings(const SettingsFile& settings, PictureReduction* reduction) {
  reduction->measure_by_reencoding = is_yes(settings, "ReJPEG");
  reduction->force_recompression = is_yes(settings, "Force Recompression");
}

int GetJpegQuality(const PictureReduction& reduction, const std::string& path) {
  // Decided by the name alone, not by the contents.
  if (!HasJpegName(path)) return 100;
  if (!reduction.measure_by_reencoding) return EstimateJpegQuality(path);
  const int quality = reduction.picture_quality;
  // Here and at the failures below, the answer is the package's own quality, as if the file were
  // already compressed that far.
  if (reduction.manager == nullptr || reduction.temp == nullptr) return quality;
  ComRef<IPixvertImage> image;
  ComRef<IPixvertFormat> format;
  if (FAILED(load_true_colour(reduction, path, image)) || FAILED(jpeg_format(reduction, format))) return quality;
  const std::string probe = reduction.temp->NewFileName("quality", ".jpg");
  if (probe.empty()) return quality;
  int measured = quality;
  if (SUCCEEDED(format->Save(probe.c_str(), image.get(), 0))) {
    // The size ratio scales the quality: at 75, an original of 300000 bytes that re-encodes to
    // 200000 measures 112, so results above 100 are possible.
    const std::int64_t original = FileLength(path), reencoded = FileLength(probe);
    // An empty re-encoding tells nothing; the quality asked for stands.
    // A quality is never below 1: callers divide by it.
    if (original >= 0 && reencoded > 0)
      measured = std::max(1, static_cast<int>(double(original) / double(reencoded) * quality));
  }
  // Also runs after a failed save, which may have left part of a file.
  DeleteFileA(probe.c_str());
  return measured;
}

HRESULT RecompressPicture(const PictureReduction& reduction, catalog::PackageEntry& entry,
                          std::int64_t* size_change) {
  if (reduction.manager == nullptr || reduction.temp == nullptr) return E_FAIL;
  // A reference into the entry, so it names the new file once entry.source_path is assigned at the
  // end; the old size must be taken before that.
  const std::string& source = entry.source_path;
  char key[10] = {};
  {
    // The result is not checked: any key that does not begin with "JPG" is treated as another
    // format. The block releases the format before the picture is loaded.
    ComRef<IPixvertFormat> found;
    reduction.manager->OpenFile(source.c_str(), sizeof key, key, found.put());
  }
  key[sizeof key - 1] = '\0';
  const bool jpeg_source = std::string_view(key).starts_with("JPG");
  // Skips a JPEG already close to the target. With a target of 75, a measured 90 gives 0.83 and is
  // left alone, while 95 gives 0.79 and goes on. A JPEG under another file name counts as 100.
  if (jpeg_source && !reduction.force_recompression &&
      double(reduction.picture_quality) / GetJpegQuality(reduction, source) > kSmallGain)
    return E_FAIL;
  ComRef<IPixvertImage> image;
  if (const HRESULT hr = load_true_colour(reduction, source, image); FAILED(hr)) return hr;
  if (entry.fit_to_screen) fit_to_screen(image);
  ComRef<IPixvertFormat> format;
  if (const HRESULT hr = jpeg_format(reduction, format); FAILED(hr)) return hr;
  // A name of the private folder: never the source itself, never a user's file.
  const std::string target = reduction.temp->NewFileName(FileStem(entry.source_name), ".jpg");
  if (target.empty()) return E_FAIL;
  if (const HRESULT hr = format->Save(target.c_str(), image.get(), 0); FAILED(hr)) {
    DeleteFileA(target.c_str());
    return hr;
  }
  const std::int64_t old_size = FileLength(source), new_size = FileLength(target);
  // A JPEG must shrink to 80 percent or less even when recompression is forced: from 100000 bytes,
  // 85000 is dropped and 80000 kept. Other formats are kept whatever the new size, so the size
  // change can be positive. The lower bound of 1 avoids dividing by zero for an empty source.
  if (new_size < 0 || old_size < 0 ||
      (jpeg_source && double(new_size) / double(std::max<std::int64_t>(old_size, 1)) > kSmallGain)) {
    DeleteFileA(target.c_str());
    return E_FAIL;
  }
  // The package name keeps its folder and base name; its extension becomes "jpg".
  std::string package_name = entry.package_name;
  const std::size_t slash = package_name.find_last_of('\\');
  const std::size_t dot = package_name.find_last_of('.');
  // A dot counts only after the last backslash: "Pictures\sun.bmp" loses its ".bmp", but
  // "Set.1\sun" keeps its folder name whole.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) package_name.erase(dot);
  package_name += ".jpg";
  // The new extension can lengthen the name, so the limit is checked again before the entry is
  // changed.
  if (package_name.size() > catalog::kLongestName) {
    DeleteFileA(target.c_str());
    return E_FAIL;
  }
  // The entry now points into the temporary folder, so that file has to stay there until the entry
  // has been packed.
  entry.source_path = target;
  entry.package_name = std::move(package_name);
  entry.size = static_cast<std::uint32_t>(new_size);
  if (size_change != nullptr) *size_change = new_size - old_size;
  return S_OK;
}

}  // namespace tellarion::reduction
