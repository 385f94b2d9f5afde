// Writing the control's final picture, its movie and its sound note through the picture library:
// a picture at the chosen colour depth, a movie with its sound track, numbered pictures of a
// time-lapse. The control lends what a save reads and tells through a SaveHost.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "ctlkit/com_ref.h"
#include "files/temp_file.h"
#include "pixvert/format.h"
#include "saving/file_type_catalog.h"

namespace fotrix {

// The panel's notes during a save (the panel shows them; without one they go nowhere).
enum class SaveNote { kSavingEachPicture, kColourCount, kSavingPicture };

class SaveHost {
 public:
  virtual ~SaveHost() = default;
  // The final picture: a 40-byte header and bottom-up 24-bit rows; empty when there is none.
  virtual std::span<const std::uint8_t> FinalPicture() const = 0;
  virtual int ImageBitDepth() const = 0;
  virtual bool SaveEachPicture() const = 0;
  virtual bool UIShown() const = 0;
  // Stops whatever runs (snaps, previews, sequences) before a picture is saved on its own.
  virtual void UserAbort() = 0;
  // The progress object saves report to, or null; not referenced for the caller.
  virtual IFotrixProgress* Progress() = 0;
  virtual void RaiseError(HRESULT code, const std::string& text) = 0;
  // The viewer's picture now has a file.
  virtual void PictureSaved() = 0;
  virtual void Note(SaveNote note, int value) = 0;

  // The save type and its target.
  virtual IPixvertFormat4* SaveFormat() = 0;
  virtual std::string SaveFileName() const = 0;
  virtual std::string SaveFileType() const = 0;
  virtual void SetSaveFileName(const std::string& name) = 0;
  virtual std::shared_ptr<TempFile> MovieFile() const = 0;
  virtual std::shared_ptr<TempFile> SoundFile() const = 0;

  // For the Save As command.
  virtual bool RawDataPresent() const = 0;
  // 0 when the catalogue's type `index` became the save type.
  virtual int SelectTypeByIndex(std::uint32_t index) = 0;
  // The Save As dialog over `name` (the chosen path on IDOK) with the catalogue's filter for
  // the flags; IDOK with the chosen type's format, kWallpaperChosen for the wallpaper entry, or
  // the dialog's other answer.
  virtual int RunSaveAsDialog(std::string& name, ctlkit::ComRef<IPixvertFormat4>& format, bool stills_only,
                              bool wallpaper) = 0;
  // The sound note's name from its save dialog; false when cancelled.
  virtual bool AskSoundNoteName(std::string& name) = 0;
  virtual void ShowMessage(const std::string& text) = 0;
};

// The Save As dialog's answer for the wallpaper entry.
inline constexpr int kWallpaperChosen = 193;

inline constexpr char kCantSaveText[] = "Unable to save.\nPerhaps you should try a different filename.";

// A picture object over `dib` (a 40-byte header and 24-bit rows, which must outlive it) at
// `depth` bits: the attached picture itself at 24 bits, else a converted copy dithered to the
// library's fixed palette. Null when the library cannot make it.
IPixvertImage2* ConvertDib(std::span<const std::uint8_t> dib, int depth, IFotrixProgress* progress);
// A new copy of `picture` at `depth` bits, dithered to the library's fixed palette.
IPixvertImage2* ConvertPicture(IPixvertImage2* picture, int depth, IFotrixProgress* progress);

// Whether the format writes whole movies.
bool IsMovieFormat(IPixvertFormat4* format);

class PictureSaver {
 public:
  PictureSaver(SaveHost& host, FileTypeCatalog& catalog) : host_(host), catalog_(catalog) {}

  // Writes the final picture as `name` with `format` at the chosen depth. A failed write raises
  // the save error and leaves any old file of that name as it was.
  bool SaveFileAs(const std::string& name, IPixvertFormat4* format);
  // The save type's file: the picture, or the movie with its sound note.
  bool SavePicture();
  // The picture or the movie as `name` (for mail): the movie through the save type.
  bool ExportPicture(const std::string& name, IPixvertFormat4* format);
  // The picture under the next free numbered name of the save name, in the save type's
  // extension; the save name follows it.
  bool SaveNumbered();
  // The Save As command: 0 saved, 1 nothing saved (nothing to save, or cancelled), E_FAIL
  // failed. `picture` (a 40-byte header and 24-bit rows) stands in for the final picture. A
  // saved still's sound note is copied beside it as "name.wav".
  HRESULT SaveCommand(std::span<const std::uint8_t> picture = {});

 private:
  // The movie `source` (a movie file or a one-frame still) written as the save name with the
  // sound note.
  bool WriteMovie(const std::string& destination, const std::string& source, IPixvertFormat4* format);
  // The picture as the desktop's wallpaper: a bitmap file of the save name (in the current
  // folder unless the name has its own), at most at the screen's depth.
  HRESULT SaveWallpaper();
  void CopySoundNote();
  std::span<const std::uint8_t> Picture() const {
    return stand_in_.empty() ? host_.FinalPicture() : stand_in_;
  }
  int Depth() const { return depth_limit_ != 0 && depth_limit_ < host_.ImageBitDepth() ? depth_limit_ : host_.ImageBitDepth(); }

  SaveHost& host_;
  FileTypeCatalog& catalog_;
  std::span<const std::uint8_t> stand_in_;
  int depth_limit_ = 0;
};

}  // namespace fotrix
