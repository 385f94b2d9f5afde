// The control's events: the lock in place around firing, the stock events and the error event.
#include "olecontrol/ole_control.h"
#include "olecontrol/module_state.h"

COleControl::EventLock::EventLock(COleControl& control) : control_(control), firing_(control.freeze_events_ == 0) {
  // The container must not deactivate the control while a sink handles the event.
  if (firing_ && control_.control_site_) control_.control_site_->LockInPlaceActive(TRUE);
}

COleControl::EventLock::~EventLock() {
  if (firing_ && control_.control_site_) control_.control_site_->LockInPlaceActive(FALSE);
}

void COleControl::FireClick() { FireEvent(DISPID_CLICK); }

void COleControl::FireDblClick() { FireEvent(DISPID_DBLCLICK); }

void COleControl::FireKeyPress(USHORT* character) {
  SHORT value = static_cast<SHORT>(*character);
  FireEvent(DISPID_KEYPRESS, EventArg::i2_ref(&value));
  *character = static_cast<USHORT>(value);
}

void COleControl::FireMouseDown(SHORT button, SHORT shift, OLE_XPOS_PIXELS x, OLE_YPOS_PIXELS y) {
  FireEvent(DISPID_MOUSEDOWN, EventArg::i2(button), EventArg::i2(shift), EventArg::i4(x), EventArg::i4(y));
}

void COleControl::FireMouseUp(SHORT button, SHORT shift, OLE_XPOS_PIXELS x, OLE_YPOS_PIXELS y) {
  FireEvent(DISPID_MOUSEUP, EventArg::i2(button), EventArg::i2(shift), EventArg::i4(x), EventArg::i4(y));
}

void COleControl::FireError(SCODE code, const std::string& description, UINT help_context) {
  const std::string text = description.empty() ? norv::olecontrol::error_text(code) : description;
  BSTR shown = norv::olecontrol::bstr_from_utf8(text);
  BOOL cancel_display = FALSE;
  FireEvent(DISPID_ERROREVENT, EventArg::i2(static_cast<SHORT>(HRESULT_CODE(code))), EventArg::bstr_ref(&shown),
            EventArg::error_code(code), EventArg::bstr(GetSourceName()), EventArg::bstr(""),
            EventArg::i4(static_cast<LONG>(help_context)), EventArg::boolean_ref(cancel_display));
  // A sink may have replaced the description it was given.
  const std::string final_text = norv::olecontrol::utf8_from_bstr(shown);
  SysFreeString(shown);
  if (!cancel_display) DisplayError(code, final_text, GetSourceName(), "", help_context);
}

void COleControl::DisplayError(SCODE, const std::string& description, const std::string& source, const std::string&,
                               UINT) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  MessageBoxA(m_hWnd, description.c_str(), source.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

void COleControl::ThrowError(SCODE code, const std::string& description, UINT help_context) {
  ::ThrowError(code, description, help_context);
}
