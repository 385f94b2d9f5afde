// The capture control's property pages.
#include "dialogs/property_pages.h"

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "win/kernel.h"

namespace fotrix {

namespace {

// Runs four property pages on which the user edits the capture control's settings. Each page fills
// its combo boxes before the base class's own set-up, since an index or text can be selected only
// once the items are there, and DoDataExchange ties each control to a member and mostly to a named
// property. The Adjust page also has logic of its own: its edits and lists write to one another,
// and a text written to an edit raises a new notification, so its handlers depend on the order of
// their steps and on these chains coming to an end.
void FillList(HWND page, int id, std::initializer_list<const char*> items) {
  for (const char* item : items) SendDlgItemMessageA(page, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
}

std::string ItemText(HWND page, int id) {
  // Holds 63 characters and the terminator; longer text is cut, and an empty control gives an
  // empty string.
  char text[64] = {};
  GetDlgItemTextA(page, id, text, sizeof text);
  return text;
}

// The Adjust page's controls.
constexpr int kAdjustmentList = 210;
constexpr int kValueEdit = 220;
// The nine colour edits must keep consecutive ids, for they are addressed as kFirstColourEdit plus
// an index.
constexpr int kFirstColourEdit = 211;
constexpr int kLastColourEdit = 219;
constexpr int kWidthEdit = 204;
constexpr int kHeightEdit = 205;
constexpr int kKeepAspect = 209;
constexpr int kColoursList = 202;
constexpr int kBitDepthEdit = 207;
constexpr int kOptimizePalette = 208;

// The order ties three things together: index 4 is the property Gamma, the edit 215 and the list
// entry "Picture". A change here needs the same change in the list filled by OnInitDialog and in
// the dialog's ids.
constexpr const char* kColourProperties[9] = {"Tint", "Saturation", "Brightness", "Contrast", "Gamma",
                                              "Sharpness", "Red", "Green", "Blue"};
// Parallel to the entries of kColoursList: item 1 is 8 bits and "256" colours.
constexpr const char* kDepthTexts[4] = {"4", "8", "16", "24"};

}  // namespace

// ---- Acquire ----------------------------------------------------------------------------

BOOL CFotrixPropPage::OnInitDialog() {
  FillList(m_hWnd, 230, {"Video Thru Unconnected", "Video Thru Connected", "SVideo Connected"});
  // The list position is the property's value, so the order matters: "High Quality" is SnapMode 2.
  FillList(m_hWnd, 225, {"Moving", "Still", "High Quality", "Highest Quality"});
  return COlePropertyPage::OnInitDialog();
}

void CFotrixPropPage::DoDataExchange(CDataExchange* dx) {
  // The DDP line stands before its DDX line, as in MFC: on loading, the property's value must be
  // in the member before DDX shows it in the control.
  DDP_Check(dx, 227, camera_source_, "CameraSource");
  DDX_Check(dx, 227, camera_source_);
  DDP_Check(dx, 226, color_source_, "ColorSource");
  DDX_Check(dx, 226, color_source_);
  DDP_Check(dx, 229, negative_, "Negative");
  DDX_Check(dx, 229, negative_);
  DDP_CBIndex(dx, 230, termination_, "Termination");
  DDX_CBIndex(dx, 230, termination_);
  DDP_CBIndex(dx, 225, snap_mode_, "SnapMode");
  DDX_CBIndex(dx, 225, snap_mode_);
  DDP_Text(dx, 228, lpt_port_, "LPTPort");
  DDX_Text(dx, 228, lpt_port_);
  // The range check follows the DDX of the same field at once, since it tests the member that DDX
  // has just filled.
  DDV_MinMaxInt(dx, lpt_port_, -1, 1000);
  DDP_Text(dx, 231, preview_time_out_, "PreviewTimeOut");
  DDX_Text(dx, 231, preview_time_out_);
}

// ---- Adjust -----------------------------------------------------------------------------

void CAdjustPpg::DoDataExchange(CDataExchange* dx) {
  for (int i = 0; i < 9; ++i) {
    DDP_Text(dx, kFirstColourEdit + i, colour_values_[i], kColourProperties[i]);
    DDX_Text(dx, kFirstColourEdit + i, colour_values_[i]);
    DDV_MinMaxInt(dx, colour_values_[i], -50, 50);
  }
  // The ids do not follow the order of the sides, so these four are written out one by one.
  DDP_Text(dx, 222, crop_left_, "CropLeft");
  DDX_Text(dx, 222, crop_left_);
  DDP_Text(dx, 224, crop_top_, "CropTop");
  DDX_Text(dx, 224, crop_top_);
  DDP_Text(dx, 221, crop_right_, "CropRight");
  DDX_Text(dx, 221, crop_right_);
  DDP_Text(dx, 223, crop_bottom_, "CropBottom");
  DDX_Text(dx, 223, crop_bottom_);
  DDP_Text(dx, kWidthEdit, image_width_, "ImageWidth");
  DDX_Text(dx, kWidthEdit, image_width_);
  DDP_Text(dx, kHeightEdit, image_height_, "ImageHeight");
  DDX_Text(dx, kHeightEdit, image_height_);
  DDP_Check(dx, kKeepAspect, image_aspect_correct_, "ImageAspectCorrect");
  DDX_Check(dx, kKeepAspect, image_aspect_correct_);
  // The list has no property of its own; the colour count reaches the control through the bit
  // depth edit, which OnColoursChosen keeps in step.
  DDX_CBIndex(dx, kColoursList, colours_index_);
  DDP_Text(dx, kBitDepthEdit, image_bit_depth_, "ImageBitDepth");
  DDX_Text(dx, kBitDepthEdit, image_bit_depth_);
  DDV_MinMaxInt(dx, image_bit_depth_, 1, 24);
  DDP_Check(dx, kOptimizePalette, image_optimized_palette_, "ImageOptimizedPalette");
  DDX_Check(dx, kOptimizePalette, image_optimized_palette_);
}

BOOL CAdjustPpg::OnInitDialog() {
  FillList(m_hWnd, kAdjustmentList,
           {"Tint", "Color", "Brightness", "Contrast", "Picture", "Sharpness", "Red", "Green", "Blue"});
  FillList(m_hWnd, kColoursList, {"16", "256", "65536", "16777216"});
  COlePropertyPage::OnInitDialog();
  // What the page sets up here is the properties' state, not a change of the user's.
  opening_ = true;
  // The value edit opens on the first adjustment, so index, list selection and text are set
  // together.
  adjustment_ = 0;
  SendDlgItemMessageA(m_hWnd, kAdjustmentList, CB_SETCURSEL, 0, 0);
  SetDlgItemTextA(m_hWnd, kValueEdit, std::to_string(colour_values_[0]).c_str());
  // A depth of 8 selects "256" and enables the palette option; 4, 16 and 24 disable it. Another
  // depth, such as 12, matches nothing and leaves list and option as they are.
  for (int item = 0; item < 4; ++item) {
    if (image_bit_depth_ != std::atoi(kDepthTexts[item])) continue;
    SendDlgItemMessageA(m_hWnd, kColoursList, CB_SETCURSEL, WPARAM(item), 0);
    ::EnableWindow(GetDlgItem(kOptimizePalette), item == 1);
  }
  // Writing an edit's text sends its EN_CHANGE before the call returns, so the notifications from
  // above have all passed by now.
  opening_ = false;
  return FALSE;
}

LRESULT CAdjustPpg::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  // Goes round COlePropertyPage's handling of commands while the page fills its own controls.
  if (opening_ && msg == WM_COMMAND) return CDialog::WindowProc(msg, wparam, lparam);
  return COlePropertyPage::WindowProc(msg, wparam, lparam);
}

void CAdjustPpg::OnAdjustmentChosen() {
  const auto chosen = SendDlgItemMessageA(m_hWnd, kAdjustmentList, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL gives -1 when nothing is selected. Choosing the same entry again leaves the value
  // edit alone.
  if (chosen < 0 || chosen > 8 || chosen == adjustment_) return;
  // Must come before the text is written: that write raises EN_CHANGE, and OnCommand copies the
  // value edit to the edit of adjustment_. With the old index still in place, going from Tint to
  // Brightness would put the brightness into Tint's edit.
  adjustment_ = static_cast<SHORT>(chosen);
  SetDlgItemTextA(m_hWnd, kValueEdit, ItemText(m_hWnd, kFirstColourEdit + adjustment_).c_str());
}

// Typing 75 becomes 50. The corrected text raises EN_CHANGE once more, but is then in range and
// the chain ends. Empty text or a lone minus sign reads as 0 and stays, so a number can be typed
// from its start.
void CAdjustPpg::ClampColourValue(int id) {
  const int value = std::atoi(ItemText(m_hWnd, id).c_str());
  if (value < -50) SetDlgItemTextA(m_hWnd, id, "-50");
  if (value > 50) SetDlgItemTextA(m_hWnd, id, "50");
}

void CAdjustPpg::OnColoursChosen() {
  const auto item = SendDlgItemMessageA(m_hWnd, kColoursList, CB_GETCURSEL, 0, 0);
  if (item < 0 || item > 3) return;
  // The write raises EN_CHANGE, which brings OnBitDepthTyped to select this same item again; it
  // goes no further, because CB_SETCURSEL sends no CBN_SELCHANGE.
  SetDlgItemTextA(m_hWnd, kBitDepthEdit, kDepthTexts[item]);
  ::EnableWindow(GetDlgItem(kOptimizePalette), item == 1);
}

void CAdjustPpg::OnBitDepthTyped() {
  const std::string text = ItemText(m_hWnd, kBitDepthEdit);
  for (int item = 0; item < 4; ++item)
    if (text == kDepthTexts[item]) SendDlgItemMessageA(m_hWnd, kColoursList, CB_SETCURSEL, WPARAM(item), 0);
}

// `left_id` is the edit the focus has just left, and the other follows it at 4:3, rounded to
// nearest: height 480 gives width 640, width 101 gives height 76.
void CAdjustPpg::KeepAspect(int left_id, int other_id, int numerator, int denominator) {
  if (IsDlgButtonChecked(m_hWnd, kKeepAspect) != BST_CHECKED) return;
  const int left = std::atoi(ItemText(m_hWnd, left_id).c_str());
  const int other = MulDiv(left, numerator, denominator);
  // Writes only a differing text, so that tabbing through the fields raises no EN_CHANGE.
  if (ItemText(m_hWnd, other_id) != std::to_string(other)) SetDlgItemTextA(m_hWnd, other_id, std::to_string(other).c_str());
}

BOOL CAdjustPpg::OnCommand(WPARAM wparam, LPARAM lparam) {
  const int id = LOWORD(static_cast<DWORD_PTR>(wparam));
  const WORD code = HIWORD(static_cast<DWORD_PTR>(wparam));
  if (code == CBN_SELCHANGE && id == kAdjustmentList) return OnAdjustmentChosen(), TRUE;
  if (code == CBN_SELCHANGE && id == kColoursList) return OnColoursChosen(), TRUE;
  if (code == EN_CHANGE && id == kValueEdit) {
    // The value edit has no property; its text goes to the chosen colour's edit, whose own
    // EN_CHANGE then limits it to -50..50.
    SetDlgItemTextA(m_hWnd, kFirstColourEdit + adjustment_, ItemText(m_hWnd, kValueEdit).c_str());
    return TRUE;
  }
  if (code == EN_CHANGE && id >= kFirstColourEdit && id <= kLastColourEdit) return ClampColourValue(id), TRUE;
  if (code == EN_CHANGE && id == kBitDepthEdit) return OnBitDepthTyped(), TRUE;
  // Acts on leaving the field, not on each keystroke, so a half-typed number does not rewrite the
  // other side.
  if (code == EN_KILLFOCUS && id == kHeightEdit) return KeepAspect(kHeightEdit, kWidthEdit, 4, 3), TRUE;
  if (code == EN_KILLFOCUS && id == kWidthEdit) return KeepAspect(kWidthEdit, kHeightEdit, 3, 4), TRUE;
  return COlePropertyPage::OnCommand(wparam, lparam);
}

// ---- Save -------------------------------------------------------------------------------

BOOL CSaveOptsPpg::OnInitDialog() {
  FillList(m_hWnd, 201, {"BMP", "JPG", "PCX", "PNG", "TGA", "TIF"});
  return COlePropertyPage::OnInitDialog();
}

void CSaveOptsPpg::DoDataExchange(CDataExchange* dx) {
  DDP_Text(dx, 203, compression_, "SaveFileCompression");
  DDX_Text(dx, 203, compression_);
  DDV_MinMaxInt(dx, compression_, 0, 100);
  DDP_Text(dx, 206, file_name_, "SaveFileName");
  DDX_Text(dx, 206, file_name_);
  // Exchanged by text, not by position, so the strings of the list are themselves the property's
  // values.
  DDP_CBString(dx, 201, file_type_, "SaveFileType");
  DDX_CBString(dx, 201, file_type_);
}

// ---- Misc -------------------------------------------------------------------------------

BOOL CFotrixMiscPpg::OnInitDialog() {
  FillList(m_hWnd, 282, {"Normal", "Continuous", "Delayed"});
  FillList(m_hWnd, 278, {"Greyscale", "Color"});
  FillList(m_hWnd, 279, {"Fast", "Normal", "Slow"});
  return COlePropertyPage::OnInitDialog();
}

void CFotrixMiscPpg::DoDataExchange(CDataExchange* dx) {
  DDP_Check(dx, 276, auto_show_, "AutoShow");
  DDX_Check(dx, 276, auto_show_);
  DDP_Check(dx, 277, new_window_, "NewWndOpt");
  DDX_Check(dx, 277, new_window_);
  DDP_Text(dx, 280, auto_snap_time_, "AutoSnapTime");
  DDX_Text(dx, 280, auto_snap_time_);
  DDV_MinMaxInt(dx, auto_snap_time_, 0, 32000);
  DDP_Text(dx, 281, delay_snap_time_, "DelaySnapTime");
  DDX_Text(dx, 281, delay_snap_time_);
  // A delay starts at 1, while the automatic snap time above may be 0.
  DDV_MinMaxInt(dx, delay_snap_time_, 1, 32000);
  // These three lists are exchanged by position: "Delayed" is AutomaticSnapMode 2, "Color"
  // PreviewType 1 and "Slow" ProcessFilter 2.
  DDP_CBIndex(dx, 282, automatic_snap_mode_, "AutomaticSnapMode");
  DDX_CBIndex(dx, 282, automatic_snap_mode_);
  DDP_CBIndex(dx, 278, preview_type_, "PreviewType");
  DDX_CBIndex(dx, 278, preview_type_);
  DDP_CBIndex(dx, 279, process_filter_, "ProcessFilter");
  DDX_CBIndex(dx, 279, process_filter_);
}

}  // namespace fotrix
