// The capture control: the object a container hosts to drive the snapshot camera. It binds one
// device object (by its video format), keeps the settings a container persists with it, and turns
// the device's notifications into the container's events.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/com_ref.h"
#include "ctlkit/control.h"
#include "fotrixp/fotrix_device.h"
#include "norv/owned_handle.h"
#include "olecontrol/ole_control.h"
#include "pad/snap_record.h"
#include "pixvert/image.h"
#include "capture/timelapse_schedule.h"
#include "pipeline/rotation_engine.h"
#include "files/temp_file.h"
#include "saving/file_type_catalog.h"
#include "movie/movie_recording.h"
#include "saving/picture_saver.h"
#include "server/capture_ui.h"
#include "server/notify_sink.h"
#include "view/full_screen_picture_window.h"

namespace fotrix {

class ControlPadSite;
class ControlUiLink;
class ControlViewerSite;
class FotrixPanelWindow;
class PictureViewerSite;
class SnapPad;
class FotrixUIFrame;
class ShownSetting;
enum class UiProperty;

class FotrixCtrl final : public COleControl {
 public:
  FotrixCtrl();
  ~FotrixCtrl() override;

  const norv::olecontrol::DispatchMap* GetDispatchMap() const override;
  void DoPropExchange(CPropExchange* px) override;
  void OnDraw(HDC dc, const RECT& bounds, const RECT& invalid) override;
  void OnDrawMetafile(HDC dc, const RECT& bounds) override { OnDraw(dc, bounds, bounds); }
  BOOL OnDoVerb(LONG verb, LPMSG msg, HWND parent, LPCRECT position) override;
  void OnClose(DWORD save_option) override;
  void OnShowToolBars() override { ShowUI(TRUE); }
  void OnHideToolBars() override { ShowUI(FALSE); }
  LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override;
  std::vector<CLSID> GetPropPageIDs() const override;
  void DisplayError(SCODE code, const std::string& description, const std::string& source,
                    const std::string& help_file, UINT help_context) override;

