// The control's save type and its saves: types chosen from the catalogue, the final picture
// written at the chosen depth, movies with their sound notes, numbered time-lapse pictures, the
// Save As command with its wallpaper entry, and the format's options dialog.
#include <cctype>
#include <strings.h>

#include "mail/picture_mail.h"
#include "olecontrol/file_dialog.h"
#include "saving/format_settings.h"
#include "server/control_registry.h"
#include "server/fotrix_ctrl.h"
#include "server/fotrix_module.h"
#include "setupfiles/panel_variant_finder.h"
#include "win/file.h"
#include "win/gdi.h"
#include "win/user.h"

namespace fotrix {

// The control's side of a save.
class ControlSaveHost final : public SaveHost {
 public:
  explicit ControlSaveHost(FotrixCtrl& control) : control_(control) {}

  std::span<const std::uint8_t> FinalPicture() const override { return control_.final_picture_; }
  int ImageBitDepth() const override { return control_.image_bit_depth_; }
  bool SaveEachPicture() const override { return control_.save_each_picture_ != FALSE; }
  bool UIShown() const override { return control_.UIShown(); }
  void UserAbort() override { control_.Abort(); }
  IFotrixProgress* Progress() override { return &control_.progress_sink_; }
  void RaiseError(HRESULT code, const std::string& text) override { control_.FireError(code, text); }
  // The viewer and the panel come with the UI frame; until then nothing shows a saved state.
  void PictureSaved() override {}
  void Note(SaveNote, int) override {}
  IPixvertFormat4* SaveFormat() override { return control_.save_format_.get(); }
  std::string SaveFileName() const override { return control_.save_file_name_; }
  std::string SaveFileType() const override { return control_.save_file_type_; }
  void SetSaveFileName(const std::string& name) override { control_.SetSaveFileNameText(name); }
  std::shared_ptr<TempFile> MovieFile() const override { return control_.movie_->movie_file(); }
  std::shared_ptr<TempFile> SoundFile() const override { return control_.movie_->sound_file(); }

