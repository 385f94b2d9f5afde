// Whole-picture conversion through a chain of converter nodes (for the pairs the conversion
// matrix leaves to it), and the chains translators run to write a picture's rows in a file's
// layout.
#include <cstdlib>
#include <cstring>

#include "pixvert/core/engine/chain_builder.h"
#include "pixvert/core/image/conversion_hooks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/matrix/conversion_matrix.h"
#include "pixvert/pixel_format.h"
#include "pixvert/core/progress_scope.h"

namespace pixvert {
namespace {

// True for the formats that set the chain's field order to 1.
bool even_lines_first(DWORD code) { return code == PF_YUV422_F1 || code == PF_YUVA4224_F1; }
bool palette_code(DWORD code) { return code == PF_PAL8 || code == PF_PAL4; }

// Feeds the source rows to the chain and stores whatever it hands back. Progress counts rows
// consumed, not produced, because a chain may take rows in without giving any out yet.
HRESULT run_first_pass(ConverterNode& chain, RowBuffer& input, RowBuffer& output,
                       std::int32_t height, const ProgressScope& progress, ProgressInfo& info) {
  std::int32_t done = 0;
  while (done < height) {
    std::uint32_t readable = 0, free = 0;
    std::uint8_t* from = nullptr;
    std::uint8_t* to = nullptr;
    input.TakeReadRow(&readable, &from);
    output.TakeWriteRow(&free, &to);
    // Rows are still due here, so an input with nothing to read would make the loop run forever.
    if (readable == 0) return E_FAIL;
    info.rowsDone = done;
    if (HRESULT hr = progress.update(info, true); FAILED(hr)) return hr;
    // Both counts go in as the rows available and come back as the rows used, which then move the
    // two buffers on.
    std::uint32_t consumed = readable, produced = free;
    if (HRESULT hr = chain.Run(from, consumed, to, produced); FAILED(hr)) return hr;
    if (HRESULT hr = input.SetReadRow(consumed); FAILED(hr)) return hr;
    if (HRESULT hr = output.SetWriteRow(produced); FAILED(hr)) return hr;
    if (consumed == 0 && produced == 0) return E_FAIL;  // the chain is stuck
    done += static_cast<std::int32_t>(consumed);
  }
  return S_OK;
}

// Draws the remaining output from the chain without any input: the source pointer is null and the
// consumed count 0. Here the rows produced are what counts towards the height, so a step that
// yields none has to fail or the loop would not end.
HRESULT run_second_pass(ConverterNode& chain, RowBuffer& output, std::int32_t height,
                        const ProgressScope& progress, ProgressInfo& info) {
  std::int32_t done = 0;
  while (done < height) {
    std::uint32_t free = 0;
    std::uint8_t* to = nullptr;
    output.TakeWriteRow(&free, &to);
    if (free == 0) return E_FAIL;
    info.rowsDone = done;
    if (HRESULT hr = progress.update(info, false); FAILED(hr)) return hr;
    std::uint32_t consumed = 0, produced = free;
    if (HRESULT hr = chain.Run(nullptr, consumed, to, produced); FAILED(hr)) return hr;
    if (HRESULT hr = output.SetWriteRow(produced); FAILED(hr)) return hr;
    if (produced == 0) return E_FAIL;
    done += static_cast<std::int32_t>(produced);
  }
  return S_OK;
}

}  // namespace

// Converts a whole picture into a new one of format `code`. The steps are to check the pair,
// describe both ends, create the result, build the chain, run its one or two passes, and then copy
// over the palette and the source object. `*out` stays null until everything has succeeded; on an
// early return the holder releases the unfinished result.
HRESULT engine_convert(IPixvertImage* source, DWORD code, IPixvertImage** out,
                       IFotrixProgress* progress) {
  if (source == nullptr || out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  SNorvBitMap* record = nullptr;
  source->GetSNorvBitMap(&record);
  if (record == nullptr || record->header == nullptr || record->bits == nullptr) return E_FAIL;
  const DWORD sourceCode = record->pixelFormat;
  // Only the pairs the matrix leaves to the engine.
  if (conversion_matrix().CanUseEngine(sourceCode, code) != S_OK) return E_FAIL;

  ProgressScope scope(progress);
  const BITMAPINFOHEADER& header = *record->header;
  // The two key formats convert only into each other, and equal codes are refused because there is
  // nothing to convert.
  if (sourceCode == code || (sourceCode == PF_KEY8 && code != PF_KEY10) ||
      (sourceCode == PF_KEY10 && code != PF_KEY8))
    return E_FAIL;
  const std::int32_t width = header.biWidth;
  const std::int32_t height = std::abs(header.biHeight);
  // The row limit is checked before the height is narrowed to 16 bits below.
  if (width <= 0 || height <= 0 || height > kLargestChainRows) return E_FAIL;

  ChainEnds ends;
  ends.source.width = width;
  ends.source.height = static_cast<std::int16_t>(height);
  ends.source.Set(sourceCode);
  ends.destination.width = width;
  ends.destination.Set(code);
  ends.sourcePalette = palette_code(sourceCode);
  ends.sourcePackedNibbles = sourceCode == PF_PAL4;
  ends.sourceHeader = record->header;
  // The || binds tighter than the ?:, so either side being an even-lines-first format gives 1.
  ends.fieldOrder = even_lines_first(sourceCode) || even_lines_first(code) ? 1 : 0;

  ComPtr<IPixvertImage> result;
  if (HRESULT hr = NewPixImage(result.put()); FAILED(hr)) return hr;
  // Passes the signed height, so the result keeps the source's row direction; the absolute value
  // serves only for counting rows.
  if (HRESULT hr = result->Create(width, header.biHeight, code); FAILED(hr)) return hr;
  SNorvBitMap* target = nullptr;
  result->GetSNorvBitMap(&target);
  // Saved because the header copy below would replace the result's image size with the source's.
  // The copy carries over the other fields, and those that depend on the new format are then set
  // again.
  const DWORD sizeImage = target->header->biSizeImage;
  std::memcpy(target->header, &header, sizeof(BITMAPINFOHEADER));
  target->header->biBitCount = pixel_format_traits(code)->significantBits;
  target->header->biSizeImage = sizeImage;
  if (code == PF_PAL8 || code == PF_KEY8) {
    target->header->biClrUsed = 256;
    target->header->biClrImportant = 0;
  }

  std::unique_ptr<ConverterNode> chain;
  // S_FALSE means no chain was built, and the code below needs one, so it becomes a failure here.
  if (HRESULT hr = build_chain(ends, &chain); hr != S_OK) return FAILED(hr) ? hr : E_FAIL;

  RowBuffer input, output;
  // The row strides come from the chain's two sides, so the buffers step through memory exactly as
  // the nodes expect.
  input.Attach(static_cast<std::uint8_t*>(record->bits), static_cast<std::uint32_t>(height),
               chain->input_side().paddedRowBytes, chain->input_side().rowBytes, true);
  output.Attach(static_cast<std::uint8_t*>(target->bits), static_cast<std::uint32_t>(height),
                chain->output_side().paddedRowBytes, chain->output_side().rowBytes, false);
  const int passes = chain->GetPassCount();
  ProgressInfo info{0, height, 0, passes};
  chain->Begin();
  if (HRESULT hr = run_first_pass(*chain, input, output, height, scope, info); FAILED(hr)) return hr;
  chain->End();
  // The second pass gets its own Begin and End, and it goes on writing to the same output buffer.
  if (passes == 2) {
    chain->Begin();
    info.pass = 1;
    if (HRESULT hr = run_second_pass(*chain, output, height, scope, info); FAILED(hr)) return hr;
    chain->End();
  }
  info.rowsDone = height;
  // The last report still comes before the result is handed over, so a failing answer discards the
  // finished picture.
  if (HRESULT hr = scope.update(info, true); FAILED(hr)) return hr;

  // The colour table lies directly behind the header: 256 entries take 1024 bytes, 16 take 64. If
  // the chain has no palette to give, the table is left untouched.
  if (code == PF_PAL8 || code == PF_PAL4) {
    if (const RGBQUAD* palette = chain->GetResult())
      std::memcpy(target->header + 1, palette, (code == PF_PAL8 ? 256 : 16) * sizeof(RGBQUAD));
  }
  ComPtr<IUnknown> origin;
  source->GetSource(origin.put());
  result->SetSource(origin.get());
  *out = result.detach();
  return S_OK;
}

// Builds a chain from rows of format `code` to a layout that the describer fills in, without
// running it. On S_OK the caller owns the chain and must delete it; S_FALSE leaves `*chain` null
// and means the rows can be used as they are.
HRESULT engine_create_chain(SNorvBitMap* source, DWORD code, LayoutDescriber* describer,
                            ConverterNode** chain) {
  if (chain == nullptr) return E_INVALIDARG;
  *chain = nullptr;
  if (source == nullptr || source->header == nullptr || describer == nullptr) return E_INVALIDARG;
  const PixelFormatTraits* traits = pixel_format_traits(code);
  if (traits == nullptr) return E_INVALIDARG;
  const std::int32_t height = std::abs(source->header->biHeight);
  if (height > kLargestChainRows) return E_INVALIDARG;

  ChainEnds ends;
  ends.source.width = source->header->biWidth;
  ends.source.height = static_cast<std::int16_t>(height);
  ends.source.Set(code);
  ends.destination.width = source->header->biWidth;
  if (HRESULT hr = describer->Describe(&ends.destination, traits->dibRows ? TRUE : FALSE); FAILED(hr))
    return hr;
  // The width is set again after Describe, so compute_rows works from the source's width whatever
  // the describer left there.
  ends.destination.width = source->header->biWidth;
  ends.destination.compute_rows();
  ends.sourcePalette = palette_code(code);
  ends.sourcePackedNibbles = code == PF_PAL4;
  ends.sourceHeader = source->header;
  ends.fieldOrder = even_lines_first(code) ? 1 : 0;

  std::unique_ptr<ConverterNode> built;
  const HRESULT hr = build_chain(ends, &built);
  if (hr != S_OK) return hr;
  *chain = built.release();
  return S_OK;
}

// Fetches the palette a chain has built, so it is meant to be called after the rows have run. A
// null chain gives a null palette and still S_OK, so callers have to test the pointer and not just
// the result code.
HRESULT engine_chain_result(ConverterNode* chain, RGBQUAD** palette) {
  if (palette == nullptr) return E_INVALIDARG;
  *palette = chain != nullptr ? chain->GetResult() : nullptr;
  return S_OK;
}

}  // namespace pixvert
