// The capture control's file dialogs:
//  - CFotrixFileDialog, the picture Save As: its types come from the file-type catalogue, it
//    keeps a format object in step with the chosen type, and its "Advanced..." button (child
//    template 282) opens the chosen format's options;
//  - CFotrixWaveDialog, the save dialog for sound files;
//  - CSetupDlg, the set-up file dialog, which starts in the install folder and leaves the
//    process's current folder as it was.
//
// The picture Save As in use:
//
//   SaveAsContext context{&catalog, ui_frame, resources, depth, final_dib, convert, options};
//   CFotrixFileDialog dialog(context, FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
//   CString name = "picture.bmp";
//   IPixvertFormat4* format = current;  // may be null; replaced (and released) on IDOK
//   int result = dialog.RunSaveAs(name, &format, stills_only, wallpaper);
//   // IDOK: dialog.GetPathName() is the whole path, name its file part, format the chosen
//   // type's object and dialog.ChosenType() its catalogue index. 193: OK on the wallpaper entry.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>

#include "olecontrol/file_dialog.h"
#include "pixvert/format.h"
#include "pixvert/image.h"
#include "saving/file_type_catalog.h"

namespace fotrix {

// What the picture Save As needs of the control.
struct SaveAsContext {
  FileTypeCatalog* catalog = nullptr;
  // The control's UI frame window (null when there is none) and the module whose template 282
  // the dialog uses (null: the current resource module).
  HWND owner_window = nullptr;
  HINSTANCE resources = nullptr;
  // The control's ImageBitDepth.
  int image_bit_depth = 24;
  // The control's final picture as a packed 24-bit DIB (a 40-byte header and the rows); the
  // options dialog's picture object is made over it without copying. May be empty.
  std::span<std::uint8_t> final_picture;
  // The final picture converted to `depth` as a new picture object (one reference), or null.
  std::function<IPixvertImage*(int depth)> convert_picture;
  // The format options dialog for the format and the picture object; 0 when it was accepted.
  std::function<HRESULT(IPixvertFormat4* format, IPixvertImage* picture)> run_options_dialog;
};

// Answered by RunSaveAs when OK was pressed on the wallpaper entry, which has no format object.
inline constexpr int kSaveAsNoFormat = 193;
// The Save As dialog's own button and the dialog's file-type list.
inline constexpr int kAdvancedButton = 285;
inline constexpr int kFileTypeList = 1136;

class CFotrixFileDialog : public CFileDialog {
 public:
  static constexpr UINT kTemplate = 282;
  CFotrixFileDialog(const SaveAsContext& context, BOOL open, const char* default_extension, const char* file_name,
                    DWORD flags, const char* filter = nullptr, CWnd* parent = nullptr);
  ~CFotrixFileDialog() override;

  // `format`: in, the current type's object (or null); out on IDOK, the chosen one. `stills_only`
  // and `wallpaper` pick the catalogue's filter text.
  int RunSaveAs(CString& name, IPixvertFormat4** format, BOOL stills_only, BOOL wallpaper);
  // The catalogue index of the type chosen last (the filter index - 1).
  int ChosenType() const { return static_cast<int>(current_filter_index_) - 1; }

  // The hook's handling of a type change and of "Advanced...".
  void OnTypeChange();
  void EnableAdvanced(HWND child);
  void RunAdvancedOptions();

 private:
  static UINT_PTR CALLBACK HookProc(HWND child, UINT message, WPARAM wparam, LPARAM lparam);
  void ReleaseObjects();

  SaveAsContext context_;
  std::array<char, MAX_PATH> default_extension_{};
  std::array<char, MAX_PATH> file_name_{};
  std::array<char, MAX_PATH> file_title_{};
  BOOL wallpaper_ = FALSE;
  IPixvertFormat4* format_ = nullptr;
  IPixvertImage* picture_ = nullptr;
  DWORD current_filter_index_ = 1;
  HWND hook_window_ = nullptr;
};

class CFotrixWaveDialog : public CFileDialog {
 public:
  CFotrixWaveDialog(BOOL open, const char* default_extension, const char* file_name, DWORD flags,
                    const char* filter = nullptr, CWnd* parent = nullptr);
  // The arguments are not used; the caller reads the path from the dialog after IDOK.
  int Run(CString& name, IPixvertFormat4** format, const char* initial_name);
};

class CSetupDlg : public CFileDialog {
 public:
  // `install_folder`: where the dialog starts (the control's install path, ending in "\"; may be
  // empty).
  CSetupDlg(BOOL open, const char* default_extension, const char* filter, const char* file_name, DWORD flags,
            std::string install_folder, CWnd* parent = nullptr)
      : CFileDialog(open, default_extension, file_name, flags, filter, parent),
        install_folder_(std::move(install_folder)) {}
  // 0 without showing anything when the current folder cannot be read.
  INT_PTR DoModal() override;

 private:
  std::string install_folder_;
};

}  // namespace fotrix
