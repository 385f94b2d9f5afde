#include "pixvert/core/image/image_properties.h"

namespace pixvert {
namespace {

// Ids translators set that the store recognises but does not keep.
bool recognised_not_kept(DWORD id) {
  switch (id) {
    case 131: case 132: case 133: case 136: case 259: case 260: case 261: case 262: return true;
    default: return false;
  }
}

}  // namespace

HRESULT ImagePropertyList::Set(DWORD id, const ULARGE_INTEGER& value) {
  if (id == PROP_SOURCE_SIZE) {
    value_ = value;
    return S_OK;
  }
  return recognised_not_kept(id) ? E_NOTIMPL : E_INVALIDARG;
}

HRESULT ImagePropertyList::Get(DWORD id, ULARGE_INTEGER* value) const {
  if (id == PROP_SOURCE_SIZE || id == 1) {
    *value = value_;
    return S_OK;
  }
  value->QuadPart = 0;
  return recognised_not_kept(id) ? E_NOTIMPL : E_INVALIDARG;
}

}  // namespace pixvert
