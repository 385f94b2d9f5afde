/*
 * Writes the control's picture or movie to disk through a library format object. SaveCommand runs
 * the dialog and goes on to SaveFileAs, SavePicture or SaveWallpaper; SaveNumbered and
 * ExportPicture save without it. Stills go through SaveFileAs, which copies the picture, converts
 * it to the depth in force, sets the format up and saves; movies go through WriteMovie, which adds
 * the sound file when there is one. depth_limit_ and stand_in_ are set for one operation and reset
 * at its end, so a return added in between would leave them set.
 */
#include "saving/picture_saver.h"

#include <cctype>
#include <strings.h>
#include <cstring>
#include <utility>
#include <vector>

#include "ctlkit/com_ref.h"
#include "files/path_parts.h"
#include "files/unique_name.h"
#include "pixvert/dither.h"
#include "pixvert/ids.h"
#include "pixvert/pixel_format.h"
#include "saving/format_settings.h"
#include "win/com.h"
#include "win/file.h"
#include "win/gdi.h"
#include "win/user.h"

namespace fotrix {

using ctlkit::ComRef;

namespace {

// The name a movie's still frame takes in the temporary folder while it becomes a movie.
constexpr char kStillMovieName[] = "FtxStill.avi";

DWORD PixelFormatForDepth(int depth) {
  switch (depth) {
    case 4: return pixvert::PF_PAL4;
    case 8: return pixvert::PF_PAL8;
    case 16: return pixvert::PF_RGB555;
    default: return pixvert::PF_RGB24;
  }
}

// True for a plain 40-byte header followed by a full set of 24-bit rows. The height may be
// negative, for rows stored from the top down.
bool HoldsPicture(std::span<const std::uint8_t> dib) {
  if (dib.size() < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER header{};
  // Copied out, since the span's bytes need not be aligned for the structure.
  std::memcpy(&header, dib.data(), sizeof header);
  if (header.biSize != sizeof header || header.biBitCount != 24 || header.biWidth <= 0 || header.biHeight == 0)
    return false;
  // Rounds the row up to a multiple of 4 bytes: width 5 gives (15 + 3) & ~3 = 16.
  const std::size_t stride = (std::size_t(header.biWidth) * 3 + 3) & ~std::size_t(3);
  // Widened before the sign change, because the lowest 32-bit value has no positive counterpart in
  // 32 bits.
  const std::size_t rows = std::size_t(header.biHeight < 0 ? -std::int64_t(header.biHeight) : header.biHeight);
  return dib.size() - sizeof header >= stride * rows;
}

// The control's own copy of the picture for one save: the library may touch what it attaches,
// and a progress report may let the control take a new picture meanwhile.
class AttachedPicture {
 public:
  // The block must have passed HoldsPicture: size() subtracts the header from its length and would
  // wrap on a shorter one.
  explicit AttachedPicture(std::span<const std::uint8_t> dib) : block_(dib.begin(), dib.end()) {}
  BITMAPINFOHEADER* header() { return reinterpret_cast<BITMAPINFOHEADER*>(block_.data()); }
  DWORD size() const { return DWORD(block_.size() - sizeof(BITMAPINFOHEADER)); }

 private:
  std::vector<std::uint8_t> block_;
};

// A 24-bit picture object over the rows that follow `header`.
IPixvertImage2* Attach(BITMAPINFOHEADER* header, DWORD size) {
  ComRef<IPixvertImage2> image;
  if (FAILED(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage2, image.put_void())) ||
      !image)
    return nullptr;
  // The rows are handed over where they lie, right after the header, so the block has to outlive
  // the picture.
  if (FAILED(image->AttachEx(header, pixvert::PF_RGB24, header + 1, size, FALSE))) return nullptr;
  return image.release();
}

IPixvertImage2* Attach(AttachedPicture& picture) { return Attach(picture.header(), picture.size()); }

std::string Lower(std::string text) {
  // tolower takes only unsigned char values and EOF, so bytes from 0x80 up need the cast.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Ends the progress display of a save that reached the library.
void EndProgress(IFotrixProgress* progress) {
  if (progress != nullptr) progress->EndProgress();
}

}  // namespace

// Gives a new picture and leaves `attached` with the caller. The dither object is not passed to
// the conversion; its modes are set beforehand and it is held until the return. If it cannot be
// made, the conversion runs without it.
IPixvertImage2* ConvertPicture(IPixvertImage2* attached, int depth, IFotrixProgress* progress) {
  ComRef<IPixvertDither> dither;
  if (SUCCEEDED(CoCreateInstance(CLSID_DitherSettings, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertDither,
                                 dither.put_void())) &&
      dither) {
    dither->SetDitherMode(1);
    dither->SetPaletteMode(1);
  }
  IPixvertImage* converted = nullptr;
  if (FAILED(attached->ConvertSimple(PixelFormatForDepth(depth), &converted, progress))) {
    if (converted != nullptr) converted->Release();
    return nullptr;
  }
  return converted;
}

IPixvertImage2* ConvertDib(std::span<const std::uint8_t> dib, int depth, IFotrixProgress* progress) {
  if (!HoldsPicture(dib)) return nullptr;
  // The attached picture points into the caller's block, which outlives it.
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(const_cast<std::uint8_t*>(dib.data()));
  ComRef<IPixvertImage2> image(Attach(header, DWORD(dib.size() - sizeof *header)));
  if (!image) return nullptr;
  // HoldsPicture lets only 24-bit blocks through, so this is the case of depth 24. The result is
  // then the attached picture itself, and the caller's block must stay in place for as long as
  // that picture is used.
  if (depth == header->biBitCount) return image.release();
  return ConvertPicture(image.get(), depth, progress);
}

// The format counts as a movie format by the interface it offers, not by its key or extension.
bool IsMovieFormat(IPixvertFormat4* format) {
  if (format == nullptr) return false;
  ComRef<IPixvertMovie> movie;
  return SUCCEEDED(format->QueryInterface(IID_IPixvertMovie, movie.put_void())) && movie;
}

bool PictureSaver::SaveFileAs(const std::string& name, IPixvertFormat4* format) {
  const std::span<const std::uint8_t> dib = Picture();
  if (!HoldsPicture(dib) || name.empty()) return false;
  const bool each = host_.SaveEachPicture();
  if (!each) host_.UserAbort();
  // Tested after UserAbort, so that call is made even when there is no format.
  if (format == nullptr) return false;
  const bool shown = host_.UIShown();
  // Stays null while the interface is hidden; the conversion and the save then get no progress
  // object.
  IFotrixProgress* progress = shown ? host_.Progress() : nullptr;
  if (shown && each) host_.Note(SaveNote::kSavingEachPicture, 0);

  // Declared before `picture`, since locals are destroyed in reverse order and the picture
  // pointing into this block has to go first.
  AttachedPicture copy(dib);
  ComRef<IPixvertImage2> picture;
  const int depth = Depth();
  if (depth != 24) {
    if (shown) host_.Note(SaveNote::kColourCount, depth);
    ComRef<IPixvertImage2> attached(Attach(copy));
    if (attached) picture.reset(ConvertPicture(attached.get(), depth, progress));
  }
  // Reached at 24 bits and also after a failed conversion, in which case the 24-bit picture is
  // saved instead.
  if (!picture) picture.reset(Attach(copy));
  if (!picture) {
    host_.RaiseError(HRESULT(0x800A0007), "");
    return false;
  }
  if (shown && !each) host_.Note(SaveNote::kSavingPicture, 0);

  picture->SetSource(format);
  // The answers of both calls are dropped: a format outside the catalogue, or one that takes no
  // depth, is still asked to save.
  catalog_.ApplyOptions(format);
  ApplyDepth(format, depth);
  const HRESULT saved = format->Save4(name.c_str(), picture.get(), reinterpret_cast<DWORD_PTR>(progress));
  // Cleared before the result is looked at, so the failure path leaves no source behind either.
  picture->SetSource(nullptr);
  if (FAILED(saved)) {
    host_.RaiseError(HRESULT(0x800A0260), kCantSaveText);
    return false;
  }
  host_.PictureSaved();
  return true;
}

bool PictureSaver::WriteMovie(const std::string& destination, const std::string& source, IPixvertFormat4* format) {
  ComRef<IPixvertMovie> movie;
  if (format == nullptr || FAILED(format->QueryInterface(IID_IPixvertMovie, movie.put_void())) || !movie) return false;
  // Held in a local so that the sound file object stays until the movie is written. Without a
  // sound, a null path is passed.
  const std::shared_ptr<TempFile> sound = host_.SoundFile();
  const char* sound_path = sound && !sound->path().empty() ? sound->path().c_str() : nullptr;
  return SUCCEEDED(movie->WriteMovieEx(destination.c_str(), source.c_str(), sound_path, nullptr));
}

// Four cases follow from whether a movie is held and whether the format writes movies. A still in
// a still format is one save, a still in a movie format takes two steps, a movie in a movie format
// is written from its own file, and a movie in a still format is refused.
bool PictureSaver::SavePicture() {
  IPixvertFormat4* format = host_.SaveFormat();
  if (format == nullptr) return false;
  const std::string name = host_.SaveFileName();
  const std::shared_ptr<TempFile> movie = host_.MovieFile();
  bool saved = false;
  if (!movie) {
    if (!IsMovieFormat(format)) {
      saved = SaveFileAs(name, format);
    } else {
      // The still becomes a one-frame movie through a file of its own in the temporary folder,
      // which goes when the save is done.
      const std::shared_ptr<TempFile> still = TempFile::InTempFolder(kStillMovieName);
      // The frame must be on disk before WriteMovie reads it. A failed step skips the rest, so
      // `saved` is true only once the movie has reached its final name.
      saved = still && SaveFileAs(still->path(), format) && WriteMovie(name, still->path(), format);
      if (saved) host_.PictureSaved();
    }
  } else if (IsMovieFormat(format)) {
    saved = WriteMovie(name, movie->path(), format);
    // Only a movie that reached its file counts as saved: the viewer would otherwise let it go
    // without asking.
    if (saved) host_.PictureSaved();
  } else {
    return false;
  }
  EndProgress(host_.Progress());
  return saved;
}

bool PictureSaver::ExportPicture(const std::string& name, IPixvertFormat4* format) {
  const std::shared_ptr<TempFile> movie = host_.MovieFile();
  if (!movie) return SaveFileAs(name, format);
  host_.UserAbort();
  return WriteMovie(name, movie->path(), host_.SaveFormat());
}

// Keeps the folder and name of the current save name but takes the extension from the save type in
// lower case: type "JPG" turns Snap.bmp into Snap.jpg before MakeUniqueName works on it. The
// result becomes the save name only after the save succeeded, so a failure leaves the old one.
bool PictureSaver::SaveNumbered() {
  PathParts parts = PathParts::Split(host_.SaveFileName());
  std::string extension = ".";
  extension += Lower(host_.SaveFileType());
  parts.extension = std::move(extension);
  std::string name = parts.Join();
  if (parts.name.empty() || !MakeUniqueName(name)) {
    host_.RaiseError(HRESULT(0x800A0260), kCantSaveText);
    return false;
  }
  if (!SaveFileAs(name, host_.SaveFormat())) return false;
  host_.SetSaveFileName(name);
  return true;
}

namespace {

bool IsMovieType(std::string_view extension) { return extension.size() == 3 && strncasecmp(extension.data(), "AVI", 3) == 0; }

bool EndsWithWav(const std::string& name) {
  return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".wav") == 0;
}

// A backslash or a colon anywhere is enough, so SaveWallpaper puts the current folder only before
// a bare name.
bool HasFolder(const std::string& name) { return name.find('\\') != std::string::npos || name.find(':') != std::string::npos; }

}  // namespace

HRESULT PictureSaver::SaveWallpaper() {
  std::string path = host_.SaveFileName();
  if (!HasFolder(path)) {
    char folder[MAX_PATH] = {};
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
    // The call returns 0 on failure and the size it needs when the buffer is too small; neither
    // leaves a usable folder.
    if (length == 0 || length >= MAX_PATH) return E_FAIL;
    path = std::string(folder) + "\\" + path;
  }
  std::uint32_t index = 0;
  // The wallpaper is written as BMP whatever the current save type is, with that type's stored
  // options.
  if (catalog_.FindByExt("BMP", &index) != 0) return E_FAIL;
  ComRef<IPixvertFormat4> bitmap(catalog_.GetFormat(index));
  if (!bitmap) return E_FAIL;
  catalog_.ApplyOptions(bitmap.get());
  HDC screen = GetDC(nullptr);
  depth_limit_ = GetDeviceCaps(screen, PLANES) * GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  // Depths the control saves at: the deepest the screen shows.
  depth_limit_ = depth_limit_ >= 24 ? 0 : depth_limit_ >= 16 ? 16 : depth_limit_ >= 8 ? 8 : 4;
  HRESULT result = E_FAIL;
  // The system is given the file's path, so the file has to be written first.
  if (SaveFileAs(path, bitmap.get()) &&
      SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(path.c_str()), SPIF_UPDATEINIFILE))
    result = S_OK;
  depth_limit_ = 0;
  return result;
}

