/*
 * Converts whole pictures between pixel formats, choosing the way from a fixed grid of source and
 * destination codes. The constructor expands the grid into records that hold the row functions. A
 * conversion takes the lock, looks up its record, prepares a result picture and then sends each
 * row through the record's functions. The options, the translator and the row buffers belong to
 * the matrix and are reused from one conversion to the next, which is why the lock covers the
 * whole run. Outside callers can go through matrix_convert, which uses the one shared instance.
 */
#include "pixvert/core/matrix/conversion_matrix.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "pixvert/core/image/conversion_hooks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/reduction/dither_settings.h"
#include "pixvert/core/translator/pix_translator.h"
#include "pixvert/results.h"

namespace pixvert {
namespace {

// One row per source code, one column per destination code, both in bit order:
// '-' refused, '=' clone, 'T' reader and writer, 'D' direct step, 'E' the engine.
constexpr const char* kGrid[kPixelFormatCount] = {
    "=--T------TT--E---T",  // 0x1
    "-=-------------T---",  // 0x2
    "--=-------DD--ETETT",  // 0x4
    "T--=------DD--ETETT",  // 0x8
    "----=--------------",  // 0x10
    "-----=-------------",  // 0x20
    "------=------------",  // 0x40
    "-------=-----------",  // 0x80
    "--------=----------",  // 0x100
    "---------=---------",  // 0x200
    "--TT------=T--ETETT",  // 0x400
    "T-TT------T=T-ETETT",  // 0x800
    "----------TT=--T-TT",  // 0x1000
    "------------T=-T-TT",  // 0x2000
    "D-TT------DDT-=TETT",  // 0x4000
    "--TT------TTTT-=ETT",  // 0x8000
    "--TT------TTT-DT=TT",  // 0x10000
    "--TT------DDTTETE=T",  // 0x20000
    "T-TT------DDTTETET=",  // 0x40000
};

// Any symbol without a case of its own counts as refused, so a mistyped grid cell turns the pair
// off.
std::uint32_t flag_of(char symbol) {
  switch (symbol) {
    case '=': return ConversionMatrix::kClone;
    case 'T': return ConversionMatrix::kTwoSteps;
    case 'D': return ConversionMatrix::kDirect;
    case 'E': return ConversionMatrix::kEngine;
    default: return ConversionMatrix::kRefused;
  }
}

// The memory rows of pair `i` of a picture with `half` pairs. DIB rows pair up in order;
// field layouts take one row of each field, walking each field from its end.
struct RowPair {
  std::size_t first, second;
};
// With 6 rows, half is 3. Pair 0 is then rows 2 and 5 for OddFieldFirst, 5 and 2 for
// EvenFieldFirst, and 0 and 1 otherwise; pair 2 of OddFieldFirst is rows 0 and 3. The code must be
// a valid one, because its traits are used without a null check.
RowPair pair_rows(std::uint32_t code, std::size_t i, std::size_t half) {
  switch (pixel_format_traits(code)->rowOrder) {
    case RowOrder::OddFieldFirst: return {half - 1 - i, 2 * half - 1 - i};
    case RowOrder::EvenFieldFirst: return {2 * half - 1 - i, half - 1 - i};
    default: return {2 * i, 2 * i + 1};
  }
}

// Calls EndProgress on the way out when BeginProgress was called.
class ProgressScope {
 public:
  // A null sink is accepted, and then both ends do nothing.
  explicit ProgressScope(IFotrixProgress* progress) : progress_(progress) {
    if (progress_ != nullptr) {
      progress_->BeginProgress();
      progress_->SetProgressState(1);
    }
  }
  ~ProgressScope() {
    if (progress_ != nullptr) progress_->EndProgress();
  }
  // A copy would call EndProgress a second time.
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;

