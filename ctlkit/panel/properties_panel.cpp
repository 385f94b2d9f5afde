// The properties panel: its pages, the header of close, page and Revert buttons over them, and
// the page menu the page button opens.
#include "panel/norv_properties_panel.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "ctlkit/classes.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {
namespace {

// Page ids are unique among every properties panel of the process, on any thread.
std::atomic<long> g_next_page_id{0};

// The header buttons' bevel style attribute: 1 draws them sunken.
constexpr long kAttrStyleFlags = 88;
constexpr long kSunkenBevel = 1;
// Where the header row sits below the window's top, and the place the caption label is kept
// (outside the window) once the panel is arranged.
constexpr LONG kHeaderTop = 8;
constexpr LONG kOffWindow = -1000;
constexpr LONG kCaptionAway = -2000;
constexpr long kPageNameBytes = 256;

void ApplyHeaderLook(INorvControl& button) {
  const std::pair<long, LONG_PTR> look[] = {
      {kAttrStyleFlags, kSunkenBevel},   {kAttrColor, 0x8C8C8C},         {kAttrColorExcited, 0xA0A0A0},
      {kAttrColorHigh, 0xFFFF94},        {kAttrGlowAlpha, 200},          {kAttrGlowColorExcited, 20},
      {kAttrTextColor, 0xC0C0C0},        {kAttrTextColorHigh, 0x5D5D5D}, {kAttrTextColorExcited, 0xCDCDCD},
      {kAttrTextColorGhosted, 0x404040}, {kAttrFontStyle, 0},
  };
  for (const auto& [id, value] : look) button.SetAttribute(id, value);
}

HRESULT MakeControl(REFCLSID clsid, ComRef<INorvControl>& out) {
  return CreateObjectByClass(clsid, IID_INorvControl, out.put_void());
}

}  // namespace

HRESULT PropertiesHeaderSink::OnClick(INorvControl* control) {
  if (control == nullptr) return E_FAIL;
  return panel_ != nullptr ? panel_->HeaderClicked(control) : S_OK;
}

NorvPropertiesPanel::NorvPropertiesPanel(IUnknown* outer, HRESULT* hr) : NorvPanel(outer, hr) {
  if (hr != nullptr && FAILED(*hr)) return;
  PanelProperties& values = properties();
  values.outerMargin = 0;
  values.bevelWidth = 8;
  values.faceColour = 0x404040;
  values.insetWidth = 2000;
  values.insetHeight = 2000;
  values.insetX = -100;
  values.insetY = 35;
  values.insetBevel = 5;
  values.insetStyle = 100;
  values.insetColour = 0x909090;
  const HRESULT made = CreateHeader();
  if (hr != nullptr) *hr = made;
}

ComUtilsObject* NorvPropertiesPanel::CreateObject(IUnknown* outer, HRESULT* hr) {
  return new (std::nothrow) NorvPropertiesPanel(outer, hr);
}

HRESULT NorvPropertiesPanel::CreateHeader() {
  sink_ = new (std::nothrow) PropertiesHeaderSink(this);
  if (sink_ == nullptr) return E_OUTOFMEMORY;
  struct Button {
    ComRef<INorvControl>& control;
    const char* text;
    SIZE size;
    long command;
  };
  Button buttons[] = {
      {close_, "X", {20, 15}, kPropertiesClose},
      {page_button_, "", {70, 15}, kPropertiesPageButton},
      {revert_, "Revert", {70, 15}, kPropertiesRevert},
  };
  for (Button& button : buttons) {
    if (const HRESULT made = MakeControl(CLSID_NorvButton, button.control); FAILED(made)) return made;
    INorvControl& control = *button.control.get();
    if (*button.text != '\0') control.SetAttribute(kAttrText, reinterpret_cast<LONG_PTR>(button.text));
    control.SetSize(kSizeHandle, &button.size);
    control.SetAttribute(kAttrEdgeSize, 0);
    ApplyHeaderLook(control);
    control.SetAttribute(kAttrCommandId, button.command);
    control.SetNotify(sink_);
  }
  close_->SetAttribute(kAttrFontSize, 18);
  close_->SetAttribute(kAttrBorderX, 0);
  close_->SetAttribute(kAttrBorderY, 0);

  if (const HRESULT made = MakeControl(CLSID_NorvLabel, caption_); FAILED(made)) return made;
  caption_->SetAttribute(kAttrText, reinterpret_cast<LONG_PTR>("Properties"));
  caption_->SetAttribute(kAttrTextColor, 0xC6C6C6);
  caption_->SetAttribute(kAttrEdgeSize, 0);

  return CreateObjectByClass(CLSID_NorvPopupMenu, IID_INorvPopupMenu, menu_.put_void());
}

