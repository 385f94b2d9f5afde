// The capture UI of the control's own frame: what the snap sequences and the picture pipeline ask
// of the UI goes to the frame's panel window, status view and power preview.
#include <cstring>
#include <memory>

#include "server/fotrix_ctrl.h"
#include "ui/control_ids.h"
#include "ui/panel_window.h"
#include "ui/power_preview.h"
#include "ui/ui_frame.h"
#include "win/memory.h"

namespace fotrix {
namespace {

// Passes each call to the panel, the frame or the frame's viewer. The frame may be without a panel
// or a viewer, so both are looked up at every call and never kept. Without them a command does
// nothing and a question gets a fixed answer.
class FrameCaptureUi final : public CaptureUi {
 public:
  explicit FrameCaptureUi(FotrixUIFrame& frame) : frame_(frame) {}

  void LockNavigation() override { Panel([](auto& p) { p.LockNavigation(); }); }
  void UnlockNavigation() override { Panel([](auto& p) { p.UnlockNavigation(); }); }
  void ShowSnap() override { Panel([](auto& p) { p.ShowSnap(); }); }
  void ShowSnapStop() override { Panel([](auto& p) { p.ShowSnapStop(); }); }
  void ShowStatusGraphic(bool show) override { Panel([=](auto& p) { p.ShowStatusGraphic(show); }); }
  void EnableSave(bool enable) override { Panel([=](auto& p) { p.EnableSave(enable); }); }
  void EndProgress() override { Panel([](auto& p) { p.EndProgress(); }); }
  // Without a panel nobody can ask for a stop, so the answer is false and the running work goes
  // on.
  bool IsAbortRequested() override { return panel() != nullptr && panel()->IsAbortRequested(); }
  bool ShowProgress(int done, int total) override {
    // The counts become unsigned for the panel, so callers must not pass negative ones: -1 would
    // arrive as 4294967295.
    return panel() != nullptr && panel()->ShowProgress(unsigned(done), unsigned(total));
  }
  void ShowText12() override { Panel([](auto& p) { p.ShowText12(); }); }
  void ShowText14() override { Panel([](auto& p) { p.ShowText14(); }); }
  void ShowStatusText(const char* text) override { Panel([=](auto& p) { p.ShowStatusText(text); }); }
  void RevertStatus() override { Panel([](auto& p) { p.RevertStatus(); }); }
  void ShowColourCount(int bits) override { Panel([=](auto& p) { p.ShowColourCount(bits); }); }
  void NotePreviewRunning() override { Panel([](auto& p) { p.NotePreviewRunning(); }); }

  bool IsOnPreviewPage() override { return panel() != nullptr && panel()->current_page() == ui::kPagePreview; }
  bool IsOnAdjustPage() override { return panel() != nullptr && panel()->current_page() == ui::kPageAdjust; }
  void LeavePreview() override { Panel([](auto& p) { p.LeavePreview(); }); }
  void LeavePreviewAt() override {
    Panel([](auto& p) {
      POINT cursor{};
      // GetCursorPos gives screen coordinates, and the panel is handed the point relative to its
      // own client area, hence the conversion. With the client area's corner at (100, 50), a
      // cursor at (130, 70) is passed on as (30, 20).
      GetCursorPos(&cursor);
      ScreenToClient(p.window(), &cursor);
      p.LeavePreviewAt(cursor);
    });
  }
  void ShowTimelapsePage() override { Panel([](auto& p) { p.ShowTimeLapsePage(); }); }
  void ShowAdjustPage() override { Panel([](auto& p) { p.ShowAdjustPage(); }); }
  void ShowSetupPage() override { Panel([](auto& p) { p.ShowSetupPage(); }); }
  void StartCountdown(int steps) override { Panel([=](auto& p) { p.StartCountdown(steps); }); }
  void ShowCountdown(int left, int total) override { Panel([=](auto& p) { p.ShowCountdown(left, total); }); }

  void SetPadBusy(bool busy) override { Panel([=](auto& p) { p.SetPadBusy(busy); }); }

  void ApplyAndProcess() override { Panel([](auto& p) { p.ApplyAndProcess(); }); }
  void ResetAdjustments() override { Panel([](auto& p) { p.ResetAdjustments(); }); }
  void SaveSetupCommand() override { Panel([](auto& p) { p.SaveSetupCommand(); }); }
  void LaunchHelp() override { Panel([](auto& p) { p.LaunchHelp(); }); }

  void ShowText15() override { Panel([](auto& p) { p.ShowText15(); }); }
  void ShowText98() override { Panel([](auto& p) { p.ShowText98(); }); }
  void ShowSaveType(std::uint32_t key) override {
    // One key goes to both displays, so the picture format and the time-lapse format shown on the
    // panel stay the same.
    Panel([=](auto& p) {
      p.ShowPictureFormat(key);
      p.ShowTimeLapseFormat(key);
    });
  }
  void EnableRotationControls(bool enable) override { frame_.EnableRotationControls(enable); }

