/*
 * Creates the control groups of the help panel and turns their events into actions. Each group
 * makes its controls through Make, which names the group as their listener and adds them to the
 * panel, so panel_ must be set before Create. Events come back to the group, which knows the
 * sender by comparing pointers and answers E_NOTIMPL for a control that is not its own. Title,
 * frame and scroll bar events go to the panel window as messages, while navigation and printing
 * are calls on directory_.
 */
#include "panel/button_groups.h"

#include <algorithm>

#include "layout/page_layout.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace help {

namespace {

// AddControl's placement flags of the groups: the label and the rest.
constexpr long kLabelFlags = 8;
constexpr long kButtonFlags = 4;
// The data scroll bar's own options: its orientation and a thumb sized by the share in view.
constexpr long kAttrBarVertical = 45;
constexpr long kAttrBarFixedThumb = 46;
constexpr long kAttrRangeMaximum = 15;
constexpr long kAttrRangeMinimum = 16;
// Stands until SetRanges gives the bar the page's real range.
constexpr long kInitialMaximum = 100;

// Packs the cursor's screen position as mouse messages carry it, x in the low word and y in the
// high one: x 300, y 200 gives 0x00C8012C. The masks keep a negative x, as on a monitor to the
// left, from spilling into y's half.
LPARAM CursorParam() {
  POINT cursor{};
  GetCursorPos(&cursor);
  return static_cast<LPARAM>((static_cast<DWORD>(cursor.y & 0xFFFF) << 16) | static_cast<DWORD>(cursor.x & 0xFFFF));
}

}  // namespace

// Creates a control, listens to it and adds it to the panel. `into` holds the reference; the
// returned pointer is borrowed from it. On failure `into` is left empty and the result is null.
INorvControl* HelpButtonSink::Make(const CLSID& clsid, long flags, ctlkit::ComRef<INorvControl>& into) {
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_INorvControl, into.put_void())) || !into) {
    into.reset();
    return nullptr;
  }
  into->SetNotify(static_cast<INorvNotify2*>(this));
  if (panel_ == nullptr || FAILED(panel_->AddControl(into.get(), flags))) {
    // The listener is taken off before the reference goes, so that a control still held elsewhere
    // does not call this group.
    into->SetNotify(nullptr);
    into.reset();
    return nullptr;
  }
  return into.get();
}

// Stops the notifications before dropping each reference, because a control may outlive it. Empty
// entries are skipped, so a group whose Create failed halfway can be released too.
void HelpButtonSink::ReleaseControls() {
  ctlkit::ComRef<INorvControl>* controls = Controls();
  for (std::size_t i = 0; i < ControlCount(); ++i) {
    if (controls[i]) controls[i]->SetNotify(nullptr);
    controls[i].reset();
  }
}

// The panel takes two lists, the controls to show and then those to hide; the one control goes
// into the list that applies.
void HelpButtonSink::Hide(INorvControl* control, bool hidden) {
  if (panel_ == nullptr || control == nullptr) return;
  INorvControl* list[] = {control};
  if (hidden) {
    panel_->SetControlsHidden(nullptr, 0, list, 1);
  } else {
    panel_->SetControlsHidden(list, 1, nullptr, 0);
  }
}

// ---- Title label ---------------------------------------------------------------------------

HRESULT HelpTitleLabel::Create() {
  if (Make(CLSID_NorvLabel, kLabelFlags, label_) == nullptr) return E_FAIL;
  label_->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>(""));
  return S_OK;
}

// Keeps at most kTitleCharacters of the title in text_, even when there is no label yet; null
// counts as an empty title.
HRESULT HelpTitleLabel::SetText(const char* text) {
  text_ = text != nullptr ? std::string(text).substr(0, kTitleCharacters) : std::string();
  if (!label_) return E_FAIL;
  auto show = [&](std::size_t count) {
    const std::string shown = text_.substr(0, count);
    return label_->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>(shown.c_str()));
  };
  auto width = [&] {
    SIZE size{0, 0};
    label_->GetSize(ctlkit::kSizePreferred, &size);
    return size.cx;
  };
  // A label grows with its text: the label shows as much of the title as keeps it within the
  // room the panel gives it, so that a long title never runs over the frame buttons.
  show(0);
  // Measured while the label is empty, since with text in it the preferred width would be that of
  // the text.
  const long room = width();
  HRESULT set = show(text_.size());
  // Without a usable room figure the whole title stays.
  if (room > 0 && width() > room) {
    std::size_t fits = 0;
    std::size_t tooMany = text_.size();
    // Halves the gap between a length that fits and one that does not. With 10 characters of which
    // 6 fit, it tries 5, 7 and 6, and stops with fits 6 and tooMany 7.
    while (tooMany - fits > 1) {
      const std::size_t middle = (fits + tooMany) / 2;
      show(middle);
      (width() > room ? tooMany : fits) = middle;
    }
    // The last length tried may have been too wide, so the one that fits is set again.
    set = show(fits);
  }
  label_->Invalidate(nullptr, FALSE);
  return set;
}

