/*
 * Makes a file's picon by one of four routes, which MakerForPath picks from the end of the path:
 * decoding a picture file, reading a bitmap stored in a compound file, reading one from a look
 * file, or drawing the file's associated icon. Each route builds a 24-bit picture with its top row
 * first and hands it to Deliver; pictures and stored bitmaps are resized through the raster where
 * needed. Failures pass through fail_with, which calls ZeroTarget before the error goes back. No
 * state is kept here: the raster, look and format manager come from the caller.
 */
#include "picon/picon_makers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "cache/picon_bytes.h"
#include "ctlkit/com_ref.h"
#include "norv/utf16.h"
#include "picon/picon_pictures.h"
#include "pixvert/format.h"
#include "pixvert/ids.h"
#include "pixvert/image.h"
#include "pixvert/manager.h"
#include "win/bitmap.h"
#include "win/com.h"
#include "win/gdi.h"
#include "win/module.h"
#include "win/shellapi.h"
#include "win/user_icon.h"
#include "win/storage.h"

namespace rvx {

namespace {

constexpr DWORD kLoad24 = 0x400;

// Entries in these lists must be lower case and three or four characters long: MakerForPath folds
// the extension first and searches the lists for those lengths alone.
constexpr std::array<std::string_view, 27> kPictures{
    "dib", "rgb", "rle", "psd", "tif", "iff", "jpg", "png", "avi", "jfi",  "wpg",  "wmf",  "emf", "jpe",
    "sgi", "bmp", "ras", "pct", "pcx", "pic", "pcc", "tga", "rgba", "tiff", "jfif", "jpeg", "pict"};
constexpr std::array<std::string_view, 6> kIcons{"doc", "exe", "rtf", "wri", "dll", "txt"};
constexpr std::array<std::string_view, 10> kPiconStreams{"src", "pnl", "mfs", "mfx", "qvd",
                                                         "zjm", "kyb", "wqz", "xuk", "hvz"};
constexpr std::array<std::string_view, 2> kLookFiles{"rjv", "tlv"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view extension) {
  return std::find(list.begin(), list.end(), extension) != list.end();
}

bool ends_with_folded(std::string_view text, std::string_view tail) {
  // This test must come first, or the start of the comparison would lie before the text.
  if (text.size() < tail.size()) return false;
  return std::equal(tail.begin(), tail.end(), text.end() - std::ptrdiff_t(tail.size()), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

// The largest power of two up to 8 by which the picture can be decoded reduced and still cover
// the target.
LONG load_scale(LONG picture_width, LONG picture_height, LONG width, LONG height) {
  // The larger ratio decides, because the later fit keeps the proportions. 1000x200 for a 64x48
  // target gives max(15, 4) = 15 and so a scale of 8; about 125x25 remains, still more than the
  // fitted 64x12. Width and height must be above zero, which GetPicon checks.
  const LONG reduction = std::max(picture_width / width, picture_height / height);
  return reduction < 2 ? 1 : reduction < 4 ? 2 : reduction < 8 ? 4 : 8;
}

// The rows of a bottom-up DIB, rows padded to four bytes, read where they lie.
PictureRows bottom_up_rows(const BYTE* bits, LONG width, LONG height) {
  // Five pixels take 15 bytes, rounded up to 16. The rows start at the last one in memory, which
  // is the picture's top, and step backwards; nothing is copied, so `bits` must outlive the
  // result.
  const std::ptrdiff_t stride = (std::ptrdiff_t(width) * 3 + 3) & ~std::ptrdiff_t{3};
  return {bits + std::ptrdiff_t(height - 1) * stride, -stride, int(width), int(height)};
}

HRESULT fail_with(HRESULT hr, ZxrSurface* target) {
  ZeroTarget(target);
  return hr;
}

// A picon bitmap (rows top first) made into the target: resized when its size differs.
HRESULT deliver_bitmap(IZXR* raster, PiconBitmap bitmap, ZxrSurface* target) {
  Picture24 picture{bitmap.width, bitmap.height, std::move(bitmap.pixels)};
  // Each side is brought to the target's own size, so a bitmap of other proportions is stretched,
  // whereas MakePicturePicon keeps the proportions and fills up with grey.
  if (picture.width != target->width || picture.height != target->height) {
    Picture24 resized;
    if (!Resize(raster, picture.rows(), target->width, target->height, &resized))
      return fail_with(kMakerResizeFailed, target);
    picture = std::move(resized);
  }
  return Deliver(raster, picture, target) ? S_OK : fail_with(E_OUTOFMEMORY, target);
}

}  // namespace

PiconMaker MakerForPath(std::string_view path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t separator = path.find_last_of("\\/:");
  // A dot counts only after the last separator: in C:\a.bmp\notes it belongs to the folder, and
  // the file has no extension.
  const bool has_dot = dot != std::string_view::npos && (separator == std::string_view::npos || dot > separator);
  std::string extension = has_dot ? std::string(path.substr(dot + 1)) : std::string();
  if (extension.size() == 3 || extension.size() == 4) {
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (listed(kPictures, extension)) return PiconMaker::picture;
    if (listed(kIcons, extension)) return PiconMaker::associated_icon;
    if (listed(kPiconStreams, extension)) return PiconMaker::picon_stream;
    if (listed(kLookFiles, extension)) return PiconMaker::look_file;
    return PiconMaker::none;
  }
  // These endings are longer than four letters, so they pass by the block above and are matched
  // against the end of the whole path, in either case.
  if (ends_with_folded(path, ".color") || ends_with_folded(path, ".norvout")) return PiconMaker::picon_stream;
  return PiconMaker::none;
}

HRESULT MakePicturePicon(IZXR* raster, IPixvertManager** manager, const char* path, ZxrSurface* target) {
  // The manager is created for the first picture and left in the caller's pointer, so later calls
  // reuse it; releasing it is up to the caller.
  if (*manager == nullptr &&
      FAILED(CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertManager2,
                              reinterpret_cast<void**>(manager))))
    return fail_with(kMakerNoManager, target);
  ctlkit::ComRef<IPixvertFormat> format;
  if (FAILED((*manager)->OpenFile2(path, 0, nullptr, format.put())) || !format) return fail_with(-1, target);

  ctlkit::ComRef<IPixvertFormat> scaled;
  // Reduced decoding is optional: a format without this interface, or one that cannot tell the
  // picture's size, is loaded without a scale. The header read here serves the scale alone; the
  // size used further on is that of the loaded image.
  if (SUCCEEDED(format->QueryInterface(IID_IPixvertFormat3, scaled.put_void())) && scaled) {
    BITMAPINFOHEADER header{};
    DWORD pixel_format = 0;
    if (SUCCEEDED(scaled->GetInfo(path, &header, &pixel_format)) && header.biWidth > 0 && header.biHeight != 0)
      scaled->SetLoadScale(1, load_scale(header.biWidth, std::abs(header.biHeight), target->width, target->height));
  }
  ctlkit::ComRef<IPixvertImage> image;
  IPixvertFormat* loader = scaled ? scaled.get() : format.get();
  if (FAILED(loader->Load(path, kLoad24, image.put(), 0)) || !image) return fail_with(kMakerCannotLoad, target);
  SNorvBitMap* record = nullptr;
  // A negative height would mean rows stored top first, which bottom_up_rows cannot read, so it is
  // refused along with empty pictures.
  if (FAILED(image->GetSNorvBitMap(&record)) || record == nullptr || record->header == nullptr ||
      record->bits == nullptr || record->header->biWidth <= 0 || record->header->biHeight <= 0)
    return fail_with(kMakerCannotLoad, target);
  const LONG pw = record->header->biWidth, ph = record->header->biHeight;
  const PictureRows picture = bottom_up_rows(static_cast<const BYTE*>(record->bits), pw, ph);

  const int width = target->width, height = target->height;
  Picture24 picon = GreyPicture(width, height);
  // A picture that fits keeps its size on the grey ground and is not enlarged. There an odd spare
  // row goes above it: 33 rows in 48 leave 15, so it starts at row 15 - 7 = 8.
  if (pw > width || ph > height) {
    int fitted_width = width, fitted_height = height;
    // The relatively longer side fills the picon: 400x100 in 64x48 has ratio 4 against 1.33, so
    // the height becomes 64 * 100 / 400 = 16 and the picture starts at row 16.
    if (double(pw) / double(ph) >= double(width) / double(height))
      fitted_height = int(double(width) * double(ph) / double(pw));
    else
      fitted_width = int(double(height) * double(pw) / double(ph));
    // Very long pictures would round down to nothing: 2000x10 in a width of 64 gives a height of
    // 0.32, cut to 0 and raised to 1 here.
    fitted_width = std::clamp(fitted_width, 1, width);
    fitted_height = std::clamp(fitted_height, 1, height);
    Picture24 fitted;
    // A picon that cannot be made right is no picon: nothing wrong is shown or cached.
    if (!Resize(raster, picture, fitted_width, fitted_height, &fitted)) return fail_with(kMakerResizeFailed, target);
    Place(fitted.rows(), &picon, (width - fitted_width) / 2, (height - fitted_height) / 2);
  } else {
    // Centred as the bottom-up picture was, then the whole picon turned top row first.
    Place(picture, &picon, (width - pw) / 2, height - ph - (height - ph) / 2);
  }
  return Deliver(raster, picon, target) ? S_OK : fail_with(E_OUTOFMEMORY, target);
}

HRESULT MakeIconPicon(IZXR* raster, const char* path, ZxrSurface* target) {
  constexpr int kIcon = 32;
  HINSTANCE program = GetModuleHandleA(nullptr);
  if (program == nullptr) return fail_with(kMakerNoModule, target);
  std::string path_copy = path;
  WORD index = 0;
  HICON icon = ExtractAssociatedIconA(program, path_copy.data(), &index);
  if (icon == nullptr) return fail_with(kMakerNoIcon, target);
  // From here on the icon has to be destroyed, so later failures are noted in `hr` and run on to
  // the clean-up instead of returning at once.
  HRESULT hr = S_OK;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) {
    hr = kMakerNoDc;
  } else {
    BITMAPINFO info{};
    // The negative height asks for a DIB with its top row first, the same order as the rows of
    // Picture24.
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kIcon, -kIcon, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* dib_bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &dib_bits, nullptr, 0);
    if (dib == nullptr || dib_bits == nullptr) {
      hr = kMakerNoDib;
    } else if (HGDIOBJ old = SelectObject(dc, dib); old == nullptr) {
      hr = kMakerCannotSelect;
    } else {
      // The icon is blended over what the target holds where it will stand (black when new).
      Picture24 picon{int(target->width), int(target->height),
                      std::vector<std::uint8_t>(std::size_t(target->width) * std::size_t(target->height) * 3)};
      if (target->bits != nullptr) {
        for (LONG row = 0; row < target->height; ++row)
          std::copy(target->bits + std::ptrdiff_t(row) * target->stride,
                    target->bits + std::ptrdiff_t(row) * target->stride + std::ptrdiff_t(target->width) * 3,
                    picon.pixels.begin() + std::ptrdiff_t(row) * target->width * 3);
      }
      // Negative when the target is narrower than the icon: a width of 24 gives -4, which is why
      // the loop below tests each column before it reads from `picon`.
      const int x = (int(target->width) - kIcon) / 2;
      const std::size_t dib_stride = (kIcon * 3 + 3) & ~3;
      auto* dib_rows = static_cast<std::uint8_t*>(dib_bits);
      Picture24 area = GreyPicture(kIcon, kIcon);
      for (int row = 0; row < kIcon && row < picon.height; ++row)
        for (int column = 0; column < kIcon; ++column)
          if (x + column >= 0 && x + column < picon.width)
            std::copy_n(picon.pixels.begin() + (std::ptrdiff_t(row) * picon.width + x + column) * 3, 3,
                        area.pixels.begin() + (std::ptrdiff_t(row) * kIcon + column) * 3);
      // DrawIcon blends with what the DIB already holds, so the background must be in it before
      // the call; the result is copied back into `area` afterwards.
      for (int row = 0; row < kIcon; ++row)
        std::copy_n(area.pixels.begin() + std::ptrdiff_t(row) * kIcon * 3, kIcon * 3, dib_rows + row * dib_stride);
      if (!DrawIcon(dc, 0, 0, icon)) {
        hr = kMakerCannotDraw;
      } else {
        for (int row = 0; row < kIcon; ++row)
          std::copy_n(dib_rows + row * dib_stride, kIcon * 3, area.pixels.begin() + std::ptrdiff_t(row) * kIcon * 3);
        Place(area.rows(), &picon, x, 1);
        if (!Deliver(raster, picon, target)) hr = E_OUTOFMEMORY;
      }
      // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
      // back before DeleteObject.
      SelectObject(dc, old);
    }
    if (dib != nullptr) DeleteObject(dib);
    DeleteDC(dc);
  }
  DestroyIcon(icon);
  return FAILED(hr) ? fail_with(hr, target) : S_OK;
}