 private:
  FotrixCtrl& control_;
};

namespace {

bool IsMovieType(std::string_view extension) {
  return extension.size() == 3 && std::toupper(static_cast<unsigned char>(extension[0])) == 'A' &&
         std::toupper(static_cast<unsigned char>(extension[1])) == 'V' &&
         std::toupper(static_cast<unsigned char>(extension[2])) == 'I';
}

// The dialog's answer when the wallpaper entry was chosen.
constexpr int kWallpaperChosen = 193;

}  // namespace

// ---- The save type ----------------------------------------------------------------------------

bool FotrixCtrl::AdoptSaveType(std::uint32_t index) {
  ComRef<IPixvertFormat4> format(catalog_.GetFormat(index));
  if (!format) return false;
  DWORD key = 0;
  if (FAILED(format->GetFormatKey(&key))) key = catalog_.GetKey(index);
  save_format_ = std::move(format);
  save_file_type_ = catalog_.GetExt(index);
  save_file_type_id_ = key;
  catalog_.ApplyOptions(save_format_.get());
  return true;
}

// Moving into or out of the movie type would ask the user first and reshape the panel; the
// panel comes with the UI frame, and without it nothing is shown to ask about.
int FotrixCtrl::SelectTypeByIndex(std::uint32_t index) {
  if (index >= catalog_.Count() || !AdoptSaveType(index)) return 1;
  SetModifiedFlag();
  return 0;
}

int FotrixCtrl::SelectTypeById(DWORD key) {
  std::uint32_t index = 0;
  if (catalog_.FindByKey(key, &index) != 0) return 1;
  return SelectTypeByIndex(index);
}

// ---- Saves ------------------------------------------------------------------------------------

BOOL FotrixCtrl::SaveFileAs(const std::string& name, IPixvertFormat4* format) {
  ControlSaveHost host(*this);
  return PictureSaver(host, catalog_).SaveFileAs(name, format) ? TRUE : FALSE;
}

BOOL FotrixCtrl::SavePicture() {
  ControlSaveHost host(*this);
  return PictureSaver(host, catalog_).SavePicture() ? TRUE : FALSE;
}

BOOL FotrixCtrl::ExportPicture(const std::string& name, IPixvertFormat4* format) {
  ControlSaveHost host(*this);
  return PictureSaver(host, catalog_).ExportPicture(name, format) ? TRUE : FALSE;
}

BOOL FotrixCtrl::SaveNumbered() {
  ControlSaveHost host(*this);
  return PictureSaver(host, catalog_).SaveNumbered() ? TRUE : FALSE;
}

// The panel's Email command: the picture or movie in the save type, with the sound note.
void FotrixCtrl::EmailPicture() {
  std::uint32_t index = 0;
  ComRef<IPixvertFormat4> format(catalog_.FindByKey(save_file_type_id_, &index) == 0 ? catalog_.GetFormat(index)
                                                                                      : nullptr);
  ResourceLibrary* resources = ModuleResources();
  const char* text = resources != nullptr ? resources->LoadText(105) : nullptr;
  const char* caption = resources != nullptr ? resources->LoadText(106) : nullptr;
  CMail mail(text != nullptr ? text : "", caption != nullptr ? caption : "");
  ControlSaveHost host(*this);
  fotrix::EmailPicture(host, catalog_, format.get(), mail);
}

void FotrixCtrl::SetSaveFileNameText(const std::string& name) {
  BSTR text = norv::olecontrol::bstr_from_utf8(name);
  SetSaveFileName(text);
  SysFreeString(text);
}

// ---- The Save As command ----------------------------------------------------------------------

int FotrixCtrl::RunSaveAsDialog(std::string& name, ComRef<IPixvertFormat4>& format, bool any_type, bool wallpaper) {
  const std::string& filter = catalog_.GetFilter(any_type, wallpaper);
  CFileDialog dialog(FALSE, nullptr, name.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr);
  dialog.m_ofn.lpstrFilter = filter.c_str();
  dialog.m_ofn.hwndOwner = GetSafeHwnd();
  std::uint32_t current = 0;
  dialog.m_ofn.nFilterIndex = catalog_.FindByExt(save_file_type_, &current) == 0 ? current + 1 : 1;
  PreModalDialog();
  const INT_PTR answer = dialog.DoModal();
  PostModalDialog();
  if (answer != IDOK) return int(answer);
  name = static_cast<const char*>(dialog.GetPathName());
  // The still types come first in every filter, in the catalogue's order; the wallpaper entry
  // follows them.
  const DWORD chosen = dialog.m_ofn.nFilterIndex > 0 ? dialog.m_ofn.nFilterIndex - 1 : 0;
  ComRef<IPixvertFormat4> made(chosen < catalog_.Count() ? catalog_.GetFormat(chosen) : nullptr);
  if (!made) return wallpaper ? kWallpaperChosen : IDCANCEL;
  format = std::move(made);
  return IDOK;
}

bool FotrixCtrl::AskSoundNoteName(std::string& name) {
  static const char kFilter[] = "Sound File (*.WAV)\0*.WAV\0All Files\0*.*\0";
  CFileDialog dialog(FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr);
  dialog.m_ofn.lpstrFilter = kFilter;
  dialog.m_ofn.hwndOwner = GetSafeHwnd();
  PreModalDialog();
  const INT_PTR answer = dialog.DoModal();
  PostModalDialog();
  if (answer != IDOK) return false;
  name = static_cast<const char*>(dialog.GetPathName());
  return true;
}

HRESULT FotrixCtrl::SaveWallpaper() {
  char folder[MAX_PATH] = {};
  const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
  if (length == 0 || length >= MAX_PATH) return E_FAIL;
  // A name the dialog gave with its folder is the wallpaper's path as it is.
  const bool rooted = save_file_name_.size() > 2 && (save_file_name_[1] == ':' || save_file_name_[0] == '\\');
  const std::string path = rooted ? save_file_name_ : std::string(folder) + "\\" + save_file_name_;
  std::uint32_t index = 0;
  if (catalog_.FindByExt("BMP", &index) != 0) return E_FAIL;
  ComRef<IPixvertFormat4> bitmap(catalog_.GetFormat(index));
  if (!bitmap) return E_FAIL;
  catalog_.ApplyOptions(bitmap.get());
  HDC screen = GetDC(nullptr);
  const SHORT screen_depth = SHORT(GetDeviceCaps(screen, PLANES) * GetDeviceCaps(screen, BITSPIXEL));
  ReleaseDC(nullptr, screen);
  const SHORT depth = image_bit_depth_;
  if (screen_depth < image_bit_depth_) image_bit_depth_ = screen_depth < 8 ? 4 : screen_depth < 16 ? 8 : 16;
  HRESULT result = E_FAIL;
  if (SaveFileAs(path, bitmap.get()) &&
      SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(path.c_str()), SPIF_UPDATEINIFILE))
    result = S_OK;
  image_bit_depth_ = depth;
  return result;
}