// Sends the mouse message as if it had happened on the window's caption, with the cursor in screen
// coordinates as non-client messages need.
void HelpTitleLabel::SendToFrame(UINT message) {
  if (panelWindow_ == nullptr) return;
  SendMessageA(panelWindow_, message, HTCAPTION, CursorParam());
}

HRESULT HelpTitleLabel::OnPress(INorvControl* control) {
  if (control != label_.get()) return E_NOTIMPL;
  // Dragging the title moves the panel window.
  SendToFrame(WM_NCLBUTTONDOWN);
  return S_OK;
}

HRESULT HelpTitleLabel::OnHover(INorvControl* control, WPARAM, LPARAM) {
  if (control != label_.get()) return E_NOTIMPL;
  // Movement over the label reaches the panel window as movement over its title bar.
  SendToFrame(WM_NCMOUSEMOVE);
  return S_OK;
}

// ---- Frame buttons -------------------------------------------------------------------------

HRESULT HelpFrameButtons::Create() {
  for (auto& button : buttons_) {
    if (Make(CLSID_NorvButton, kButtonFlags, button) == nullptr) return E_FAIL;
  }
  return S_OK;
}

// Places the buttons in a row that ends at `right`, lined up along their bottom edges, and returns
// the row's width with its gaps. With heights 15, 15 and 12 and top 5, the last button goes to 5 +
// (15 - 12) = 8.
long HelpFrameButtons::Layout(long right, long top) {
  std::array<SIZE, kCount> sizes{};
  long total = 0;
  long tallest = 0;
  for (std::size_t i = 0; i < kCount; ++i) {
    // A missing button still takes up this much room, so the others keep their places.
    sizes[i] = SIZE{20, 15};
    if (buttons_[i]) buttons_[i]->GetSize(0, &sizes[i]);
    total += sizes[i].cx;
    tallest = std::max<long>(tallest, sizes[i].cy);
  }
  total += 2 * kGap;
  long left = right - total;
  for (std::size_t i = 0; i < kCount; ++i) {
    const POINT at{static_cast<LONG>(left), static_cast<LONG>(top + (tallest - sizes[i].cy))};
    if (buttons_[i]) buttons_[i]->SetPosition(&at);
    left += sizes[i].cx + kGap;
  }
  return total;
}