  // ---- Properties (the setters' rules are the dispatch interface's) ----------------------
  BSTR GetSaveFileName();
  void SetSaveFileName(BSTR name);
  SHORT GetSaveFileCompression() { return save_file_compression_; }
  void SetSaveFileCompression(SHORT value);
  BSTR GetSaveFileType();
  void SetSaveFileType(LPCSTR extension);
  BOOL GetImageAspectCorrect() { return image_aspect_correct_; }
  void SetImageAspectCorrect(BOOL value);
  BOOL GetImageOptimizedPalette() { return image_optimized_palette_; }
  void SetImageOptimizedPalette(BOOL value);
  BOOL GetAutoShow() { return auto_show_; }
  void SetAutoShow(BOOL value);
  BOOL GetNewWndOpt() { return new_wnd_opt_; }
  void SetNewWndOpt(BOOL value);
  SHORT GetAutomaticSnapMode() { return automatic_snap_mode_; }
  void SetAutomaticSnapMode(SHORT mode);
  SHORT GetAutoSnapTime() { return auto_snap_time_; }
  void SetAutoSnapTime(SHORT value);
  SHORT GetDelaySnapTime() { return delay_snap_time_; }
  void SetDelaySnapTime(SHORT value);
  SHORT GetSnapMode();
  void SetSnapMode(SHORT mode);
  SHORT GetLPTPort();
  void SetLPTPort(SHORT port);
  BOOL GetCameraSource();
  void SetCameraSource(BOOL on);
  BOOL GetColorSource();
  void SetColorSource(BOOL on);
  BOOL GetNegative();
  void SetNegative(BOOL on);
  SHORT GetTint() { return DeviceInt(&IFotrixProcess::GetTint, tint_); }
  void SetTint(SHORT value) { SetDeviceInt(&IFotrixProcess::SetTint, tint_, value); }
  SHORT GetSaturation() { return DeviceInt(&IFotrixProcess::GetSaturation, saturation_); }
  void SetSaturation(SHORT value) { SetDeviceInt(&IFotrixProcess::SetSaturation, saturation_, value); }
  SHORT GetBrightness() { return DeviceInt(&IFotrixProcess::GetBrightness, brightness_); }
  void SetBrightness(SHORT value) { SetDeviceInt(&IFotrixProcess::SetBrightness, brightness_, value); }
  SHORT GetContrast() { return DeviceInt(&IFotrixProcess::GetContrast, contrast_); }
  void SetContrast(SHORT value) { SetDeviceInt(&IFotrixProcess::SetContrast, contrast_, value); }
  SHORT GetGamma() { return DeviceInt(&IFotrixProcess::GetGamma, gamma_); }
  void SetGamma(SHORT value) { SetDeviceInt(&IFotrixProcess::SetGamma, gamma_, value); }
  SHORT GetSharpness() { return DeviceInt(&IFotrixProcess::GetSharpness, sharpness_); }
  void SetSharpness(SHORT value) { SetDeviceInt(&IFotrixProcess::SetSharpness, sharpness_, value); }
  SHORT GetRed() { return DeviceInt(&IFotrixProcess::GetRed, red_); }
  void SetRed(SHORT value) { SetDeviceInt(&IFotrixProcess::SetRed, red_, value); }
  SHORT GetGreen() { return DeviceInt(&IFotrixProcess::GetGreen, green_); }
  void SetGreen(SHORT value) { SetDeviceInt(&IFotrixProcess::SetGreen, green_, value); }
  SHORT GetBlue() { return DeviceInt(&IFotrixProcess::GetBlue, blue_); }
  void SetBlue(SHORT value) { SetDeviceInt(&IFotrixProcess::SetBlue, blue_, value); }
  SHORT GetTermination();
  void SetTermination(SHORT value);
  SHORT GetCropTop() { return CropValue(crop_top_); }
  void SetCropTop(SHORT value) { SetCropValue(crop_top_, value); }
  SHORT GetCropLeft() { return CropValue(crop_left_); }
  void SetCropLeft(SHORT value) { SetCropValue(crop_left_, value); }
  SHORT GetCropRight() { return CropValue(crop_right_); }
  void SetCropRight(SHORT value) { SetCropValue(crop_right_, value); }
  SHORT GetCropBottom() { return CropValue(crop_bottom_); }
  void SetCropBottom(SHORT value) { SetCropValue(crop_bottom_, value); }
  IPictureDisp* GetPicture();
  void SetPicture(IPictureDisp* picture);
  SHORT GetImageWidth();
  void SetImageWidth(SHORT width);
  SHORT GetImageHeight();
  void SetImageHeight(SHORT height);
  SHORT GetImageBitDepth() { return image_bit_depth_; }
  void SetImageBitDepth(SHORT depth);
  BSTR GetVideoFormat();
  void SetVideoFormat(LPCSTR format);
  SHORT GetPreviewTimeOut() { return preview_time_out_; }
  void SetPreviewTimeOut(SHORT seconds);
  LONG GetUnprocessedFotrixData();
  void SetUnprocessedFotrixData(LONG token);
  SHORT GetPreviewType() { return preview_type_; }
  void SetPreviewType(SHORT type);
  SHORT GetProcessFilter() { return process_filter_; }
  void SetProcessFilter(SHORT filter);
  SHORT GetRotateMode() { return rotate_mode_; }
  void SetRotateMode(SHORT mode);
  SHORT GetRotateRise() { return rotate_rise_; }
  void SetRotateRise(SHORT value);
  SHORT GetRotateRun() { return rotate_run_; }
  void SetRotateRun(SHORT value);

  // ---- Methods -------------------------------------------------------------------------
  BOOL Snap();
  BOOL Preview();
  BOOL PrepareToSnap();
  BOOL Abort();
  BOOL ShowUI(BOOL show);
  BOOL SavePicture();
  BOOL SaveSettingsAsDefault();
  BOOL UseDefaultSettings();
  BOOL ProcessLine(SHORT line, SAFEARRAY** bits);
  BOOL CanProcess();
  BOOL CopyToClipboard();
  SHORT GetMaxCropWidth();
  SHORT GetMaxCropHeight();
  BOOL ShowPictureAndWait();
  BOOL VerifyPicSaved();
  BOOL Process();
  BOOL SnapOnly();
  BOOL FreeUnprocessedFotrixData(LONG token);
  SHORT GetFinalImageWidth() { return final_width_; }
  SHORT GetFinalImageHeight() { return final_height_; }
  BOOL GetFinalImageDIB(SAFEARRAY** dib);
  void AboutBox();

  // ---- Device notifications (the sink's) ------------------------------------------------
  void OnVideoAvailChanged(BOOL available);
  // Raises the text of a device error code; false for codes the table does not know.
  bool RaiseDeviceError(HRESULT code);
  bool HasDevice() const { return static_cast<bool>(acquire_); }
  bool RawDataPresent() const { return raw_data_present_ != FALSE; }

