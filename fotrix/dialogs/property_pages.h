// The capture control's four property pages (Acquire, Adjust, Save, Misc): each binds its
// controls to the control's properties by name, with the ranges the pages check on Apply. The
// Adjust page shows one of nine hidden colour values at a time and keeps the colour count list
// and the hidden bit depth in step.
#pragma once

#include "olecontrol/property_page.h"

namespace fotrix {

class CFotrixPropPage final : public COlePropertyPage {
 public:
  static constexpr UINT kTemplate = 100;
  static constexpr UINT kCaption = 6;
  CFotrixPropPage() : COlePropertyPage(kTemplate, kCaption) {}
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

 private:
  int camera_source_ = 0;
  int color_source_ = 0;
  int negative_ = 0;
  int termination_ = -1;
  int snap_mode_ = -1;
  int lpt_port_ = 0;
  int preview_time_out_ = 0;
};

class CAdjustPpg final : public COlePropertyPage {
 public:
  static constexpr UINT kTemplate = 103;
  static constexpr UINT kCaption = 7;
  CAdjustPpg() : COlePropertyPage(kTemplate, kCaption) {}
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;
  LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override;
  void DoDataExchange(CDataExchange* dx) override;

 private:
  void OnAdjustmentChosen();
  void OnColoursChosen();
  void OnBitDepthTyped();
  void ClampColourValue(int id);
  // The other size edit follows the one that lost the focus when the aspect is kept.
  void KeepAspect(int left_id, int other_id, int numerator, int denominator);

  int colour_values_[9] = {};
  int crop_left_ = 0, crop_top_ = 0, crop_right_ = 0, crop_bottom_ = 0;
  int image_width_ = 0, image_height_ = 0;
  int image_aspect_correct_ = 0;
  int colours_index_ = -1;
  int image_bit_depth_ = 24;
  int image_optimized_palette_ = 0;
  SHORT adjustment_ = 0;
  bool opening_ = false;
};

class CSaveOptsPpg final : public COlePropertyPage {
 public:
  static constexpr UINT kTemplate = 102;
  static constexpr UINT kCaption = 8;
  CSaveOptsPpg() : COlePropertyPage(kTemplate, kCaption) {}
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

 private:
  int compression_ = 0;
  CString file_name_;
  CString file_type_;
};

class CFotrixMiscPpg final : public COlePropertyPage {
 public:
  static constexpr UINT kTemplate = 274;
  static constexpr UINT kCaption = 11;
  CFotrixMiscPpg() : COlePropertyPage(kTemplate, kCaption) {}
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

 private:
  int auto_show_ = 0;
  int new_window_ = 0;
  int auto_snap_time_ = 0;
  int delay_snap_time_ = 0;
  int automatic_snap_mode_ = -1;
  int preview_type_ = -1;
  int process_filter_ = -1;
};

}  // namespace fotrix
