// The help panel's own controls, in five small groups, each the event sink of the controls it
// owns: the page-title label, the window-frame buttons, the navigation buttons, the print
// control and the scroll bars. A group makes its controls from the UI library's classes and
// adds them to the panel; it is told the panel window once the panel is in it.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "ctlkit/com_ref.h"
#include "ctlkit/control.h"
#include "ctlkit/notify_sink.h"
#include "panel/page_commands.h"
#include "win/types.h"

namespace help {

struct HelpScroll;

class HelpButtonSink : public ctlkit::NorvNotifySink {
 public:
  // Drops the controls' links back to this sink and the references on them.
  void ReleaseControls();
  void SetPanelWindow(HWND window) { panelWindow_ = window; }

 protected:
  HelpButtonSink(INorvPanel* panel) : panel_(panel) {}
  ~HelpButtonSink() override = default;
  // Makes one control of `clsid` with this sink and adds it to the panel with `flags`; null
  // when either fails.
  INorvControl* Make(const CLSID& clsid, long flags, ctlkit::ComRef<INorvControl>& into);
  void Hide(INorvControl* control, bool hidden);
  virtual std::size_t ControlCount() const = 0;
  virtual ctlkit::ComRef<INorvControl>* Controls() = 0;

  INorvPanel* panel_;
  HWND panelWindow_ = nullptr;
};

class HelpTitleLabel final : public HelpButtonSink {
 public:
  static constexpr std::size_t kTitleCharacters = 80;
  explicit HelpTitleLabel(INorvPanel* panel) : HelpButtonSink(panel) {}
  HRESULT Create();
  // Keeps at most the first 80 characters, and shows as many of them as the label's room holds.
  HRESULT SetText(const char* text);
  const std::string& Text() const { return text_; }
  INorvControl* Label() const { return label_.get(); }
  HRESULT OnPress(INorvControl* control) override;
  HRESULT OnHover(INorvControl* control, WPARAM, LPARAM) override;

 private:
  std::size_t ControlCount() const override { return 1; }
  ctlkit::ComRef<INorvControl>* Controls() override { return &label_; }
  void SendToFrame(UINT message);
  ctlkit::ComRef<INorvControl> label_;
  std::string text_;
};

class HelpFrameButtons final : public HelpButtonSink {
 public:
  enum Button : std::size_t { kMinimize, kMaximize, kClose, kCount };
  // They overlap by two pixels.
  static constexpr long kGap = -2;
  explicit HelpFrameButtons(INorvPanel* panel) : HelpButtonSink(panel) {}
  HRESULT Create();
  // Lines the three up with their right end at `right` and their bottoms level with the
  // tallest's; returns their total width.
  long Layout(long right, long top);
  INorvControl* Button(std::size_t which) const { return buttons_[which].get(); }
  HRESULT OnClick(INorvControl* control) override;

 private:
  std::size_t ControlCount() const override { return kCount; }
  ctlkit::ComRef<INorvControl>* Controls() override { return buttons_.data(); }
  std::array<ctlkit::ComRef<INorvControl>, kCount> buttons_;
  bool maximized_ = false;
};

class HelpNavigationButtons final : public HelpButtonSink {
 public:
  enum Button : std::size_t { kBack, kForward, kHome, kIndex, kCount };
  HelpNavigationButtons(INorvPanel* panel, HelpPageCommands* directory)
      : HelpButtonSink(panel), directory_(directory) {}
  HRESULT Create();
  // The history's state to usable and greyed buttons; Index stays usable.
  void SetHistoryState(int state);
  INorvControl* Button(std::size_t which) const { return buttons_[which].get(); }
  HRESULT OnClick(INorvControl* control) override;
  HRESULT OnRightClick(INorvControl*) override { return S_OK; }

 private:
  std::size_t ControlCount() const override { return kCount; }
  ctlkit::ComRef<INorvControl>* Controls() override { return buttons_.data(); }
  void SetUsable(std::size_t which, bool usable);
  HelpPageCommands* directory_;
  std::array<ctlkit::ComRef<INorvControl>, kCount> buttons_;
};

class HelpPrintControl final : public HelpButtonSink {
 public:
  enum Button : std::size_t { kPrint, kCancel, kCount };
  // What SetState's kind 3 changes: whether Print can be pressed.
  static constexpr int kStatePrintGreyed = 3;
  HelpPrintControl(INorvPanel* panel, HelpPageCommands* directory) : HelpButtonSink(panel), directory_(directory) {}
  HRESULT Create();
  // Cancel in Print's place while a job runs, Print otherwise.
  void SetPrinting(bool printing);
  bool Printing() const { return printing_; }
  void SetState(int kind, bool value);
  INorvControl* Button(std::size_t which) const { return buttons_[which].get(); }
  HRESULT OnClick(INorvControl* control) override;

 private:
  std::size_t ControlCount() const override { return kCount; }
  ctlkit::ComRef<INorvControl>* Controls() override { return buttons_.data(); }
  HelpPageCommands* directory_;
  std::array<ctlkit::ComRef<INorvControl>, kCount> buttons_;
  bool printing_ = false;
};

class HelpScrollBars final : public HelpButtonSink {
 public:
  enum Bar : std::size_t { kVertical, kHorizontal, kCount };
  static constexpr long kDistance = 7;
  static constexpr long kThickness = 5;
  explicit HelpScrollBars(INorvPanel* panel) : HelpButtonSink(panel) {}
  HRESULT Create();
  // Beside the view: the vertical bar on its right, the horizontal one below it.
  void Place(const RECT& view);
  // Both bars back at 0, with the maxima (at least 1) and the share of the page in view.
  void SetRanges(long horizontalMaximum, long verticalMaximum, const RECT& view, const RECT& document);
  void Show(bool vertical, bool horizontal);
  // {horizontal in pixels, vertical in lines}, as last read from the bars.
  HelpScroll Positions() const;
  void ReadHorizontal();
  void ReadVertical();
  // The vertical bar by that many lines, kept within the range.
  void PageUp(long lines);
  void PageDown(long lines);
  INorvControl* Bar(std::size_t which) const { return bars_[which].get(); }
  long Maximum(std::size_t which) const { return maxima_[which]; }
  HRESULT OnTrack(INorvControl* control) override;
  HRESULT OnClick(INorvControl* control) override;

 private:
  std::size_t ControlCount() const override { return kCount; }
  ctlkit::ComRef<INorvControl>* Controls() override { return bars_.data(); }
  HRESULT Report(INorvControl* control);
  void MoveVertical(long lines);
  std::array<ctlkit::ComRef<INorvControl>, kCount> bars_;
  std::array<long, kCount> maxima_{100, 100};
  std::array<long, kCount> positions_{0, 0};
};

}  // namespace help