HRESULT ReadPiconStream(const char* path, PiconBitmap* bitmap) {
  const std::u16string name = norv::platform::utf16_from_utf8(path);
  ctlkit::ComRef<IStorage> file;
  // Read only: another program may read the file at the same time.
  if (FAILED(StgOpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, file.put())) || !file)
    return kMakerNoStorage;
  ctlkit::ComRef<IStorage> ui;
  // A missing storage, a missing stream and unreadable contents all give kMakerNoStream;
  // kMakerNoStorage means the file could not be opened as a compound file. `*bitmap` changes only
  // on success.
  if (FAILED(ctlkit::OpenStorageIn(file.get(), u"NorvUI", &ui))) return kMakerNoStream;
  ctlkit::ComRef<IStream> stream;
  if (FAILED(ctlkit::OpenStreamIn(ui.get(), u"Picon", &stream))) return kMakerNoStream;
  // A failed read is passed on as zero bytes, so the parser sees it like the end of the stream.
  std::optional<PiconBitmap> parsed = norv::foundation::ReadPiconBitmap([&](std::uint8_t* into, std::size_t count) {
    ULONG read = 0;
    return SUCCEEDED(stream->Read(into, ULONG(count), &read)) ? std::size_t(read) : std::size_t{0};
  });
  if (!parsed) return kMakerNoStream;
  *bitmap = std::move(*parsed);
  return S_OK;
}