HRESULT HelpFrameButtons::OnClick(INorvControl* control) {
  if (panelWindow_ == nullptr) return E_NOTIMPL;
  if (control == buttons_[kMinimize].get()) {
    SendMessageA(panelWindow_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (control == buttons_[kMaximize].get()) {
    // The group's own flag picks the command: while it is false a click maximizes and sets it, and
    // the next click restores and clears it.
    SendMessageA(panelWindow_, WM_SYSCOMMAND, maximized_ ? SC_RESTORE : SC_MAXIMIZE, 0);
    maximized_ = !maximized_;
  } else if (control == buttons_[kClose].get()) {
    // SendMessageA returns after the window has dealt with the message, and no member is used
    // after that, which matters if closing takes this group down with it.
    SendMessageA(panelWindow_, WM_CLOSE, 0, 0);
  } else {
    return E_NOTIMPL;
  }
  return S_OK;
}

// ---- Navigation buttons --------------------------------------------------------------------

HRESULT HelpNavigationButtons::Create() {
  // Text i goes to button i, so the order must follow kBack, kForward, kHome and kIndex.
  static constexpr const char* kTexts[kCount] = {"Back", "Forward", "Home", "Index"};
  for (std::size_t i = 0; i < kCount; ++i) {
    if (Make(CLSID_NorvButton, kButtonFlags, buttons_[i]) == nullptr) return E_FAIL;
    buttons_[i]->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>(kTexts[i]));
  }
  return S_OK;
}

// Sets or clears the disabled and ghosted flags together. In each call the flag comes second and
// its new value, the flag or 0, first.
void HelpNavigationButtons::SetUsable(std::size_t which, bool usable) {
  if (!buttons_[which]) return;
  buttons_[which]->SetState(usable ? 0 : ctlkit::kStateDisabled, ctlkit::kStateDisabled);
  buttons_[which]->SetState(usable ? 0 : ctlkit::kStateGhosted, ctlkit::kStateGhosted);
}

void HelpNavigationButtons::SetHistoryState(int state) {
  struct Usable {
    bool back, forward, home;
  };
  // By the history's state: 2 pages both ways, 3 only later pages, 4 and 5 only earlier ones;
  // 0, 1 and 6 neither.
  static constexpr Usable kByState[] = {{false, false, false}, {false, false, false}, {true, true, true},
                                        {false, true, false},  {true, false, true},   {true, false, true},
                                        {false, false, false}};
  // An unknown state leaves the buttons as they were and keeps the table from being read outside
  // its seven rows.
  if (state < 0 || state > 6) return;
  // State 3 enables Forward but not Back or Home. Home goes with Back in every row, and Index does
  // not depend on the state.
  const Usable& usable = kByState[state];
  SetUsable(kBack, usable.back);
  SetUsable(kForward, usable.forward);
  SetUsable(kHome, usable.home);
  SetUsable(kIndex, true);
}

HRESULT HelpNavigationButtons::OnClick(INorvControl* control) {
  if (directory_ == nullptr) return E_NOTIMPL;
  if (control == buttons_[kBack].get()) {
    directory_->GoBack();
  } else if (control == buttons_[kForward].get()) {
    directory_->GoForward();
  } else if (control == buttons_[kHome].get()) {
    directory_->GoHome();
  } else if (control == buttons_[kIndex].get()) {
    directory_->GoIndex();
  } else {
    return E_NOTIMPL;
  }
  return S_OK;
}

// ---- Print control -------------------------------------------------------------------------

HRESULT HelpPrintControl::Create() {
  static constexpr const char* kTexts[kCount] = {"Print", "Cancel"};
  for (std::size_t i = 0; i < kCount; ++i) {
    if (Make(CLSID_NorvButton, kButtonFlags, buttons_[i]) == nullptr) return E_FAIL;
    buttons_[i]->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>(kTexts[i]));
  }
  return S_OK;
}

// Swaps Print for Cancel or back. Cancel is first moved to where Print stands now, so the two
// appear as one button that changes its text.
void HelpPrintControl::SetPrinting(bool printing) {
  printing_ = printing;
  POINT at{};
  if (buttons_[kPrint] && buttons_[kCancel] && SUCCEEDED(buttons_[kPrint]->GetPosition(&at))) {
    buttons_[kCancel]->SetPosition(&at);
  }
  Hide(buttons_[kPrint].get(), printing);
  Hide(buttons_[kCancel].get(), !printing);
}

// Handles the greying of Print and ignores other kinds; true disables the button.
void HelpPrintControl::SetState(int kind, bool value) {
  if (kind != kStatePrintGreyed || !buttons_[kPrint]) return;
  buttons_[kPrint]->SetState(value ? ctlkit::kStateDisabled : 0, ctlkit::kStateDisabled);
}

HRESULT HelpPrintControl::OnClick(INorvControl* control) {
  if (panelWindow_ == nullptr || directory_ == nullptr) return E_NOTIMPL;
  if (control == buttons_[kPrint].get()) {
    directory_->Print(true);
  } else if (control == buttons_[kCancel].get()) {
    // The running job sees the cleared flag at its next page and stops there.
    directory_->CancelPrinting();
  } else {
    return E_NOTIMPL;
  }
  return S_OK;
}

// ---- Scroll bars ---------------------------------------------------------------------------

HRESULT HelpScrollBars::Create() {
  for (std::size_t i = 0; i < kCount; ++i) {
    INorvControl* bar = Make(CLSID_NorvDataScrollBar, kButtonFlags, bars_[i]);
    if (bar == nullptr) return E_FAIL;
    bar->SetAttribute(kAttrBarVertical, i == kVertical ? 1 : 0);
    bar->SetAttribute(kAttrRangeMinimum, 0);
    bar->SetAttribute(kAttrRangeMaximum, kInitialMaximum);
    bar->SetAttribute(kAttrBarFixedThumb, 1);
    // Position 0 and a full-length thumb, until SetRanges knows the page.
    bar->SetInt(0);
    bar->SetDouble(1.0);
  }
  return S_OK;
}

