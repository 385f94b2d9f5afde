// The conversion matrix: the first path of a picture's conversion to another pixel format.
// For every ordered pair of the 19 codes it knows whether to refuse, clone, convert through
// the common component row, convert in one direct step, or leave the pair to the conversion
// engine (E_NOTIMPL). One matrix serves the process and runs one conversion at a time.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "pixvert/core/com_support.h"
#include "pixvert/core/matrix/component_rows.h"
#include "pixvert/image.h"
#include "pixvert/options.h"
#include "pixvert/translator.h"

namespace pixvert {

class ConversionMatrix {
 public:
  // How a pair is converted.
  enum Flag : std::uint32_t {
    kRefused = 1,   // not convertible
    kClone = 2,     // the same code: the picture is cloned
    kTwoSteps = 4,  // reader, then writer
    kDirect = 8,    // one direct step
    kEngine = 16,   // left to the conversion engine
  };

  ConversionMatrix();
  ConversionMatrix(const ConversionMatrix&) = delete;
  ConversionMatrix& operator=(const ConversionMatrix&) = delete;

  // The flag of a pair, or 0 when either value is not one of the 19 codes.
  static std::uint32_t PairFlag(std::uint32_t source, std::uint32_t destination);

  // E_INVALIDARG for null. Takes the record and the colours it holds.
  HRESULT SetOptions(const PixvertOptions* options);
  // Converts `source` to `code`. With `callerSize` the result is attached to the caller's
  // header and bits; a buffer that is too small answers 0x80080011 and the size needed.
  // E_NOTIMPL for the pairs the engine takes; E_INVALIDARG for a value that is not a code.
  HRESULT Convert(IPixvertImage* source, IPixvertImage** out, std::uint32_t code,
                  IFotrixProgress* progress, BITMAPINFOHEADER* callerHeader, void* callerBits,
                  DWORD* callerSize);
  // The options and the conversion as one step, so that pictures converted on several
  // threads each convert with their own options.
  HRESULT ConvertWithOptions(const PixvertOptions& options, IPixvertImage* source,
                             IPixvertImage** out, std::uint32_t code, IFotrixProgress* progress,
                             BITMAPINFOHEADER* callerHeader, void* callerBits, DWORD* callerSize);
  // S_OK when the engine takes the pair, E_FAIL otherwise, E_INVALIDARG for a non-code.
  HRESULT CanUseEngine(std::uint32_t source, std::uint32_t destination) const;

 private:
  struct Record {
    std::uint32_t flags = kRefused;
    RowReader reader = nullptr;
    RowWriter writer = nullptr;
    DirectStep direct = nullptr;
  };

  void set_options_locked(const PixvertOptions& options);
  HRESULT convert_locked(IPixvertImage* source, IPixvertImage** out, std::uint32_t code,
                         IFotrixProgress* progress, BITMAPINFOHEADER* callerHeader,
                         void* callerBits, DWORD* callerSize);
  HRESULT run_rows(const Record& record, const SNorvBitMap& source, SNorvBitMap& destination,
                   IFotrixProgress* progress);

  std::mutex lock_;  // held for every conversion
  std::array<std::array<Record, kPixelFormatCount>, kPixelFormatCount> table_{};
  ComPtr<IPixvertTranslator5> translator_;
  PixvertOptions options_{};
  ColourValue colours_;
  RowWork work_;
};

// The process's matrix, made on first use.
ConversionMatrix& conversion_matrix();

}  // namespace pixvert
