// The control's attributes and streams: the library's attribute table and stream functions,
// working on the control through its attribute link.
#include "ctlkit/control_base.h"

namespace ctlkit {

INorvStringTable* NorvControl::AttributeLink::panel_strings() {
  INorvPanel* panel = control_.panel();
  INorvStringTable* table = nullptr;
  if (panel == nullptr || FAILED(panel->GetStringTable(&table))) return nullptr;
  return table;
}

HRESULT NorvControl::SetAttribute(long id, LONG_PTR value) { return SetControlAttribute(attribute_link_, id, value); }

HRESULT NorvControl::GetAttribute(long id, void* out) { return GetControlAttribute(look_, attributes_, id, out); }

HRESULT NorvControl::Save(IStorage* storage) { return SaveControl(storage, type_, look_, attributes_, pictures_); }

HRESULT NorvControl::Load(IStorage* storage) { return LoadControl(storage, attribute_link_); }

}  // namespace ctlkit
