/*
 * Turns the bytes of a still file into frame headers and pixels, and pictures back into file
 * bytes. Reading goes through EimReader in a fixed order: stream and name, ReadHeader, ReadFrame,
 * then Decode, which carries on from the stream position ReadFrame left. The sizes of frames
 * already met are kept in frameBytes_, so later seeks in the same file need not read those headers
 * again. Writing uses no stream: eim_encode_frame builds one frame in memory and
 * eim_file_with_frame joins it with the frames of an existing file.
 */
#include "pixvert/formats/eim/eim_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "pixvert/core/decoding/frame_decoder.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/pixel_format.h"

namespace pixvert {
namespace {

// There is no bounds check, so the caller must make sure that at + 1 lies inside the span.
std::uint16_t word_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}
std::uint32_t long_at(std::span<const std::uint8_t> b, std::size_t at) {
  // The upper half is widened to 32 unsigned bits before the shift, so a set top bit cannot run
  // into the sign of an int. Bytes 00 00 01 2C give 300.
  return static_cast<std::uint32_t>(word_at(b, at)) << 16 | word_at(b, at + 2);
}
// Writes the low 16 bits only; higher bits are dropped, which put_long relies on being harmless by
// splitting its value first.
void put_word(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 8);
  at[1] = static_cast<std::uint8_t>(value);
}
void put_long(std::uint8_t* at, std::uint32_t value) {
  put_word(at, value >> 16);
  put_word(at + 2, value & 0xFFFF);
}

// Coordinates are signed: the bytes FF FE are read as -2, not 65534.
EimRect rect_at(std::span<const std::uint8_t> b, std::size_t at) {
  return EimRect{static_cast<std::int16_t>(word_at(b, at)), static_cast<std::int16_t>(word_at(b, at + 2)),
                 static_cast<std::int16_t>(word_at(b, at + 4)), static_cast<std::int16_t>(word_at(b, at + 6))};
}
void put_rect(std::uint8_t* at, const EimRect& r) {
  put_word(at, static_cast<std::uint16_t>(r.top));
  put_word(at + 2, static_cast<std::uint16_t>(r.left));
  put_word(at + 4, static_cast<std::uint16_t>(r.bottom));
  put_word(at + 6, static_cast<std::uint16_t>(r.right));
}

}  // namespace

// The span's fixed length makes the 32 bytes a condition of the type, so no length is checked
// here. The offsets must stay the same as in eim_frame_header_bytes.
EimFrameHeader eim_frame_header_from_bytes(std::span<const std::uint8_t, kEimFrameHeaderSize> b) {
  EimFrameHeader h{};
  h.frameValue = long_at(b, 0);
  h.frameRect = rect_at(b, 4);
  h.colourBits = b[12];
  h.reserved = b[13];
  h.pictureRect = rect_at(b, 14);
  h.compression = b[22];
  h.alphaBits = b[23];
  h.dataSize = long_at(b, 24);
  h.paletteEntries = word_at(b, 28);
  h.reserved2 = word_at(b, 30);
  return h;
}

// The exact reverse of eim_frame_header_from_bytes. The reserved fields are written too, so a
// header read and written again keeps its bytes.
std::array<std::uint8_t, kEimFrameHeaderSize> eim_frame_header_bytes(const EimFrameHeader& h) {
  std::array<std::uint8_t, kEimFrameHeaderSize> b{};
  put_long(&b[0], h.frameValue);
  put_rect(&b[4], h.frameRect);
  b[12] = h.colourBits;
  b[13] = h.reserved;
  put_rect(&b[14], h.pictureRect);
  b[22] = h.compression;
  b[23] = h.alphaBits;
  put_long(&b[24], h.dataSize);
  put_word(&b[28], h.paletteEntries);
  put_word(&b[30], h.reserved2);
  return b;
}

DWORD eim_pixel_format(int bitsPerPixel) {
  // Only the sum counts: 8 colour bits with 8 alpha bits are treated as 16 and give PF_RGB24.
  switch (bitsPerPixel) {
    case 1: case 2: case 4: case 8: case 16: case 24: return PF_RGB24;
    case 32: return PF_RGBA32;
    default: return 0;
  }
}

