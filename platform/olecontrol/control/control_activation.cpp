// Activation in place and UI activation, verbs, the open state, closing, and modal dialogs.
#include "control/control_interfaces.h"
#include "norv/utf16.h"
#include "olecontrol/ole_control.h"

HRESULT COleControl::OnActivateInPlace(BOOL ui_activate, LPMSG) {
  if (open_) return S_OK;  // a control open in its own window is not also in place
  if (!in_place_active_) {
    norv::ComRef<IOleInPlaceSite> site;
    if (!client_site_ ||
        FAILED(client_site_->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(site.put()))))
      return E_NOINTERFACE;
    if (site->CanInPlaceActivate() != S_OK) return E_FAIL;
    site->OnInPlaceActivate();
    HWND parent = nullptr;
    RECT position{}, clip{};
    OLEINPLACEFRAMEINFO frame_info{sizeof(OLEINPLACEFRAMEINFO), FALSE, nullptr, nullptr, 0};
    norv::ComRef<IOleInPlaceFrame> frame;
    norv::ComRef<IOleInPlaceUIWindow> document;
    if (FAILED(site->GetWindow(&parent)) ||
        FAILED(site->GetWindowContext(frame.put(), document.put(), &position, &clip, &frame_info)) ||
        !CreateControlWindow(parent, position)) {
      site->OnInPlaceDeactivate();
      return E_FAIL;
    }
    in_place_site_ = std::move(site);
    in_place_frame_ = std::move(frame);
    in_place_document_ = std::move(document);
    in_place_active_ = true;
    ShowWindow(SW_SHOWNA);
  }
  if (ui_activate && !ui_active_) {
    in_place_site_->OnUIActivate();
    IOleInPlaceActiveObject* active = &interfaces_->in_place_active_object;
    if (in_place_frame_) in_place_frame_->SetActiveObject(active, nullptr);
    if (in_place_document_) in_place_document_->SetActiveObject(active, nullptr);
    ui_active_ = true;
    SetFocus();
    OnShowToolBars();
  }
  return S_OK;
}

HRESULT COleControl::UIDeactivate() {
  if (!ui_active_) return S_OK;
  ui_active_ = false;
  OnHideToolBars();
  if (in_place_frame_) in_place_frame_->SetActiveObject(nullptr, nullptr);
  if (in_place_document_) in_place_document_->SetActiveObject(nullptr, nullptr);
  if (in_place_site_) in_place_site_->OnUIDeactivate(FALSE);
  return S_OK;
}

HRESULT COleControl::InPlaceDeactivate() {
  if (!in_place_active_) return S_OK;
  UIDeactivate();
  in_place_active_ = false;
  if (m_hWnd != nullptr) ShowWindow(SW_HIDE);
  auto site = in_place_site_;
  ReleaseSiteInterfaces();
  if (site) site->OnInPlaceDeactivate();
  return S_OK;
}

void COleControl::AddVerb(LONG id, const std::string& name) {
  for (auto& verb : verbs_) {
    if (verb.id != id) continue;
    verb.name = name;
    return;
  }
  verbs_.push_back({id, name});
}

BOOL COleControl::OnEdit(LPMSG msg, HWND, LPCRECT) { return SUCCEEDED(OnActivateInPlace(TRUE, msg)); }

BOOL COleControl::OnProperties(LPMSG, HWND parent, LPCRECT) {
  // The container shows the property frame where it can; otherwise the framework's own frame
  // shows the control's pages.
  if (control_site_ && SUCCEEDED(control_site_->ShowPropertyFrame())) return TRUE;
  std::vector<CLSID> pages = GetPropPageIDs();
  if (pages.empty()) return FALSE;
  IUnknown* self = static_cast<IUnknown*>(GetIDispatch(FALSE));
  const std::u16string caption = norv::platform::utf16_from_utf8(GetSourceName());
  PreModalDialog(parent);
  const HRESULT hr = OleCreatePropertyFrame(parent != nullptr ? parent : m_hWnd, 0, 0, caption.c_str(), 1, &self,
                                            static_cast<ULONG>(pages.size()), pages.data(), 0, 0, nullptr);
  PostModalDialog(parent);
  return SUCCEEDED(hr);
}

BOOL COleControl::OnDoVerb(LONG verb, LPMSG msg, HWND parent, LPCRECT position) {
  switch (verb) {
    case OLEIVERB_PRIMARY: return OnEdit(msg, parent, position);
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE: return SUCCEEDED(OnActivateInPlace(FALSE, msg));
    case OLEIVERB_UIACTIVATE: return SUCCEEDED(OnActivateInPlace(TRUE, msg));
    case OLEIVERB_HIDE:
      UIDeactivate();
      if (m_hWnd != nullptr) ShowWindow(SW_HIDE);
      return TRUE;
    case OLEIVERB_OPEN: return OnOpen();
    case OLEIVERB_PROPERTIES: return OnProperties(msg, parent, position);
    case OLEIVERB_DISCARDUNDOSTATE: return TRUE;
    default: return FALSE;
  }
}

BOOL COleControl::OnOpen() {
  if (open_) {
    ::SetForegroundWindow(m_hWnd);
    return TRUE;
  }
  InPlaceDeactivate();
  if (m_hWnd != nullptr) {
    HWND hwnd = Detach();
    ::DestroyWindow(hwnd);
  }
  int cx = 0, cy = 0;
  GetControlSize(&cx, &cy);
  const RECT rect{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT + cx, CW_USEDEFAULT + cy};
  if (!CreateEx(0, nullptr, GetSourceName().c_str(), WS_OVERLAPPEDWINDOW, rect, nullptr, 0)) return FALSE;
  open_ = true;
  ShowWindow(SW_SHOW);
  if (client_site_) client_site_->OnShowWindow(TRUE);
  return TRUE;
}

void COleControl::CloseOpenWindow() {
  if (!open_) return;
  open_ = false;
  if (m_hWnd != nullptr) {
    HWND hwnd = Detach();
    ::DestroyWindow(hwnd);
  }
  if (client_site_) client_site_->OnShowWindow(FALSE);
}

void COleControl::OnClose(DWORD save_option) {
  if (save_option == OLECLOSE_SAVEIFDIRTY && modified_ && client_site_) client_site_->SaveObject();
  CloseOpenWindow();
  InPlaceDeactivate();
}

void COleControl::PreModalDialog(HWND) {
  if (modal_depth_++ == 0 && in_place_frame_) in_place_frame_->EnableModeless(FALSE);
}

void COleControl::PostModalDialog(HWND) {
  if (modal_depth_ == 0) return;
  if (--modal_depth_ == 0 && in_place_frame_) in_place_frame_->EnableModeless(TRUE);
}
