/*
 * Moves samples between planar storage, one channel after another, and interleaved pixels. When
 * decoding, rows are read in plane order and handed to a placer, which writes them straight into
 * the picture. CMYK is the exception: a pixel needs several planes at once, so its samples wait in
 * a buffer until a last step converts them. A placer therefore has to be prepared before its first
 * row and finished after its last plane; the merged decoder finishes it itself, the layer decoder
 * leaves that to its caller. Encoding picks one byte per pixel for each plane and fills in the
 * packed lengths as it goes.
 */
#include "pixvert/formats/psd/psd_planes.h"

#include <algorithm>
#include <new>

namespace pixvert {
namespace {

// Where slot `slot` of an RGB pixel goes: red, green and blue to bytes 2, 1 and 0, alpha to 3.
constexpr std::size_t rgb_byte(std::size_t slot) { return slot < 3 ? 2 - slot : 3; }

}  // namespace

// The placer copies both descriptions but not the pixels, so the memory behind `picture` has to
// outlive it.
PsdPlanePlacer::PsdPlanePlacer(const PsdPlanes& planes, const PsdPixels& picture)
    : planes_(planes), picture_(picture) {}

bool PsdPlanePlacer::prepare() {
  if (planes_.mode != kPsdCmyk) return true;
  try {
    // place() writes into this buffer without checking its size, so a CMYK placer must get true
    // from here first. Zero means full ink: if the black plane is never placed, every pixel comes
    // out black.
    cmyk_.assign(picture_.width * picture_.height * planes_.used(), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void PsdPlanePlacer::place(std::size_t slot, std::size_t fromTop, std::span<const std::uint8_t> samples) {
  const std::size_t width = picture_.width;
  const std::size_t step = planes_.bytesPerSample;
  // A row that does not fit is dropped without notice, so the caller cannot tell from here that
  // nothing was stored.
  if (slot >= planes_.used() || fromTop >= picture_.height || samples.size() < width * step) return;
  if (planes_.mode == kPsdCmyk) {
    const std::size_t stride = planes_.used();
    std::uint8_t* out = cmyk_.data() + fromTop * width * stride + slot;
    // The first byte of each sample is kept, the high one in big-endian order: with a step of 2,
    // the bytes 0x80 0xFF give 0x80.
    for (std::size_t x = 0; x < width; ++x) out[x * stride] = samples[x * step];
    return;
  }
  std::uint8_t* out = picture_.row(fromTop);
  const std::size_t stride = planes_.output_channels();
  if (planes_.mode == kPsdIndexed) {
    for (std::size_t x = 0; x < width; ++x) out[x] = samples[x * step];
  } else if (planes_.mode == kPsdGrey && slot == 0) {
    for (std::size_t x = 0; x < width; ++x) out[x * stride] = out[x * stride + 1] = out[x * stride + 2] = samples[x * step];
  } else {
    // RGB planes, or the alpha of a grey picture (slot 1, byte 3).
    const std::size_t offset = planes_.mode == kPsdGrey ? 3 : rgb_byte(slot);
    for (std::size_t x = 0; x < width; ++x) out[x * stride + offset] = samples[x * step];
  }
}

void PsdPlanePlacer::finish() {
  if (planes_.mode != kPsdCmyk) return;
  // Stored values are the ink left out: 255 everywhere is white.
  const std::size_t stride = planes_.used();
  const std::size_t outStride = planes_.output_channels();
  for (std::size_t y = 0; y < picture_.height; ++y) {
    const std::uint8_t* in = cmyk_.data() + y * picture_.width * stride;
    std::uint8_t* out = picture_.row(y);
    for (std::size_t x = 0; x < picture_.width; ++x, in += stride, out += outStride) {
      const unsigned k = in[3];
      // Black scales the other inks: 128 with k = 128 gives 16384 / 255 = 64, rounded down, and
      // 255 with 255 stays 255. Slot 2, yellow, decides blue, which is byte 0.
      out[0] = static_cast<std::uint8_t>(in[2] * k / 255);
      out[1] = static_cast<std::uint8_t>(in[1] * k / 255);
      out[2] = static_cast<std::uint8_t>(in[0] * k / 255);
      // Transparency was gathered as the fifth plane and is copied without scaling by black.
      if (outStride == 4) out[3] = in[4];
    }
  }
}

HRESULT psd_decode_merged(PsdReader& in, const PsdPlanes& planes, std::size_t fileChannels, PsdPlanePlacer& placer,
                          std::size_t width, std::size_t height, const PsdRowProgress& progress) {
  const std::uint16_t compression = in.word();
  if (!in.ok() || (compression != kPsdRaw && compression != kPsdPackBits)) return E_FAIL;
  const std::size_t rowBytes = width * planes.bytesPerSample;
  const std::size_t used = planes.used();
  std::span<const std::uint8_t> table;
  if (compression == kPsdPackBits) {
    // The table has entries for all channels of the file, including those not decoded; reading
    // less would leave the reader inside the table instead of at the first row.
    table = in.bytes(2 * fileChannels * height);
    if (!in.ok()) return E_FAIL;
  }
  std::vector<std::uint8_t> row;
  try {
    row.resize(rowBytes);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (std::size_t c = 0; c < used; ++c) {
    for (std::size_t r = 0; r < height; ++r) {
      if (compression == kPsdPackBits) {
        const std::size_t entry = 2 * (c * height + r);
        // Entries are big-endian and run plane by plane: with a height of 100, row 2 of plane 1 is
        // entry 102, at byte 204, and the bytes 0x01 0x2C mean 300 packed bytes. `used` must not
        // exceed `fileChannels`, or this would index past the table.
        const std::size_t packed = std::size_t{table[entry]} << 8 | table[entry + 1];
        const auto bytes = in.bytes(packed);
        if (!in.ok() || !psd_unpack_row(bytes, row)) return E_FAIL;
        placer.place(c, r, row);
      } else {
        const auto bytes = in.bytes(rowBytes);
        if (!in.ok()) return E_FAIL;
        placer.place(c, r, bytes);
      }
      // Planes follow one another, so a row has all its samples only once the last plane reaches
      // it. For CMYK even then they are still in the placer's buffer.
      if (progress && c + 1 == used) {
        const HRESULT hr = progress(r + 1);
        if (FAILED(hr)) return hr;
      }
    }
  }
  // Reached only when every row was decoded; after an error or a stop, a CMYK picture has not been
  // written to.
  placer.finish();
  return S_OK;
}

HRESULT psd_decode_layer_plane(std::span<const std::uint8_t> data, std::size_t slot, std::size_t bytesPerSample,
                               PsdPlanePlacer& placer, std::size_t width, std::size_t height) {
  // The reader covers this plane's bytes alone, so a wrong length in its table cannot run into the
  // next plane. The placer must have been made for the same width and sample size, since it
  // ignores rows shorter than it expects.
  PsdReader in(data);
  const std::uint16_t compression = in.word();
  if (!in.ok() || (compression != kPsdRaw && compression != kPsdPackBits)) return E_FAIL;
  const std::size_t rowBytes = width * bytesPerSample;
  std::span<const std::uint8_t> table;
  if (compression == kPsdPackBits) {
    table = in.bytes(2 * height);
    if (!in.ok()) return E_FAIL;
  }
  std::vector<std::uint8_t> row;
  try {
    row.resize(rowBytes);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (std::size_t r = 0; r < height; ++r) {
    if (compression == kPsdPackBits) {
      const auto bytes = in.bytes(std::size_t{table[2 * r]} << 8 | table[2 * r + 1]);
      if (!in.ok() || !psd_unpack_row(bytes, row)) return E_FAIL;
      placer.place(slot, r, row);
    } else {
      const auto bytes = in.bytes(rowBytes);
      if (!in.ok()) return E_FAIL;
      placer.place(slot, r, bytes);
    }
  }
  return S_OK;
}

HRESULT psd_encode_planes(const PsdSource& source, std::uint16_t compression, bool perPlaneHeaders,
                          std::vector<std::uint8_t>& out, std::vector<std::uint32_t>& lengths,
                          const PsdRowProgress& progress) {
  // Allocation failures are not caught here; std::bad_alloc goes through to the caller, and `out`
  // may then hold part of a plane.
  const PsdPixels& pixels = source.pixels;
  const std::size_t channels = source.channels;
  const std::size_t height = pixels.height;
  const bool packed = compression == kPsdPackBits;
  lengths.assign(channels, 0);
  std::vector<std::uint8_t> row(pixels.width);
  std::size_t table = 0;
  if (!perPlaneHeaders) {
    psd_put_word(out, compression);
    // The table is remembered as an index, not a pointer, because appending rows can move the
    // storage of `out`. Its space is reserved now and filled in row by row.
    table = out.size();
    if (packed) out.resize(out.size() + 2 * channels * height);
  }
  for (std::size_t c = 0; c < channels; ++c) {
    // Taken before the plane's own header so that the length includes it; a header shared by all
    // planes lies before this point and is not counted.
    const std::size_t start = out.size();
    if (perPlaneHeaders) {
      psd_put_word(out, compression);
      table = out.size();
      if (packed) out.resize(out.size() + 2 * height);
    }
    const std::size_t offset = channels == 1 ? 0 : rgb_byte(c);
    for (std::size_t r = 0; r < height; ++r) {
      const std::uint8_t* in = pixels.row(r);
      for (std::size_t x = 0; x < pixels.width; ++x) row[x] = in[x * channels + offset];
      if (packed) {
        // A packed row is at most 1 byte in 128 longer than the row; sides of at most 30000
        // keep every entry within 16 bits.
        const std::size_t length = psd_pack_row(row, out);
        // With a shared table, a height of 10 puts row 4 of plane 1 at entry 14, 28 bytes into it;
        // with a table per plane the same row is entry 4.
        const std::size_t entry = table + 2 * ((perPlaneHeaders ? 0 : c * height) + r);
        out[entry] = static_cast<std::uint8_t>(length >> 8);
        out[entry + 1] = static_cast<std::uint8_t>(length);
      } else {
        out.insert(out.end(), row.begin(), row.end());
      }
      if (progress && c + 1 == channels) {
        const HRESULT hr = progress(r + 1);
        if (FAILED(hr)) return hr;
      }
    }
    lengths[c] = static_cast<std::uint32_t>(out.size() - start);
  }
  return S_OK;
}

}  // namespace pixvert
