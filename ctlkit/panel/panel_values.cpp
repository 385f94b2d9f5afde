// Panel values: the popup, paint suspension, window-button areas, looks, the stretch point, and
// reading the children by position and id. Values other than a look change take effect at the
// next hit test or composition.
#include "panel/norv_panel.h"
#include "win/user.h"

namespace ctlkit {
namespace {

long AsLong(void* value) { return long(reinterpret_cast<LONG_PTR>(value)); }

// An INorvControl* out value: the child with a reference, or null and E_FAIL.
HRESULT HandOut(INorvControl* child, void* out) {
  *static_cast<INorvControl**>(out) = child;
  if (child == nullptr) return E_FAIL;
  child->AddRef();
  return S_OK;
}

}  // namespace

HRESULT NorvPanel::SetPanelValue(long id, long, void* value) {
  RECT* area = nullptr;
  switch (id) {
    case kPanelValuePopup: {
      if (value == nullptr) return S_OK;
      auto* popup = static_cast<INorvPopup*>(value);
      // A popup without a sink could report no choice.
      void* sink = nullptr;
      if (FAILED(popup->GetAttribute(kPopupAttrSink, &sink)) || sink == nullptr) return E_FAIL;
      popup->AddRef();
      if (popup_ != nullptr) popup_->Release();
      popup_ = popup;
      return S_OK;
    }
    case kPanelValuePaintSuspension: paint_suspension_ = AsLong(value); return S_OK;
    case kPanelValueCloseRect: area = &properties_.closeRect; break;
    case kPanelValueCaptionRect: area = &properties_.captionRect; break;
    case kPanelValueMinimizeRect: area = &properties_.minimizeRect; break;
    case kPanelValueMaximizeRect: area = &properties_.maximizeRect; break;
    case kPanelValueLookCount: {
      const long count = AsLong(value);
      if (count < 0 || count >= kMaxLooks) return E_INVALIDARG;
      properties_.cutoutCount = std::int32_t(count);
      return S_OK;
    }
    case kPanelValueLook: {
      const long look = AsLong(value);
      if (look < 0 || look >= properties_.cutoutCount) return E_INVALIDARG;
      look_index_ = look;
      Layout();
      ApplyPanelRegion();
      InvalidateHost(nullptr);
      return S_OK;
    }
    case kPanelValueStretchX: properties_.stretchX = std::int32_t(AsLong(value)); return S_OK;
    case kPanelValueStretchY: properties_.stretchY = std::int32_t(AsLong(value)); return S_OK;
    default: return E_FAIL;
  }
  if (value == nullptr) return E_INVALIDARG;
  *area = *static_cast<const RECT*>(value);
  return S_OK;
}

HRESULT NorvPanel::GetPanelValue(long id, long index, void* out) {
  if (out == nullptr) return E_INVALIDARG;
  // Numbers are written as 32 bits, as the attributes are.
  auto put = [out](long value) {
    *static_cast<LONG*>(out) = LONG(value);
    return S_OK;
  };
  switch (id) {
    case kPanelValuePopup: *static_cast<INorvPopup**>(out) = popup_; return S_OK;
    case kPanelValuePaintSuspension: return put(paint_suspension_);
    case kPanelValueLookCount: return put(properties_.cutoutCount);
    case kPanelValueLook: return put(look_index_);
    case kPanelValueStretchX: return put(properties_.stretchX);
    case kPanelValueStretchY: return put(properties_.stretchY);
    case kPanelValueChildCount: return put(long(children_.size()));
    case kPanelValueChildAt:
      return HandOut(index >= 0 && std::size_t(index) < children_.size() ? children_[std::size_t(index)]->control
                                                                          : nullptr,
                     out);
    case kPanelValueChildById: {
      INorvControl* child = FindControlById(index);
      *static_cast<INorvControl**>(out) = child;  // FindControlById took the reference
      return child != nullptr ? S_OK : E_FAIL;
    }
    default: return E_FAIL;
  }
}

void NorvPanel::InvalidateHost(const RECT* area) {
  if (HWND hwnd = host()) InvalidateRect(hwnd, area, FALSE);
}

}  // namespace ctlkit
