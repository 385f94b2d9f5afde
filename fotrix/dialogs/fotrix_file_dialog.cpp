// The capture control's file dialogs.
#include "dialogs/fotrix_file_dialog.h"

#include <cstring>
#include <string>

#include "olecontrol/module_state.h"
#include "pixvert/ids.h"
#include "saving/format_settings.h"
#include "win/com.h"
#include "win/file.h"

namespace fotrix {

namespace {

// The Save As dialog that is open, for its hook procedure.
CFotrixFileDialog* open_save_as = nullptr;

// The template and hook flags are what make the system use `lpTemplateName` and `lpfnHook`, which
// `RunSaveAs` fills in.
constexpr DWORD kSaveAsFlags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_OVERWRITEPROMPT;
static_assert(kSaveAsFlags == 0x80862);
constexpr DWORD kPixelFormat24 = 0x400;
constexpr std::size_t kHeaderSize = 40;

// The format's options record (zero-filled, the 90-byte form); kind 0 when the format refuses.
PixvertOptions ReadOptionsRecord(IPixvertFormat4* format) {
  PixvertOptions record{};
  record.size = kOptionsFullSize;
  if (format == nullptr || FAILED(format->GetOptions(&record))) {
    // A failed call may have written part of the record, so it is cleared again; callers see
    // category 0.
    record = PixvertOptions{};
    record.size = kOptionsFullSize;
  }
  return record;
}

void CopyText(std::array<char, MAX_PATH>& buffer, const std::string& text) {
  buffer.fill(0);
  // Copying one byte less than the buffer into zeroed memory keeps the text terminated; longer
  // names are cut.
  std::strncpy(buffer.data(), text.c_str(), buffer.size() - 1);
}

// A picture object over the control's final picture, without copying; null when it cannot be made.
IPixvertImage* AttachFinalPicture(std::span<std::uint8_t> dib) {
  // At least one byte of pixels must follow the header. The picture refers to this memory, so the
  // buffer has to last until `ReleaseObjects`.
  if (dib.size() <= kHeaderSize) return nullptr;
  IPixvertImage* picture = nullptr;
  if (FAILED(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage2,
                              reinterpret_cast<void**>(&picture))) ||
      picture == nullptr)
    return nullptr;
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
  if (FAILED(picture->AttachEx(header, kPixelFormat24, dib.data() + kHeaderSize,
                               static_cast<DWORD>(dib.size() - kHeaderSize), FALSE))) {
    picture->Release();
    return nullptr;
  }
  return picture;
}

}  // namespace

CFotrixFileDialog::CFotrixFileDialog(const SaveAsContext& context, BOOL open, const char* default_extension,
                                     const char* file_name, DWORD flags, const char* filter, CWnd* parent)
    : CFileDialog(open, default_extension, file_name, flags, filter, parent), context_(context) {}

CFotrixFileDialog::~CFotrixFileDialog() { ReleaseObjects(); }

// Clearing the pointers lets this run repeatedly: before a dialog, after it and from the
// destructor.
void CFotrixFileDialog::ReleaseObjects() {
  if (format_ != nullptr) format_->Release();
  format_ = nullptr;
  if (picture_ != nullptr) picture_->Release();
  picture_ = nullptr;
}

