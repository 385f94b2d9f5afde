/*
 * Loads libtiff at run time and hands out a table of its functions, complete or not at all. Both
 * public functions go through one static object, so the first call of either does the loading and
 * later calls see the same result. load_tiff_library reports a failure to its caller, while
 * tiff_calls ends the process, so the former has to succeed first.
 */
#include "pixvert/formats/tiff/tiff_library.h"

#include <cstdlib>

#include "norv/system_library.h"

namespace pixvert {
namespace {

class LoadedTiff {
 public:
  LoadedTiff() {
    // The chain stops at the first name that cannot be resolved, leaving complete_ false, so
    // calls() does not hand out a partly filled table.
    complete_ = resolve(calls_.OpenOptionsAlloc, "TIFFOpenOptionsAlloc") &&
                resolve(calls_.OpenOptionsFree, "TIFFOpenOptionsFree") &&
                resolve(calls_.OpenOptionsSetErrorHandlerExtR, "TIFFOpenOptionsSetErrorHandlerExtR") &&
                resolve(calls_.OpenOptionsSetWarningHandlerExtR, "TIFFOpenOptionsSetWarningHandlerExtR") &&
                resolve(calls_.ClientOpenExt, "TIFFClientOpenExt") && resolve(calls_.Close, "TIFFClose") &&
                resolve(calls_.GetField, "TIFFGetField") &&
                resolve(calls_.GetFieldDefaulted, "TIFFGetFieldDefaulted") &&
                resolve(calls_.SetField, "TIFFSetField") && resolve(calls_.StripSize, "TIFFStripSize") &&
                resolve(calls_.ScanlineSize64, "TIFFScanlineSize64") &&
                resolve(calls_.ComputeStrip, "TIFFComputeStrip") &&
                resolve(calls_.ReadEncodedStrip, "TIFFReadEncodedStrip") &&
                resolve(calls_.RGBAImageOK, "TIFFRGBAImageOK") &&
                resolve(calls_.ReadRGBAImage, "TIFFReadRGBAImage") &&
                resolve(calls_.WriteScanline, "TIFFWriteScanline");
  }

  const TiffLibrary* calls() const { return complete_ ? &calls_ : nullptr; }
  const std::string& why() const { return library_.why(); }

 private:
  template <typename Call>
  bool resolve(Call& call, const char* name) {
    return library_.resolve(call, name);
  }

  norv::SystemLibrary library_{NORV_TIFF_LIBRARY_NAME};
  TiffLibrary calls_{};
  bool complete_ = false;
};

const LoadedTiff& loaded_tiff() {
  // The language runs this initialisation once even with several threads calling; a failed load is
  // remembered and not tried again.
  static const LoadedTiff library;
  return library;
}

}  // namespace

const TiffLibrary* load_tiff_library(std::string* why) {
  const LoadedTiff& library = loaded_tiff();
  if (library.calls() == nullptr && why != nullptr) *why = library.why();
  return library.calls();
}

const TiffLibrary& tiff_calls() {
  const TiffLibrary* calls = loaded_tiff().calls();
  if (calls == nullptr) std::abort();  // no handle can be open without the library
  return *calls;
}

}  // namespace pixvert
