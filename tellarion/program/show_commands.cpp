// The commands on the show as a whole: its path, a new show, saving it, the save-as panel, the
// question before unsaved changes are left behind with the action that waits for the panel, and
// the package command.
#include <cctype>
#include <cstring>
#include <string>

#include "ctlkit/control.h"
#include "mainwindow/save_as_window.h"
#include "program/command_line.h"
#include "program/panel_sink.h"
#include "program/save_failure_text.h"
#include "program/tellarion_program.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/user_dialog.h"
#include "win/file.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "zxr/izxr.h"

namespace tellarion::app {

namespace {

constexpr const char kShowWarning4[] = "Show Warning 4";
// The edit string box's attribute that selects the whole text when an edit is started for it.
constexpr long kEditBoxSelectAll = 87;
constexpr int kDoNotAskAgainBox = 1984;
constexpr UINT kLoadingString = 16;
constexpr UINT kSavingString = 17;
constexpr int kNoIcon = 3;
constexpr HRESULT kShowFilesMissing = static_cast<HRESULT>(0xE8110001u);
// The reports' error box: its title (string 2, "Tellarion Error   "), an error icon, task-modal.
constexpr UINT kReportErrorTitle = 2;
constexpr UINT kReportBoxFlags = 0x4010;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool EndsWithNoCase(const std::string& text, const char* tail) {
  const std::size_t n = std::strlen(tail);
  if (text.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != std::tolower(static_cast<unsigned char>(tail[i])))
      return false;
  return true;
}

// A path in its four parts, as the runtime's path splitting gives them.
struct PathParts {
  std::string drive, directory, name, extension;
};

PathParts SplitPath(const std::string& path) {
  PathParts parts;
  std::string rest = path;
  if (rest.size() >= 2 && rest[1] == ':') {
    parts.drive = rest.substr(0, 2);
    rest.erase(0, 2);
  }
  std::size_t slash = std::string::npos;
  for (std::size_t i = 0; i < rest.size(); ++i)
    if (IsSeparator(rest[i])) slash = i;
  if (slash != std::string::npos) {
    parts.directory = rest.substr(0, slash + 1);
    rest.erase(0, slash + 1);
  }
  const std::size_t dot = rest.rfind('.');
  if (dot != std::string::npos) {
    parts.extension = rest.substr(dot);
    rest.erase(dot);
  }
  parts.name = rest;
  return parts;
}

// The Shows folder as a folder of paths: without its quotes, with a closing backslash.
std::string ShowsFolderForPaths(std::string folder) {
  if (!folder.empty() && folder.front() == '"') folder.erase(0, 1);
  if (!folder.empty() && folder.back() == '"') folder.pop_back();
  if (folder.empty() || !IsSeparator(folder.back())) folder += '\\';
  return folder;
}

// Where a typed show path puts the show: its folder (with a closing separator) and its file
// name with a show type; a path without a file part keeps `previous_file`.
struct ShowPlace {
  std::string folder, file;
};

ShowPlace PlaceOfShow(const std::string& path, const std::string& current_drive, const std::string& shows_folder,
                      const std::string& previous_file) {
  const PathParts parts = SplitPath(path);
  ShowPlace place;
  if (!parts.drive.empty()) {
    place.folder = parts.drive;
  } else if (!(parts.directory.size() >= 2 && IsSeparator(parts.directory[0]) && IsSeparator(parts.directory[1]))) {
    place.folder = current_drive.substr(0, 1) + ":";
  }
  if (parts.directory.empty()) {
    place.folder = ShowsFolderForPaths(shows_folder);
  } else {
    place.folder += parts.directory;
  }
  place.file = previous_file;
  if (!parts.name.empty() || !parts.extension.empty()) {
    place.file = parts.name + (parts.extension.empty() ? ".tlv" : parts.extension);
    if (!EndsWithNoCase(place.file, ".shw") && !EndsWithNoCase(place.file, ".tlv")) place.file += ".tlv";
  }
  return place;
}

// The text the save-as box starts with: the show's file name without a show type.
std::string NameForSaveAsBox(const std::string& file_name) {
  for (const char* type : {".shw", ".tlv", ".rjv"})
    if (EndsWithNoCase(file_name, type)) return file_name.substr(0, file_name.size() - std::strlen(type));
  return file_name;
}

template <typename Interface>
HRESULT Create(const CLSID& clsid, const IID& iid, Interface** out) {
  *out = nullptr;
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(out));
}

INT_PTR CALLBACK SaveChangesDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      CheckDlgButton(dialog, kDoNotAskAgainBox, BST_UNCHECKED);
      return TRUE;
    case WM_COMMAND:
      if (wparam == IDYES) {
        EndDialog(dialog, 1);
      } else if (wparam == IDNO) {
        EndDialog(dialog, 0);
      } else if (wparam == kDoNotAskAgainBox) {
        // The box takes effect (and is stored) at once, whatever the answer then is.
        auto* program = reinterpret_cast<TellarionProgram*>(GetWindowLongPtrA(dialog, DWLP_USER));
        if (program != nullptr) program->set_show_warning4(IsDlgButtonChecked(dialog, kDoNotAskAgainBox) != BST_CHECKED);
      } else {
        return FALSE;
      }
      return TRUE;
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

bool TellarionProgram::SetShowPath(const std::string& path) {
  const ShowPlace place = PlaceOfShow(path, current_drive(), shows_folder(), show_file_name_);
  // A path the files cannot hold whole is refused with everything kept: cut short, or left at
  // the path before, it would name another file, and a save would write over that one.
  if (path.size() > kMaxFileText || place.folder.size() + place.file.size() > kMaxFileText) return false;
  show_folder_ = place.folder;
  show_file_name_ = place.file;
  if (!show_folder_.empty() && !show_file_name_.empty()) show_path_ = show_folder_ + show_file_name_;
  spare_path(6) = show_path_;
  return true;
}

bool TellarionProgram::SaveShowAs(const std::string& typed) {
  if (!SetShowPath(typed)) {
    const ShowPlace place = PlaceOfShow(typed, current_drive(), shows_folder(), show_file_name_);
    const PathParts parts = SplitPath(typed);
    const std::string text =
        NameTooLongText(parts.name + parts.extension, place.folder, place.folder.size() + place.file.size());
    ReportError(HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), "TellarionProgram::SaveShowAs", "tellarion", __LINE__,
                text.c_str(), false, false, false);
    ShowBox(text, LoadText(kReportErrorTitle), kReportBoxFlags);
    // Nothing that waited for the save may now throw the unsaved show away.
    ClearPendingAction();
    return false;
  }
  return SaveShow();
}

