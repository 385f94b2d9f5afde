/*
 * Builds the options object, keeps what the caller sets, and runs one modal dialog on it. The
 * setters store values or pass them to the colour and preview parts, so they belong before Run.
 * Run takes its own references to the format and picture, decides whether a preview is possible,
 * derives the dialog's size from the panel path and then stays in RunModal until the dialog ends.
 * The panel steps that build and fill the dialog read the record, format, bitmap and listeners
 * left here.
 */
#include "object/pix_options_ui.h"

#include <new>

#include "object/panel_choice.h"
#include "object/release.h"
#include "win/errors.h"

namespace pixoptions {

PixOptionsUI::PixOptionsUI(IUnknown* outer, HRESULT* hr) : ComUtilsObject(outer, hr) {
  brand_.CreateLabel();
  for (auto& panel : sub_panels_) panel.CreatePanel();
  for (PixOptionsControlSink* label : {&depth_section_, &quality_section_, &naming_section_, &file_name_label_,
                                       &left_label_, &picture_size_, &size_value_, &size_caption_, &type_label_,
                                       &sample_label_, &quality_label_})
    label->CreateLabel();
  for (auto& toggle : toggles_) toggle.CreateButton();
  for (auto& label : toggle_labels_) label.CreateLabel();
  quality_slider_.CreateSlider();
  quality_number_.CreateDigitBox();
  compression_button_.CreateButton();
  depth_button_.CreateButton();
  SetDefaultPanelFile();
  // 0x01 + 0x02 + 0x04 + 0x08 = 0x0F, so the preview and the file name stay hidden until a caller
  // sets 0x10 or 0x20.
  SetShowFlags(kShowQuality | kShowDepth | kShowNaming | kShowColour);
}

// The timer stops first, so no tick can meet a reference already let go. record_ and bitmap_ are
// plain pointers and are not freed.
PixOptionsUI::~PixOptionsUI() {
  dialog_.StopTimer();
  ReleaseAndClear(option_list_);
  ReleaseAndClear(format_);
  ReleaseAndClear(picture_);
  ReleaseAndClear(listener_);
}

ComUtilsObject* PixOptionsUI::CreateObject(IUnknown* outer, HRESULT* hr) {
  auto* object = new (std::nothrow) PixOptionsUI(outer, hr);
  if (object == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
  return object;
}

HRESULT PixOptionsUI::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  // With several base classes, the cast picks the address of the IPixvertOptionsUI part, which is
  // what a caller's interface pointer must hold.
  if (riid == IID_IPixvertOptionsUI) return ComUtilsGetInterface(static_cast<IPixvertOptionsUI*>(this), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(riid, ppv);
}

void PixOptionsUI::SetDefaultPanelFile() { dialog_.set_panel_path(DefaultPanelFile()); }

HRESULT PixOptionsUI::SetPanelFile(const char* panelFile) {
  if (panelFile == nullptr)
    SetDefaultPanelFile();
  else
    dialog_.set_panel_path(PanelFileFor(panelFile));
  return S_OK;
}

HRESULT PixOptionsUI::SetMode(LONG mode) {
  // Exactly 1 switches the mode on; 3 leaves it off, whereas SetAutoFlag tests the lowest bit and
  // takes 3 as on.
  mode_ = mode == 1;
  return S_OK;
}

HRESULT PixOptionsUI::SetOptionsRecord(PixvertOptions* record) {
  // Kept by pointer and edited in place, so the record must outlive the dialog. The colour and
  // preview parts get the same pointer and must change together with it.
  record_ = record;
  colour_.SetRecord(record);
  preview_.SetRecord(record);
  return S_OK;
}

HRESULT PixOptionsUI::SetShowFlags(LONG flags) {
  // Flags 0x05 set show_[0] and show_[2] and clear the other four; bits above 0x20 are ignored.
  for (std::size_t bit = 0; bit < show_.size(); ++bit) show_[bit] = (flags & (1L << bit)) != 0;
  return S_OK;
}

HRESULT PixOptionsUI::SetAutoFlag(LONG flag) {
  auto_ = (flag & 1) != 0;
  return S_OK;
}

HRESULT PixOptionsUI::SetPreviewPair(LONG width, LONG height) { return preview_.SetSize(width, height); }

HRESULT PixOptionsUI::SetOwnerValue(LONG milliseconds) {
  update_interval_ = static_cast<UINT>(milliseconds);
  return S_OK;
}

void PixOptionsUI::set_format_for_tests(IPixvertFormat* format) {
  if (format != nullptr) format->AddRef();
  ReleaseAndClear(format_);
  format_ = format;
}

// A null format or image leaves the one already held in place but turns the preview off. The
// result is RunModal's value as an HRESULT.
HRESULT PixOptionsUI::Run(IPixvertFormat* format, IPixvertImage* image, IUnknown* listener) {
  preview_enabled_ = true;
  if (format != nullptr) {
    // AddRef comes before the release, so passing the format already held cannot destroy it in
    // between.
    format->AddRef();
    ReleaseAndClear(format_);
    format_ = format;
    LONG capabilities = 0;
    if (SUCCEEDED(format_->GetCapabilities(&capabilities)) && (capabilities & 1) != 0) preview_enabled_ = false;
  } else {
    preview_enabled_ = false;
  }
  if (image != nullptr) {
    image->AddRef();
    ReleaseAndClear(picture_);
    picture_ = image;
    bitmap_ = nullptr;
    if (FAILED(picture_->GetSNorvBitMap(&bitmap_))) bitmap_ = nullptr;
  } else {
    preview_enabled_ = false;
  }
  // The listener is asked for no interface: it has the listener's shape.
  ReleaseAndClear(listener_);
  listener_ = static_cast<PixOptionsListener*>(listener);
  if (listener_ != nullptr) listener_->AddRef();
  if (bitmap_ != nullptr && bitmap_->header != nullptr) depth_flag_ = DepthFlagFromBits(bitmap_->header->biBitCount);
  const PanelSize size = PanelSizeFromPath(dialog_.panel_path());
  preview_.set_preview_enabled(preview_enabled_);
  if (preview_enabled_) {
    preview_listener_ = preview_.listener();
    preview_.SetSource(picture_, format_);
  } else {
    preview_listener_ = nullptr;
  }
  if (test_preview_listener_ != nullptr) preview_listener_ = test_preview_listener_;
  // A panel naming 800x600 opens at 760 x 560; one naming no size opens at 600 x 440.
  const INT_PTR result = dialog_.RunModal(nullptr, size.width - 40, size.height - 40);
  dialog_.StopTimer();
  ReleaseAndClear(listener_);
  return static_cast<HRESULT>(result);
}

bool PixOptionsUI::section_label_shown(int which) const {
  switch (which) {
    case kShowQuality: return quality_section_.shown();
    case kShowDepth: return depth_section_.shown();
    case kShowNaming: return naming_section_.shown();
    case kShowFileName: return file_name_label_.shown();
    default: return false;
  }
}

bool PixOptionsUI::sub_panel_shown(int n) const {
  switch (n) {
    case 1:
    case 2:
    case 3: return sub_panels_[static_cast<std::size_t>(n - 1)].shown();
    default: return false;
  }
}

}  // namespace pixoptions
