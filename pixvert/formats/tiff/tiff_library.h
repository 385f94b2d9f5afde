// libtiff, loaded when the first TIFF file is opened rather than with the picture library:
// it brings a dozen codec libraries of its own that a program opening no TIFF file would map,
// relocate and unmap for nothing.
#pragma once

#include <string>

#include <tiffio.h>

namespace pixvert {

// The libtiff calls the translator makes, resolved from the loaded library.
struct TiffLibrary {
  decltype(&::TIFFOpenOptionsAlloc) OpenOptionsAlloc;
  decltype(&::TIFFOpenOptionsFree) OpenOptionsFree;
  decltype(&::TIFFOpenOptionsSetErrorHandlerExtR) OpenOptionsSetErrorHandlerExtR;
  decltype(&::TIFFOpenOptionsSetWarningHandlerExtR) OpenOptionsSetWarningHandlerExtR;
  decltype(&::TIFFClientOpenExt) ClientOpenExt;
  decltype(&::TIFFClose) Close;
  decltype(&::TIFFGetField) GetField;
  decltype(&::TIFFGetFieldDefaulted) GetFieldDefaulted;
  decltype(&::TIFFSetField) SetField;
  decltype(&::TIFFScanlineSize64) ScanlineSize64;
  decltype(&::TIFFStripSize) StripSize;
  decltype(&::TIFFComputeStrip) ComputeStrip;
  decltype(&::TIFFReadEncodedStrip) ReadEncodedStrip;
  decltype(&::TIFFRGBAImageOK) RGBAImageOK;
  decltype(&::TIFFReadRGBAImage) ReadRGBAImage;
  decltype(&::TIFFWriteScanline) WriteScanline;
};

// The library, loaded on the first call and kept until the picture library itself goes; null
// when it cannot be loaded or lacks a call, with `why` (when given) saying what failed.
const TiffLibrary* load_tiff_library(std::string* why = nullptr);

// The loaded library's calls. Only for code that holds an open TIFF handle, which could not
// have been opened without them.
const TiffLibrary& tiff_calls();

}  // namespace pixvert
