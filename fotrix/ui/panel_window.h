// FotrixPanelWindow: the child of the UI frame that holds the capture UI's panel. It makes every
// control by its id, adds them to the panel in the order the panel file stores them, puts the
// panel into its window, and turns the controls' events into the control's commands. It shows
// the seven pages, the command states, the progress segments and the status line, mirrors the
// control's settings on its buttons, and keeps the adjust page's pending values.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ctlkit/control.h"
#include "ctlkit/popup.h"
#include "pad/snap_record.h"
#include "ui/control_ids.h"
#include "ui/panel_sink.h"
#include "ui/power_preview.h"
#include "ui/status_view.h"
#include "ui/ui_control.h"

namespace fotrix {

class FotrixPanelWindow {
 public:
  // Makes the window in `frame` (the window's creation builds the controls), places the frame,
  // the status view and the power preview, and shows the main page. window() is null when the
  // creation failed.
  FotrixPanelWindow(UiControl& control, HWND frame);
  ~FotrixPanelWindow();
  FotrixPanelWindow(const FotrixPanelWindow&) = delete;
  FotrixPanelWindow& operator=(const FotrixPanelWindow&) = delete;

  HWND window() const { return window_; }
  FotrixPanelSink& sink() { return sink_; }
  // The control in slot `id`, or null.
  INorvControl* control(int id) const;
  INorvPopupMenu* popup(int slot) const { return popups_[std::size_t(slot)]; }
  FotrixStatusView* status_view() const { return status_view_.get(); }
  PowerPreview* power_preview() const { return power_preview_.get(); }
  int current_page() const { return current_page_; }
  int current_tab() const { return current_tab_; }
  int hovered_tab() const;
  int lit_segments() const { return last_lit_ + 1; }
  bool progress_running() const { return progress_running_; }
  bool snapping() const { return snapping_; }
  bool new_window_option2() const { return new_window_option2_; }
  void set_new_window_option2(bool on) { new_window_option2_ = on; }
  int picture_width() const { return picture_width_; }
  int picture_height() const { return picture_height_; }
  int bit_depth() const { return bit_depth_; }

  // The frame takes the panel's shape.
  void UpdateFrameRegion();

  // ---- Pages, command states and the status line ------------------------------------------
  void SetPage(int page);
  void ShowPreviewPage() { SetPage(ui::kPagePreview); }
  void ShowAdjustPage() { SetPage(ui::kPageAdjust); }
  void ShowSetupPage() { SetPage(ui::kPageSetup); }
  void ShowTimeLapsePage() { SetPage(ui::kPageTimeLapse); }
  void LeavePreview();
  void LeavePreviewAt(POINT client_point);
  void NotePreviewRunning();
  void LockNavigation();
  void UnlockNavigation();
  void ShowSnapStop();
  void ShowSnap();
  void SetPadBusy(bool busy);
  void EnableSave(bool enable);
  void EnablePictureCommands(bool enable);
  void SetPictureAvailable(HGLOBAL raw_block, bool tell_preview);
  void SetBatteryLow(bool low);
  void SetVideoHot(bool hot);
  bool BeginProgress();
  bool ShowProgress(unsigned done, unsigned total);
  void EndProgress();
  bool IsAbortRequested();
  void ShowStatusText(const std::string& text);
  void ShowStatusGraphic(bool show);
  void RevertStatus();
  void StartCountdown(int seconds);
  void ShowCountdown(int remaining, int total);
  void ShowColourCount(int bits);
  void ShowText12();
  void ShowText13();
  void ShowText14();
  void ShowText15();
  void ShowText98();

  // ---- Commands and the settings' display ----------------------------------------------
  int TrackChoice(INorvPopupMenu* popup, int button_id);
  void ShowSnapMode(int mode);
  void ShowCameraSource(bool on);
  void ShowColourAndNegative(bool colour, bool negative);
  void ShowTermination(int termination);
  void ShowAutoShow(bool on);
  void ShowNewWindowOption(bool on);
  void ShowAutomaticSnapMode(int mode);
  void ShowPreviewType(int type);
  void ShowPictureFormat(std::uint32_t type_id);
  void ShowTimeLapseFileName(const std::string& name);
  void ShowTimeLapseFormat(std::uint32_t type_id);
  void ShowIntervalCount(int count);
  void ShowIntervalUnit();
  void ShowRotation(int mode);
  void ShowProcessFilter(int filter);
  void RefreshFromControl();
  void LaunchHelp();
  void ShowVersionInfo();
  void ShowAbout();
  void Print();
  void StopSnapping();
  void ChoosePanel();

  // ---- Set-up files --------------------------------------------------------------------------
  void LoadSetupCommand();
  void SaveSetupCommand();
  // False when the file is no set-up file (nothing changed) or cannot be written.
  bool LoadSetup(const std::string& path);
  bool SaveSetup(const std::string& path);