HRESULT FotrixCtrl::SaveCommand(std::span<const std::uint8_t> picture) {
  if (picture.empty() && !raw_data_present_ && !movie_->movie_file()) return 1;
  Abort();
  // The save type may change in the dialog; a still written in place of a movie keeps the
  // format it had.
  if (save_format_) save_format_->AddRef();
  const ComRef<IPixvertFormat4> held(save_format_.get());
  std::vector<std::uint8_t> replaced;
  if (!picture.empty()) {
    replaced = std::move(final_picture_);
    final_picture_.assign(picture.begin(), picture.end());
  }
  const bool movie_type = IsMovieType(save_file_type_);
  std::string name = save_file_name_;
  ComRef<IPixvertFormat4> chosen;
  HRESULT result = 1;
  switch (RunSaveAsDialog(name, chosen, !movie_type || !picture.empty(), !movie_type && picture.empty())) {
    case IDOK: {
      SetSaveFileNameText(name);
      DWORD key = 0;
      std::uint32_t index = 0;
      const bool found = chosen && SUCCEEDED(chosen->GetFormatKey(&key)) && catalog_.FindByKey(key, &index) == 0;
      bool saved = false;
      if (movie_type && found && !IsMovieType(catalog_.GetExt(index)))
        saved = SaveFileAs(save_file_name_, held.get()) != FALSE;
      else
        saved = found && SelectTypeByIndex(index) == 0 && SavePicture() != FALSE;
      result = saved ? S_OK : E_FAIL;
      break;
    }
    case kWallpaperChosen: {
      SetSaveFileNameText(name);
      result = SaveWallpaper();
      break;
    }
    default:
      break;
  }
  if (!picture.empty()) final_picture_ = std::move(replaced);

  const std::shared_ptr<TempFile> sound = movie_->sound_file();
  if (result == S_OK && sound && !IsMovieType(save_file_type_)) {
    std::string sound_name;
    if (AskSoundNoteName(sound_name)) {
      SetSaveFileNameText(sound_name);
      // A name typed with its extension keeps it.
      const bool has_extension = sound_name.size() >= 4 && strcasecmp(sound_name.c_str() + sound_name.size() - 4, ".wav") == 0;
      const std::string target = has_extension ? sound_name : sound_name + ".wav";
      if (!CopyFileA(sound->path().c_str(), target.c_str(), FALSE)) {
        PreModalDialog();
        MessageBoxA(GetSafeHwnd(), "Error saving wave file.", "", MB_OK);
        PostModalDialog();
      }
    }
  }
  return result;
}

// ---- The format's options ---------------------------------------------------------------------

HRESULT FotrixCtrl::ShowFormatOptions(IPixvertFormat4* format, IPixvertImage2* picture) {
  if (format == nullptr || picture == nullptr) return E_INVALIDARG;
  const std::string panel = InstallPath() + "Panels\\Other\\FotrixPixvertopt.pnl";
  PanelVariantFinder finder;
  const char* chosen = finder.Find(panel.c_str(), GetSafeHwnd());
  ApplyDepth(format, image_bit_depth_);
  return format->ShowOptionsDialog(chosen != nullptr ? chosen : panel.c_str(), picture, 0, nullptr);
}

}  // namespace fotrix