// Does nothing without a sound or when no name is given.
void PictureSaver::CopySoundNote() {
  const std::shared_ptr<TempFile> sound = host_.SoundFile();
  std::string name;
  if (!sound || !host_.AskSoundNoteName(name)) return;
  host_.SetSaveFileName(name);
  // A name typed with its extension keeps it.
  const std::string target = EndsWithWav(name) ? name : name + ".wav";
  // FALSE lets the copy replace an existing file.
  if (!CopyFileA(sound->path().c_str(), target.c_str(), FALSE)) host_.ShowMessage("Error saving wave file.");
}

// Returns S_OK after a save, E_FAIL after a failed one, and 1 when there was nothing to save or
// the dialog ended without a choice. SUCCEEDED accepts 1 as well, so compare with S_OK to learn
// whether a file was written.
HRESULT PictureSaver::SaveCommand(std::span<const std::uint8_t> picture) {
  if (picture.empty() && !host_.RawDataPresent() && !host_.MovieFile()) return 1;
  host_.UserAbort();
  // This is a view and no copy, so the caller's bytes must last for the whole call.
  stand_in_ = picture;
  const bool movie_type = IsMovieType(host_.SaveFileType());
  std::string name = host_.SaveFileName();
  ComRef<IPixvertFormat4> chosen;
  HRESULT result = 1;
  switch (host_.RunSaveAsDialog(name, chosen, !movie_type || !picture.empty(), !movie_type && picture.empty())) {
    case IDOK: {
      host_.SetSaveFileName(name);
      DWORD key = 0;
      std::uint32_t index = 0;
      // Without a format that the catalogue knows, `saved` stays false and the answer is E_FAIL.
      // On the ordinary path SelectTypeByIndex must answer 0 before SavePicture runs, because
      // SavePicture takes its format from the host and not from the dialog.
      const bool found = chosen && SUCCEEDED(chosen->GetFormatKey(&key)) && catalog_.FindByKey(key, &index) == 0;
      bool saved = false;
      // A still chosen while movies are the save type is written in the chosen type; movies
      // stay the save type.
      if (movie_type && found && !IsMovieType(catalog_.GetExt(index)))
        saved = SaveFileAs(name, chosen.get());
      else
        saved = found && host_.SelectTypeByIndex(index) == 0 && SavePicture();
      result = saved ? S_OK : E_FAIL;
      break;
    }
    case kWallpaperChosen:
      host_.SetSaveFileName(name);
      result = SaveWallpaper();
      break;
    default:
      break;
  }
  // The cases above leave by break and not by return, so this line is reached after each of them.
  stand_in_ = {};
  // The save type is asked for again, because SelectTypeByIndex may have changed it since
  // movie_type was read.
  if (result == S_OK && !IsMovieType(host_.SaveFileType())) CopySoundNote();
  return result;
}

}  // namespace fotrix
