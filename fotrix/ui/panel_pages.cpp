// Pages, command states, the progress segments and the status line of the capture UI.
#include <algorithm>

#include "ui/panel_window.h"
#include "ui/text_format.h"
#include "win/user.h"

namespace fotrix {
namespace {

using namespace ui;

constexpr RECT kCaptionArea{0, 0, 1000, 80};
constexpr DWORD kDown = ctlkit::kStateOn;
// This bit is contained in kDisabled (0x60 = 0x40 + 0x20), so enabling a control with the
// kDisabled mask also lifts a kNoInput lock on it.
constexpr DWORD kNoInput = 0x40;
constexpr DWORD kDisabled = 0x60;
constexpr int kSegments = 11;
// The keys and buttons whose messages a finished progress drops.
constexpr UINT kLastKeyMessage = 0x108;
constexpr UINT kLastMouseMessage = 0x209;

// Both ends count, so {32, 40} gives nine ids. A range whose first id exceeds its last adds
// nothing.
std::vector<int> Ids(std::initializer_list<std::pair<int, int>> ranges) {
  std::vector<int> ids;
  for (auto [first, last] : ranges)
    for (int id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<int> kTabIndicators = Ids({{kFirstTabIndicator, kLastTabIndicator}});

}  // namespace

void FotrixPanelWindow::SetPage(int page) {
  // Hiding windows or aborting a preview can send messages that lead back here. The flag turns
  // such a nested call away while the switch is half done.
  if (page == current_page_ || page_switch_running_) return;
  page_switch_running_ = true;
  if (current_page_ == kPagePreview) {
    // An active sequence is stopped but kept, while a plain preview is aborted.
    if (control_.SequenceActive()) control_.StopCaptureKeepSequence();
    else if (control_.Previewing()) control_.Abort();
    if (status_view_ != nullptr && status_view_->window() != nullptr) ShowWindow(status_view_->window(), SW_HIDE);
  }
  if (current_page_ == kPageAdjust && power_preview_ != nullptr) ShowWindow(power_preview_->Window(), SW_HIDE);
  if (panel_ != nullptr) {
    panel_->SetPanelValue(ctlkit::kPanelValueLookCount, 0, reinterpret_cast<void*>(LONG_PTR{kPageCount}));
    // Pages beyond kPageMini share its look. The number itself travels in the pointer argument,
    // unlike the caption rectangle, which is passed by address.
    panel_->SetPanelValue(ctlkit::kPanelValueLook, 0, reinterpret_cast<void*>(LONG_PTR{std::min(page, kPageMini)}));
  }
  // The frame's shape is renewed when either the old or the new page is kPageMini or above.
  if (page >= kPageMini || current_page_ >= kPageMini) {
    UpdateFrameRegion();
    InvalidateRect(nullptr, nullptr, FALSE);
  }
  // Taken before shown_first_ and shown_last_ change. Going from preview to adjust shows 43 to 73,
  // hides 32 to 40 and leaves 43 and 73 as the group to hide next time.
  const std::vector<int> shown_group = Ids({{shown_first_, shown_last_}});
  auto show_group = [&](int first, int last) {
    ShowHide(Ids({{first, last}}), shown_group);
    shown_first_ = first;
    shown_last_ = last;
  };
  auto after_preview = [&] {
    for (int id : {kPreview, kAdjust, kSetup}) SetState(id, 0, kDown);
    ShowHide({}, Join(Ids({{32, 40}}), kTabIndicators));
    // The group shrinks to the picture alone, so the next switch hides just that and keeps the
    // rest of the main page.
    shown_first_ = shown_last_ = kMainPicture;
    RepaintNow();
  };
  switch (page) {
    case kPageMain:
      ShowHide({}, {kHoverIndicator});
      ShowHide(Ids({{1, 26}}), shown_group);
      for (int id : {kPreview, kAdjust, kSetup}) SetState(id, 0, kDown);
      // The main page clears the groups of the adjust, setup and time-lapse pages outright,
      // whichever one was shown last.
      ShowHide({}, Ids({{43, 73}, {76, 100}, {103, 127}, {130, 132}}));
      after_preview();
      break;
    case kPageAfterPreview: after_preview(); break;
    case kPagePreview:
      show_group(32, 40);
      ShowHide({}, Join(Ids({{68, 72}}), Join(kTabIndicators, {kHoverIndicator, kBatteryLow})));
      // Comes after the group is shown, so the warning follows the state last given to
      // SetVideoHot.
      SetHidden(kVideoHot, !video_hot_);
      SetState(kPreview, kDown, kDown);
      RepaintNow();
      if (status_view_ != nullptr && status_view_->window() != nullptr) ShowWindow(status_view_->window(), SW_SHOW);
      break;
    case kPageAdjust:
      show_group(43, 73);
      SetState(kAdjust, kDown, kDown);
      ShowHide({}, kTabIndicators);
      // The indicators are hidden first and then the current tab's one is shown; for current_tab_
      // 2 that is id 93.
      ShowHide({kHoverIndicator, current_tab_ + 91, kPowerPreviewLabel}, {});
      RepaintNow();
      if (power_preview_ != nullptr) ShowWindow(power_preview_->Window(), SW_SHOW);
      break;
    case kPageSetup:
      show_group(76, 100);
      SetState(kSetup, kDown, kDown);
      // Ids 83 and 86 lie inside the group just shown, so they must be hidden after it.
      ShowHide({}, Join({kHoverIndicator, 86, 83}, kTabIndicators));
      break;
    case kPageTimeLapse:
      show_group(103, 127);
      for (int id : {kPreview, kAdjust, kSetup}) SetState(id, 0, kDown);
      ShowHide({}, kTabIndicators);
      RepaintNow();
      break;
    default: show_group(kMin, kClose); break;
  }
  // Done after the page groups, so that exactly one of the two snap buttons is asked for, whatever
  // those groups contained.
  if (snapping_) ShowHide({kSnapStop}, {kSnap});
  else ShowHide({kSnap}, {kSnapStop});
  page_switch_running_ = false;
  current_page_ = page;
}

void FotrixPanelWindow::LeavePreview() {
  if (current_page_ == kPagePreview) SetPage(kPageAfterPreview);
}

void FotrixPanelWindow::LeavePreviewAt(POINT client_point) {
  last_cursor_ = client_point;
  LeavePreview();
}

void FotrixPanelWindow::NotePreviewRunning() {
  if (current_page_ != kPagePreview) return;
  control_.SetPreviewing(true);
  // Posted instead of sent, so it is handled after this method has returned.
  PostMessageA(window_, WM_MOUSEMOVE, 0, 0);
}

void FotrixPanelWindow::LockNavigation() {
  // An empty caption area replaces kCaptionArea until UnlockNavigation puts it back.
  RECT empty{};
  if (panel_ != nullptr) panel_->SetPanelValue(ctlkit::kPanelValueCaptionRect, 0, &empty);
  for (int id : {kSetup, kAdjust, kPreview, kSave, kPrint, kEmail, kHelp}) SetState(id, kNoInput, kNoInput);
}

void FotrixPanelWindow::UnlockNavigation() {
  RECT caption = kCaptionArea;
  if (panel_ != nullptr) panel_->SetPanelValue(ctlkit::kPanelValueCaptionRect, 0, &caption);
  for (int id : {kSetup, kAdjust, kPreview, kSave, kPrint, kEmail, kHelp}) SetState(id, 0, kNoInput);
}

void FotrixPanelWindow::ShowSnapStop() {
  SetState(kSnap, kNoInput, kNoInput);
  ShowHide({kSnapStop}, {kSnap});
  // SetPage reads this to keep the stop button in place when the page changes during a snap.
  snapping_ = true;
}

void FotrixPanelWindow::ShowSnap() {
  SetState(kSnap, 0, kNoInput);
  ShowHide({kSnap}, {kSnapStop});
  // ShowSnapStop does not lock the navigation itself, but the end of a snap releases it here in
  // any case.
  UnlockNavigation();
  snapping_ = false;
}

void FotrixPanelWindow::SetPadBusy(bool busy) {
  SetState(kSnap, busy ? kNoInput : 0, kNoInput);
  SetState(kAdjustProcess, busy ? kDisabled : 0, kDisabled);
  SetState(kQuit, busy ? kDisabled : 0, kDisabled);
}

void FotrixPanelWindow::EnableSave(bool enable) { SetState(kSave, enable ? 0 : kDisabled, kDisabled); }

void FotrixPanelWindow::EnablePictureCommands(bool enable) {
  for (int id : {kSave, kPrint, kEmail}) SetState(id, enable ? 0 : kDisabled, kDisabled);
}

void FotrixPanelWindow::SetPictureAvailable(HGLOBAL raw_block, bool tell_preview) {
  const bool available = raw_block != nullptr;
  EndProgress();
  if (tell_preview && power_preview_ != nullptr) power_preview_->TakeRawData(raw_block);
  EnablePictureCommands(available);
  // An AVI can be saved, printed and mailed through the commands above, but the processing, zoom
  // and crop buttons stay disabled for it.
  const bool adjustable = available && control_.SaveFileType() != "AVI";
  for (int id : {kAdjustProcess, kAdjustZoom, kAdjustCrop}) SetState(id, adjustable ? 0 : kDisabled, kDisabled);
  if (current_page_ == kPageAdjust && power_preview_ != nullptr) ShowWindow(power_preview_->Window(), SW_SHOW);
}

void FotrixPanelWindow::SetBatteryLow(bool low) { SetHidden(kBatteryLow, !low); }

void FotrixPanelWindow::SetVideoHot(bool hot) {
  // Kept so that SetPage can restore the warning when the preview page is opened again.
  video_hot_ = hot;
  SetHidden(kVideoHot, !hot);
}

// ---- Progress --------------------------------------------------------------------------------

bool FotrixPanelWindow::BeginProgress() {
  // ShowProgress lights no segments until this is set. The result tells the caller whether an
  // abort has already been asked for.
  progress_running_ = true;
  return IsAbortRequested();
}

void FotrixPanelWindow::ShowStatusTextInsteadOfGraphic() {
  status_text_shown_ = true;
  ShowHide({kStatusText}, {kStatusGraphic});
}

bool FotrixPanelWindow::ShowProgress(unsigned done, unsigned total) {
  // Both counts are cut to 16 bits, which keeps the multiplication by 11 from overflowing. A total
  // of 65536 becomes 0 and is turned away below.
  done &= 0xFFFFu;
  total &= 0xFFFFu;
  if (total == 0) return false;
  if (!status_text_shown_) ShowStatusTextInsteadOfGraphic();
  if (!progress_running_) return false;
  // Half way, 50 of 100 gives 550 / 100 = 5, which lights segments 0 to 5. A finished count would
  // give 11 and is held at the last index, 10.
  const int k = std::min<int>(int(done * 11u / total), kSegments - 1);
  if (k > last_lit_) {
    // Fills in the segments a large step has skipped. Progress that goes backwards changes
    // nothing.
    for (int i = last_lit_ + 1; i <= k; ++i) {
      SetState(kFirstSegment + i, 0, kDown);
      Repaint(kFirstSegment + i);
    }
    last_lit_ = k;
    RepaintNow();
  }
  return IsAbortRequested();
}

void FotrixPanelWindow::EndProgress() {
  if (status_text_shown_) {
    status_text_shown_ = false;
    ShowHide({kStatusGraphic}, {kStatusText});
  }
  // A segment is dark while down and lit while up, so this clears the whole bar.
  for (int i = 0; i < kSegments; ++i) SetState(kFirstSegment + i, kDown, kDown);
  // With -1 the next run starts lighting at segment 0.
  last_lit_ = -1;
  progress_running_ = false;
  RepaintNow();
  // Keys and clicks given while the work ran are not meant for what comes after it.
  MSG dropped{};
  while (PeekMessageA(&dropped, nullptr, WM_KEYFIRST, kLastKeyMessage, PM_REMOVE)) {
  }
  while (PeekMessageA(&dropped, nullptr, WM_MOUSEFIRST, kLastMouseMessage, PM_REMOVE)) {
  }
}

bool FotrixPanelWindow::IsAbortRequested() {
  // The low bit reports a press since the last query. A left press counts as an abort in mode 1,
  // and there just over the snap button.
  if ((GetAsyncKeyState(VK_LBUTTON) & 1) != 0 && control_.Get(UiProperty::kAutomaticSnapMode) == 1) {
    RECT snap{};
    POINT cursor{};
    if (INorvControl* button = control(kSnap); button != nullptr && SUCCEEDED(button->GetRect(&snap)) &&
                                               GetCursorPos(&cursor) && PtInRect(&snap, cursor))
      return true;
  }
  if ((GetAsyncKeyState(VK_ESCAPE) & 1) != 0) return true;
  // Ctrl+Break counts while both keys are held, whereas Escape and the right button count even
  // after a short press.
  if ((GetAsyncKeyState(VK_CANCEL) & 0x8000) != 0 && (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0) return true;
  return (GetAsyncKeyState(VK_RBUTTON) & 1) != 0;
}

// ---- The status line -------------------------------------------------------------------------

void FotrixPanelWindow::SetStatusLabel(const std::string& text, long align) {
  SetText(kStatusText, text);
  SetAttribute(kStatusText, ctlkit::kAttrTextAlign, align);
}

void FotrixPanelWindow::ShowStatusText(const std::string& text) {
  BeginProgress();
  if (!status_text_shown_) ShowStatusTextInsteadOfGraphic();
  SetStatusLabel(text, 1);
  RepaintNow();
}

void FotrixPanelWindow::ShowStatusGraphic(bool show) {
  if (show) ShowHide({kStatusGraphic}, {kStatusText});
  else ShowHide({kStatusText}, {kStatusGraphic});
  RepaintNow();
}

void FotrixPanelWindow::RevertStatus() {
  // The text stays while a slider is being dragged, and nothing needs doing when the graphic is
  // already back.
  if (slider_dragging_ || status_graphic_shown_) return;
  ShowHide({kStatusGraphic}, {kStatusText});
  status_graphic_shown_ = true;
}

void FotrixPanelWindow::StartCountdown(int seconds) {
  SetStatusLabel(std::to_string(seconds), 0);
  BeginProgress();
  // With nothing done yet the index is 0, so the first segment lights at once, provided seconds is
  // not 0.
  ShowProgress(0, unsigned(seconds));
}

void FotrixPanelWindow::ShowCountdown(int remaining, int total) {
  SetStatusLabel(std::to_string(remaining), 0);
  // With 3 of 10 seconds left, 7 are done and 77 / 10 = 7 lights segments 0 to 7.
  ShowProgress(unsigned(total - remaining), unsigned(total));
}

void FotrixPanelWindow::ShowColourCount(int bits) {
  // Eight bits give 256 colours. From 31 bits on the shift would not fit a signed 32-bit long, so
  // 0 is shown, as for negative values.
  SetText(kStatusText, FormatNumber(ResourceText(33), bits >= 0 && bits < 31 ? 1L << bits : 0));
  RepaintNow();
}

void FotrixPanelWindow::ShowText12() {
  // The numbers in these method names do not follow the order of status_texts_: 12, 13, 14, 15 and
  // 98 use entries 0, 3, 4, 1 and 2.
  SetStatusLabel(status_texts_[0], 1);
  BeginProgress();
}

void FotrixPanelWindow::ShowText13() { SetStatusLabel(status_texts_[3], 1); }

void FotrixPanelWindow::ShowText14() {
  SetStatusLabel(status_texts_[4], 1);
  // Starts progress as ShowText12 does; the other three leave the progress state alone.
  BeginProgress();
}

void FotrixPanelWindow::ShowText15() {
  SetStatusLabel(status_texts_[1], 1);
  RepaintNow();
}

void FotrixPanelWindow::ShowText98() {
  SetStatusLabel(status_texts_[2], 1);
  RepaintNow();
}

}  // namespace fotrix
