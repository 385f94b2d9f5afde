/*
 * Writes a picture's pixel rows to a stream in a BMP codec's layout, then adds a palette if the
 * conversion built one. The picture supplies an optional converter chain and the codec supplies
 * the row writer; a pipe joins the two and drives them over the picture's own memory. The palette
 * is asked for only after all rows have run through the chain.
 */
#include "pixvert/core/bmp_codec/bmp_save.h"

#include <cstring>
#include <memory>

#include "pixvert/core/bmp_codec/bmp_rows.h"
#include "pixvert/pixel_format.h"

namespace pixvert {

HRESULT bmp_write_rows(BmpCodec& codec, IPixvertImage* picture, IPixvertStream* stream,
                       IFotrixProgress* progress) {
  if (picture == nullptr || stream == nullptr) return E_INVALIDARG;
  SNorvBitMap* record = nullptr;
  picture->GetSNorvBitMap(&record);
  if (record == nullptr || record->header == nullptr || record->bits == nullptr) return E_FAIL;
  const PixelFormatTraits* traits = pixel_format_traits(record->pixelFormat);
  if (traits == nullptr) return E_FAIL;

  ConverterNode* raw = nullptr;
  const HRESULT made = picture->CreateConversion(record, record->pixelFormat, &codec, &raw);
  if (FAILED(made)) return made;
  // The chain may be null although the call succeeded; the rows then go straight to the writer,
  // which is told the picture's own bytes per pixel.
  std::unique_ptr<ConverterNode> chain(raw);
  const float inputBytes = chain != nullptr ? chain->output_side().bytesPerPixel : traits->bytesPerPixel;
  std::unique_ptr<BmpRowWriter> writer = codec.CreateWriter(true, inputBytes);
  if (writer == nullptr) return E_FAIL;
  if (HRESULT hr = writer->CanWrite(); FAILED(hr)) return hr;
  const std::size_t inputStride = chain != nullptr ? chain->input_side().paddedRowBytes
                                                   : writer->input_side().paddedRowBytes;
  if (inputStride != GetImageBytesForFormat(record->pixelFormat, record->header->biWidth))
    return E_FAIL;  // the picture's rows are not the layout the nodes were made for

  BmpWritePipe pipe;
  // Both nodes now belong to the pipe. `raw` still points at the chain and is used below, so the
  // pipe has to stay alive until then.
  if (HRESULT hr = pipe.Configure(std::move(chain), std::move(writer), codec.GetWidth()); FAILED(hr))
    return hr;
  const auto rows = static_cast<std::uint32_t>(codec.GetHeight());
  RowBuffer input;
  input.Attach(static_cast<std::uint8_t*>(record->bits), rows, inputStride, inputStride, true);
  if (HRESULT hr = pipe.RunAll(input, stream, rows, progress); FAILED(hr)) return hr;

  RGBQUAD* built = nullptr;
  picture->GetConversionResult(raw, &built);
  if (built != nullptr && codec.GetBitCount() <= 8) {
    PaletteInfo palette;
    // An 8-bit file gives 1 << 8 = 256 entries, 1024 bytes of RGBQUAD; a 4-bit file gives 16
    // entries and 64 bytes.
    const auto entries = static_cast<std::uint16_t>(1u << codec.GetBitCount());
    if (HRESULT hr = palette.Set(1, 3, entries, 8, 4,
                                 std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(built),
                                                               entries * sizeof(RGBQUAD)));
        FAILED(hr))
      return hr;
    if (HRESULT hr = codec.SetPalette(palette); FAILED(hr)) return hr;
    if (HRESULT hr = codec.WritePalette(stream); FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace pixvert
