// A control for the capture UI's tests: properties in a table, state flags the test sets, and a
// log of the commands and events the UI asked for. The UI it opens is the real one, with the
// build's panel file and resource library and the controls library's own controls.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ctlkit/com_ref.h"
#include "fotrix_test_support.h"
#include "norv/register_server.h"
#include "norv/test_support.h"
#include "ui/ui_control.h"
#include "ui/ui_frame.h"
#include "win/com.h"
#include "win/module.h"

namespace fotrix::test {

// The install folder of this process: the build's panels and resource library.
inline const std::filesystem::path& UiInstallFolder() {
  // The static runs its initialiser once, so every control in the process shares one folder and
  // fresh_dir is not called again under a UI that is using it.
  static const std::filesystem::path folder = [] {
    const std::filesystem::path made = norv::test::fresh_dir("ui_install");
    // Dll is a link into the build's folder, while Panels is a real folder holding a copy: a
    // change to the panel file here does not reach the build's own.
    std::filesystem::create_directory_symlink(norv::test::bin_dir() / "Dll", made / "Dll");
    std::filesystem::create_directory(made / "Panels");
    std::filesystem::copy_file(norv::test::bin_dir() / "Panels" / "Fotrix.pnl", made / "Panels" / "Fotrix.pnl");
    return made;
  }();
  return folder;
}

// The host path as the Windows text the layer takes.
inline std::string WindowsPathOf(const std::filesystem::path& path) {
  std::string text = "C:" + path.string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

// The controls library and the picture library, registered once per process.
inline void RegisterUiServers() {
  // Only the first call registers. A failure is reported in the test that made that call, and
  // later calls neither retry nor report it again.
  static const bool registered = [] {
    for (const char* server : {"pixvert2.so", "ctlkit2.so"})
      EXPECT_TRUE(norv::register_with_regsvr32(norv::test::bin_dir(), norv::test::bin_dir() / server)) << server;
    return true;
  }();
  (void)registered;
}

// Most state questions are answered from the public members, which a test may change at any time,
// and most commands only add their name to the log without acting. COM must be initialised and
// RegisterUiServers called before one is constructed, because the constructor already creates the
// panel.
class FakeControl : public UiControl {
 public:
  FakeControl() : resources_(ResourceLibraryPath().c_str(), nullptr) {
    NewPanel();
    types_.Build("Wallpaper");
    // The starting values go straight into the table, not through Set, so sets begins empty and
    // holds only later changes.
    values_[UiProperty::kImageWidth] = 640;
    values_[UiProperty::kImageHeight] = 480;
    values_[UiProperty::kImageBitDepth] = 24;
    values_[UiProperty::kColorSource] = 1;
    values_[UiProperty::kAutoShow] = 1;
    values_[UiProperty::kNewWndOpt] = 1;
    values_[UiProperty::kProcessFilter] = 1;
  }

  // A panel keeps the controls it was given: a new UI needs a new panel.
  void NewPanel() {
    // Drops the reference to the old panel before put() hands out the pointer's address for the
    // new one.
    panel_ = {};
    CoCreateInstance(CLSID_NorvPanel, nullptr, CLSCTX_INPROC_SERVER, IID_INorvPanel,
                     reinterpret_cast<void**>(panel_.put()));
  }

  // The pointer is lent without an added reference; it stays good until NewPanel or the end of the
  // control, unless the caller takes its own.
  INorvPanel* Panel() override { return panel_.get(); }
  ResourceLibrary* Resources() override { return &resources_; }
  std::string OwnText(unsigned id) override { return id == 2 ? "Fotrix 4.0 Video Snapshot" : ""; }
  HINSTANCE Instance() override { return GetModuleHandleA(nullptr); }
  // Ends in a backslash, so a file or folder name can be appended directly.
  std::string InstallFolder() override { return WindowsPathOf(UiInstallFolder()) + "\\"; }
  std::string PanelName() override { return panel_name; }
  void StorePanelName(const std::string& name) override { panel_name = name; }
  bool IsPal() override { return true; }
  HPALETTE Palette() override { return nullptr; }
  std::unique_ptr<PowerPreview> CreatePowerPreview(HWND, const RECT&) override { return nullptr; }

  // A property that was never set reads as 0, and reading it adds that entry to the table.
  long Get(UiProperty property) override { return values_[property]; }
  void Set(UiProperty property, long value) override {
    values_[property] = value;
    // Recorded even when the value is the one already held, in the order of the calls, so a test
    // can count repeated writes.
    sets.push_back({property, value});
  }
  std::string SaveFileType() override { return save_file_type; }
  std::string SaveFileName() override { return save_file_name; }
  void SetSaveFileName(const std::string& name) override { save_file_name = name; }
  FileTypeCatalog& FileTypes() override { return types_; }
  void SelectSaveTypeAt(std::uint32_t index) override {
    // The extension and the type id change together here. The id is written past Set, so choosing
    // a type leaves no entry in sets.
    save_file_type = types_.GetExt(index);
    values_[UiProperty::kSaveFileTypeId] = long(types_.GetKey(index));
  }
  std::uint32_t PreviousFileType() override { return previous_type; }
  void SetPreviousFileType(std::uint32_t type_id) override { previous_type = type_id; }
  TimelapseSchedule& Schedule() override { return schedule; }
  int WaveOutVolume() override { return volume; }
  void SetWaveOutVolume(int value) override { volume = value; }

  bool Busy() override { return busy; }
  bool PadBusy() override { return pad_busy; }
  bool SequenceActive() override { return sequence_active; }
  void SetSequenceActive(bool active) override { sequence_active = active; }
  bool Previewing() override { return previewing; }
  void SetPreviewing(bool value) override { previewing = value; }
  bool VideoAvailable() override { return video_available; }
  bool RecordingMovie() override { return false; }
  bool AudioRequested() override { return audio_requested; }
  void SetAudioRequested(bool requested) override { audio_requested = requested; }
  void MarkForReprocess() override { Log("MarkForReprocess"); }
  bool FullScreenShown() override { return false; }

  // Log always answers true, so each command written this way reports success; a test that needs a
  // refusal has to override it.
  bool Snap() override { return Log("Snap"); }
  bool Preview() override { return Log("Preview"); }
  bool PrepareToSnap() override { return Log("PrepareToSnap"); }
  bool Abort() override { return Log("Abort"); }
  bool CanProcess() override { return can_process; }
  bool Process() override { return Log("Process"); }
  void StopCaptureKeepSequence() override { Log("StopCaptureKeepSequence"); }
  void StopSnapping() override { Log("StopSnapping"); }
  bool ConfirmDiscard(int reason) override {
    // The reason becomes part of the entry, as in "ConfirmDiscard 2", and the question is logged
    // whatever confirm answers.
    Log("ConfirmDiscard " + std::to_string(reason));
    return confirm;
  }
  // Counted instead of logged, so user activity does not turn up between the commands when a test
  // compares the log.
  void NoteUserActivity() override { ++activity; }
  bool HandleKey(WPARAM key, LPARAM) override {
    // The key is logged as its decimal code, so Escape gives "HandleKey 27", and every key is
    // reported as handled.
    Log("HandleKey " + std::to_string(key));
    return true;
  }
  void AbortAll() override { Log("AbortAll"); }
  void Minimized() override { Log("Minimized"); }
  void StartStatusTimer() override { ++status_timers; }
  void FinishRecording() override { Log("FinishRecording"); }
  void ClearDeviceCrop() override { Log("ClearDeviceCrop"); }
  void SaveAs() override { Log("SaveAs"); }
  void Mail() override { Log("Mail"); }
  void OpenSnapPad() override { Log("OpenSnapPad"); }
  void ShowVersionInfo() override { Log("ShowVersionInfo"); }
  void PrintPicture() override { Log("PrintPicture"); }
  bool AskCustomSize(int* width, int* height, bool) override {
    Log("AskCustomSize");
    // When custom_size is off, width and height are left untouched, as after a cancelled dialog.
    if (!custom_size) return false;
    *width = custom_width;
    *height = custom_height;
    return true;
  }
  void SaveSettingsAsDefault() override { Log("SaveSettingsAsDefault"); }
  std::string AskSetupPath(bool save) override {
    // Only the log tells saving from opening; both get the same setup_path, which is empty until a
    // test sets it.
    Log(save ? "AskSetupPath save" : "AskSetupPath open");
    return setup_path;
  }
  void PreModal() override { Log("PreModal"); }
  void PostModal() override { Log("PostModal"); }

  bool RequestCloseUI() override {
    Log("RequestCloseUI");
    // The request is logged whatever the answer. CloseUI has its own entry, so a test can tell a
    // request from an actual close.
    return cancel_close;
  }
  void CloseUI() override { Log("CloseUI"); }
  void UIOpened() override { Log("UIOpened"); }
  void FrameGone() override { Log("FrameGone"); }

  // Returns true so that a command can log and answer in a single expression.
  bool Log(const std::string& what) {
    log.push_back(what);
    return true;
  }

  std::vector<std::string> log;
  std::vector<std::pair<UiProperty, long>> sets;
  std::string panel_name = "Fotrix";
  std::string setup_path;
  // The constructor does not set kSaveFileTypeId to match this text: the id reads 0 until
  // SelectSaveTypeAt or Set gives it a value.
  std::string save_file_type = "BMP";
  std::string save_file_name = "snap.bmp";
  std::uint32_t previous_type = 0;
  // Made without a clock argument, so it runs on the layer's local time and follows the virtual
  // calendar where a test has chosen it.
  TimelapseSchedule schedule;
  int volume = 128;
  bool busy = false, pad_busy = false, sequence_active = false, previewing = false, video_available = true;
  bool audio_requested = false, can_process = true, confirm = true, cancel_close = false;
  bool custom_size = false;
  int custom_width = 0, custom_height = 0;
  int activity = 0;
  int status_timers = 0;

 private:
  // Members are destroyed in reverse order, so the control's reference to the panel is released
  // while the resource library is still there.
  ResourceLibrary resources_;
  ctlkit::ComRef<INorvPanel> panel_;
  FileTypeCatalog types_;
  std::map<UiProperty, long> values_;
};

}  // namespace fotrix::test