NorvPropertiesPanel::~NorvPropertiesPanel() {
  page_sink_.reset();
  for (INorvControl* button : {close_.get(), page_button_.get(), revert_.get()}) {
    if (button == nullptr) continue;
    button->SetAttribute(kAttrPanel, 0);
    button->SetNotify(nullptr);
  }
  if (caption_) caption_->SetAttribute(kAttrPanel, 0);
  close_.reset();
  page_button_.reset();
  revert_.reset();
  caption_.reset();
  menu_.reset();
  if (sink_ != nullptr) {
    sink_->Detach();
    sink_->Release();
  }
}

HRESULT NorvPropertiesPanel::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_INorvPropertiesPanel) return ComUtilsGetInterface(static_cast<INorvPropertiesPanel*>(this), ppv);
  if (iid == IID_INorvPropertiesPanel2) return ComUtilsGetInterface(static_cast<INorvPropertiesPanel2*>(this), ppv);
  return NorvPanel::NonDelegatingQueryInterface(iid, ppv);
}

PropertiesPage* NorvPropertiesPanel::FindPage(long page_id) {
  auto found = std::find_if(pages_.begin(), pages_.end(), [page_id](const PropertiesPage& page) { return page.id == page_id; });
  return found != pages_.end() ? &*found : nullptr;
}

const PropertiesPage* NorvPropertiesPanel::page(long page_id) const {
  return const_cast<NorvPropertiesPanel*>(this)->FindPage(page_id);
}

HRESULT NorvPropertiesPanel::AddPage(const char* name, long* page_id) {
  if (page_id == nullptr) return E_INVALIDARG;
  if (name == nullptr) return E_POINTER;
  PropertiesPage page;
  page.id = g_next_page_id.fetch_add(1);
  page.name = name;
  page.index = long(pages_.size());
  pages_.push_front(std::move(page));
  UpdatePageButton();
  *page_id = pages_.front().id;
  return S_OK;
}

HRESULT NorvPropertiesPanel::AddPageControl(long page_id, INorvControl* control, long layout_flags) {
  if (control == nullptr) return E_INVALIDARG;
  PropertiesPage* page = FindPage(page_id);
  if (page == nullptr) return E_FAIL;
  const HRESULT added = AddControl(control, layout_flags);
  if (FAILED(added)) return added;
  page->controls.insert(page->controls.begin(), control);
  ++control_total_;
  return added;
}

HRESULT NorvPropertiesPanel::ShowPage(long page_id) {
  if (host() != nullptr) ShowWindow(host(), SW_SHOW);
  if (current_ != -1 && page_id == current_) return S_OK;
  const PropertiesPage* page = FindPage(page_id);
  if (page == nullptr) return E_FAIL;
  std::vector<INorvControl*> hide;
  if (const PropertiesPage* shown = FindPage(current_)) {
    hide = shown->controls;
  } else {
    for (const PropertiesPage& each : pages_) hide.insert(hide.end(), each.controls.begin(), each.controls.end());
  }
  std::vector<INorvControl*> show = page->controls;
  current_ = page_id;
  page_button_->SetAttribute(kAttrText, reinterpret_cast<LONG_PTR>(page->name.c_str()));
  constexpr DWORD kUnavailable = kStateGhosted | kStateDisabled;
  const bool can_revert = page_sink_ && page_sink_->CanRevert(current_) == S_OK;
  revert_->SetState(can_revert ? 0 : kUnavailable, kUnavailable);
  SetControlsHidden(show.empty() ? nullptr : show.data(), long(show.size()), hide.empty() ? nullptr : hide.data(),
                    long(hide.size()));
  return S_OK;
}

HRESULT NorvPropertiesPanel::SetListed(long page_id, bool listed) {
  PropertiesPage* page = FindPage(page_id);
  if (page == nullptr) return E_FAIL;
  if (page->listed == listed) return S_FALSE;
  page->listed = listed;
  UpdatePageButton();
  return S_OK;
}

HRESULT NorvPropertiesPanel::UnlistPage(long page_id) { return SetListed(page_id, false); }
HRESULT NorvPropertiesPanel::ListPage(long page_id) { return SetListed(page_id, true); }

HRESULT NorvPropertiesPanel::SetPageName(const char* name, long page_id) {
  if (name == nullptr) return E_POINTER;
  PropertiesPage* page = FindPage(page_id);
  if (page == nullptr) return E_FAIL;
  page->name = name;
  UpdatePageButton();
  return S_OK;
}