  // ---- The adjust page --------------------------------------------------------------------
  bool SelectTab(int tab);
  void ShowTabValue();
  void ShowHoverValue(int tab);
  // The nine colour rows: row 0 saturation (tab 44) .. row 8 blue (tab 60).
  void ShowColourValue(int row, int value);
  void ShowSaturation(int value) { ShowColourValue(0, value); }
  void ShowBrightness(int value) { ShowColourValue(1, value); }
  void ShowContrast(int value) { ShowColourValue(2, value); }
  void ShowGamma(int value) { ShowColourValue(3, value); }
  void ShowSharpness(int value) { ShowColourValue(4, value); }
  void ShowTint(int value) { ShowColourValue(5, value); }
  void ShowRed(int value) { ShowColourValue(6, value); }
  void ShowGreen(int value) { ShowColourValue(7, value); }
  void ShowBlue(int value) { ShowColourValue(8, value); }
  void ShowBitDepth(int bits);
  void ShowSizeBy(int width, int height);
  void ShowPictureSize(int width, int height);
  int ChoosePictureSize();
  int ChooseBitDepth();
  void ApplyAdjustments();
  void ApplyAndProcess();
  void ResetAdjustments();
  // A snap reopened from the pad brings its processing values and crop back onto the page.
  void ApplySnapSettings(const SnapSettingsRecord& record);
  bool IsCropOn() const;

  // ---- Events (the sink's) ---------------------------------------------------------------
  HRESULT OnDown(INorvControl* control);
  HRESULT OnTrack(INorvControl* control);
  HRESULT OnClick(INorvControl* control);
  HRESULT OnPress(INorvControl* control);
  HRESULT OnHover(INorvControl* control);
  HRESULT OnReleaseUnchanged(INorvControl* control);

  void Attach(HWND window) { window_ = window; }
  void Detached() { window_ = nullptr; }
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);

 private:
  // ---- Building (the window's creation) ---------------------------------------------------
  int OnCreate();
  bool BuildControls();
  bool AddButton(const char* text, int id, bool disabled = false, bool toggle = false, bool show_text = false,
                 bool down = false);
  bool AddLabel(int id);
  bool AddTextBox(int id, const char* text);
  bool AddSlider(int slider_id, int minimum, int maximum, int box_id);
  bool AddChoice(int id, std::initializer_list<unsigned> strings, int popup_slot);
  bool AddPictureFormatPopup(int popup_slot);
  bool MakeControl(REFCLSID clsid, int id);
  void PlaceWindows();
  void DestroyPanelUI();

  // ---- Helpers -----------------------------------------------------------------------------
  std::string ResourceText(unsigned id) const;
  void SetState(int id, DWORD bits, DWORD mask);
  DWORD State(int id) const;
  void SetText(int id, const std::string& text);
  void SetAttribute(int id, long attribute, LONG_PTR value);
  void Repaint(int id);
  void RepaintNow();
  // The panel's show and hide lists, from inclusive id ranges and single ids.
  void ShowHide(const std::vector<int>& show, const std::vector<int>& hide);
  void SetHidden(int id, bool hidden) { hidden ? ShowHide({}, {id}) : ShowHide({id}, {}); }
  void ShowStatusTextInsteadOfGraphic();
  void SetStatusLabel(const std::string& text, long align);
  // The text of item `index` of a popup; empty for a bad index.
  std::string PopupItem(int slot, long index) const;
  void ShowChoiceItem(int button_id, int slot, long index);
  void ShowFileTypeOn(int button_id, std::uint32_t type_id);
  HRESULT ChooseFromPopup(int id);
  void ChooseAutomaticSnapMode();
  void ChoosePictureFormat(bool movie_check);
  void NoteActivityAt(POINT client_point);
  HRESULT OnAdjustDown(long id);
  HRESULT OnAdjustClick(long id);
  void OnKeyDown(WPARAM key, LPARAM data);
  void StepTab(int step);
  void ShowValueOf(int tab, const std::vector<int>& shown);
  // The tab labels' texts in the panel file are formats with one "%d": they are kept when a panel
  // file is loaded, and each label shows its format filled with its slider's value.
  void ReadTabFormats();
  void ShowTabLabels();

  UiControl& control_;
  HWND frame_ = nullptr;
  HWND window_ = nullptr;
  FotrixPanelSink sink_{*this};
  bool new_window_option2_ = false;
  bool progress_running_ = false;
  POINT last_cursor_{-1, -1};
  int last_lit_ = -1;
  int bit_depth_ = 24;
  std::unique_ptr<FotrixStatusView> status_view_;
  std::unique_ptr<PowerPreview> power_preview_;
  bool slider_dragging_ = false;
  std::array<std::string, 9> tab_formats_;  // tab 44 .. tab 60
  bool status_graphic_shown_ = false;
  std::array<std::string, 5> status_texts_;
  bool snapping_ = false;
  int picture_height_ = 480;
  int picture_width_ = 640;
  bool status_text_shown_ = false;
  int current_page_ = -1;
  bool page_switch_running_ = false;
  std::array<INorvPopupMenu*, ui::kPopupSlots> popups_{};
  bool video_hot_ = false;
  std::vector<INorvControl*> controls_;
  INorvPanel* panel_ = nullptr;
  int current_tab_ = 0;
  // The controls the current page showed, as an inclusive id range; empty when first > last.
  int shown_first_ = 1;
  int shown_last_ = 0;
};

}  // namespace fotrix