  // ---- Saving, the clipboard and mail -----------------------------------------------------
  // 0 selected, 1 refused (or no format object for the type).
  int SelectTypeByIndex(std::uint32_t index);
  int SelectTypeById(DWORD key);
  BOOL SaveFileAs(const std::string& name, IPixvertFormat4* format);
  BOOL ExportPicture(const std::string& name, IPixvertFormat4* format);
  BOOL SaveNumbered();
  // The Save As command: 0 saved, 1 nothing saved, E_FAIL failed. `picture` (a 40-byte header
  // and 24-bit rows) stands in for the final picture while it runs.
  HRESULT SaveCommand(std::span<const std::uint8_t> picture = {});
  // The format's options dialog over `picture` (its preview), in the options panel for the
  // control's screen.
  HRESULT ShowFormatOptions(IPixvertFormat4* format, IPixvertImage2* picture);
  void EmailPicture();
  void SetInitialDataFormats() override;
  BOOL OnRenderData(LPFORMATETC format, LPSTGMEDIUM medium) override;
  // The processed and turned picture (a 40-byte header and 24-bit rows), empty for none.
  std::span<const std::uint8_t> FinalPicture() const { return final_picture_; }
  // ---- Snapping, previewing and the picture pipeline --------------------------------------
  // The panel and UI frame the control drives; null (the default) while it has none.
  void SetCaptureUi(CaptureUi* ui) { ui_ = ui; }
  BOOL StartSnapStep();
  BOOL SnapNow();
  void StopCapture();
  BOOL StopSequence();
  void UserAbort();
  void RearmPreviewTimeout();
  void ReapplyAcquireSettings();
  bool HandleKey(UINT key);
  BOOL ConfirmDiscard(int kind);
  BOOL ConfirmUnsavedPicture();
  long AskUser(const std::string& text, DWORD flags);
  // The panel's pad command: a movie type has no pad.
  void OpenSnapPad();
  // The panel's status line reverts a second after a message.
  void StartStatusTimer();
  // The snapshot pad sets this while it works on its snaps.
  void SetPadBusy(bool busy) { pad_busy_ = busy ? TRUE : FALSE; }
  void RaiseLastError();
  // Device notifications of the picture pipeline.
  HRESULT OnDataAvailable();
  HRESULT OnPictureAvailable(HGLOBAL dib);
  HRESULT OnPreviewAvailable(HGLOBAL dib, IFotrixPreview* source);
  HRESULT OnLineProcessed(short line, BYTE* row);
  void OnFieldSnapped();
  // Whether a sound note is being recorded (the snap cue would be recorded with it).
  bool RecordingSound();
  void StartProcessing();
  // A snap reopened: its raw block (a header whose first field is the block's size), kept by
  // the caller.
  void LoadRawBlock(std::span<const BYTE> block);
  // The panel re-processes the picture: it does not take a running sequence on.
  void SetReprocess() { reprocess_ = TRUE; }
  void FillSnapRecord(SnapSettingsRecord& record);
  void ApplySnapRecord(const SnapSettingsRecord& record);
  // Movies, sound notes and saving: the recording and saving side of the control fills these.
  void DropRecordings();
  void ArmSound(bool armed);
  void PrepareSoundFile();
  bool CreateMovie();
  void StartMovieClock();
  bool AddMovieFrame(IPixvertImage* frame);
  void FinishRecordings();
  // The snapshot pad: closed before a change that would lose what it shows; whether it takes
  // new snaps now; filing a new snap with its settings; whether it runs a save run; a picture
  // handled (it takes snaps again and goes on saving).
  void ClosePad();
  bool PadOpen();
  void CreateAndOpenPad();
  bool PadAccepting();
  void FileSnapInPad();
  bool PadSaveRunning();
  void PadPictureDone();
  // The power preview's raw file of a new snap while the pad takes new snaps; empty otherwise.
  std::string NewRawFileForPad();
  // What the UI frame's picture viewer asks of the control.
  PictureViewerSite& ViewerSite();
  // The movie being recorded and the sound note (created with the control).
  MovieRecording& movie() { return *movie_; }

