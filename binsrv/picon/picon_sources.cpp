/*
 * Picks a picon source from a file name and builds the picon as a tightly packed 24-bit picture.
 * Look files, compound files and raw files hold a ready picture, which is stretched to the asked
 * size when it differs; a library picture is shrunk in proportion and centred on grey instead.
 * Both ways resize through ResizePicon. Formats, images, storages and streams sit in Held
 * pointers, so an early return releases them, while the look object is closed by hand. The manager
 * and the look object belong to the caller, who keeps them between calls.
 */
#include "picon/picon_sources.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/picon_bitmap.h"
#include "norv/utf16.h"
#include "picon/decoded_picon_object.h"
#include "pixvert/format.h"
#include "pixvert/ids.h"
#include "pixvert/image.h"
#include "pixvert/manager.h"
#include "win/bitmap.h"
#include "win/com.h"
#include "win/file.h"
#include "win/storage.h"

namespace binsrv {

namespace {

// Deleter for Held. unique_ptr does not call it for a null pointer, so no check is needed here.
struct Releaser {
  void operator()(IUnknown* object) const { object->Release(); }
};
// Owns one COM reference. Several of these in one function release in reverse order of
// declaration, so a child object goes before the parent it was opened from.
template <class Interface>
using Held = std::unique_ptr<Interface, Releaser>;

// Passed to Load, but the result is not taken on trust: the bit count of the loaded picture is
// still compared with 24.
constexpr DWORD kLoad24 = 0x400;
constexpr std::uint8_t kGrey = 0x80;

constexpr std::array<std::string_view, 32> kLibrary{
    "rgb", "tga", "pcc", "dib", "pic", "rle", "psd", "iff", "jpe",  "tif",  "gif",  "wmf",  "emf",  "img",  "jpg", "png",
    "wpg", "mpg", "sgi", "jfi", "avi", "bmp", "ras", "mfs", "mov", "pcx", "pct", "rgba", "tiff", "jfif", "jpeg", "pict"};
constexpr std::array<std::string_view, 2> kLookFiles{"rjv", "tlv"};
// The suite's own compound content types.
constexpr std::array<std::string_view, 14> kContent{"pnl", "mfx", "vdf", "wgi", "lcp", "mwq", "ccs",
                                                    "cks", "sav", "src", "vbk", "vtm", "vov", "mqz"};

// Compares whole strings and minds case, so the extension must be lower-cased before it gets here.
template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view extension) {
  return std::find(list.begin(), list.end(), extension) != list.end();
}

Picon24 grey(int width, int height) {
  return {width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height) * 3, kGrey)};
}

// `part` copied into `onto` with its top-left corner at x, y (both inside).
void place(const Picon24& part, Picon24* onto, int x, int y) {
  // Both pictures have unpadded rows, so offsets follow from the widths alone: a part placed at x
  // 0, y 25 on a picture 100 wide starts at byte 25 * 100 * 3 = 7500.
  const std::size_t row = std::size_t(part.width) * 3;
  for (int r = 0; r < part.height; ++r)
    std::memcpy(&onto->pixels[(std::size_t(y + r) * std::size_t(onto->width) + std::size_t(x)) * 3],
                &part.pixels[std::size_t(r) * row], row);
}

// A stored picture brought to the asked size.
HRESULT deliver(Picon24 picture, int width, int height, Picon24* picon) {
  // A picture of the right size skips the resize. Otherwise width and height are scaled
  // independently, so the proportions may change and no border is added.
  if ((picture.width != width || picture.height != height) && !ResizePicon(&picture, width, height))
    return PICON_E_UNREADABLE;
  *picon = std::move(picture);
  return S_OK;
}

// Common end of the look file and compound file makers: an empty optional means that the bitmap
// could not be read.
HRESULT bitmap_picon(std::optional<norv::foundation::PiconBitmap> bitmap, int width, int height, Picon24* picon) {
  if (!bitmap) return PICON_E_UNREADABLE;
  return deliver({bitmap->width, bitmap->height, std::move(bitmap->pixels)}, width, height, picon);
}

}  // namespace

PiconType PiconTypeOf(std::string_view file_name) {
  // Only the text after the last dot counts, and a name without a dot gives an empty extension.
  const std::size_t dot = file_name.find_last_of('.');
  std::string extension(dot == std::string_view::npos ? std::string_view() : file_name.substr(dot + 1));
  // The cast keeps characters above 127 from reaching tolower as negative values, for which its
  // behaviour is undefined.
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  // Extensions of other lengths, the empty one included, may still belong to a compound file, so
  // its stream is tried: "notes" and "a.gz" both end here. An unlisted extension of three or four
  // characters falls through to source none.
  if (extension.size() != 3 && extension.size() != 4) return {PiconSource::picon_stream, false};
  if (listed(kLibrary, extension)) return {PiconSource::picture, true};
  if (listed(kLookFiles, extension)) return {PiconSource::look_file, false};
  if (extension == "601") return {PiconSource::raw_file, false};
  if (listed(kContent, extension)) return {PiconSource::picon_stream, true};
  return {};
}