HRESULT MakePiconStreamPicon(IZXR* raster, const char* path, ZxrSurface* target) {
  PiconBitmap bitmap;
  if (const HRESULT hr = ReadPiconStream(path, &bitmap); FAILED(hr)) return fail_with(hr, target);
  // A picture 47 rows high was drawn for a 48-row picon: its bottom row is doubled.
  const bool doubled_bottom = bitmap.height == 47;
  const HRESULT hr = deliver_bitmap(raster, std::move(bitmap), target);
  // Runs after delivery, on the target's own rows: with 48 rows, row 46 is copied over row 47. A
  // target of one row has no row above to copy from.
  if (SUCCEEDED(hr) && doubled_bottom && target->height >= 2) {
    BYTE* last = target->bits + std::ptrdiff_t(target->height - 1) * target->stride;
    std::copy(last - target->stride, last - target->stride + std::ptrdiff_t(target->width) * 3, last);
  }
  return hr;
}

HRESULT MakeLookFilePicon(IZXR* raster, IBinLook* look, const char* path, ZxrSurface* target) {
  // Open replaces whatever file this look had open, so the look must not be in use for another
  // one. Each way out after a successful Open calls Close, which lets go of the file.
  if (look == nullptr || FAILED(look->Open(1, path))) return fail_with(kMakerNoLookFile, target);
  BinLookStream stream = nullptr;
  // No size is selected after Open, so BinLookObject looks for this stream in the root alone.
  if (FAILED(look->OpenStream(&stream, 1, "_picon.bmp"))) {
    look->Close();
    return fail_with(kMakerNoLookPicon, target);
  }
  std::optional<PiconBitmap> bitmap = norv::foundation::ReadPiconBitmap([&](std::uint8_t* into, std::size_t count) {
    DWORD read = DWORD(count);
    return SUCCEEDED(look->Read(stream, into, &read)) ? std::size_t(read) : std::size_t{0};
  });
  // `bitmap` holds its own pixels by now, so stream and file are closed before the result is
  // tested, which covers success and failure alike.
  look->CloseStream(stream);
  look->Close();
  if (!bitmap) return fail_with(kMakerNoLookPicon, target);
  return deliver_bitmap(raster, std::move(*bitmap), target);
}

}  // namespace rvx