void TellarionProgram::set_show_warning4(bool on) {
  show_warning4_ = on;
  settings().SetString(kShowWarning4, on ? "true" : "false");
  settings().Save();
}

void TellarionProgram::ClearPendingAction() {
  pending_action = kPendingNone;
  pending_show_path.clear();
  if (pending_show_picture != nullptr && zxr_ != nullptr) zxr_->FreeBuffer(pending_show_picture);
  pending_show_picture = nullptr;
}

int TellarionProgram::RunSaveChangesDialog() {
  const INT_PTR answer = DialogBoxParamA(instance(), "Dialog_Warning_SaveChanges", main_hwnd(), &SaveChangesDialogProc,
                                         reinterpret_cast<LPARAM>(this));
  return answer == 1 ? IDYES : IDNO;
}

bool TellarionProgram::QuerySaveChanges() {
  if (show_modified() && show()->GetObjectCount() > 0 && show_warning4_ && RunSaveChangesDialog() == IDYES) {
    // The caller's command waits for the panel; a panel that cannot open leaves nothing waiting.
    if (!OpenSaveAsPanel(false) && save_as_window == nullptr) ClearPendingAction();
    return false;
  }
  ClearPendingAction();
  return true;
}

bool TellarionProgram::NewShow() {
  pending_action = kPendingNewShow;
  if (!QuerySaveChanges()) return false;
  if (logging_level() > 1) AppendLogLine("Command - New Show");
  CloseFloatingPanels();
  show()->ClearObjects();
  show()->ResetShowObject();
  set_show_modified(false);
  if (storyboard_ != nullptr) {
    storyboard_->RemoveAllItems();
    storyboard_->Redraw();
    storyboard_->UpdateScrollRange();
  }
  SyncStoryboardSlider();
  SetShowPath(NextFreeShowName(shows_folder(), [](const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }));
  show()->SetShowFileName(show_path_.c_str());
  if (show_tile_ != nullptr) {
    show_tile_->RemoveAllItems();
    show_tile_->SetShowTile(nullptr, show_path_.c_str());
    show_tile_->UpdateAudioCell(0);
    show_tile_->Redraw();
  }
  PackagePanelChanged();
  return true;
}

