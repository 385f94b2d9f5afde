// PixOptionsUI: the options object the picture library makes for one dialog. It keeps the
// caller's options record (edited in place), the panel file, the switches of what to show, the
// format and picture of a preview, and every control of the dialog.
#pragma once

#include <array>
#include <string>

#include "colour/colour_sub_panel.h"
#include "controls/control_sink.h"
#include "dialog/options_dialog.h"
#include "foundation/comutils.h"
#include "panel/naming.h"
#include "pixvert/format.h"
#include "pixvertoptionsui/options_ui.h"
#include "preview/preview_sub_panel.h"

namespace pixoptions {

// Bits of SetShowFlags.
inline constexpr LONG kShowQuality = 0x01;
inline constexpr LONG kShowDepth = 0x02;
inline constexpr LONG kShowNaming = 0x04;
inline constexpr LONG kShowColour = 0x08;
inline constexpr LONG kShowPreview = 0x10;
inline constexpr LONG kShowFileName = 0x20;

// The polling's starting values lie outside every slider range, so the first tick after the
// dialog opens applies the slider's value.
inline constexpr long kFirstAppliedQuality = 2500;
inline constexpr long kFirstSeenQuality = 2000;
inline constexpr UINT kPollPeriod = 100;
inline constexpr UINT kDefaultUpdateInterval = 750;
inline constexpr UINT kSlowUpdateInterval = 200;
inline constexpr LONG kSlowFirstDisplayMs = 200;

// A COM object that can be aggregated and that also serves its own dialog: dialog_ reaches it
// through DialogSteps to build and fill the panel, and the controls report to it through
// SinkOwner. The controls are members, made in the constructor and attached to panels in
// CreateControls.
class PixOptionsUI final : public ComUtilsObject, public IPixvertOptionsUI, public DialogSteps, public SinkOwner {
 public:
  PixOptionsUI(IUnknown* outer, HRESULT* hr);
  ~PixOptionsUI() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);

  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  HRESULT SetPanelFile(const char* panelFile) override;
  HRESULT SetMode(LONG mode) override;
  HRESULT Run(IPixvertFormat* format, IPixvertImage* image, IUnknown* listener) override;
  HRESULT SetOptionsRecord(PixvertOptions* record) override;
  HRESULT SetShowFlags(LONG flags) override;
  HRESULT SetAutoFlag(LONG flag) override;
  HRESULT SetPreviewPair(LONG width, LONG height) override;
  HRESULT SetOwnerValue(LONG milliseconds) override;

  void CreateControls() override;
  void OnInitDialog() override;
  void InitToggles() override;
  void OnTimer() override;
  HRESULT OnControlEvent(SinkEvent event, PixOptionsControlSink& holder, INorvControl* control) override;

  void SetDefaultPanelFile();
  void LoadTexts();
  void UpdateSampleName();
  void SetupCompression();
  void ShowCompressionChoice();
  void ShowQuality();
  void ShowPictureInfo();
  HRESULT OnCompressionClick();
  HRESULT OnDepthClick();

  // What the dialog shows and holds, for the drivers and tests.
  const std::string& panel_path() const { return dialog_.panel_path(); }
  // Takes a bit position from 0 to 5, not a mask: the preview is 4 here, while kShowPreview is
  // 0x10.
  bool show_switch(int bit) const { return show_[static_cast<std::size_t>(bit)]; }
  bool mode_flag() const { return mode_; }
  bool list_mode() const { return list_mode_; }
  bool slider_mode() const { return slider_mode_; }
  long choice_count() const { return choice_count_; }
  UINT update_interval() const { return update_interval_; }
  std::string size_text() const { return size_value_.Text(); }
  LONG first_display_ms() const { return preview_.first_display_ms(); }
  PixOptionsDialog& dialog() { return dialog_; }
  PixOptionsControlSink& quality_slider() { return quality_slider_; }
  PixOptionsControlSink& compression_button() { return compression_button_; }
  // n runs from 1 to 5 and is not checked; 0 would wrap to a huge index.
  PixOptionsControlSink& naming_toggle(int n) { return toggles_[static_cast<std::size_t>(n - 1)]; }
  PixOptionsControlSink& sample_label() { return sample_label_; }
  PixOptionsControlSink& picture_size_label() { return picture_size_; }
  PixOptionsControlSink& type_label() { return type_label_; }
  PixColourSubPanel& colour_panel() { return colour_; }
  PixPreviewSubPanel& preview_panel() { return preview_; }
  // Takes a kShow mask, not a bit position; kShowColour and kShowPreview have no section label and
  // give false.
  bool section_label_shown(int which) const;
  bool sub_panel_shown(int n) const;
  // n must be 1 to 3. Unlike sub_panel_shown, this does not check it.
  PixOptionsPanelHolder& sub_panel(int n) { return sub_panels_[static_cast<std::size_t>(n - 1)]; }
  void set_format_for_tests(IPixvertFormat* format);
  // Another preview listener in place of the preview sub-panel's, for the next Run.
  void set_preview_listener_for_tests(PixOptionsListener* listener) { test_preview_listener_ = listener; }