bool ResizePicon(Picon24* picture, int width, int height) {
  IUnknown* made = DecodedPicon::Make();
  if (made == nullptr) return false;
  auto* picon = static_cast<DecodedPicon*>(static_cast<IDecodedPicon*>(made));
  // Taken before the holder exists, so that the holder's Release has a reference of its own to
  // give back on every return.
  picon->AddRef();
  Held<IUnknown> holder(made);
  const BinImageDescriptor image{1, SHORT(picture->width), SHORT(picture->height), picture->pixels.data(),
                                 LONG(picture->width * 3)};
  if (picon->SetImage(image, true) != S_OK || picon->Resize(width, height) != S_OK) return false;
  // The resized image may have a stride other than width * 3, so its rows are copied one by one
  // into a packed picture. The caller's picture is replaced only after both calls have succeeded.
  const BinImageDescriptor& resized = picon->image();
  Picon24 out{width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height) * 3)};
  for (int y = 0; y < height; ++y)
    std::memcpy(&out.pixels[std::size_t(y) * std::size_t(width) * 3], resized.bits + std::ptrdiff_t(y) * resized.stride,
                std::size_t(width) * 3);
  *picture = std::move(out);
  return true;
}

bool ParseRawPiconFile(std::span<const std::uint8_t> bytes, Picon24* picture) {
  constexpr int kWidth = 64, kHeight = 48;
  constexpr std::size_t kPixels = 134;
  // The exact size check comes first, so the reads at bytes 0 to 15 and the row copies below stay
  // inside the span: 134 + 64 * 48 * 3 = 9350.
  if (bytes.size() != kRawPiconFileBytes || std::memcmp(bytes.data(), "C601", 4) != 0 || bytes[14] != 1 || bytes[15] != 0)
    return false;
  Picon24 out{kWidth, kHeight, std::vector<std::uint8_t>(std::size_t(kWidth * kHeight * 3))};
  // Turns the rows over: output row 0 comes from stored row 47, at byte 134 + 47 * 192 = 9158, the
  // last 192 bytes of the file.
  for (int y = 0; y < kHeight; ++y)
    std::memcpy(&out.pixels[std::size_t(y) * kWidth * 3], &bytes[kPixels + std::size_t(kHeight - 1 - y) * kWidth * 3],
                kWidth * 3);
  *picture = std::move(out);
  return true;
}

HRESULT MakeLibraryPicon(IPixvertManager** manager, const char* path, int width, int height, Picon24* picon) {
  // A picture that cannot be loaded leaves a black picon.
  *picon = Picon24{width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height) * 3)};
  // The manager is created for the first picture and stored through the caller's pointer, so later
  // calls reuse it and the caller must release it.
  if (*manager == nullptr && FAILED(CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER,
                                                     IID_IPixvertManager3, reinterpret_cast<void**>(manager))))
    return PICON_E_NO_MANAGER;
  IPixvertFormat3* opened = nullptr;
  if (FAILED((*manager)->OpenFile3(path, 0, nullptr, &opened)) || opened == nullptr) return PICON_E_CANNOT_LOAD;
  Held<IPixvertFormat3> format(opened);
  BITMAPINFOHEADER info{};
  DWORD pixel_format = 0;
  // The load scale only saves work, so a failing GetInfo is no error and the picture is loaded
  // without one being set.
  if (SUCCEEDED(format->GetInfo(path, &info, &pixel_format)) && info.biWidth > 0 && info.biHeight != 0) {
    // The larger of the two reductions decides. A 1600 x 1200 picture for a 160 x 120 picon has
    // ratio 10 and passes 8; a 640 x 480 one has ratio 4 and passes 4. What is still too large
    // after loading is resized below.
    const double ratio = std::max(double(info.biWidth) / width, double(std::abs(info.biHeight)) / height);
    format->SetLoadScale(1, ratio > 7 ? 8 : ratio > 3 ? 4 : ratio > 1 ? 2 : 1);
  }
  IPixvertImage* loaded = nullptr;
  if (FAILED(format->Load(path, kLoad24, &loaded, 0)) || loaded == nullptr) return PICON_E_CANNOT_LOAD;
  Held<IPixvertImage> image(loaded);
  SNorvBitMap* record = nullptr;
  // The copy below reads three bytes per pixel and sizes its buffer from this header, hence the
  // checks. A negative height is accepted, as it only marks the row order.
  if (FAILED(image->GetSNorvBitMap(&record)) || record == nullptr || record->header == nullptr ||
      record->bits == nullptr || record->header->biWidth <= 0 || record->header->biHeight == 0 ||
      record->header->biBitCount != 24)
    return PICON_E_CANNOT_LOAD;
  const BITMAPINFOHEADER& header = *record->header;
  const int pw = int(header.biWidth), ph = int(std::abs(header.biHeight));
  // DIB rows are four-byte padded and bottom first unless the height is negative.
  Picon24 picture{pw, ph, std::vector<std::uint8_t>(std::size_t(pw) * std::size_t(ph) * 3)};
  // Rounds up to the next multiple of four: 5 pixels take 15 bytes in a row and 16 in the stride.
  const std::size_t row = std::size_t(pw) * 3, stride = (row + 3) & ~std::size_t{3};
  const auto* bits = static_cast<const std::uint8_t*>(record->bits);
  for (int y = 0; y < ph; ++y)
    std::memcpy(&picture.pixels[std::size_t(y) * row], bits + std::size_t(header.biHeight > 0 ? ph - 1 - y : y) * stride,
                row);

  // Built apart from *picon, which keeps its black picture if the resize below fails. A picture
  // that already fits is not enlarged and just gets a wider grey border.
  Picon24 result = grey(width, height);
  if (pw > width || ph > height) {
    // Fitted as it is seen: pixels that are not square count as wide as they show.
    double shown_width = pw;
    // With 200 pixels per metre across and 100 down, 400 x 200 pixels show as 200 x 200. For a 100
    // x 100 picon the scale is then 0.5 and the picture fills it; square pixels would give 100 x
    // 50.
    if (header.biXPelsPerMeter > 0 && header.biYPelsPerMeter > 0)
      shown_width = pw * double(header.biYPelsPerMeter) / double(header.biXPelsPerMeter);
    const double scale = std::min(width / shown_width, double(height) / ph);
    // The lower bound keeps very thin pictures visible: 2000 x 1 at scale 0.05 would otherwise
    // have height 0. The upper bound keeps the part inside the picon, as place requires.
    const int fitted_width = std::clamp(int(shown_width * scale), 1, width);
    const int fitted_height = std::clamp(int(ph * scale), 1, height);
    if (!ResizePicon(&picture, fitted_width, fitted_height)) return PICON_E_CANNOT_LOAD;
  }
  place(picture, &result, (width - picture.width) / 2, (height - picture.height) / 2);
  *picon = std::move(result);
  return S_OK;
}