// Appends to `out`. For the pixels A A A B C C it writes 2 A, 128 B, 1 C: with 3-byte pixels that
// is 12 bytes instead of 18.
void eim_encode_row(std::span<const std::uint8_t> pixels, std::size_t pixelBytes, std::vector<std::uint8_t>& out) {
  const std::size_t count = pixels.size() / pixelBytes;
  const auto same = [&](std::size_t a, std::size_t b) {
    return std::memcmp(&pixels[a * pixelBytes], &pixels[b * pixelBytes], pixelBytes) == 0;
  };
  const auto emit = [&](std::uint8_t control, std::size_t first, std::size_t n) {
    out.push_back(control);
    out.insert(out.end(), pixels.begin() + static_cast<std::ptrdiff_t>(first * pixelBytes),
               pixels.begin() + static_cast<std::ptrdiff_t>((first + n) * pixelBytes));
  };
  std::size_t i = 0;
  while (i < count) {
    if (i + 1 < count && same(i, i + 1)) {
      std::size_t run = 2;
      while (run < 127 && i + run < count && same(i, i + run)) ++run;
      // Runs of 2 to 127 pixels give control bytes 1 to 126, below 128, which sets them apart from
      // stretches. Of 128 equal pixels, 127 go into the run and the last becomes a stretch of one.
      emit(static_cast<std::uint8_t>(run - 1), i, 1);
      i += run;
      continue;
    }
    // A stretch closes before two equal pixels, which start a run.
    std::size_t n = 1;
    while (n < 128 && i + n < count && !(i + n + 1 < count && same(i + n, i + n + 1))) ++n;
    // Stretches of 1 to 128 pixels give control bytes 128 to 255, so the largest still fits in a
    // byte.
    emit(static_cast<std::uint8_t>(n + 127), i, n);
    i += n;
  }
}

void EimReader::SetFileName(const char* name) {
  // The same name keeps the known sizes. If that file has been rewritten, Forget must be called
  // first, or the walk would use offsets of the old content.
  if (name == nullptr || fileName_ == name) return;
  fileName_ = name;
  frameBytes_.clear();
}

HRESULT EimReader::ReadHeader() {
  if (stream_ == nullptr) return E_FAIL;
  stream_->SetByteOrder(2);
  HRESULT hr = stream_->Seek(0, kSeekFromStart);
  if (FAILED(hr)) return hr;
  ExactReader reader(stream_);
  WORD version = 0;
  DWORD count = 0;
  if (FAILED(hr = reader.read_word(&version)) || FAILED(hr = reader.read_long(&count))) return hr;
  // The members are set only after this test, so a refused file leaves the previous version and
  // count in place.
  if (version != kEimVersion) return E_FAIL;
  version_ = version;
  frameCount_ = count;
  return S_OK;
}

// Adds up frame sizes from the end of the file header. With frames of 635 and 1035 bytes, frame 2
// starts at 6 + 635 + 1035 = 1676. Only sizes not yet known are read from the stream.
HRESULT EimReader::walk_to(std::uint32_t index, std::uint64_t* offset) {
  LONG size = 0;
  HRESULT hr = stream_->GetSize(&size);
  if (FAILED(hr)) return hr;
  const auto fileSize = static_cast<std::uint64_t>(std::max<LONG>(size, 0));
  std::uint64_t at = kEimFileHeaderSize;
  ExactReader reader(stream_);
  // Every frame takes at least its header, so the walk ends with the file.
  for (std::uint32_t k = 0; k < index; ++k) {
    // Sizes are added strictly in order, so entry k belongs to frame k and a missing one is always
    // the next to append.
    if (k >= frameBytes_.size()) {
      std::array<std::uint8_t, kEimFrameHeaderSize> bytes{};
      if (at + kEimFrameHeaderSize > fileSize || FAILED(stream_->Seek(static_cast<LONG>(at), kSeekFromStart)) ||
          FAILED(reader.read(bytes.data(), static_cast<DWORD>(bytes.size()))))
        return E_FAIL;
      frameBytes_.push_back(eim_frame_header_from_bytes(bytes).frame_bytes());
    }
    at += frameBytes_[k];
    // An offset equal to the file size passes here; reading a header there fails later in
    // ReadFrame.
    if (at > fileSize) return E_FAIL;
  }
  *offset = at;
  return S_OK;
}

// ReadHeader must have run for this file, since its frame count is the limit for `index`.
HRESULT EimReader::SeekFrame(std::uint32_t index) {
  if (stream_ == nullptr) return E_FAIL;
  // Frame 0 is read even from a file that counts none.
  if (index > 0 && index >= frameCount_) return E_INVALIDARG;
  stream_->SetByteOrder(2);
  std::uint64_t offset = 0;
  const HRESULT hr = walk_to(index, &offset);
  if (FAILED(hr)) return hr;
  if (offset > 0x7FFFFFFF) return E_FAIL;
  return stream_->Seek(static_cast<LONG>(offset), kSeekFromStart);
}