// Fills the dialog record, runs the dialog with its hook and hands back the name and format. The
// caller's `name` and `format` change only on IDOK; without a catalog the answer is 0 and no
// dialog opens.
int CFotrixFileDialog::RunSaveAs(CString& name, IPixvertFormat4** format, BOOL stills_only, BOOL wallpaper) {
  if (context_.catalog == nullptr) return 0;
  FileTypeCatalog& catalog = *context_.catalog;
  ReleaseObjects();
  wallpaper_ = wallpaper;
  // The picture object only serves the options dialog.
  if (context_.image_bit_depth != 24 && context_.convert_picture) picture_ = context_.convert_picture(context_.image_bit_depth);
  // Also the fallback when the conversion gave no picture.
  if (picture_ == nullptr) picture_ = AttachFinalPicture(context_.final_picture);

  m_ofn.hwndOwner = context_.owner_window;
  if (context_.resources != nullptr) m_ofn.hInstance = context_.resources;
  m_ofn.lpstrFilter = catalog.GetFilter(stills_only != FALSE, stills_only && wallpaper).c_str();

  DWORD filter_index = 1;
  if (format != nullptr) {
    format_ = *format;
    if (format_ != nullptr) {
      // The dialog holds a reference of its own, since changing the type releases `format_` while
      // the caller still owns its pointer.
      format_->AddRef();
      DWORD key = 0;
      std::uint32_t index = 0;
      // Catalog positions count from 0 and filter entries from 1, so position 2 selects entry 3. A
      // format the catalog doesn't know leaves the first entry selected.
      if (SUCCEEDED(format_->GetFormatKey(&key)) && catalog.FindByKey(key, &index) == 0) filter_index = index + 1;
    }
  }
  m_ofn.nFilterIndex = filter_index;
  current_filter_index_ = filter_index;

  // A name with a three-letter extension is offered without it; the type list gives the new one.
  std::string offered = name.str();
  // "photo.bmp" is offered as "photo"; "photo.jpeg" and a bare ".bmp" stay whole.
  if (offered.size() > 4 && offered[offered.size() - 4] == '.') offered.resize(offered.size() - 4);
  CopyText(file_name_, offered);
  file_title_.fill(0);
  default_extension_.fill(0);
  char current[MAX_PATH] = {};
  const bool have_folder = GetCurrentDirectoryA(sizeof current, current) != 0;
  m_ofn.lpstrFile = file_name_.data();
  m_ofn.nMaxFile = static_cast<DWORD>(file_name_.size());
  m_ofn.lpstrFileTitle = file_title_.data();
  m_ofn.nMaxFileTitle = static_cast<DWORD>(file_title_.size());
  m_ofn.lpstrInitialDir = have_folder ? current : nullptr;
  m_ofn.Flags |= kSaveAsFlags;
  m_ofn.lpstrTitle = nullptr;
  // The dialog record points at this member buffer, which `OnTypeChange` rewrites while the dialog
  // is open.
  m_ofn.lpstrDefExt = default_extension_.data();
  m_ofn.lpfnHook = HookProc;
  m_ofn.lpTemplateName = MAKEINTRESOURCEA(kTemplate);

  // The hook finds its dialog through this pointer, so it must be set before the dialog runs.
  // Restoring the previous value lets a Save As opened inside another return to the outer one.
  CFotrixFileDialog* outer = open_save_as;
  open_save_as = this;
  int result = static_cast<int>(DoModal());
  open_save_as = outer;
  hook_window_ = nullptr;

  if (result == IDOK) {
    if (format != nullptr) {
      // `format_` still holds its own reference, so the object survives this release when the type
      // was not changed. The reference added below is the caller's, as `ReleaseObjects` drops the
      // dialog's.
      if (*format != nullptr) (*format)->Release();
      *format = format_;
      if (format_ != nullptr) format_->AddRef();
    }
    if (format_ == nullptr && wallpaper) result = kSaveAsNoFormat;
    // The offset skips the folder: for "C:\pics\a.jpg" it is 8, leaving "a.jpg".
    name = CString(std::string(file_name_.data() + m_ofn.nFileOffset));
  }
  // The pointer refers to a local buffer and must not outlive this call.
  m_ofn.lpstrInitialDir = nullptr;
  ReleaseObjects();
  return result;
}

void CFotrixFileDialog::OnTypeChange() {
  const DWORD index = m_ofn.nFilterIndex;
  if (index == 0) return;
  // The hook calls this for notifications of other kinds too; an unchanged entry keeps its format
  // object and the options set in it.
  if (format_ != nullptr && index == current_filter_index_) return;
  current_filter_index_ = index;
  if (format_ != nullptr) format_->Release();
  format_ = nullptr;
  FileTypeCatalog& catalog = *context_.catalog;
  // With the wallpaper entry the filter holds one entry more than the still types: it has no
  // format object of its own.
  if (!wallpaper_ || index < catalog.Count()) format_ = catalog.GetFormat(index - 1);
  CopyText(default_extension_, format_ != nullptr ? catalog.GetExt(index - 1) : std::string("BMP"));
  // The hook's window is a child of the file dialog, so the message goes to its parent.
  if (hook_window_ != nullptr)
    SendMessageA(GetParent(hook_window_), CDM_SETDEFEXT, 0, reinterpret_cast<LPARAM>(default_extension_.data()));
}

