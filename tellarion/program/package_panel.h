// PackageShowPanel: the popup in which the user turns the show into one self-opening package and
// saves or mails it. It sets the packager's qualities and options, shows its estimate (files,
// size, the time over the machine's fastest modem) and, while a package is built on a worker
// thread, its progress; the UI thread meanwhile only paints and takes accelerators.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "norv/owned_handle.h"
#include "tellarion/window_base.h"
#include "win/types.h"

struct INorvPanel;
struct INorvControl;
struct INorvNotify2;

namespace tellarion {
class PackageShowPackager;
}

namespace tellarion::app {

class TellarionProgram;
class PackageShowPanelSink;

namespace package_id {
inline constexpr long kAudioNone = 1664;
inline constexpr long kAudioLow = 1665;
inline constexpr long kAudioMedium = 1666;
inline constexpr long kAudioHigh = 1667;
inline constexpr long kPictureNone = 1668;
inline constexpr long kPictureLow = 1669;
inline constexpr long kPictureMedium = 1670;
inline constexpr long kPictureHigh = 1671;
inline constexpr long kIncludeContent = 1672;
inline constexpr long kIncludePlayer = 1673;
inline constexpr long kFilesLabel = 1674;
inline constexpr long kFilesBox = 1675;
inline constexpr long kSizeLabel = 1676;
inline constexpr long kSizeBox = 1677;
inline constexpr long kTimeLabel = 1678;
inline constexpr long kTimeBox = 1679;
inline constexpr long kPercentBox = 1680;
inline constexpr long kMail = 1681;
inline constexpr long kSave = 1682;
inline constexpr long kClose = 1683;
}  // namespace package_id

// The quality a step button stands for (None 100, Low 95, Medium 75, High 35), by its offset
// from the first button of its ring.
int QualityOfStep(long step);

// The class of the fastest line device the telephony calls report; 57,600 bps when there is no
// telephony or no device answers.
std::uint32_t GetModemSpeedClass(HINSTANCE instance);

class PackageShowPanel : public WindowBase {
 public:
  // The private message that brings the packaging thread's progress to the UI thread.
  static constexpr UINT kProgressMessage = 0x8000 + 0x133;  // WM_APP + 0x133
  // Posted to the UI thread when the packaging thread ends, so that the pump wakes up.
  static constexpr UINT kPackagingDoneMessage = 0x8000 + 0x134;

  explicit PackageShowPanel(TellarionProgram* program);
  ~PackageShowPanel() override;

  bool Prepare() override;
  // Makes the packager when there is none and marks the package out of date.
  bool Initialize();
  // Creates the window and builds the panel into it.
  bool Create() override;
  // The estimate while the package is out of date, else the counts of the package built last.
  bool RefreshEstimate();
  // Builds a package under a name the user chooses. True only when the package was written.
  virtual bool SaveShow();
  // Mails the package saved last with the current settings, or one built for the mail alone in a
  // private folder and deleted afterwards. True only when the message was handed over.
  virtual bool EMailShow();

  // The packager's progress callback: on the UI thread the read-outs are set at once; from the
  // packaging thread the values are kept and the UI thread is told by a posted message.
  static void OnPackagerProgress(std::uint32_t files, std::uint64_t bytes, double fraction);

  // What the sink's events ask of the panel, by control id.
  void ButtonDown(INorvControl* control, long id);
  void ButtonUp(long id);

  PackageShowPackager* packager() const { return packager_.get(); }
  INorvPanel* panel() const { return panel_; }
  // The sink the panel's buttons tell.
  INorvNotify2* sink() const;
  std::uint32_t modem_speed_class() const { return modem_class_; }
  void set_modem_speed_class(std::uint32_t modem_class) { modem_class_ = modem_class; }
  TellarionProgram* owner() const { return owner_; }

 protected:
  // Sets the read-outs (UI thread).
  virtual void ShowProgress(std::uint32_t files, std::uint64_t bytes, double fraction);
  // Keeps the values and tells the UI thread (packaging thread).
  virtual void ProgressFromBuild(std::uint32_t files, std::uint64_t bytes, double fraction);

 private:
  static LRESULT CALLBACK PanelWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void ShowPostedProgress();
  void ReleaseControls();
  void MarkOutOfDate();
  // Builds the package into `target` on the packaging thread while the pump runs (on the UI
  // thread when no thread can be made). False when nothing was written; a failure the packager
  // did not report itself is reported as `function` at `line`.
  bool BuildPackage(const std::string& target, const char* function, int line);
  // Runs while the packaging thread builds; a quit seen here stops the build and is posted again.
  void RunPump();
  static DWORD WINAPI PackagingThread(LPVOID self);

  TellarionProgram* owner_;
  INorvPanel* panel_ = nullptr;
  PackageShowPanelSink* sink_ = nullptr;
  std::unique_ptr<PackageShowPackager> packager_;
  INorvControl* files_box_ = nullptr;
  INorvControl* size_label_ = nullptr;
  INorvControl* size_box_ = nullptr;
  INorvControl* time_label_ = nullptr;
  INorvControl* time_box_ = nullptr;
  INorvControl* percent_box_ = nullptr;
  std::uint32_t modem_class_;
  bool include_content_ = true;
  bool include_player_ = false;
  // The package saved last; mailed as it is while the package is up to date.
  std::string saved_package_;
  DWORD ui_thread_ = 0;
  // Where the packaging thread posts its progress (the panel window when the build began).
  std::atomic<HWND> progress_window_{nullptr};
  norv::OwnedHandle thread_;
  std::atomic<bool> build_result_{false};
  // Set by the packager's reports during a build, so that a failure is told once.
  std::atomic<bool> packager_reported_{false};

  struct Progress {
    std::uint32_t files = 0;
    std::uint64_t bytes = 0;
    double fraction = 0.0;
    bool posted = false;
  };
  std::mutex progress_lock_;
  Progress progress_;
};

}  // namespace tellarion::app