HRESULT EimReader::ReadFrame(std::uint32_t index) {
  HRESULT hr = SeekFrame(index);
  if (FAILED(hr)) return hr;
  std::array<std::uint8_t, kEimFrameHeaderSize> bytes{};
  ExactReader reader(stream_);
  if (FAILED(hr = reader.read(bytes.data(), static_cast<DWORD>(bytes.size())))) return hr;
  current_ = eim_frame_header_from_bytes(bytes);
  // After the walk at least `index` sizes are known. This one is added only if it is the next, so
  // that a frame read twice does not shift the entries after it.
  if (frameBytes_.size() == index) frameBytes_.push_back(current_.frame_bytes());
  return S_OK;
}

// Expects the stream right behind the frame header, where ReadFrame leaves it. Decoding moves the
// stream past the data, so a second call needs ReadFrame again.
HRESULT EimReader::Decode(SNorvBitMap* bitmap) {
  if (stream_ == nullptr) return E_FAIL;
  if (bitmap == nullptr || bitmap->bits == nullptr) return E_INVALIDARG;
  stream_->SetByteOrder(2);
  const DWORD code = eim_pixel_format(current_.bits_per_pixel()) == PF_RGBA32 ? PF_RGBA32 : PF_RGB24;
  // Declared before the decoder, which gets a plain pointer to it, so that the sink is destroyed
  // after the decoder.
  std::unique_ptr<ScanlineSink> sink;
  std::unique_ptr<ImageDecoder> decoder;
  HRESULT hr = make_scanline_sink(code, &sink);
  if (FAILED(hr)) return hr;
  hr = make_frame_decoder(current_.colourBits, current_.compression == 1, current_.alphaBits, code, sink.get(), &decoder);
  if (FAILED(hr)) return hr;
  if (code == PF_RGB24 && !sink->SetDepth(current_.colourBits)) return E_NOTIMPL;
  // The decoder was told only whether the value is 1, so without this test a 2 would pass as plain
  // data.
  if (current_.compression > 1) return E_NOTIMPL;

  LONG size = 0, position = 0;
  if (FAILED(hr = stream_->GetSize(&size)) || FAILED(hr = stream_->Tell(&position))) return hr;
  // Checked before memory is taken, so a large dataSize in a short file costs no allocation. The
  // sum is in 64 bits, as a palette added to a dataSize near 4 GB would wrap in 32.
  const std::uint64_t left = static_cast<std::uint64_t>(std::max<LONG>(size - position, 0));
  if (3ull * current_.paletteEntries + current_.dataSize > left) return E_FAIL;  // the file is cut short
  std::vector<std::uint8_t> palette(3u * current_.paletteEntries);
  ExactReader reader(stream_);
  if (!palette.empty() && FAILED(hr = reader.read(palette.data(), static_cast<DWORD>(palette.size())))) return hr;
  // A frame without a palette leaves the colour and the flag from an earlier one as they are.
  if (palette.size() >= 3) {
    havePalette_ = true;
    std::copy_n(palette.begin(), 3, firstColour_.begin());
  }
  if (FAILED(hr = decoder->AllocateInput(current_.dataSize))) return hr;
  if (current_.dataSize != 0 && FAILED(hr = reader.read(decoder->input().data(), current_.dataSize))) return hr;
  // Pixels the data does not reach stay cleared.
  const long width = current_.width(), height = current_.height();
  // The length comes from the frame header, not from `bitmap`, so the caller must have made the
  // buffer for this width, height and format.
  std::memset(bitmap->bits, 0, GetBitsSizeForFormat(code, width, height));
  sink->SetDestination(bitmap->bits, width, height);
  decoder->SetPalette(palette);
  hr = decoder->Decode();
  if (FAILED(hr)) return hr;
  bitmap->pixelFormat = code;
  return S_OK;
}