  void ApplyAdjustments() override { frame_.ApplyAdjustments(); }
  void RefreshFromControl() override { frame_.RefreshFromControl(); }
  void EnablePictureCommands(bool enable) override { Panel([=](auto& p) { p.EnablePictureCommands(enable); }); }
  void SetPictureAvailable(const BYTE* block, std::size_t size, bool with_power_preview) override {
    // The frame takes the block as the device hands it: a movable block, here a copy.
    HGLOBAL copy = nullptr;
    // A null or empty block leaves `copy` null, and so does a failed allocation. The frame is
    // still called then, with a null handle, so it hears of the change either way.
    if (block != nullptr && size > 0) {
      copy = GlobalAlloc(GMEM_MOVEABLE, size);
      if (void* to = copy != nullptr ? GlobalLock(copy) : nullptr; to != nullptr) {
        std::memcpy(to, block, size);
        GlobalUnlock(copy);
      }
    }
    frame_.SetPictureAvailable(copy, with_power_preview);
    // The copy belongs to this method and lives only until the frame's call returns. The caller's
    // block is neither kept nor freed.
    if (copy != nullptr) GlobalFree(copy);
  }
  void SetPreviewUpdateFlag(int on) override { frame_.SetPreviewUpdateFlag(on != 0); }
  void RefreshPowerPreview() override {
    Panel([](auto& p) {
      // The panel can exist without a power preview, so both are checked before the refresh.
      if (PowerPreview* preview = p.power_preview(); preview != nullptr) preview->Refresh();
    });
  }
  void ApplySnapSettings(const SnapSettingsRecord& record) override {
    // Capturing the record by reference works because Panel runs the action before it returns, and
    // nothing stores it.
    Panel([&](auto& p) { p.ApplySnapSettings(record); });
  }
  bool CropFrameOn() override { return panel() != nullptr && panel()->IsCropOn(); }

  // This class is made only for an existing frame, so the answer is fixed. The base class, which
  // stands in when there is no frame, answers false.
  bool HasFrame() override { return true; }
  void ShowPreviewPage() override { frame_.ShowPreviewPage(); }
  void ShowPreviewPicture(IUnknown* picture) override {
    // The cast asks the object nothing, so the caller must pass a pointer that really is an
    // IPixvertImage. A plain IUnknown of some other object would be misread.
    frame_.ShowPreviewPicture(static_cast<IPixvertImage*>(picture));
  }
  void StartNoise() override { frame_.StartNoise(); }
  void StopNoise() override { frame_.StopNoise(); }
  void ShowPicture() override { frame_.ShowPicture(); }
  void AfterPicture() override { frame_.AfterPicture(); }
  bool HasViewer() override { return frame_.viewer() != nullptr; }
  // Without a viewer there is no picture left to save, so this answers true, as the base class
  // does.
  bool ViewerPictureSaved() override { return frame_.viewer() == nullptr || frame_.viewer()->picture_saved(); }
  void SetViewerPictureSaved(bool saved) override {
    if (PictureViewer* viewer = frame_.viewer(); viewer != nullptr) viewer->set_picture_saved(saved);
  }
  void ApplyViewerPicture() override {
    if (PictureViewer* viewer = frame_.viewer(); viewer != nullptr) viewer->Apply();
  }
  void CloseViewer() override { frame_.CloseViewer(); }
  void MinimiseViewer() override { frame_.MinimiseViewer(); }

 private:
  FotrixPanelWindow* panel() const { return frame_.panel_window(); }
  // Runs `action` on the panel at once, or drops it when the frame has none. The null check sits
  // here so that the one-line commands above need none of their own.
  template <class Action>
  void Panel(Action action) {
    if (FotrixPanelWindow* p = panel(); p != nullptr) action(*p);
  }

  // Not owned: the frame must outlive every call made through this object.
  FotrixUIFrame& frame_;
};

}  // namespace

// Picks the UI in a fixed order: an explicitly set `ui_` wins, then the control's own frame, and
// without either the base class that does nothing. Callers therefore get a usable object in every
// case and need no null check.
CaptureUi& FotrixCtrl::Ui() {
  // One object can serve every control, since the base class holds no data.
  static CaptureUi none;
  if (ui_ != nullptr) return *ui_;
  if (!frame_) return none;
  // The wrapper is kept between calls and rebuilt when the frame is another one than it was made
  // for. Rebuilding destroys the old wrapper, so callers should ask Ui() again and not hold its
  // reference across a change of frame.
  if (!frame_ui_ || frame_ui_for_ != frame_.get()) {
    frame_ui_ = std::make_unique<FrameCaptureUi>(*frame_);
    frame_ui_for_ = frame_.get();
  }
  return *frame_ui_;
}

}  // namespace fotrix