 private:
  void ApplyQuality(long value);
  void TellListeners();
  void ShowSections();
  HRESULT OnNamingToggle(SinkEvent event, PixOptionsControlSink& holder);

  // Built before the members below and handed *this at that moment, so its constructor must not
  // call back into this object.
  PixOptionsDialog dialog_{*this};
  // format_ and picture_ are counted references, replaced by a later Run and released in the
  // destructor.
  IPixvertFormat* format_ = nullptr;
  IPixvertImage* picture_ = nullptr;
  // Obtained from picture_ and not released here; it is fetched again whenever Run takes a new
  // picture.
  SNorvBitMap* bitmap_ = nullptr;
  // Counted, but held only while Run lasts.
  PixOptionsListener* listener_ = nullptr;
  // Not counted: it points at the preview part's listener or the test one, and is null when there
  // is neither.
  PixOptionsListener* preview_listener_ = nullptr;
  PixOptionsListener* test_preview_listener_ = nullptr;
  PixvertOptions* record_ = nullptr;
  // Compared with the flag of each depth table entry to find the picture's depth; without a bitmap
  // header Run leaves it as it was.
  LONG depth_flag_ = 0;
  // A counted enumerator with a single position shared by its users, so each walk starts with
  // Reset.
  IPixvertOptionList* option_list_ = nullptr;
  // Entries in option_list_. With 0 or 1 there is nothing to choose, and a click on the
  // compression button does nothing.
  long choice_count_ = 0;
  // Not the opposite of slider_mode_: both are true when the chosen list entry also takes a
  // quality value.
  bool list_mode_ = false;
  bool slider_mode_ = false;
  std::array<bool, 6> show_{};
  // Keeps the quality slider enabled even when slider_mode_ is false.
  bool auto_ = false;
  bool mode_ = false;
  bool preview_enabled_ = false;
  UINT update_interval_ = kDefaultUpdateInterval;
  // True from a track event of the quality slider until its click event.
  bool dragging_ = false;
  bool slow_preview_ = false;
  long last_applied_ = kFirstAppliedQuality;
  long last_seen_ = kFirstSeenQuality;

  // Main panel.
  PixOptionsControlSink brand_;
  std::array<PixOptionsPanelHolder, 3> sub_panels_;  // naming (1), quality (2), depth (3)
  PixOptionsControlSink depth_section_;
  PixOptionsControlSink quality_section_;
  PixOptionsControlSink naming_section_;
  PixOptionsControlSink file_name_label_;
  PixOptionsControlSink left_label_;
  PixOptionsControlSink picture_size_;
  PixOptionsControlSink size_value_;
  PixOptionsControlSink size_caption_;
  PixOptionsControlSink type_label_;
  // Naming sub-panel.
  PixOptionsControlSink sample_label_;
  // Index i holds toggle i + 1, the number that the control ids and NamingFlag use.
  std::array<PixOptionsControlSink, 5> toggles_;
  std::array<PixOptionsControlSink, 5> toggle_labels_;
  // Quality sub-panel.
  PixOptionsControlSink quality_slider_{SinkRole::kQualitySlider};
  PixOptionsControlSink quality_number_{SinkRole::kQualityNumber};
  PixOptionsControlSink compression_button_{SinkRole::kCompressionButton};
  PixOptionsControlSink quality_label_;
  // Depth sub-panel.
  PixOptionsControlSink depth_button_{SinkRole::kDepthButton};

  PixColourSubPanel colour_;
  PixPreviewSubPanel preview_;
  SampleTexts texts_;
};

}  // namespace pixoptions
