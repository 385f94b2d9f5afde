// Saving an office graphic file: a start record, the colour map of the picture's 16 or 256
// colours and one bitmap whose rows are run-length coded from the top of the picture down, a
// row equal to the one before costing only a share of a repeat control.
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "pixvert/core/format_base/save_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/core/streams/save_target.h"
#include "pixvert/formats/wpg/wpg_format.h"

namespace pixvert {
namespace {

// Builds the complete file in memory and only then touches the disk. Save4 checks its arguments,
// keeps the name in saveName_ and hands over to save, which obtains a 4- or 8-bit palette version
// of the picture, lays down the header, start record and colour map, codes the rows into a
// separate buffer and joins the two. The rows need their own buffer because the bitmap record
// states its length before its data. The finished bytes go through a SaveTarget in one write and
// count only after commit. Words are appended low byte first.
void append_word(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// The count is a single byte, so a long run is split: 600 repeats become 00 FF, 00 FF, 00 5A (255
// + 255 + 90). Zero repeats append nothing, which lets save call this without testing first.
void append_repeats(std::vector<std::uint8_t>& out, std::size_t repeats) {
  for (; repeats >= 255; repeats -= 255) out.insert(out.end(), {0x00, 0xFF});
  if (repeats > 0) out.insert(out.end(), {0x00, static_cast<std::uint8_t>(repeats)});
}

}  // namespace

// A null image is refused before keep_name runs, so saveName_ is not replaced in that case. The
// name has to be kept before save starts, since the refusals and the target there read saveName_.
HRESULT WpgFormat::Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) {
  if (image == nullptr || !keep_name(saveName_, name)) return E_INVALIDARG;
  if (stream_ == nullptr) return E_UNEXPECTED;
  clear_refusal();
  return save(image, save_progress_sink(progress));
}

HRESULT WpgFormat::save(IPixvertImage2* image, IFotrixProgress* progress) {
  ProgressScope scope(progress);
  SNorvBitMap* source = nullptr;
  image->GetSNorvBitMap(&source);
  if (source == nullptr || source->header == nullptr || source->bits == nullptr) return E_INVALIDARG;
  // A depth set beforehand wins. With saveDepth_ at 0, a PF_PAL4 source stays at 4 bits and a
  // source in any other format goes to 8.
  const int depth = saveDepth_ != 0 ? saveDepth_ : source->pixelFormat == PF_PAL4 ? 4 : 8;
  const DWORD format = depth == 4 ? PF_PAL4 : PF_PAL8;
  ComPtr<IPixvertImage> picture;
  SNorvBitMap* bitmap = nullptr;
  // From here on the pixels and palette come from bitmap, not source; picture holds its reference
  // until the function returns.
  HRESULT hr = picture_in_format(image, format, progress, &picture, &bitmap);
  if (FAILED(hr)) return hr;
  const LONG width = bitmap->header->biWidth;
  const LONG storedHeight = bitmap->header->biHeight;
  // A negative biHeight marks a top-down bitmap. The absolute value serves for counting, while
  // storedHeight keeps the sign for choosing the row order below.
  const LONG height = std::abs(storedHeight);
  if (width <= 0 || height == 0) return refuse(E_INVALIDARG, saveName_, "an empty picture cannot be saved");
  // append_word keeps only the low 16 bits, so without this limit a width of 65536 would be
  // written as 0.
  if (width > 0xFFFF || height > 0xFFFF)
    return refuse(E_INVALIDARG, saveName_, "the file holds at most 65535 x 65535 pixels");

  const std::size_t entries = std::size_t{1} << depth;
  // Bytes that carry pixels, without row padding: 5 pixels take 5 bytes at 8 bits and 3 bytes at 4
  // bits, the odd pixel filling half of the last byte.
  const std::size_t rowBytes = depth == 8 ? static_cast<std::size_t>(width) : (static_cast<std::size_t>(width) + 1) / 2;
  std::vector<std::uint8_t> file, rows;
  try {
    const auto header = wpg_header_bytes();
    file.assign(header.begin(), header.end());
    file.push_back(kWpgStart);
    // Six bytes follow: the pair 1, 0 and the two words for width and height.
    wpg_append_length(file, 6);
    file.insert(file.end(), {1, 0});
    append_word(file, static_cast<std::uint32_t>(width));
    append_word(file, static_cast<std::uint32_t>(height));
    file.push_back(kWpgColourMap);
    // Two words (4 bytes) and three bytes per colour: 52 for 16 colours, 772 for 256.
    wpg_append_length(file, static_cast<std::uint32_t>(entries * 3 + 4));
    append_word(file, 0);
    append_word(file, static_cast<std::uint32_t>(entries));
    const auto* palette = reinterpret_cast<const RGBQUAD*>(bitmap->header + 1);
    // RGBQUAD lies in memory as blue, green, red, so the fields are picked by name to write red
    // first; copying the entries whole would swap the colours and add the fourth byte.
    for (std::size_t k = 0; k < entries; ++k) file.insert(file.end(), {palette[k].rgbRed, palette[k].rgbGreen, palette[k].rgbBlue});

    const std::size_t pitch = GetImageBytesForFormat(bitmap->pixelFormat, width);
    const auto* bits = static_cast<const BYTE*>(bitmap->bits);
    ProgressInfo record{0, height, 0, source->pixelFormat == format ? 1 : 2};
    if (progress != nullptr) progress->SetProgressState(record.passCount);
    // Null only until the first row has been coded, so the data can never begin with a repeat,
    // which the loader refuses.
    const BYTE* previous = nullptr;
    std::size_t repeats = 0;
    for (LONG y = 0; y < height; ++y) {
      // The top row first: the last memory row of a bottom-up picture.
      const LONG memoryRow = storedHeight > 0 ? height - 1 - y : y;
      const BYTE* row = bits + static_cast<std::size_t>(memoryRow) * pitch;
      if (previous != nullptr && std::memcmp(row, previous, rowBytes) == 0) {
        ++repeats;
      } else {
        // The pending repeats belong to the row coded before, so they must go out ahead of the new
        // one. Rows A A A B become A, 00 02, B.
        append_repeats(rows, repeats);
        repeats = 0;
        wpg_encode_row(std::span<const std::uint8_t>(row, rowBytes), rows);
        previous = row;
      }
      record.rowsDone = y;
      if (scope.update(record, true) != S_OK) return E_ABORT;  // the old file stays
    }
    // A run that reaches the bottom of the picture meets no differing row to flush it; without
    // this call those last rows would be missing.
    append_repeats(rows, repeats);
    // The head size is taken off the limit rather than added to rows.size(), so the length written
    // below stays within 31 bits.
    if (rows.size() > 0x7FFFFFFFu - kWpgBitmap2HeadSize)
      return refuse(E_INVALIDARG, saveName_, "the picture's bitmap is too large for the file");

    file.push_back(kWpgBitmap2);
    wpg_append_length(file, static_cast<std::uint32_t>(kWpgBitmap2HeadSize + rows.size()), true);
    // Ten words, 20 bytes; the length above counts them through kWpgBitmap2HeadSize, so a word
    // added or dropped here must change that constant too.
    for (std::uint32_t value : {0u, 0u, 0u, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                static_cast<std::uint32_t>(depth), 1200u, 1200u})
      append_word(file, value);
    file.insert(file.end(), rows.begin(), rows.end());
    file.insert(file.end(), {kWpgEnd, 0});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }

  // Opened only now, so a refusal, a stop or a lack of memory further up returns before the target
  // is involved. A failed write returns without commit.
  SaveTarget target(stream_);
  hr = target.open(saveName_);
  if (FAILED(hr)) return hr;
  if (FAILED(target.write(file))) return E_FAIL;
  return target.commit();
}

}  // namespace pixvert
