// The adjust page: nine colour values on sliders behind tab labels, the pending size and depth,
// crop and zoom in the power preview, and applying all of it to the control.
#include <cstdio>

#include "ui/panel_window.h"
#include "ui/text_format.h"
#include "win/user.h"

namespace fotrix {
namespace {

using namespace ui;

constexpr DWORD kDown = ctlkit::kStateOn;
constexpr long kLinkValue = 5;
constexpr int kRows = 9;
// The properties of the rows, from tab 44 to tab 60.
constexpr UiProperty kRowProperty[kRows] = {UiProperty::kSaturation, UiProperty::kBrightness, UiProperty::kContrast,
                                            UiProperty::kGamma,      UiProperty::kSharpness,  UiProperty::kTint,
                                            UiProperty::kRed,        UiProperty::kGreen,      UiProperty::kBlue};
// Tint first, then the rest in the table's order: the order resets and reopened snaps apply.
constexpr int kResetOrder[kRows] = {5, 0, 1, 2, 3, 4, 6, 7, 8};
constexpr int kTabRowsLeft = 350;
constexpr int kTabRowsRight = 433;
constexpr int kTabRowsTop = 83;
constexpr int kTabRowHeight = 19;

// Labels take the even ids and sliders the odd ones: row 3 gives tab 44 + 6 = 50 and slider 51,
// and RowOfTab(50) brings back 3.
constexpr int TabOfRow(int row) { return kFirstTab + 2 * row; }
constexpr int SliderOfRow(int row) { return TabOfRow(row) + 1; }
constexpr int RowOfTab(int tab) { return (tab - kFirstTab) / 2; }

struct PictureSize {
  int width, height;
};
// Indexed by popup item number, so the order must match the strings BuildControls adds for
// kPictureSizeChoice: seven fixed sizes as items 0 to 6, then the custom entry as item 7.
constexpr PictureSize kSizes[] = {{160, 120}, {320, 240},  {640, 480},   {800, 600},
                                  {1024, 768}, {1280, 1024}, {1500, 1125}};
constexpr int kCustomSizeItem = 7;
constexpr int kDepths[] = {4, 8, 16, 24};

// The last tab row under the pointer, shared by every panel of the process; -1 for none.
int g_hovered_tab = 0;

}  // namespace

int FotrixPanelWindow::hovered_tab() const { return g_hovered_tab; }

// Makes tab the selected one and hands the value box over to its slider. An id outside 44 to 60 is
// refused before anything changes, which is what stops StepTab at both ends instead of wrapping:
// 60 + 2 gives false.
bool FotrixPanelWindow::SelectTab(int tab) {
  if (tab < kFirstTab || tab > kLastTab) return false;
  SetState(current_tab_, 0, kDown);
  current_tab_ = tab;
  SetState(tab, kDown, kDown);
  INorvControl* slider = control(tab + 1);
  INorvControl* box = control(kTabValueBox);
  if (slider != nullptr && box != nullptr) {
    box->SetInt(slider->GetInt());
    slider->SetLink(box, kLinkValue);
  }
  return true;
}

// The tab indicators `shown` over the others, and tab's value in its label's format on the
// status line until the status timer brings the graphic back.
void FotrixPanelWindow::ShowValueOf(int tab, const std::vector<int>& shown) {
  // Ids 135 to 151 are hidden first, the wanted ones included, and those in shown are then put
  // back; the other order would hide them again. tab also picks the format by row, so it must be a
  // real tab id.
  std::vector<int> indicators;
  for (int id = kFirstTabIndicator; id <= kLastTabIndicator; ++id) indicators.push_back(id);
  ShowHide({}, indicators);
  ShowHide(shown, {});
  INorvControl* slider = control(tab + 1);
  const long value = slider != nullptr ? slider->GetInt() : 0;
  ShowHide({kStatusText}, {kStatusGraphic});
  control_.StartStatusTimer();
  status_graphic_shown_ = false;
  SetStatusLabel(FormatNumber(tab_formats_[std::size_t(RowOfTab(tab))], value), 1);
  ShowTabLabels();
}

// The labels arrive holding formats with a % sign, but ShowTabLabels overwrites them with finished
// values. The formats are therefore kept in tab_formats_, and this has to read a label before its
// text is first replaced.
void FotrixPanelWindow::ReadTabFormats() {
  for (int row = 0; row < kRows; ++row) {
    const std::string text = ControlText(control(TabOfRow(row)));
    // A label that already shows its value keeps the format it came with.
    if (text.find('%') != std::string::npos || tab_formats_[std::size_t(row)].empty())
      tab_formats_[std::size_t(row)] = text;
  }
}

void FotrixPanelWindow::ShowTabLabels() {
  for (int row = 0; row < kRows; ++row) {
    INorvControl* label = control(TabOfRow(row));
    INorvControl* slider = control(SliderOfRow(row));
    if (label == nullptr || slider == nullptr) continue;
    const std::string text = FormatNumber(tab_formats_[std::size_t(row)], slider->GetInt());
    if (ControlText(label) != text) SetText(TabOfRow(row), text);
  }
}

// current_tab_ must hold a tab here. OnAdjustClick and the arrow keys test for 0 first, since
// ShowValueOf would otherwise index the formats with a negative row.
void FotrixPanelWindow::ShowTabValue() { ShowValueOf(current_tab_, {current_tab_ + 91}); }

void FotrixPanelWindow::ShowHoverValue(int tab) { ShowValueOf(tab, {current_tab_ + 91, kHoverIndicator}); }

// Apart from crop and zoom, parity alone decides what was pressed: even is a tab label, odd a
// slider whose tab is id - 1. There is no range check, so the caller must pass just those ids.
HRESULT FotrixPanelWindow::OnAdjustDown(long id) {
  if (id == kAdjustCrop || id == kAdjustZoom) {
    const bool crop = id == kAdjustCrop;
    // Crop and zoom exclude each other, so the other button comes up and the other mode ends
    // before the new one starts. OnAdjustClick ends the pressed button's own mode.
    SetState(crop ? kAdjustZoom : kAdjustCrop, 0, kDown);
    if (power_preview_ != nullptr) {
      if (crop) {
        power_preview_->SetZoomMode(false);
        power_preview_->SetCropMode(true);
      } else {
        power_preview_->SetCropMode(false);
        power_preview_->SetZoomMode(true);
      }
    }
    return S_OK;
  }
  if ((id & 1) == 0) {
    if (current_tab_ != 0) {
      current_tab_ = int(id);
      INorvControl* slider = control(int(id) + 1);
      if (INorvControl* box = control(kTabValueBox); box != nullptr && slider != nullptr) box->SetInt(slider->GetInt());
    }
    return S_OK;
  }
  current_tab_ = int(id) - 1;
  // While this flag is set OnHover leaves the tab rows alone, so a drag across them does not
  // replace the dragged slider's value on the status line.
  slider_dragging_ = true;
  ShowTabValue();
  if (INorvControl* box = control(kTabValueBox); box != nullptr && control(int(id)) != nullptr)
    control(int(id))->SetLink(box, kLinkValue);
  if (id == 51) SetState(48, 0, 0x8 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200);
  return S_OK;
}

HRESULT FotrixPanelWindow::OnAdjustClick(long id) {
  switch (id) {
    case kTabValueBox:
      // A value typed into the box moved its slider.
      ShowTabLabels();
      if (current_tab_ != 0 && power_preview_ != nullptr) {
        ShowTabValue();
        if (INorvControl* box = control(kTabValueBox))
          power_preview_->SetColourValue(RowOfTab(current_tab_), int(box->GetInt()));
      }
      return S_OK;
    case kAdjustProcess:
      control_.FinishRecording();
      ApplyAndProcess();
      return S_OK;
    case kAdjustReset: ResetAdjustments(); return S_OK;
    case kAdjustCrop:
      if (power_preview_ != nullptr) power_preview_->SetCropMode(false);
      return S_OK;
    case kAdjustZoom:
      if (power_preview_ != nullptr) power_preview_->SetZoomMode(false);
      return S_OK;
    // Both choosers return 1, which as an HRESULT is S_FALSE, a success code, even when no new
    // value was taken.
    case kPictureSizeChoice: return ChoosePictureSize();
    case kBitDepthChoice: return ChooseBitDepth();
    default: return E_NOTIMPL;
  }
}

HRESULT FotrixPanelWindow::OnHover(INorvControl*) {
  POINT point{};
  GetCursorPos(&point);
  ScreenToClient(window_, &point);
  if (!slider_dragging_ && current_page_ == kPageAdjust) {
    if (point.x > kTabRowsLeft && point.x < kTabRowsRight) {
      // Forgetting the last tab on the top edge makes the first row's value show again even if it
      // was the last one hovered.
      if (point.y == kTabRowsTop) g_hovered_tab = -1;
      // Truncating toward zero: the band just above the first row counts as that row too.
      const int row = (point.y - kTabRowsTop) / kTabRowHeight;
      // y = 101 gives 18 / 19 = 0, tab 44; y = 253 gives 170 / 19 = 8, tab 60; y = 254 gives 9,
      // past the last row, and so no tab.
      const int tab = row >= 0 && row < kRows ? TabOfRow(row) : -1;
      if (tab != g_hovered_tab && tab != -1) ShowHoverValue(tab);
      g_hovered_tab = tab;
    } else {
      g_hovered_tab = -1;
    }
  }
  NoteActivityAt(point);
  return E_FAIL;
}

void FotrixPanelWindow::StepTab(int step) {
  if (!SelectTab(current_tab_ + step)) return;
  ShowTabValue();
  control_.StartStatusTimer();
}

void FotrixPanelWindow::OnKeyDown(WPARAM key, LPARAM) {
  switch (key) {
    case VK_TAB: StepTab((GetKeyState(VK_CONTROL) & 0x8000) != 0 ? -2 : 2); break;
    case VK_UP: StepTab(-2); break;
    case VK_DOWN: StepTab(2); break;
    case VK_LEFT:
    case VK_RIGHT:
      if (current_tab_ != 0) {
        if (INorvControl* slider = control(current_tab_ + 1)) slider->SetInt(slider->GetInt() + (key == VK_LEFT ? -1 : 1));
        ShowTabValue();
      }
      break;
    default: break;
  }
}

// With a preview the slider is not set here, so ResetAdjustments and ApplySnapSettings set it
// themselves; without one it is set directly. The value box follows just when the row's tab is the
// current one.
void FotrixPanelWindow::ShowColourValue(int row, int value) {
  if (power_preview_ != nullptr) power_preview_->SetColourValue(row, value);
  if (current_tab_ == TabOfRow(row))
    if (INorvControl* box = control(kTabValueBox)) box->SetInt(value);
  if (power_preview_ == nullptr)
    if (INorvControl* slider = control(SliderOfRow(row))) slider->SetInt(value);
  ShowTabLabels();
}

// A depth other than 4, 8 or 16 is shown as the last item, yet bit_depth_ keeps the number as
// given: 32 shows item 3 and stores 32.
void FotrixPanelWindow::ShowBitDepth(int bits) {
  bit_depth_ = bits;
  ShowChoiceItem(kBitDepthChoice, kPopupBitDepth, bits == 4 ? 0 : bits == 8 ? 1 : bits == 16 ? 2 : 3);
}

void FotrixPanelWindow::ShowSizeBy(int width, int height) {
  char text[64];
  std::snprintf(text, sizeof text, "%d by %d", width, height);
  SetText(kPictureSizeChoice, text);
}

// A zero leaves that side as it was: with 320 by 240 pending, (640, 0) gives 640 by 240.
void FotrixPanelWindow::ShowPictureSize(int width, int height) {
  if (width != 0) picture_width_ = width;
  if (height != 0) picture_height_ = height;
  SetText(kPictureSizeChoice,
          std::to_string(picture_width_) + " " + ResourceText(34) + " " + std::to_string(picture_height_));
}

int FotrixPanelWindow::ChoosePictureSize() {
  const int sel = TrackChoice(popup(kPopupPictureSize), kPictureSizeChoice);
  int width = 0, height = 0;
  if (sel >= 0 && sel < kCustomSizeItem) {
    width = kSizes[sel].width;
    height = kSizes[sel].height;
  } else if (sel == kCustomSizeItem) {
    // The dialog starts from the pending size and is told whether that is 4:3 by whole-number
    // products: 640 * 3 equals 480 * 4, but for 1280 by 1024 it is 3840 against 4096.
    width = picture_width_;
    height = picture_height_;
    if (!control_.AskCustomSize(&width, &height, width * 3 == height * 4)) return 1;
  } else {
    return 1;
  }
  // For AVI a real change of size needs consent, asked before ShowPictureSize so that a refusal
  // leaves the pending size intact.
  if (control_.SaveFileType() == "AVI" && (width != picture_width_ || height != picture_height_) &&
      !control_.ConfirmDiscard(kConfirmMovieFormat))
    return 1;
  ShowPictureSize(width, height);
  if (power_preview_ != nullptr) power_preview_->SetOutputSize(width, height);
  return 1;
}

int FotrixPanelWindow::ChooseBitDepth() {
  const int sel = TrackChoice(popup(kPopupBitDepth), kBitDepthChoice);
  if (sel < 0 || sel > 3) return 1;
  const int depth = kDepths[sel];
  // The tests run in this order so that the question comes up just for an AVI file and a different
  // depth. Unlike the size, which waits for ApplyAdjustments, the depth goes to the control at
  // once.
  if (control_.SaveFileType() != "AVI" || depth == bit_depth_ || control_.ConfirmDiscard(kConfirmMovieFormat)) {
    bit_depth_ = depth;
    ShowBitDepth(depth);
    control_.Set(UiProperty::kImageBitDepth, depth);
  }
  return 1;
}

void FotrixPanelWindow::ApplyAdjustments() {
  control_.Set(UiProperty::kImageWidth, picture_width_);
  control_.Set(UiProperty::kImageHeight, picture_height_);
  control_.Set(UiProperty::kImageBitDepth, bit_depth_);
  // With no crop button the control's crop is left alone. With the button up it is zeroed; with it
  // down the margins come from the preview, and without a preview the old ones stay.
  if (control(kAdjustCrop) != nullptr) {
    if (!IsCropOn()) {
      for (UiProperty crop : {UiProperty::kCropLeft, UiProperty::kCropTop, UiProperty::kCropRight,
                              UiProperty::kCropBottom})
        control_.Set(crop, 0);
      control_.ClearDeviceCrop();
    } else if (power_preview_ != nullptr) {
      int left = 0, top = 0, right = 0, bottom = 0;
      power_preview_->GetCropMargins(&left, &top, &right, &bottom);
      control_.Set(UiProperty::kCropLeft, left);
      control_.Set(UiProperty::kCropTop, top);
      control_.Set(UiProperty::kCropRight, right);
      control_.Set(UiProperty::kCropBottom, bottom);
    }
  }
  for (int row = 0; row < kRows; ++row)
    if (INorvControl* slider = control(SliderOfRow(row))) control_.Set(kRowProperty[row], slider->GetInt());
}

void FotrixPanelWindow::ApplyAndProcess() {
  // Nothing is applied while progress is running or the control cannot process. Otherwise the
  // properties go in before the marking and the run, so that the run can use them.
  if (!control_.CanProcess() || progress_running_) return;
  ApplyAdjustments();
  control_.MarkForReprocess();
  RefreshFromControl();
  control_.Process();
}

void FotrixPanelWindow::ResetAdjustments() {
  // The update flag is off while the nine values change and comes back on just if it was on
  // before, ahead of one Refresh at the end. The zeros stay in the panel: no property of the
  // control is set here.
  const bool update = power_preview_ != nullptr && power_preview_->UpdateFlag();
  if (power_preview_ != nullptr) power_preview_->SetUpdateFlag(false);
  for (int row : kResetOrder) {
    ShowColourValue(row, 0);
    if (INorvControl* slider = control(SliderOfRow(row))) slider->SetInt(0);
  }
  ShowTabLabels();
  if (power_preview_ != nullptr) {
    power_preview_->ResetRotationMarkers();
    if (update) power_preview_->SetUpdateFlag(true);
    power_preview_->Refresh();
  }
}

void FotrixPanelWindow::ApplySnapSettings(const SnapSettingsRecord& record) {
  if (power_preview_ != nullptr) power_preview_->SetUpdateFlag(false);
  // Listed in row order, not in the order they are applied; it must match kRowProperty, as both
  // are indexed by row.
  const int values[kRows] = {record.saturation, record.brightness, record.contrast, record.gamma, record.sharpness,
                             record.tint,       record.red,        record.green,    record.blue};
  for (int row : kResetOrder) {
    ShowColourValue(row, values[row]);
    if (INorvControl* slider = control(SliderOfRow(row))) slider->SetInt(values[row]);
  }
  ShowTabLabels();
  if (record.crop_frame_on == 0) {
    SetState(kAdjustCrop, 0, kDown);
  } else {
    SetState(kAdjustCrop, kDown, kDown);
    if (power_preview_ != nullptr)
      power_preview_->SetCropMargins(record.crop_left, record.crop_top, record.crop_right, record.crop_bottom);
  }
  if (power_preview_ != nullptr) power_preview_->SetCropMode(record.crop_frame_on != 0);
  // Comes last because it reads back what was just set: the sliders, the crop button's state and
  // the preview's margins.
  ApplyAdjustments();
}

bool FotrixPanelWindow::IsCropOn() const { return (State(kAdjustCrop) & kDown) != 0; }

}  // namespace fotrix
