// Stand-in for the attribute table and the control streams: they answer here until the
// attribute module provides them.
#include "ctlkit/control_base.h"

namespace ctlkit {

HRESULT NorvControl::SetAttribute(long, LONG_PTR) { return E_NOTIMPL; }
HRESULT NorvControl::GetAttribute(long, void* out) { return out == nullptr ? E_INVALIDARG : E_NOTIMPL; }
HRESULT NorvControl::Save(IStorage* storage) { return storage == nullptr ? E_INVALIDARG : E_NOTIMPL; }
HRESULT NorvControl::Load(IStorage* storage) { return storage == nullptr ? E_INVALIDARG : E_NOTIMPL; }

}  // namespace ctlkit