HRESULT NorvPropertiesPanel::SetPageSink(INorvPropertiesSink* sink) {
  if (sink != nullptr) sink->AddRef();
  page_sink_.reset(sink);
  return S_OK;
}

void NorvPropertiesPanel::UpdatePageButton() {
  // The button is as wide as the menu of every page, listed or not, so that it keeps its width
  // when pages are listed and unlisted.
  FillPageMenu(true);
  SIZE menu{0, 0};
  if (FAILED(menu_->GetAttribute(kPopupAttrSize, &menu))) return;
  const SIZE wanted{menu.cx - 24, -1};
  page_button_->SetSize(kSizeHandle, &wanted);
}

void NorvPropertiesPanel::FillPageMenu(bool all) {
  while (SUCCEEDED(menu_->RemoveItem(0))) {
  }
  for (const PropertiesPage& page : pages_)
    if (all || page.listed) menu_->AddItem(page.name.c_str(), -1);
}

HRESULT NorvPropertiesPanel::TrackPageMenu(INorvControl* anchor, long dy, long dx) {
  if (anchor == nullptr) return E_FAIL;
  FillPageMenu(false);
  RECT place{};
  anchor->GetRect(&place);
  long chosen = -1;
  if (menu_->Track(place.left + dx, place.top + dy, &chosen) != S_OK) return S_OK;
  char text[kPageNameBytes] = {};
  if (FAILED(menu_->GetItemText(chosen, text, long(sizeof text)))) return S_OK;
  // Newest first: of two pages of one name, the newer is shown.
  auto found = std::find_if(pages_.begin(), pages_.end(), [&text](const PropertiesPage& page) { return page.name == text; });
  if (found == pages_.end()) return S_OK;
  const long page_id = found->id;
  if (page_sink_) page_sink_->PageSelected(page_id);
  ShowPage(page_id);
  return S_OK;
}

HRESULT NorvPropertiesPanel::HeaderClicked(INorvControl* control) {
  long command = 0;
  control->GetAttribute(kAttrCommandId, &command);
  switch (command) {
    case kPropertiesClose:
      if (host() != nullptr) ShowWindow(host(), SW_HIDE);
      if (page_sink_) page_sink_->Closed();
      break;
    case kPropertiesPageButton:
      TrackPageMenu(control, 0, 0);
      break;
    case kPropertiesRevert:
      if (page_sink_) page_sink_->Revert(current_);
      break;
    default:
      break;
  }
  return S_OK;
}

HRESULT NorvPropertiesPanel::PutInWindow(HWND host_window, const char* panel_file) {
  if (host() != nullptr) return E_FAIL;
  if (host_window == nullptr || !IsWindow(host_window)) return E_INVALIDARG;
  struct Place {
    INorvControl* control;
    POINT at;
  };
  const Place places[] = {
      {caption_.get(), {11, 13}},
      {close_.get(), {225, 8}},
      {page_sink_ ? revert_.get() : nullptr, {150, 8}},
      {page_button_.get(), {80, 8}},
  };
  for (const Place& place : places) {
    if (place.control == nullptr) continue;
    place.control->SetAttribute(kAttrPanel, reinterpret_cast<LONG_PTR>(static_cast<INorvPanel*>(this)));
    place.control->CreateWindow(host_window, place.at.x, place.at.y);
  }
  const HRESULT put = NorvPanel::PutInWindow(host_window, panel_file);
  if (FAILED(put)) {
    // The header goes with the panel that failed to go in.
    for (const Place& place : places)
      if (place.control != nullptr) place.control->DestroyWindow();
  }
  return put;
}

long NorvPropertiesPanel::Arrange() {
  const long arranged = NorvPanel::Arrange();
  HWND hwnd = host();
  if (hwnd == nullptr) return arranged;
  RECT client{};
  GetClientRect(hwnd, &client);
  SIZE close{0, 0}, revert{0, 0};
  close_->GetSize(kSizePreferred, &close);
  revert_->GetSize(kSizePreferred, &revert);
  const LONG top = client.top + kHeaderTop;
  const POINT close_at{client.right - close.cx - 5, top};
  const POINT caption_at{client.left + kCaptionAway, client.top + kCaptionAway};
  const POINT page_at{pages_.size() <= 1 ? kOffWindow : 5, top};
  const POINT revert_at{client.right - close.cx - revert.cx - 10, top};
  close_->SetPosition(&close_at);
  caption_->SetPosition(&caption_at);
  page_button_->SetPosition(&page_at);
  revert_->SetPosition(&revert_at);
  return arranged;
}

}  // namespace ctlkit
