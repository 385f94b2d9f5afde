/*
 * Previews a save by doing it: a copy of the picture is stored through a separate translator,
 * loaded again and handed to a picture view. SetSource prepares the copy, the translator and the
 * memory stream; UpdatePreview then runs Stage, which saves and calls ReadBack, and passes the
 * result to ShowPicture. The listener turns an options change into UpdatePreview and hands out the
 * size and time which that run left behind. Until SetSource has supplied its objects and Init has
 * set loaded_, an update returns S_OK and does nothing.
 */
#include "preview/preview_sub_panel.h"

#include <array>

#include "object/release.h"
#include "object/resource_texts.h"
#include "pixvert/manager.h"
#include "pixvert/results.h"
#include "view/picture_view.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/timing.h"

namespace pixoptions {
namespace {

constexpr LONG kMargin = 10;
constexpr LONG kCapabilityStream = 2;
constexpr DWORD kReadBackFormat = 0x400;
// The name the translator stores under when its files live in memory.
constexpr const char* kStreamName = "temp.bmp";


// A private file for a translator that only writes files: made empty in the temporary folder
// with a unique name, and removed when the staging is over.
class StagingFile {
 public:
  // A failure leaves path_ empty, which Stage takes as the sign that there is no file to store
  // into.
  StagingFile() {
    std::array<char, MAX_PATH> folder{};
    const DWORD length = GetTempPathA(static_cast<DWORD>(folder.size()), folder.data());
    // GetTempPathA answers 0 on failure and the size it needs when the buffer is too short, so
    // both cases leave the folder unusable.
    if (length == 0 || length >= folder.size()) return;
    std::array<char, MAX_PATH> name{};
    // With 0 as the unique number Windows picks the number itself and creates the file, which
    // reserves the name.
    if (GetTempFileNameA(folder.data(), "pxo", 0, name.data()) != 0) path_ = name.data();
  }
  ~StagingFile() {
    if (!path_.empty()) DeleteFileA(path_.c_str());
  }
  // A copy would hold the same path and delete the file while the other object still needs it.
  StagingFile(const StagingFile&) = delete;
  StagingFile& operator=(const StagingFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

// Even IUnknown is refused, but the output is nulled so that the caller is not left with a stale
// pointer.
HRESULT PixPreviewListener::QueryInterface(REFIID, void** out) {
  if (out != nullptr) *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT PixPreviewListener::OptionsChanged(PixvertOptions* record) { return owner_.UpdatePreview(record); }

// Both numbers are 0 before the first preview. The time belongs to the creation of the view and
// does not change when later pictures replace the first.
HRESULT PixPreviewListener::GetResult(LONG* size, LONG* milliseconds) {
  if (size == nullptr || milliseconds == nullptr) return E_INVALIDARG;
  *size = owner_.staged_size();
  *milliseconds = owner_.first_display_ms();
  return S_OK;
}

// The controls must exist before Build, which sets the label's text and adds all three to the
// panel. Build runs here because the base constructor could not reach this class's overrides.
PixPreviewSubPanel::PixPreviewSubPanel() : PixOptionsSubPanel(530, 550) {
  label_.CreateLabel();
  zoom_actual_.CreateButton();
  zoom_fit_.CreateButton();
  Build();
}

// Defined here, where PictureView is a complete type; the header only declares it, and unique_ptr
// needs the full type to destroy it.
PixPreviewSubPanel::~PixPreviewSubPanel() {
  if (view_) view_->Close();
  view_.reset();
  ReleaseAndClear(stream_);
  ReleaseAndClear(fresh_format_);
  ReleaseAndClear(clone_);
}

void PixPreviewSubPanel::AddControls() {
  holder_.AddControl(label_);
  holder_.AddControl(zoom_actual_);
  holder_.AddControl(zoom_fit_);
}

void PixPreviewSubPanel::LoadStrings() {
  const ResourceTexts texts;
  if (auto text = texts.Text(94)) label_.SetText(text->c_str());
}

void PixPreviewSubPanel::Init() {
  PixOptionsSubPanel::Init();
  // Both buttons report to this object in the same role, so the ids set below are what
  // OnControlEvent tells them apart by.
  for (PixOptionsControlSink* button : {&zoom_actual_, &zoom_fit_}) {
    button->set_owner(this);
    button->set_role(SinkRole::kZoomButton);
  }
  zoom_actual_.set_id(1);
  zoom_fit_.set_id(2);
  if (preview_enabled_) {
    // Without a clone there is nothing to zoom, so the buttons start in state 0x60; SetSource puts
    // them in state 0 later.
    const DWORD state = clone_ != nullptr ? 0 : 0x60;
    zoom_actual_.SetState(state, 0x1E8);
    zoom_fit_.SetState(state, 0x1E8);
  }
  if (label_.control() != nullptr) {
    const POINT at{10, 10};
    label_.control()->SetPosition(&at);
  }
}

HRESULT PixPreviewSubPanel::OnControlEvent(SinkEvent event, PixOptionsControlSink& holder, INorvControl*) {
  if (event != SinkEvent::kClick) return E_NOTIMPL;
  // A click before the first preview finds no view and is still answered with S_OK.
  if (view_) {
    if (holder.id() == 1) view_->ActualSize();
    if (holder.id() == 2) view_->Fit();
  }
  return S_OK;
}

// The given format supplies just its key; the settings go to the translator the manager returns
// for that key. A translator that can't be had leaves fresh_format_ null, and UpdatePreview then
// does nothing.
HRESULT PixPreviewSubPanel::SetSource(IPixvertImage* picture, IPixvertFormat* format) {
  if (picture == nullptr || format == nullptr) return E_INVALIDARG;
  // The calls below overwrite these pointers, so the references from an earlier source have to be
  // dropped first.
  ReleaseAndClear(clone_);
  ReleaseAndClear(fresh_format_);
  picture->Clone(&clone_);
  DWORD key = 0;
  if (SUCCEEDED(format->GetFormatKey(&key))) {
    IPixvertManager4* manager = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertManager4,
                                   reinterpret_cast<void**>(&manager))) &&
        manager != nullptr) {
      if (FAILED(manager->GetFormatForKey4(key, &fresh_format_))) fresh_format_ = nullptr;
      manager->Release();
    }
  }
  // The stream is created once and kept for later sources.
  if (stream_ == nullptr &&
      FAILED(CoCreateInstance(CLSID_MemoryStream, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertMemoryStream,
                              reinterpret_cast<void**>(&stream_))))
    stream_ = nullptr;
  // Cleared for each source, since the previous translator may have taken the stream while this
  // one may not. Capabilities of 3 give 3 & 2 = 2 and select the stream; 1 gives 0 and selects the
  // temporary file.
  uses_stream_ = false;
  if (fresh_format_ != nullptr && stream_ != nullptr) {
    LONG capabilities = 0;
    if (SUCCEEDED(fresh_format_->GetCapabilities(&capabilities)) && (capabilities & kCapabilityStream) != 0) {
      fresh_format_->SetStream(stream_);
      uses_stream_ = true;
    }
  }
  zoom_actual_.SetState(0, 0x1E8);
  zoom_fit_.SetState(0, 0x1E8);
  return S_OK;
}

// The first attempt uses the buffer kept from earlier calls. If it is too small, LoadEx reports
// the size it needs, the buffer grows and the load is repeated once.
HRESULT PixPreviewSubPanel::ReadBack(const char* name, IPixvertImage2** read_back) {
  DWORD size = static_cast<DWORD>(read_back_buffer_.size());
  HRESULT hr = fresh_format_->LoadEx(name, kReadBackFormat, read_back, nullptr, &read_back_header_,
                                     read_back_buffer_.empty() ? nullptr : read_back_buffer_.data(), &size);
  if (hr == PIXVERT_E_BUFFER_TOO_SMALL) {
    // The repeated call writes this pointer again, so an object left by the first attempt would
    // leak.
    if (*read_back != nullptr) ReleaseAndClear(*read_back);
    // Rounds up to a multiple of 16: 1000 becomes 1015 / 16 = 63, times 16 = 1008, while 1008
    // stays 1008.
    read_back_buffer_.assign((static_cast<std::size_t>(size) + 15) / 16 * 16, 0);
    size = static_cast<DWORD>(read_back_buffer_.size());
    hr = fresh_format_->LoadEx(name, kReadBackFormat, read_back, nullptr, &read_back_header_,
                               read_back_buffer_.data(), &size);
  }
  return hr;
}

HRESULT PixPreviewSubPanel::Stage(IPixvertFormatInfo* info, PixvertOptions* record, IPixvertImage2** read_back) {
  // The settings have to reach the translator before Save4, or the stored picture would not
  // reflect the record.
  fresh_format_->SetEditFlag(1);
  info->SetCompressionValue(record->compressionValue);
  fresh_format_->SetCompression(record->compressionChoice);
  if (uses_stream_) {
    HRESULT hr = fresh_format_->Save4(kStreamName, clone_, 0);
    return FAILED(hr) ? hr : ReadBack(kStreamName, read_back);
  }
  // A translator that only writes files stores into a private file of its own, never into a
  // file of the user's.
  const StagingFile file;
  if (file.path().empty()) return E_FAIL;
  HRESULT hr = fresh_format_->Save4(file.path().c_str(), clone_, 0);
  // The load finishes before the destructor of file runs, so the temporary file is still there to
  // be read.
  return FAILED(hr) ? hr : ReadBack(file.path().c_str(), read_back);
}

HRESULT PixPreviewSubPanel::UpdatePreview(PixvertOptions* record) {
  if (stream_ == nullptr || !loaded_ || clone_ == nullptr || fresh_format_ == nullptr || record == nullptr) return S_OK;
  IPixvertFormatInfo* info = nullptr;
  if (FAILED(fresh_format_->QueryInterface(IID_IPixvertFormatInfo, reinterpret_cast<void**>(&info))) ||
      info == nullptr)
    return S_OK;
  // Starts as null because Stage can fail before anything is loaded.
  IPixvertImage2* read_back = nullptr;
  const HRESULT hr = Stage(info, record, &read_back);
  // Tested apart from hr, so a picture returned along with a failure is still released, though not
  // shown.
  if (read_back != nullptr) {
    ULARGE_INTEGER stored{};
    // The property is written as 64 bits and narrowed to LONG; a failed query gives 0.
    staged_size_ = SUCCEEDED(read_back->GetProperty(PROP_SOURCE_SIZE, &stored)) ? static_cast<LONG>(stored.QuadPart) : 0;
    if (SUCCEEDED(hr)) ShowPicture(read_back);
    read_back->Release();
  }
  info->Release();
  return hr;
}

// The first successful call creates the view's window, and later calls just swap the picture. A
// failed Start leaves created_ false, so the next preview tries again.
void PixPreviewSubPanel::ShowPicture(IPixvertImage* read_back) {
  if (!view_) view_ = std::make_unique<PictureView>();
  if (created_) {
    view_->SetPicture(read_back);
    return;
  }
  const DWORD started = GetTickCount();
  // A top of 0 means the rectangle has not been read yet; afterwards the kept one is reused.
  if (panel_rect_.top == 0 && holder_.control() != nullptr) holder_.control()->GetRect(&panel_rect_);
  RECT button{};
  zoom_actual_.GetRect(&button);
  RECT dialog{};
  if (dialog_ != nullptr) GetWindowRect(dialog_, &dialog);
  PictureViewCreateInfo create{};
  DWORD options = kViewNoEffect;
  create.flags = 0xCF;
  // Subtracting the dialog's corner makes the position relative to it: a panel at 200 in a dialog
  // at 150 gives 10 + 200 - 150 = 60.
  create.x = kMargin + panel_rect_.left - dialog.left;
  create.y = kMargin + panel_rect_.top - dialog.top;
  // Leaves a margin on both sides and room for the button column: a panel 530 wide with buttons of
  // 60 gives 530 - 20 - 60 = 450.
  create.width = (panel_rect_.right - panel_rect_.left) - 2 * kMargin - (button.right - button.left);
  create.height = (panel_rect_.bottom - panel_rect_.top) - 2 * kMargin;
  create.parent = dialog_;
  create.style = WS_CHILD;
  create.picture_object = read_back;
  create.option_word = &options;
  if (SUCCEEDED(view_->Start(&create, false))) created_ = true;
  // Unsigned subtraction keeps the difference right even if the tick count wraps in between.
  first_display_ms_ = static_cast<LONG>(GetTickCount() - started);
}

}  // namespace pixoptions