 private:
  friend class ControlPadSite;
  friend class ControlSinkBase;
  friend class ControlViewerSite;
  friend class NotifySink;
  friend class ProgressSink;
  friend class ControlSaveHost;
  friend class ControlMovieHost;
  // Binds the device of `format` ("Default" resolved through the registry in user mode); false
  // when it cannot be created, keeping the old value and leaving the control without a device.
  bool BindDevice(const std::string& format);
  void UnbindDevice();
  void WarnOfLowColour();
  void ApplyLoadedSettings();
  void ExchangeRawBlock(CPropExchange* px);
  SHORT CropValue(SHORT& value);
  void SetCropValue(SHORT& value, SHORT requested);
  void SetDeviceInt(HRESULT (IFotrixProcess::*set)(int), SHORT& stored, SHORT value);
  SHORT DeviceInt(HRESULT (IFotrixProcess::*get)(int*), SHORT& stored);
  bool SetFinalSize(SHORT width, SHORT height);
  void UpdateRotation();
  // The save type by extension or by format key; false (nothing changed) when the catalogue
  // has no such type.
  bool SelectSaveType(std::string_view extension);
  bool SelectSaveTypeById(ULONG id);
  void FreeKeptRawBlock();
  void KeepRawCopyFromDevice();
  bool UIShown() const { return ui_shown_ != FALSE; }
  // Adopts the catalogue's type `index` as the save type; false when no format object is made.
  bool AdoptSaveType(std::uint32_t index);
  // The Save As and sound dialogs: IDOK with the chosen path (and for pictures the chosen
  // type's format), 193 for the wallpaper entry, else the dialog's answer.
  int RunSaveAsDialog(std::string& name, ComRef<IPixvertFormat4>& format, bool stills_only, bool wallpaper);
  bool AskSoundNoteName(std::string& name);
  void SetSaveFileNameText(const std::string& name);
  // The capture UI, or one that does nothing while the control has none.
  CaptureUi& Ui();
  bool IsAvi() const;
  bool SetControlTimer(UINT_PTR id, UINT period);
  void KillControlTimer(UINT_PTR id);
  void OnControlTimer(UINT_PTR id);
  void OnDelayStep();
  void OnTimelapsePoll();
  void MarkSequenceActive();
  void LeavePreviewForSnap();
  bool FitImageBuffer();
  bool MakeFinalPicture(const BYTE* dib);
  // `bits`: the dib's pixels (null: right after its header).
  HBITMAP MakeDDB(const BITMAPINFOHEADER* dib, const void* bits, int depth, HPALETTE* palette,
                  IFotrixProgress* progress);
  ComRef<IPixvertImage> ConvertDib(const BITMAPINFOHEADER* dib, const void* bits, int depth, IFotrixProgress* progress);
  ComRef<IPixvertImage> MakePictureFromDib(const BITMAPINFOHEADER* dib, const void* bits = nullptr);
  int ScreenBitsPerPixel() const;
  // The full-screen picture window, made on first use.
  FullScreenPictureWindow& FullScreen();
  bool FullScreenVisible() const;
  // Hides it and takes it out of the topmost band.
  void HideFullScreen();
  void CreateMovieRecording();

  NotifySink notify_sink_{*this};
  ProgressSink progress_sink_{*this};
  PrivateSink private_sink_{*this};
  ComRef<IFotrixAcquire> acquire_;
  ComRef<IFotrixPort> port_;
  ComRef<IFotrixProcess> process_;
  ComRef<IFotrixPreview> preview_;
  BOOL pal_ = FALSE;
  ComRef<INorvPanel> panel_;

  HGLOBAL preview_buffer_ = nullptr;
  BOOL preview_buffer_colour_ = FALSE;
  HGLOBAL image_buffer_ = nullptr;
  SHORT image_buffer_width_ = 0;
  SHORT image_buffer_height_ = 0;
  HGLOBAL kept_raw_block_ = nullptr;
  BOOL raw_data_present_ = FALSE;
  BOOL video_available_ = TRUE;
  BOOL ui_shown_ = FALSE;
  std::uint32_t previous_file_type_id_ = 0;
  std::string default_picture_name_;
  CPictureHolder picture_;
  FileTypeCatalog catalog_;
  RotationEngine rotation_;
  TimelapseSchedule schedule_;
  // The processed and turned picture: a 40-byte header and 24-bit rows.
  std::vector<std::uint8_t> final_picture_;
  ComRef<IPixvertFormat4> save_format_;
  BOOL save_each_picture_ = FALSE;
  // The picture viewer's side of the control, which also hears of a sound note recorded with a
  // snap: it outlives the recording that may call it.
  std::unique_ptr<ControlViewerSite> viewer_site_;
  ControlViewerSite& ViewerSiteOfControl();
  std::unique_ptr<MovieHost> movie_host_;
  std::unique_ptr<MovieRecording> movie_;