 private:
  IFotrixProgress* progress_;
};

}  // namespace

ConversionMatrix::ConversionMatrix() {
  InitOptionsRecord(&options_);
  // The colours are derived from the default record, so InitOptionsRecord has to run first.
  colours_ = ColourValue(options_);
  for (int s = 0; s < kPixelFormatCount; ++s)
    for (int d = 0; d < kPixelFormatCount; ++d) {
      // Index and code are tied by bit position: index 10 is code 0x400, which is the order of the
      // grid's rows and columns.
      const std::uint32_t source = 1u << s, destination = 1u << d;
      Record& record = table_[s][d];
      record.flags = flag_of(kGrid[s][d]);
      record.reader = reader_for(source);
      record.writer = writer_for(destination);
      if (record.flags == kDirect) record.direct = direct_step_for(source, destination);
    }
}

// Reads only the constant grid, so it needs no instance and no lock. The 0 for a non-code is
// distinct from kRefused, which is 1.
std::uint32_t ConversionMatrix::PairFlag(std::uint32_t source, std::uint32_t destination) {
  const int s = pixel_format_index(source), d = pixel_format_index(destination);
  if (s < 0 || d < 0) return 0;
  return flag_of(kGrid[s][d]);
}

HRESULT ConversionMatrix::CanUseEngine(std::uint32_t source, std::uint32_t destination) const {
  const std::uint32_t flag = PairFlag(source, destination);
  if (flag == 0) return E_INVALIDARG;
  return flag == kEngine ? S_OK : E_FAIL;
}

// The caller must hold lock_, since a running conversion reads the same options and translator.
void ConversionMatrix::set_options_locked(const PixvertOptions& options) {
  options_ = options;
  // Before the first conversion there is no translator yet; convert_locked passes the stored
  // options on when it makes one.
  if (translator_) translator_->SetColours(&options_);
  // The compose switches stay as they were; only the colours follow the record.
  colours_.SetColour1(options.colour1[0], options.colour1[1], options.colour1[2]);
  colours_.SetColour2(options.colour2[0], options.colour2[1], options.colour2[2]);
}

HRESULT ConversionMatrix::SetOptions(const PixvertOptions* options) {
  if (options == nullptr) return E_INVALIDARG;
  std::lock_guard guard(lock_);
  set_options_locked(*options);
  return S_OK;
}

HRESULT ConversionMatrix::Convert(IPixvertImage* source, IPixvertImage** out, std::uint32_t code,
                                  IFotrixProgress* progress, BITMAPINFOHEADER* callerHeader,
                                  void* callerBits, DWORD* callerSize) {
  // The lock stays held while the progress sink is called. std::mutex is not recursive, so a sink
  // must not start another conversion on this matrix from its callbacks.
  std::lock_guard guard(lock_);
  return convert_locked(source, out, code, progress, callerHeader, callerBits, callerSize);
}

HRESULT ConversionMatrix::ConvertWithOptions(const PixvertOptions& options, IPixvertImage* source,
                                             IPixvertImage** out, std::uint32_t code,
                                             IFotrixProgress* progress,
                                             BITMAPINFOHEADER* callerHeader, void* callerBits,
                                             DWORD* callerSize) {
  std::lock_guard guard(lock_);
  // The options stay in place afterwards, so a later plain Convert uses them too.
  set_options_locked(options);
  return convert_locked(source, out, code, progress, callerHeader, callerBits, callerSize);
}

HRESULT ConversionMatrix::convert_locked(IPixvertImage* source, IPixvertImage** out,
                                         std::uint32_t code, IFotrixProgress* progress,
                                         BITMAPINFOHEADER* callerHeader, void* callerBits,
                                         DWORD* callerSize) {
  if (source == nullptr || out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  // The translator is made on the first conversion and then kept. It needs the colours here
  // because earlier option changes had no translator to reach.
  if (!translator_) {
    const HRESULT hr = NewPixTranslator(translator_.put());
    if (FAILED(hr)) return hr;
    translator_->SetColours(&options_);
  }
  SNorvBitMap* bitmap = nullptr;
  source->GetSNorvBitMap(&bitmap);
  if (bitmap == nullptr || bitmap->header == nullptr) return E_FAIL;
  // A value that is not a code gives a negative index, which has to be turned away before it is
  // used on the table.
  const int s = pixel_format_index(bitmap->pixelFormat), d = pixel_format_index(code);
  if (s < 0 || d < 0) return E_INVALIDARG;
  const Record& record = table_[s][d];
  switch (record.flags) {
    // E_NOTIMPL is kept apart from the E_FAIL of refused pairs, so a caller can tell that the
    // engine should take this one.
    case kEngine: return E_NOTIMPL;
    case kClone: return source->Clone(out);
    case kTwoSteps:
    case kDirect: break;
    default: return E_FAIL;
  }

  const BITMAPINFOHEADER& header = *bitmap->header;
  const LONG width = header.biWidth, height = header.biHeight;
  // Only the width is tested for sign. A negative height is allowed, and run_rows takes its
  // absolute value.
  if (width < 0) return E_FAIL;
  ComPtr<IPixvertImage> result;
  HRESULT hr = NewPixImage(result.put());
  if (FAILED(hr)) return hr;
  const bool callerBuffer = callerSize != nullptr;
  if (callerBuffer) {
    // Anything other than S_OK returns at once, even another success code. The size is checked
    // before the two pointers, so a caller whose size is rejected gets that answer even with a
    // null header or null bits.
    if (hr = check_caller_size(code, width, height, callerSize); hr != S_OK) return hr;
    if (callerHeader == nullptr || callerBits == nullptr) return E_INVALIDARG;
    const DWORD need = GetBitsSizeForFormat(code, width, height);
    hr = result->AttachEx(callerHeader, code, callerBits, need, TRUE);
    if (FAILED(hr)) return hr;
    callerHeader->biWidth = width;
    callerHeader->biHeight = height;
  } else {
    hr = result->Create(width, height, code);
    if (FAILED(hr)) return hr;
  }
  SNorvBitMap* target = nullptr;
  result->GetSNorvBitMap(&target);
  // Create is given only the size and the code, so the resolution has to be carried over by hand.
  target->header->biXPelsPerMeter = header.biXPelsPerMeter;
  target->header->biYPelsPerMeter = header.biYPelsPerMeter;
  // The palette lies directly behind the header, 256 entries of 4 bytes, so 1024 bytes are copied
  // when both formats use one.
  const bool sourcePalette = pixel_format_traits(bitmap->pixelFormat)->paletteEntries != 0;
  // A caller's header has no known room behind it, so only headers made here get the palette.
  if (sourcePalette && !callerBuffer && pixel_format_traits(code)->paletteEntries != 0)
    std::memcpy(target->header + 1, bitmap->header + 1, 256 * 4);

  // The result stays in its ComPtr until all rows are done. On a failure it is released and the
  // caller's pointer remains null.
  hr = run_rows(record, *bitmap, *target, progress);
  if (FAILED(hr)) return hr;
  *out = result.detach();
  return S_OK;
}

HRESULT ConversionMatrix::run_rows(const Record& record, const SNorvBitMap& source,
                                   SNorvBitMap& destination, IFotrixProgress* progress) {
  const BITMAPINFOHEADER& header = *source.header;
  const auto width = static_cast<std::uint32_t>(header.biWidth);
  const std::size_t rows = static_cast<std::size_t>(std::labs(header.biHeight));
  const std::size_t sourceBytes = GetImageBytesForFormat(source.pixelFormat, header.biWidth);
  const std::size_t destinationBytes = GetImageBytesForFormat(destination.pixelFormat, header.biWidth);
  const bool sourcePalette = pixel_format_traits(source.pixelFormat)->paletteEntries != 0;

  work_.translator = translator_.get();
  work_.palette = sourcePalette ? reinterpret_cast<const std::uint8_t*>(source.header + 1) : nullptr;
  work_.width = width;
  // The mode is read once per picture, so all its rows are packed the same way even if the global
  // changes meanwhile.
  work_.dither15 = GetPaletteModeGlobal() == 1;
  // Sized for the widest use, four scratch bytes per pixel: a width of 100 takes 400. A failed
  // allocation becomes an error code here instead of leaving as an exception.
  try {
    work_.components.assign(width, Components{});
    work_.scratch.assign(std::size_t{width} * 4, 0);
    work_.packed.assign(width, 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }

  const auto* sourceBits = static_cast<const std::uint8_t*>(source.bits);
  auto* destinationBits = static_cast<std::uint8_t*>(destination.bits);
  // Takes memory row numbers, not picture lines; pair_rows has already translated them. A failing
  // reader skips the writer, since the components would not hold this row.
  auto convert_row = [&](std::size_t from, std::size_t to) -> HRESULT {
    const std::uint8_t* in = sourceBits + from * sourceBytes;
    std::uint8_t* outRow = destinationBits + to * destinationBytes;
    if (record.flags == kDirect) return record.direct(work_, in, sourceBytes, outRow, destinationBytes);
    const HRESULT hr = record.reader(work_, in);
    return FAILED(hr) ? hr : record.writer(work_, outRow);
  };

  // Starts after the allocations, so running out of memory returns without the sink having been
  // called.
  ProgressScope scope(progress);
  ProgressInfo info{0, static_cast<std::int32_t>(rows), 0, 1};
  const std::size_t half = rows / 2;
  for (std::size_t i = 0; i < half; ++i) {
    // Source and destination rows are paired under their own layouts, which reorders rows between
    // field and DIB order. With 6 rows, pair 0 from OddFieldFirst to a DIB moves row 2 to 0 and
    // row 5 to 1.
    const RowPair from = pair_rows(source.pixelFormat, i, half);
    const RowPair to = pair_rows(destination.pixelFormat, i, half);
    HRESULT hr = convert_row(from.first, to.first);
    if (SUCCEEDED(hr)) hr = convert_row(from.second, to.second);
    if (FAILED(hr)) return hr;
    if (progress != nullptr) {
      info.rowsDone = static_cast<std::int32_t>(2 * i);
      hr = progress->UpdateProgress(&info);
      // A sink that stops the work with a success code still ends it as a failure.
      if (hr != S_OK) return FAILED(hr) ? hr : E_ABORT;
    }
  }
  // An odd last row belongs to no pair and keeps its place: with 7 rows the pairs cover 0 to 5 and
  // row 6 goes to row 6. A picture with no rows skips both parts and succeeds.
  if (rows % 2 != 0) return convert_row(rows - 1, rows - 1);
  return S_OK;
}

ConversionMatrix& conversion_matrix() {
  // A local static is built on the first call, and the language guarantees that threads arriving
  // together get one finished instance.
  static ConversionMatrix matrix;
  return matrix;
}

// Options and conversion go through under a single lock. The result passes back unchanged,
// including E_NOTIMPL for pairs left to the engine.
HRESULT matrix_convert(const PixvertOptions& options, IPixvertImage* source, DWORD code,
                       IPixvertImage** out, IFotrixProgress* progress,
                       BITMAPINFOHEADER* callerHeader, void* callerBits, DWORD* callerSize) {
  return conversion_matrix().ConvertWithOptions(options, source, out, code, progress,
                                                callerHeader, callerBits, callerSize);
}

}  // namespace pixvert