// Shows a status text in the folder-path box for the time of a long step, then puts back what
// the box showed.
class TellarionProgram::BoxStatus {
 public:
  BoxStatus(TellarionProgram& program, UINT string_id, const char* fallback) : box_(program.folder_path_box_) {
    if (box_ == nullptr) return;
    box_->GetText(kept_, sizeof kept_);
    std::string status = program.LoadText(string_id);
    if (status.empty()) status = fallback;
    box_->SetText(status.substr(0, 79).c_str());
    box_->Invalidate(nullptr, TRUE);
  }
  ~BoxStatus() {
    if (box_ == nullptr) return;
    box_->SetText(kept_);
    box_->Invalidate(nullptr, TRUE);
  }
  BoxStatus(const BoxStatus&) = delete;
  BoxStatus& operator=(const BoxStatus&) = delete;

 private:
  INorvControl* box_;
  char kept_[260] = {};
};

bool TellarionProgram::SaveShow() {
  if (logging_level() > 1) AppendLogLine("Command - Save Show:  " + show_path_);
  SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  bool written = false;
  DWORD error = ERROR_SUCCESS;
  {
    BoxStatus status(*this, kSavingString, "Saving show....");
    // A name the show cannot take leaves it with the file it had: that one must not be written.
    if (!show()->SetShowFileName(show_path_.c_str()) || show_path_ != show()->show_names().path) {
      error = ERROR_FILENAME_EXCED_RANGE;
    } else if (FirstCharacterNoNameHolds(show_file_name_) != '\0') {
      error = ERROR_INVALID_NAME;
    } else {
      written = show()->WriteShowFile();
      // Read at once: the refresh below makes calls of its own.
      if (!written) error = GetLastError();
    }
  }
  ResetBinButtons();
  RefreshShowTile();
  if (storyboard_ != nullptr) {
    storyboard_->UpdateScrollRange();
    storyboard_->Redraw();
  }
  SyncStoryboardSlider();
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  if (written) return true;
  // Nothing that waited for the save may now throw the unsaved show away.
  set_show_modified(true);
  ClearPendingAction();
  // The user's own answer not to replace the file is no failure to report.
  if (error == kSaveDeclinedByUser) return false;
  const HRESULT code = error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_FAIL;
  const DWORD attributes = GetFileAttributesA(show_path_.c_str());
  const bool file_read_only = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  // The text for the code names neither the file nor the reason: the user hears both.
  const std::string text = ShowNotSavedText(show_path_, error, file_read_only);
  ReportError(code, "TellarionProgram::SaveShow", "tellarion", __LINE__, text.c_str(), false, false, false);
  ShowBox(text, LoadText(kReportErrorTitle), kReportBoxFlags);
  return false;
}

bool TellarionProgram::RefreshShowTile() {
  if (show_tile_ == nullptr) return false;
  // The show's picture is 64 x 48 at 24 bits; the icon maker fills in the bits.
  ContentIconRecord record{nullptr, 1, 192, 64, 48};
  const int found = GetContentIcon(show_path_, kContentShow, &record);
  show_tile_->SetShowTile(found == kNoIcon ? nullptr : &record, show_path_.c_str());
  if (record.bits != nullptr && zxr_ != nullptr) zxr_->FreeBuffer(record.bits);
  show_tile_->UpdateAudioCell(0);
  return true;
}

