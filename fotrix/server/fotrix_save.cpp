// The control's save type and its saves: types chosen from the catalogue, the final picture
// written at the chosen depth, movies with their sound notes, numbered time-lapse pictures, the
// Save As command with its wallpaper entry, and the format's options dialog.
#include <cctype>

#include "capture/discard_question.h"
#include "mail/picture_mail.h"
#include "dialogs/fotrix_file_dialog.h"
#include "olecontrol/module_state.h"
#include "ui/ui_frame.h"
#include "saving/format_settings.h"
#include "server/control_registry.h"
#include "server/fotrix_ctrl.h"
#include "server/fotrix_module.h"
#include "win/user.h"

namespace fotrix {

// The control's side of a save.
class ControlSaveHost final : public SaveHost {
 public:
  // The save methods below each build this host on their own stack and hand it to a saver, so the
  // reference to the control needs to hold for that one call only.
  explicit ControlSaveHost(FotrixCtrl& control) : control_(control) {}

  // The span is a view and not a copy. Code that replaces the control's final picture while a
  // saver still reads the span would pull the bytes from under it.
  std::span<const std::uint8_t> FinalPicture() const override { return control_.final_picture_; }
  int ImageBitDepth() const override { return control_.image_bit_depth_; }
  bool SaveEachPicture() const override { return control_.save_each_picture_ != FALSE; }
  bool UIShown() const override { return control_.UIShown(); }
  void UserAbort() override { control_.Abort(); }
  // This is the address of a member, handed out without a reference count, so it is good only
  // while the control lives.
  IFotrixProgress* Progress() override { return &control_.progress_sink_; }
  void RaiseError(HRESULT code, const std::string& text) override { control_.FireError(code, text); }
  void PictureSaved() override {
    if (control_.Ui().HasViewer()) control_.Ui().SetViewerPictureSaved(true);
  }
  // The depth counts for the colour-count note only; the other two notes ignore it.
  void Note(SaveNote note, int depth) override {
    switch (note) {
      case SaveNote::kSavingEachPicture: control_.Ui().ShowText98(); break;
      case SaveNote::kColourCount: control_.Ui().ShowColourCount(depth); break;
      case SaveNote::kSavingPicture: control_.Ui().ShowText15(); break;
    }
  }
  // The pointer is lent, with no reference added. SelectTypeByIndex on this same host can replace
  // the control's format, so a caller that needs the old one across such a call must hold its own
  // reference.
  IPixvertFormat4* SaveFormat() override { return control_.save_format_.get(); }
  std::string SaveFileName() const override { return control_.save_file_name_; }
  std::string SaveFileType() const override { return control_.save_file_type_; }
  void SetSaveFileName(const std::string& name) override { control_.SetSaveFileNameText(name); }
  std::shared_ptr<TempFile> MovieFile() const override { return control_.movie_->movie_file(); }
  std::shared_ptr<TempFile> SoundFile() const override { return control_.movie_->sound_file(); }
  bool RawDataPresent() const override { return control_.raw_data_present_ != FALSE; }
  int SelectTypeByIndex(std::uint32_t index) override { return control_.SelectTypeByIndex(index); }
  int RunSaveAsDialog(std::string& name, ComRef<IPixvertFormat4>& format, bool stills_only, bool wallpaper) override {
    return control_.RunSaveAsDialog(name, format, stills_only, wallpaper);
  }
  bool AskSoundNoteName(std::string& name) override { return control_.AskSoundNoteName(name); }
  void ShowMessage(const std::string& text) override {
    control_.PreModalDialog();
    MessageBoxA(control_.GetSafeHwnd(), text.c_str(), "", MB_OK);
    control_.PostModalDialog();
  }