HRESULT MakeLookFilePicon(IBinLook* look, const char* path, int width, int height, Picon24* picon) {
  if (look == nullptr || FAILED(look->Open(1, path))) return PICON_E_NO_LOOK_FILE;
  BinLookStream stream = nullptr;
  // From here on the look object is open, so each way out must close it; the caller uses the same
  // object for the next file.
  if (FAILED(look->OpenStream(&stream, 1, "_picon.bmp"))) {
    look->Close();
    return PICON_E_NO_LOOK_PICON;
  }
  std::optional<norv::foundation::PiconBitmap> bitmap =
      norv::foundation::ReadPiconBitmap([&](std::uint8_t* into, std::size_t count) {
        // The count goes in as the wanted size and comes back as the size read. A failed read is
        // reported to the bitmap reader as 0 bytes.
        DWORD read = DWORD(count);
        return SUCCEEDED(look->Read(stream, into, &read)) ? std::size_t(read) : std::size_t{0};
      });
  // The bitmap already owns its pixels, so stream and file can be closed before it is resized.
  look->CloseStream(stream);
  look->Close();
  return bitmap_picon(std::move(bitmap), width, height, picon);
}

HRESULT MakePiconStreamPicon(const char* path, int width, int height, Picon24* picon) {
  // The structured storage call takes wide names only.
  const std::u16string name = norv::platform::utf16_from_utf8(path);
  IStorage* opened = nullptr;
  // Read only: another program may read the file at the same time.
  if (FAILED(StgOpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &opened)) ||
      opened == nullptr)
    return PICON_E_STORAGE;
  Held<IStorage> file(opened);
  IStorage* ui = nullptr;
  // Storages and streams inside a compound file must be opened with exclusive sharing, unlike the
  // file itself.
  if (FAILED(file->OpenStorage(u"NorvUI", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &ui)) || ui == nullptr)
    return PICON_E_NO_PICON_STREAM;
  Held<IStorage> held_ui(ui);
  IStream* opened_stream = nullptr;
  if (FAILED(ui->OpenStream(u"Picon", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &opened_stream)) ||
      opened_stream == nullptr)
    return PICON_E_NO_PICON_STREAM;
  Held<IStream> stream(opened_stream);
  return bitmap_picon(norv::foundation::ReadPiconBitmap([&](std::uint8_t* into, std::size_t count) {
                        ULONG read = 0;
                        return SUCCEEDED(stream->Read(into, ULONG(count), &read)) ? std::size_t(read) : std::size_t{0};
                      }),
                      width, height, picon);
}

HRESULT MakeRawFilePicon(const char* path, int width, int height, Picon24* picon) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return E_FAIL;
  // One byte more than the file may hold shows a longer one.
  std::vector<std::uint8_t> bytes(kRawPiconFileBytes + 1);
  DWORD read = 0;
  const BOOL ok = ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr);
  CloseHandle(file);
  // A failed read leaves an empty vector, which the parser turns down by its size like any file
  // that is too short or too long.
  bytes.resize(ok ? read : 0);
  Picon24 picture;
  if (!ParseRawPiconFile(bytes, &picture)) return E_FAIL;
  return deliver(std::move(picture), width, height, picon);
}

}  // namespace binsrv