void CFotrixFileDialog::EnableAdvanced(HWND child) {
  // A missing format, or one that refuses its options, reads as kind 0 and disables the button, as
  // kind 3 does.
  const std::int32_t kind = format_ != nullptr ? ReadOptionsRecord(format_).category : 0;
  ::EnableWindow(GetDlgItem(child, kAdvancedButton), kind != 0 && kind != 3);
}

void CFotrixFileDialog::RunAdvancedOptions() {
  if (format_ == nullptr) return;
  // Read before anything is changed, so that leaving the options dialog without accepting can put
  // it back.
  PixvertOptions before = ReadOptionsRecord(format_);
  FileTypeCatalog& catalog = *context_.catalog;
  if (before.category != 0) {
    PixvertOptions* remembered = catalog.RecordForFormat(format_);
    if (remembered != nullptr && remembered->size == kOptionsFullSize) format_->SetOptions(remembered);
    // The depth is applied after the remembered options, so it acts on them instead of being
    // replaced by them.
    ApplyDepth(format_, context_.image_bit_depth);
  }
  const HRESULT answer = context_.run_options_dialog ? context_.run_options_dialog(format_, picture_) : E_ABORT;
  // Only S_OK accepts: other success codes, and a missing options dialog (E_ABORT), restore the
  // earlier options.
  if (answer == 0) catalog.ReadOptions(format_);
  else format_->SetOptions(&before);
}

UINT_PTR CALLBACK CFotrixFileDialog::HookProc(HWND child, UINT message, WPARAM wparam, LPARAM) {
  CFotrixFileDialog* dialog = open_save_as;
  if (dialog == nullptr) return 0;
  // The system calls this procedure directly, so the module state is switched for the library code
  // and resources used below.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  // Stored before the handlers run, because `OnTypeChange` needs it to reach the file dialog.
  dialog->hook_window_ = child;
  if (message == WM_NOTIFY && GetDlgItem(GetParent(child), kFileTypeList) != nullptr) {
    dialog->OnTypeChange();
    dialog->EnableAdvanced(child);
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(static_cast<DWORD_PTR>(wparam)) == kAdvancedButton) {
    dialog->RunAdvancedOptions();
    // A nonzero answer tells the file dialog that the hook has dealt with the message.
    return 1;
  }
  return 0;
}

// ---- The sound and set-up dialogs -------------------------------------------------------

CFotrixWaveDialog::CFotrixWaveDialog(BOOL open, const char* default_extension, const char* file_name, DWORD flags,
                                     const char* filter, CWnd* parent)
    : CFileDialog(open, default_extension, file_name, flags, filter, parent) {}

int CFotrixWaveDialog::Run(CString&, IPixvertFormat4**, const char*) {
  // The filter is a list of name and pattern pairs ended by two zero bytes, the second being the
  // literal's own. It is static because the dialog record keeps the pointer.
  static constexpr char kFilter[] = "Sound File (*.WAV)\0*.WAV\0All Files\0*.*\0";
  m_ofn.lpstrFilter = kFilter;
  return static_cast<int>(DoModal());
}

INT_PTR CSetupDlg::DoModal() {
  char current[MAX_PATH] = {};
  // Without a folder to return to, the dialog is not shown and the answer is 0.
  if (GetCurrentDirectoryA(sizeof current, current) == 0) return 0;
  m_ofn.lpstrInitialDir = install_folder_.c_str();
  const INT_PTR result = CFileDialog::DoModal();
  m_ofn.lpstrInitialDir = nullptr;
  // Browsing can move the process's current folder, so the earlier one is restored whatever the
  // answer was.
  SetCurrentDirectoryA(current);
  return result;
}

}  // namespace fotrix