 private:
  FotrixCtrl& control_;
};

// ---- The save type ----------------------------------------------------------------------------

bool FotrixCtrl::AdoptSaveType(std::uint32_t index) {
  // The new format stays in a local until it is known to exist. A failed lookup thus returns with
  // the old format, extension and key still matching one another.
  ComRef<IPixvertFormat4> format(catalog_.GetFormat(index));
  if (!format) return false;
  DWORD key = 0;
  // A format that can't give its own key is known by the catalogue's key for the same index.
  if (FAILED(format->GetFormatKey(&key))) key = catalog_.GetKey(index);
  save_format_ = std::move(format);
  save_file_type_ = catalog_.GetExt(index);
  save_file_type_id_ = key;
  // The options go to the member, because the move above has emptied the local.
  catalog_.ApplyOptions(save_format_.get());
  return true;
}

// Moving into or out of the movie type throws the picture or the movie away, so the user is asked
// first while the UI shows; the power preview's custom rotation goes with the still types.
int FotrixCtrl::SelectTypeByIndex(std::uint32_t index) {
  // The result is 0 when the type was taken and 1 when the index is out of range, the user
  // declines or the format can't be had.
  if (index >= catalog_.Count()) return 1;
  const bool to_movie = catalog_.GetExt(index) == "AVI";
  // Only a change between still and movie asks: going from one still type to another passes
  // straight through. IsAvi reads the extension that AdoptSaveType overwrites, so this comparison
  // has to come before the adoption.
  if (UIShown() && to_movie != IsAvi()) {
    // A refusal returns before anything has changed, so the old type and its picture or movie
    // stay.
    if (!ConfirmDiscard(kDiscardForSaveTypeOrMode)) return 1;
    Ui().EnableRotationControls(!to_movie);
    Ui().ShowSetupPage();
  }
  if (!AdoptSaveType(index)) return 1;
  SetModifiedFlag();
  if (UIShown()) Ui().ShowSaveType(save_file_type_id_);
  return 0;
}

int FotrixCtrl::SelectTypeById(DWORD key) {
  std::uint32_t index = 0;
  // FindByKey answers 0 for a key it found; with any other answer the index is not used.
  if (catalog_.FindByKey(key, &index) != 0) return 1;
  return SelectTypeByIndex(index);
}

// ---- Saves ------------------------------------------------------------------------------------

BOOL FotrixCtrl::SaveFileAs(const std::string& name, IPixvertFormat4* format) {
  // The host must outlive the saver. The saver is a temporary that ends with the return statement,
  // while the host lasts to the end of the function.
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
  // The format is looked up by the stored key, and a key the catalogue doesn't know gives a null
  // format. The condition runs first, so the index is filled in before GetFormat reads it.
  ComRef<IPixvertFormat4> format(catalog_.FindByKey(save_file_type_id_, &index) == 0 ? catalog_.GetFormat(index)
                                                                                      : nullptr);
  ResourceLibrary* resources = ModuleResources();
  const char* text = resources != nullptr ? resources->LoadText(105) : nullptr;
  const char* caption = resources != nullptr ? resources->LoadText(106) : nullptr;
  // A missing resource library or text becomes an empty string here, so the mail object is not
  // built from a null pointer.
  CMail mail(text != nullptr ? text : "", caption != nullptr ? caption : "");
  ControlSaveHost host(*this);
  // The namespace must be spelled out: inside this method the plain name would find the method
  // itself and not the free function that builds the mail.
  fotrix::EmailPicture(host, catalog_, format.get(), mail);
}

void FotrixCtrl::SetSaveFileNameText(const std::string& name) {
  // The string is allocated here and freed here once the setter has returned.
  BSTR text = norv::olecontrol::bstr_from_utf8(name);
  SetSaveFileName(text);
  SysFreeString(text);
}

// ---- The Save As command ----------------------------------------------------------------------

int FotrixCtrl::RunSaveAsDialog(std::string& name, ComRef<IPixvertFormat4>& format, bool stills_only, bool wallpaper) {
  SaveAsContext context;
  context.catalog = &catalog_;
  context.owner_window = frame_ ? frame_->window() : nullptr;
  context.resources = AfxGetResourceHandle();
  context.image_bit_depth = image_bit_depth_;
  context.final_picture = final_picture_;
  // The callbacks capture the control and read its final picture when they are called. They live
  // in this function's context, so they must not be kept after the dialog ends.
  context.convert_picture = [this](int depth) -> IPixvertImage* { return fotrix::ConvertDib(final_picture_, depth, nullptr); };
  context.run_options_dialog = [this](IPixvertFormat4* chosen, IPixvertImage* picture) {
    return ShowFormatOptions(chosen, picture);
  };
  CFotrixFileDialog dialog(context, FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
  CString chosen_name = name.c_str();
  // The dialog lets go of the object it is given when it hands back the chosen one.
  IPixvertFormat4* chosen = save_format_.get();
  if (chosen != nullptr) chosen->AddRef();
  // The container is told before and after the modal dialog. The two calls must stay paired, with
  // no return between them.
  PreModalDialog();
  const int answer = dialog.RunSaveAs(chosen_name, &chosen, stills_only, wallpaper);
  PostModalDialog();
  // From here the local owns whatever object came back, and only IDOK moves it on to the caller.
  ComRef<IPixvertFormat4> held(chosen);
  // There are three outcomes. IDOK fills in both name and format; kSaveAsNoFormat fills in the
  // name only and is returned as kWallpaperChosen; any other answer leaves both of the caller's
  // values alone and is returned as it is.
  if (answer == IDOK || answer == kSaveAsNoFormat) name = static_cast<const char*>(dialog.GetPathName());
  if (answer == IDOK) format = std::move(held);
  return answer == kSaveAsNoFormat ? kWallpaperChosen : answer;
}

bool FotrixCtrl::AskSoundNoteName(std::string& name) {
  CFotrixWaveDialog dialog(FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
  // The path is read from the dialog afterwards, so the string that Run takes is not looked at.
  // The caller's name changes only on IDOK.
  CString unused;
  PreModalDialog();
  const int answer = dialog.Run(unused, nullptr, nullptr);
  PostModalDialog();
  if (answer != IDOK) return false;
  name = static_cast<const char*>(dialog.GetPathName());
  return true;
}

// Unlike the saves above, this one passes the saver's HRESULT on unchanged, so the caller can see
// which failure it was.
HRESULT FotrixCtrl::SaveCommand(std::span<const std::uint8_t> picture) {
  ControlSaveHost host(*this);
  return PictureSaver(host, catalog_).SaveCommand(picture);
}

// ---- The format's options ---------------------------------------------------------------------

HRESULT FotrixCtrl::ShowFormatOptions(IPixvertFormat4* format, IPixvertImage2* picture) {
  // Without a window of its own the control is on the main screen.
  HWND window = GetSafeHwnd() != nullptr ? GetSafeHwnd() : GetDesktopWindow();
  // Without the namespace this call would look up the method itself, whose parameters differ from
  // those of the free function.
  return fotrix::ShowFormatOptions(format, picture, InstallPath(), window, image_bit_depth_);
}

}  // namespace fotrix
