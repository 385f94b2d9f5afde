// Stand-in for the attribute module: the process-wide look defaults and the attribute and stream
// operations answer here until that module provides them.
#include <atomic>

#include "ctlkit/control_base.h"

namespace ctlkit {

namespace {
std::atomic<long> g_excitement_period{100};
}  // namespace

const LookBlock& LookDefaults() {
  static const LookBlock defaults;
  return defaults;
}

long ExcitementPeriod() { return g_excitement_period.load(); }
void SetExcitementPeriod(long milliseconds) { g_excitement_period = milliseconds; }

HRESULT NorvControl::SetAttribute(long, LONG_PTR) { return E_NOTIMPL; }
HRESULT NorvControl::GetAttribute(long, void* out) { return out == nullptr ? E_INVALIDARG : E_NOTIMPL; }
HRESULT NorvControl::Save(IStorage* storage) { return storage == nullptr ? E_INVALIDARG : E_NOTIMPL; }
HRESULT NorvControl::Load(IStorage* storage) { return storage == nullptr ? E_INVALIDARG : E_NOTIMPL; }

}  // namespace ctlkit