bool TellarionProgram::OpenSaveAsPanel(bool package_notice) {
  if (save_as_window != nullptr) return false;
  auto window = std::make_unique<TellarionSaveAsWindow>(this, window_host_, window_host_);
  window->MarkClassRegistered();
  if (!window->Prepare() || !window->Create() || window->hwnd() == nullptr) return false;
  save_as_window = std::move(window);
  INorvPanel* panel = nullptr;
  HRESULT result = Create(CLSID_NorvPanel, IID_INorvPanel, &panel);
  SetLastResultCode(result);
  if (FAILED(result) || panel == nullptr) {
    save_as_window.reset();
    EnableAccelerators(true);
    return false;
  }
  save_as_panel_ = panel;

  struct Row {
    const CLSID* clsid;
    long id;
    const char* caption;
    bool borders;
  };
  const Row rows[] = {
      {&CLSID_NorvLabel, 0, "Save Show", true},
      {&CLSID_NorvEditStringBox, control_id::kSaveAsPath, "Show Path", true},
      {&CLSID_NorvButton, control_id::kSaveAsSave, "Save", true},
      {&CLSID_NorvButton, control_id::kSaveAsCancel, "Cancel", true},
      {&CLSID_NorvLabel, 0, "You must save your show before you can create a package.", false},
  };
  const std::size_t count = package_notice ? 5 : 4;
  for (std::size_t i = 0; i < count; ++i) {
    const Row& row = rows[i];
    INorvControl* control = nullptr;
    result = Create(*row.clsid, IID_INorvControl, &control);
    SetLastResultCode(result);
    if (FAILED(result) || control == nullptr) continue;
    control->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>(row.caption));
    if (row.id != 0) control->SetAttribute(ctlkit::kAttrControlId, row.id);
    if (row.id == control_id::kSaveAsPath) {
      control->SetAttribute(60, 1);
      control->SetAttribute(62, 1);
      // The typing that starts as the panel opens replaces the name the box offers.
      control->SetAttribute(kEditBoxSelectAll, 1);
    }
    if (row.borders) {
      control->SetAttribute(ctlkit::kAttrBorderX, 2);
      control->SetAttribute(ctlkit::kAttrBorderY, 2);
      control->SetAttribute(ctlkit::kAttrGlowSpill, 2);
    }
    if (row.id == control_id::kSaveAsPath) control->SetText(NameForSaveAsBox(show_file_name_).c_str());
    control->SetNotify(panel_sink_);
    panel->AddControl(control, 2);
    control->Release();
  }
  std::string folder = program_folder();
  if (!folder.empty() && folder.front() == '"') folder.erase(0, 1);
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  panel->PutInWindow(save_as_window->hwnd(), (folder + "\\TellarionSaveAs").c_str());
  ShowWindow(save_as_window->hwnd(), SW_SHOW);
  EnableAccelerators(false);
  // The name box takes the typing at once, without a click.
  if (INorvControl* box = FindSaveAsControl(control_id::kSaveAsPath)) {
    box->SetState(ctlkit::kStateFocused, ctlkit::kStateFocused);
    box->Release();
  }
  return true;
}

INorvControl* TellarionProgram::FindSaveAsControl(long id) const {
  INorvPanel* panel = nullptr;
  if (save_as_panel() == nullptr ||
      FAILED(save_as_panel()->QueryInterface(IID_INorvPanel2, reinterpret_cast<void**>(&panel))))
    return nullptr;
  INorvControl* control = panel->FindControlById(id);
  panel->Release();
  return control;
}

bool TellarionProgram::SaveAsClose() {
  if (save_as_panel_ != nullptr) save_as_panel_->Release();
  save_as_panel_ = nullptr;
  if (save_as_window != nullptr && save_as_window->hwnd() != nullptr && IsWindow(save_as_window->hwnd()))
    DestroyWindow(save_as_window->hwnd());
  save_as_window.reset();
  EnableAccelerators(true);
  switch (pending_action) {
    case kPendingLoadShow: LoadPendingShow(); break;
    case kPendingNewShow:
      set_show_modified(false);
      NewShow();
      break;
    case kPendingPackagePanel: PackageCommand(); break;
    case kPendingExit:
      set_show_modified(false);
      if (playback_ != nullptr) playback_->Abort();
      if (main_hwnd() != nullptr) DestroyWindow(main_hwnd());
      break;
    default: break;
  }
  ClearPendingAction();
  return true;
}

void TellarionProgram::LoadPendingShow() {
  set_show_modified(false);
  SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  {
    BoxStatus status(*this, kLoadingString, "Loading show....");
    if (show_tile_ != nullptr) {
      ContentIconRecord picture{pending_show_picture, 1, 192, 64, 48};
      show_tile_->SetShowTile(pending_show_picture != nullptr ? &picture : nullptr, pending_show_path.c_str());
      show_tile_->Redraw();
    }
    SetShowPath(pending_show_path);
    show()->SetShowFileName(show_path_.c_str());
    show()->ReadShowFile();
    if (show_tile_ != nullptr) show_tile_->UpdateAudioCell(0);
    if (storyboard_ != nullptr) storyboard_->Rebuild();
  }
  SyncStoryboardSlider();
  UpdateMainPanelButtons();
  PackagePanelChanged();
  if (!show()->CheckAllFiles()) {
    ReportError(kShowFilesMissing, "TellarionProgram::SaveAsClose", "tellarion", 6685, nullptr, true, false, false);
    PointAtFirstMissingFile();
  }
}

bool TellarionProgram::PackageCommand() {
  if (show_modified()) {
    pending_action = kPendingPackagePanel;
    OpenSaveAsPanel(true);
    return false;
  }
  if (show_tile_ != nullptr && (!show_tile_->HasSelection() || show_tile_->IsAudioCellSelected()))
    show_tile_->Select(0, false, false, false);
  return ShowPackagePanel();
}

}  // namespace tellarion::app