// Puts the bars kDistance outside the view, along its right and bottom edges. For both, cx is the
// length along the bar and cy the thickness, so the vertical bar takes the view's height as cx.
void HelpScrollBars::Place(const RECT& view) {
  if (bars_[kVertical]) {
    const SIZE size{view.bottom - view.top, kThickness};
    const POINT at{static_cast<LONG>(view.right + kDistance), view.top};
    bars_[kVertical]->SetSize(1, &size);
    bars_[kVertical]->SetPosition(&at);
  }
  if (bars_[kHorizontal]) {
    const SIZE size{view.right - view.left, kThickness};
    const POINT at{view.left, static_cast<LONG>(view.bottom + kDistance)};
    bars_[kHorizontal]->SetSize(1, &size);
    bars_[kHorizontal]->SetPosition(&at);
  }
}

// Sets both bars for a new page and returns them to the start. Its arguments come horizontal
// first, but the arrays are filled vertical first, so kVertical has to be 0 and kHorizontal 1.
void HelpScrollBars::SetRanges(long horizontalMaximum, long verticalMaximum, const RECT& view, const RECT& document) {
  // A maximum of at least 1 keeps the range from being empty when the page fits.
  maxima_ = {std::max(1L, verticalMaximum), std::max(1L, horizontalMaximum)};
  positions_ = {0, 0};
  // At least 1, so that an empty document does not lead to a division by zero.
  const double documentHeight = std::max<double>(1.0, document.bottom - document.top);
  const double documentWidth = std::max<double>(1.0, document.right - document.left);
  // The share of the page in view: a view 414 high on a document 1000 high gives (414 - 14) / 1000
  // = 0.4. A page smaller than the view gives more than 1 and is clamped below.
  const double shares[kCount] = {(view.bottom - view.top - 14) / documentHeight, (view.right - view.left) / documentWidth};
  for (std::size_t i = 0; i < kCount; ++i) {
    if (!bars_[i]) continue;
    bars_[i]->SetAttribute(kAttrRangeMaximum, maxima_[i]);
    // The thumb takes its new length first: a thumb keeps its middle when it is resized, so
    // sizing it after it went to the top would leave it in the middle of the track.
    bars_[i]->SetDouble(std::clamp(shares[i], 0.0, 1.0));
    bars_[i]->SetInt(0);
  }
}

void HelpScrollBars::Show(bool vertical, bool horizontal) {
  Hide(bars_[kVertical].get(), !vertical);
  Hide(bars_[kHorizontal].get(), !horizontal);
}

// Answers from the stored positions, not from the bars. After the user moves a bar, ReadHorizontal
// or ReadVertical must run first.
HelpScroll HelpScrollBars::Positions() const { return {positions_[kHorizontal], positions_[kVertical]}; }

void HelpScrollBars::ReadHorizontal() {
  if (bars_[kHorizontal]) positions_[kHorizontal] = std::clamp(bars_[kHorizontal]->GetInt(), 0L, maxima_[kHorizontal]);
}

void HelpScrollBars::ReadVertical() {
  if (bars_[kVertical]) positions_[kVertical] = std::clamp(bars_[kVertical]->GetInt(), 0L, maxima_[kVertical]);
}

// Moves the stored position and then the bar, stopping at either end: at 38 of 40, moving 5 lines
// gives 40. Negative values move up.
void HelpScrollBars::MoveVertical(long lines) {
  positions_[kVertical] = std::clamp(positions_[kVertical] + lines, 0L, maxima_[kVertical]);
  if (bars_[kVertical]) bars_[kVertical]->SetInt(positions_[kVertical]);
}

void HelpScrollBars::PageUp(long lines) { MoveVertical(-lines); }
void HelpScrollBars::PageDown(long lines) { MoveVertical(lines); }

// Tells the panel window which bar moved. The message carries no position, so its receiver has to
// fetch it with the matching Read method.
HRESULT HelpScrollBars::Report(INorvControl* control) {
  if (panelWindow_ == nullptr) return E_NOTIMPL;
  if (control == bars_[kVertical].get()) {
    SendMessageA(panelWindow_, WM_VSCROLL, 0, 0);
  } else if (control == bars_[kHorizontal].get()) {
    SendMessageA(panelWindow_, WM_HSCROLL, 0, 0);
  } else {
    return E_NOTIMPL;
  }
  return S_OK;
}

// Dragging the thumb and clicking the bar lead to the same message, so the view can follow a drag
// while it lasts.
HRESULT HelpScrollBars::OnTrack(INorvControl* control) { return Report(control); }
HRESULT HelpScrollBars::OnClick(INorvControl* control) { return Report(control); }

}  // namespace help