  // The run of snaps and previews.
  CaptureUi* ui_ = nullptr;
  BOOL busy_ = FALSE;
  BOOL pad_busy_ = FALSE;
  BOOL snap_only_request_ = FALSE;
  BOOL snap_only_ = FALSE;
  BOOL sequence_active_ = FALSE;
  BOOL sequence_started_ = FALSE;
  BOOL sequence_stopped_ = FALSE;
  SHORT delay_counter_ = 0;
  // 2: no preview movie; 0: preview frames are recorded; 1: such a recording was stopped.
  int movie_state_ = 2;
  BOOL movie_ready_ = FALSE;
  BOOL recording_requested_ = FALSE;
  BOOL real_time_rate_ = FALSE;
  BOOL audio_requested_ = FALSE;
  BOOL previewing_ = FALSE;
  BOOL preview_restart_pending_ = FALSE;
  BOOL reprocess_ = FALSE;
  BOOL live_display_ = FALSE;
  std::string time_text_;
  ComRef<IPixvertImage> frame_picture_;
  // Manual reset, initially set: one preview frame renders at a time.
  norv::OwnedHandle render_event_;
  DWORD rendering_thread_ = 0;
  // The capture UI over the frame, made for the frame it was made for.
  std::unique_ptr<CaptureUi> frame_ui_;
  const FotrixUIFrame* frame_ui_for_ = nullptr;
  // The snapshot pad while it is open, and what it asks of the control.
  std::unique_ptr<ControlPadSite> pad_site_;
  std::unique_ptr<SnapPad> pad_;
  // The timers that are set on the control window (bit n for timer n).
  unsigned running_timers_ = 0;
  std::unique_ptr<FullScreenPictureWindow> full_screen_;
  // Shown by ShowPictureAndWait: the next key hides it.
  bool full_screen_waiting_ = false;

  // The persisted properties.
  std::string save_file_name_;
  SHORT save_file_compression_ = 75;
  std::string save_file_type_ = "BMP";
  ULONG save_file_type_id_ = 0;
  BOOL image_aspect_correct_ = TRUE;
  BOOL image_optimized_palette_ = TRUE;
  BOOL auto_show_ = TRUE;
  BOOL new_wnd_opt_ = TRUE;
  SHORT automatic_snap_mode_ = 0;
  SHORT auto_snap_time_ = 0;
  SHORT delay_snap_time_ = 10;
  SHORT snap_mode_ = 0;
  SHORT lpt_port_ = 0;
  BOOL camera_source_ = FALSE;
  BOOL color_source_ = TRUE;
  BOOL negative_ = FALSE;
  SHORT tint_ = 0, saturation_ = 0, brightness_ = 0, contrast_ = 0, gamma_ = 0, sharpness_ = 0;
  SHORT red_ = 0, green_ = 0, blue_ = 0;
  SHORT termination_ = 0;
  SHORT crop_left_ = 0, crop_top_ = 0, crop_right_ = 0, crop_bottom_ = 0;
  SHORT image_width_ = 640;
  SHORT image_height_ = 480;
  SHORT image_bit_depth_ = 24;
  std::string video_format_ = "Default";
  SHORT preview_time_out_ = 60;
  SHORT preview_type_ = 0;
  SHORT process_filter_ = 1;
  SHORT rotate_mode_ = 0;
  SHORT rotate_rise_ = 0;
  SHORT rotate_run_ = 0;
  SHORT final_width_ = 640;
  SHORT final_height_ = 480;

  // ---- The control's own UI (last, so that it goes first) -------------------------------
  friend class ControlUiLink;
  friend class ShownSetting;
  // The panel window while the UI shows (`shown` false: while the frame has one); else null.
  FotrixPanelWindow* UiPanel(bool shown = true);
  // The panel's part of a user abort: the preview page is left at the cursor and sounds stop.
  void LeavePreviewForAbort();
  int last_progress_phase_ = 0;
  // Puts the property's current value on the panel while the UI shows.
  void ShowOnPanel(UiProperty property);
  // The colour property whose value `stored` keeps.
  UiProperty ColourPropertyOf(const SHORT& stored) const;
  // Makes the UI frame when there is none; false when it cannot be shown.
  bool OpenUIFrame();
  void CloseUIFrame();
  std::unique_ptr<ControlUiLink> ui_link_;
  std::unique_ptr<FotrixUIFrame> frame_;
};

}  // namespace fotrix