HRESULT eim_encode_frame(const SNorvBitMap& bitmap, int compression, std::array<std::uint8_t, 3> paletteColour,
                         bool (*row)(void* context, long done), void* context, std::vector<std::uint8_t>* frame) {
  if (bitmap.header == nullptr || bitmap.bits == nullptr) return E_INVALIDARG;
  if (bitmap.pixelFormat != PF_RGB24 && bitmap.pixelFormat != PF_RGBA32) return E_INVALIDARG;
  if (compression != 0 && compression != 1) return E_FAIL;
  const long width = bitmap.header->biWidth;
  const long storedHeight = bitmap.header->biHeight;
  const long height = storedHeight < 0 ? -storedHeight : storedHeight;
  // The header stores the sides as signed 16-bit coordinates, which limits both to 32767.
  if (width <= 0 || height == 0 || width > 0x7FFF || height > 0x7FFF) return E_INVALIDARG;
  const bool alpha = bitmap.pixelFormat == PF_RGBA32;
  const std::size_t pixelBytes = alpha ? 4 : 3;
  // The pitch is the step between rows in memory. A row in the file has no padding: five 24-bit
  // pixels take 15 bytes.
  const std::size_t pitch = GetImageBytesForFormat(bitmap.pixelFormat, width);
  const auto* bits = static_cast<const std::uint8_t*>(bitmap.bits);

  EimFrameHeader h{};
  const EimRect rect{0, 0, static_cast<std::int16_t>(height), static_cast<std::int16_t>(width)};
  h.frameRect = rect;
  h.pictureRect = rect;
  h.colourBits = 24;
  h.compression = static_cast<std::uint8_t>(compression);
  h.alphaBits = alpha ? 8 : 0;
  h.paletteEntries = 1;
  std::vector<std::uint8_t>& out = *frame;
  // Reserves room for the header, which is filled in at the end because dataSize is known only
  // after all rows are coded.
  out.assign(kEimFrameHeaderSize, 0);
  out.insert(out.end(), paletteColour.begin(), paletteColour.end());
  const std::size_t dataStart = out.size();
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * pixelBytes);
  for (long y = 0; y < height; ++y) {
    // The top row first: the last memory row of a bottom-up picture. Each pixel reversed from
    // memory order: red, green, blue, or alpha, red, green, blue.
    const std::uint8_t* in = bits + static_cast<std::size_t>(storedHeight > 0 ? height - 1 - y : y) * pitch;
    for (long x = 0; x < width; ++x)
      std::reverse_copy(in + x * static_cast<long>(pixelBytes), in + (x + 1) * static_cast<long>(pixelBytes),
                        pixels.begin() + x * static_cast<long>(pixelBytes));
    // Each row is coded by itself, so no run crosses from one row into the next.
    if (compression == 1) eim_encode_row(pixels, pixelBytes, out);
    else out.insert(out.end(), pixels.begin(), pixels.end());
    if (row != nullptr && !row(context, y)) return E_ABORT;
  }
  if (out.size() - dataStart > 0xFFFFFFFFu) return E_INVALIDARG;
  // The header and the palette are not counted: a plain 10 by 10 picture at 24 bits gives 335
  // bytes in all and a dataSize of 300.
  h.dataSize = static_cast<std::uint32_t>(out.size() - dataStart);
  const auto head = eim_frame_header_bytes(h);
  std::copy(head.begin(), head.end(), out.begin());
  return S_OK;
}

// A non-empty `existing` must hold at least the 6-byte file header. `file` must be a different
// buffer from the other two, because the frames are kept as views into them until they are copied.
HRESULT eim_file_with_frame(std::span<const std::uint8_t> existing, std::uint32_t index,
                            std::span<const std::uint8_t> frame, std::vector<std::uint8_t>* file) {
  std::uint32_t count = 0;
  std::vector<std::span<const std::uint8_t>> frames;
  if (!existing.empty()) {
    count = long_at(existing, 2);
    // An index equal to the count is allowed and means an append.
    if (index > count) return E_INVALIDARG;
    // Every frame of the file, as far as one is needed: the ones after `index`, or all of
    // them for an append.
    std::size_t at = kEimFileHeaderSize;
    for (std::uint32_t k = 0; k < count; ++k) {
      if (existing.size() - at < kEimFrameHeaderSize) return E_FAIL;
      const EimFrameHeader h = eim_frame_header_from_bytes(existing.subspan(at).first<kEimFrameHeaderSize>());
      // Keeps `at` within the file, so the subtraction in the next round cannot wrap.
      if (h.frame_bytes() > existing.size() - at) return E_FAIL;
      frames.push_back(existing.subspan(at, static_cast<std::size_t>(h.frame_bytes())));
      at += static_cast<std::size_t>(h.frame_bytes());
    }
  } else if (index != 0) {
    return E_INVALIDARG;
  }
  if (index == frames.size()) frames.push_back(frame);
  else frames[index] = frame;
  file->assign(kEimFileHeaderSize, 0);
  put_word(file->data(), kEimVersion);
  // The count is taken from the list: with three frames, index 1 leaves 3 and index 3 makes 4.
  // Bytes behind the last counted frame are not carried over.
  put_long(file->data() + 2, static_cast<std::uint32_t>(frames.size()));
  for (const auto& f : frames) file->insert(file->end(), f.begin(), f.end());
  return S_OK;
}

}  // namespace pixvert
