// Frames of a video stream as packed bottom-up bitmaps: uncompressed frames straight from their
// chunks, compressed ones through the movie decoder.
#include <algorithm>
#include <cstring>

#include "movie/avi_objects.h"
#include "norv/movie_decode.h"

// Gives out single frames of a video stream as a bitmap header, colour table and bits in one
// block. AVIStreamGetFrameOpen checks the stream's format and takes a reference to it;
// AVIStreamGetFrame then finds the frame's chunk and fills the reader's buffer, either from the
// stored bytes or through the decoder. The pointer it returns leads into that buffer, so it holds
// only until the next frame is fetched or the reader is closed. Closing frees the reader and drops
// the stream reference.
struct IGetFrame {
  IAVIStream* stream = nullptr;
  bool want24 = false;
  std::vector<std::uint8_t> packed;  // header, colour table, bits of the frame last given
  std::unique_ptr<norv::MovieDecoder> decoder;
  norv::MovieFrame decoded;
};

namespace {

std::size_t dib_stride(LONG width, WORD bitCount) {
  // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits are 120 bits, which round up
  // to 4 words, or 16 bytes for 15 used.
  return ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
}

// Copies the header out of the stored format and rejects sizes the frame code cannot work with.
// Height may be negative for top-down rows, and its lower bound keeps the later negation from
// overflowing.
bool stream_bitmap(IAVIStream& stream, BITMAPINFOHEADER& header) {
  const std::vector<std::uint8_t>& format = stream.model().format;
  if (format.size() < sizeof header) return false;
  std::memcpy(&header, format.data(), sizeof header);
  return header.biWidth > 0 && header.biHeight != 0 && header.biWidth <= 0x8000 && header.biHeight <= 0x8000 &&
         header.biHeight >= -0x8000;
}

// Other depths, such as 1 or 4 bits, go to the decoder even when they are stored as BI_RGB.
bool uncompressed(const BITMAPINFOHEADER& header) {
  return header.biCompression == BI_RGB &&
         (header.biBitCount == 8 || header.biBitCount == 16 || header.biBitCount == 24 || header.biBitCount == 32);
}

// 8-bit rows through their colour table into 24-bit rows.
void expand_to_24(std::vector<std::uint8_t>& packed, const BITMAPINFOHEADER& source, std::span<const std::uint8_t> table,
                  std::span<const std::uint8_t> bits, LONG height) {
  BITMAPINFOHEADER header = source;
  header.biBitCount = 24;
  header.biClrUsed = 0;
  header.biClrImportant = 0;
  const std::size_t inStride = dib_stride(header.biWidth, 8);
  const std::size_t outStride = dib_stride(header.biWidth, 24);
  header.biSizeImage = static_cast<DWORD>(outStride * static_cast<std::size_t>(height));
  // Filled with zeros, so the padding at the end of each row is defined.
  packed.assign(sizeof header + header.biSizeImage, 0);
  std::memcpy(packed.data(), &header, sizeof header);
  std::uint8_t* out = packed.data() + sizeof header;
  for (LONG y = 0; y < height; ++y) {
    for (LONG x = 0; x < header.biWidth; ++x) {
      // Table entries take four bytes, of which the first three are the colour: pixel value 7
      // starts at byte 28 and copies bytes 28 to 30. An entry beyond the table gives black.
      const std::size_t entry = 4U * bits[inStride * static_cast<std::size_t>(y) + static_cast<std::size_t>(x)];
      for (int c = 0; c < 3; ++c) {
        out[outStride * static_cast<std::size_t>(y) + 3 * static_cast<std::size_t>(x) + static_cast<std::size_t>(c)] =
            entry + 3 < table.size() ? table[entry + static_cast<std::size_t>(c)] : 0;
      }
    }
  }
}

// Builds the frame from the chunk's own bytes. Bytes beyond the image size are ignored, and a
// chunk that is shorter fails unless it is empty and a frame was given before.
bool uncompressed_frame(IGetFrame& reader, const BITMAPINFOHEADER& format, std::size_t chunkIndex) {
  IAVIFile& file = *reader.stream->file;
  const LONG height = format.biHeight < 0 ? -format.biHeight : format.biHeight;
  const std::size_t stride = dib_stride(format.biWidth, format.biBitCount);
  const std::size_t imageSize = stride * static_cast<std::size_t>(height);
  const std::uint32_t chunkSize = file.container.chunks[chunkIndex].size;
  // An empty chunk repeats the frame before it.
  if (chunkSize == 0 && !reader.packed.empty()) return true;
  if (chunkSize < imageSize) return false;
  std::vector<std::uint8_t> stored(imageSize);
  if (!norv::platform::movie::read_chunk(file, chunkIndex, stored)) return false;
  if (format.biHeight < 0) {  // top-down rows, turned over
    std::vector<std::uint8_t> row(stride);
    // Swaps rows from the outside in. With 5 rows, 0 and 4 then 1 and 3 change places, and the
    // middle row stays.
    for (LONG y = 0; y < height / 2; ++y) {
      std::uint8_t* top = stored.data() + stride * static_cast<std::size_t>(y);
      std::uint8_t* bottom = stored.data() + stride * static_cast<std::size_t>(height - 1 - y);
      std::memcpy(row.data(), top, stride);
      std::memcpy(top, bottom, stride);
      std::memcpy(bottom, row.data(), stride);
    }
  }
  BITMAPINFOHEADER header = format;
  // The stored header may be a longer variant, but only the basic one is copied to the result, so
  // its size must say so for the colour table to be found right behind it.
  header.biSize = sizeof header;
  header.biHeight = height;
  header.biSizeImage = static_cast<DWORD>(imageSize);
  std::vector<std::uint8_t> table;
  if (header.biBitCount == 8) {
    const std::vector<std::uint8_t>& stream = reader.stream->model().format;
    // Room for 256 entries of four bytes. A shorter stored table leaves the rest black, so every
    // 8-bit pixel value has an entry.
    table.assign(1024, 0);
    // The stored table follows the header at the size the header itself states, but never inside
    // the basic fields.
    const std::size_t tableAt = std::max<std::size_t>(format.biSize, sizeof format);
    if (tableAt < stream.size()) {
      std::memcpy(table.data(), stream.data() + tableAt, std::min<std::size_t>(stream.size() - tableAt, 1024));
    }
    header.biClrUsed = 256;
    if (reader.want24) {
      expand_to_24(reader.packed, header, table, stored, height);
      return true;
    }
  }
  reader.packed.resize(sizeof header + table.size() + imageSize);
  std::memcpy(reader.packed.data(), &header, sizeof header);
  if (!table.empty()) std::memcpy(reader.packed.data() + sizeof header, table.data(), table.size());
  std::memcpy(reader.packed.data() + sizeof header + table.size(), stored.data(), imageSize);
  return true;
}

// Decodes from the file on disk by name, not through the container, which is why unsaved changes
// rule it out. `position` counts from the stream's first frame, without dwStart.
bool decoded_frame(IGetFrame& reader, LONG position) {
  IAVIFile& file = *reader.stream->file;
  // Frames of chunks written since the file was opened exist in memory only, undecodable here.
  if (file.changed || file.name.empty()) return false;
  // Opened at the first compressed frame and kept for later ones; after a failed open the next
  // call tries again.
  if (!reader.decoder) reader.decoder = norv::MovieDecoder::open(file.name);
  if (!reader.decoder) return false;
  const int number = static_cast<int>(reader.stream->number);
  if (!reader.decoder->decode_frame(number, position, reader.decoded, !reader.want24)) return false;
  const norv::MovieFrame& frame = reader.decoded;
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = frame.width;
  header.biHeight = frame.height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(frame.bitCount);
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(frame.bits.size());
  header.biClrUsed = frame.bitCount == 8 ? 256 : 0;
  reader.packed.resize(sizeof header + frame.palette.size() + frame.bits.size());
  std::memcpy(reader.packed.data(), &header, sizeof header);
  if (!frame.palette.empty()) std::memcpy(reader.packed.data() + sizeof header, frame.palette.data(), frame.palette.size());
  std::memcpy(reader.packed.data() + sizeof header + frame.palette.size(), frame.bits.data(), frame.bits.size());
  return true;
}

}  // namespace

PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, LPBITMAPINFOHEADER wanted) {
  if (stream == nullptr) return nullptr;
  BITMAPINFOHEADER format{};
  {
    std::lock_guard guard(stream->file->lock);
    if (stream->model().info.fccType != streamtypeVIDEO || !stream_bitmap(*stream, format)) return nullptr;
  }
  bool want24 = false;
  // AVIGETFRAMEF_BESTDISPLAYFMT is a marker value in place of a pointer and must not be read
  // through.
  if (wanted != nullptr && wanted != AVIGETFRAMEF_BESTDISPLAYFMT) {
    if (wanted->biBitCount == 24) {
      want24 = true;
    } else if (wanted->biBitCount != format.biBitCount) {
      return nullptr;
    }
  }
  auto reader = std::make_unique<IGetFrame>();
  reader->stream = stream;
  reader->want24 = want24;
  // Keeps the stream and its file alive until AVIStreamGetFrameClose, even if the caller releases
  // its own handles first.
  AVIStreamAddRef(stream);
  return reader.release();
}

LPVOID AVIStreamGetFrame(PGETFRAME reader, LONG position) {
  if (reader == nullptr) return nullptr;
  IAVIStream& stream = *reader->stream;
  std::lock_guard guard(stream.file->lock);
  const norv::platform::movie::AviStream& model = stream.model();
  // Positions include the stream's start: with dwStart 10, position 12 is the sample at index 2.
  const LONG index = position - static_cast<LONG>(model.info.dwStart);
  if (index < 0 || static_cast<std::size_t>(index) >= model.samples.size()) return nullptr;
  BITMAPINFOHEADER format{};
  // Checked again for each frame, because AVIStreamSetFormat can replace the format after the
  // reader was opened, as long as the stream had no samples.
  if (!stream_bitmap(stream, format)) return nullptr;
  const bool ok = uncompressed(format) ? uncompressed_frame(*reader, format, model.samples[static_cast<std::size_t>(index)])
                                       : decoded_frame(*reader, index);
  return ok ? reader->packed.data() : nullptr;
}

HRESULT AVIStreamGetFrameClose(PGETFRAME reader) {
  if (reader == nullptr) return AVIERR_BADHANDLE;
  IAVIStream* stream = reader->stream;
  // The reader and its decoder go first, since releasing the stream may drop the last file
  // reference and start a commit that replaces the file. The stream pointer is saved above for
  // that.
  delete reader;
  AVIStreamRelease(stream);
  return AVIERR_OK;
}
