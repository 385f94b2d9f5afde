// Name look-up and calls through a dispatch map: the checks a late-bound caller's request passes
// (interface, member, kind of call, argument count, named arguments), the coercion of every
// argument to its declared type, and the errors a member raises.
#include <new>

#include "core/text_case.h"
#include "olecontrol/cmd_target.h"
#include "olecontrol/dispatch_map.h"

namespace norv::olecontrol {

namespace {

// Holds the coerced arguments and clears them after the call.
class CoercedArguments {
 public:
  explicit CoercedArguments(std::size_t count) : values_(count) {
    // Every slot starts as VT_EMPTY, so the destructor can clear them all even when coercion stops
    // halfway.
    for (auto& value : values_) VariantInit(&value);
  }
  CoercedArguments(const CoercedArguments&) = delete;
  CoercedArguments& operator=(const CoercedArguments&) = delete;
  ~CoercedArguments() {
    // By-reference entries point into the caller's storage and are left alone. The others are
    // copies made by coerce and may own strings or interfaces.
    for (auto& value : values_)
      if ((value.vt & VT_BYREF) == 0) VariantClear(&value);
  }
  std::span<VARIANT> span() { return values_; }
  VARIANT& operator[](std::size_t i) { return values_[i]; }

 private:
  std::vector<VARIANT> values_;
};

// Makes `target` a reference of type `declared` (VT_BYREF set) to what `source` refers to.
HRESULT coerce_reference(const VARIANT& source, VARTYPE declared, VARIANT& target) {
  // The pointer is copied, not the value, so what the member writes lands directly in the caller's
  // variable.
  if (source.vt == declared && source.byref != nullptr) {
    target = source;
    return S_OK;
  }
  // A reference to a VARIANT that holds the declared type is taken as a reference to its value.
  const VARTYPE wanted = declared & ~VT_BYREF;
  if (source.vt == (VT_VARIANT | VT_BYREF) && source.pvarVal != nullptr && source.pvarVal->vt == wanted) {
    VariantInit(&target);
    target.vt = declared;
    // The members of the value union start at one address, so the address of bVal serves for
    // whichever type is held. With VT_I2 | VT_BYREF declared and a referenced VARIANT holding
    // VT_I2, the target points at that VARIANT's iVal.
    target.byref = &source.pvarVal->bVal;
    return S_OK;
  }
  return DISP_E_TYPEMISMATCH;
}

HRESULT coerce(const VARIANT& source, VARTYPE declared, VARIANT& target) {
  // References are matched, never converted: a converted temporary would swallow what the member
  // writes back.
  if (declared & VT_BYREF) return coerce_reference(source, declared, target);
  // VariantCopyInd also follows a by-reference source, so the member receives a value of its own.
  if (declared == VT_VARIANT) return VariantCopyInd(&target, &source);
  return VariantChangeType(&target, &source, 0, declared);
}

bool name_matches(const DispatchEntry& entry, std::string_view name) {
  for (const auto& candidate : entry.names)
    if (platform::equal_ignoring_case(candidate, name)) return true;
  return false;
}

}  // namespace

// The base map is only pointed to, so it has to outlive this one.
DispatchMap::DispatchMap(std::vector<DispatchEntry> entries, const DispatchMap* base)
    : entries_(std::move(entries)), base_(base) {}

// Own entries are searched before the base's, so a derived class replaces an inherited member by
// reusing its identifier. The look-up by name follows the same order.
const DispatchEntry* DispatchMap::find(DISPID id) const {
  for (const auto& entry : entries_)
    if (entry.id == id) return &entry;
  return base_ != nullptr ? base_->find(id) : nullptr;
}

const DispatchEntry* DispatchMap::find(std::string_view name) const {
  for (const auto& entry : entries_)
    if (name_matches(entry, name)) return &entry;
  return base_ != nullptr ? base_->find(name) : nullptr;
}

HRESULT DispatchMap::ids_of_names(LPOLESTR* names, UINT count, DISPID* ids) const {
  if (names == nullptr || ids == nullptr || count == 0) return E_INVALIDARG;
  // All identifiers are preset, so a failing call leaves no stale values. For two names with the
  // first one known, the caller gets its identifier, DISPID_UNKNOWN for the second, and
  // DISP_E_UNKNOWNNAME.
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  const DispatchEntry* entry = find(utf8_from_bstr(names[0]));
  if (entry == nullptr) return DISP_E_UNKNOWNNAME;
  ids[0] = entry->id;
  // Members take no named arguments, so further names are never known.
  return count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
}

// Takes over natural: its content is either handed to the result or cleared, so the caller must
// not clear it again. The result must already be an initialised VARIANT, since it is cleared
// before being written.
void store_result(VARIANT&& natural, VARTYPE declared, VARIANT* result) {
  if (result == nullptr || declared == VT_EMPTY) {
    VariantClear(&natural);
    return;
  }
  VariantClear(result);
  // With no conversion needed, the plain structure copy hands over any string or interface inside,
  // which is why natural is not cleared on this path.
  if (natural.vt == declared || declared == VT_VARIANT) {
    *result = natural;
    return;
  }
  if (FAILED(VariantChangeType(result, &natural, 0, declared))) VariantInit(result);
  VariantClear(&natural);
}

// Picks a thunk and its declared types from the entry and the flags, coerces the arguments, then
// runs the thunk. All checks come before the call, so a rejected request has no effect on the
// target.
HRESULT DispatchMap::invoke(CCmdTarget& target, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                            EXCEPINFO* exception, UINT* argument_error) const {
  const DispatchEntry* entry = find(id);
  if (entry == nullptr) return DISP_E_MEMBERNOTFOUND;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (params == nullptr) params = &none;
  if (params->cArgs > 0 && params->rgvarg == nullptr) return E_INVALIDARG;
  const bool putting = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;

  DispatchThunk call = nullptr;
  std::vector<VARTYPE> declared;
  VARTYPE result_type = VT_EMPTY;
  if (entry->method != nullptr) {
    // Late-bound callers often cannot tell a method from a property read and pass both flags, so a
    // method accepts either one.
    if ((flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) == 0) return DISP_E_MEMBERNOTFOUND;
    if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
    if (params->cArgs != entry->parameters.size()) return DISP_E_BADPARAMCOUNT;
    call = entry->method;
    declared = entry->parameters;
    result_type = entry->type;
  } else if (putting) {
    if (entry->set == nullptr) return DISP_E_MEMBERNOTFOUND;
    // By Automation convention the new value of a property arrives as a single argument named
    // DISPID_PROPERTYPUT.
    if (params->cNamedArgs != 1 || params->rgdispidNamedArgs == nullptr ||
        params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
      return DISP_E_PARAMNOTOPTIONAL;
    if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
    call = entry->set;
    // The value is coerced to the property's own type. The result type stays VT_EMPTY, as a put
    // returns nothing.
    declared = {entry->type};
  } else {
    if ((flags & DISPATCH_PROPERTYGET) == 0 || entry->get == nullptr) return DISP_E_MEMBERNOTFOUND;
    if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
    if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
    call = entry->get;
    result_type = entry->type;
  }

  const std::size_t count = declared.size();
  CoercedArguments arguments(count);
  for (std::size_t i = 0; i < count; ++i) {
    // rgvarg holds the arguments last first.
    const std::size_t position = count - 1 - i;
    // With three parameters, the first declared one (i = 0) is read from rgvarg[2] and the last
    // from rgvarg[0].
    const HRESULT hr = coerce(params->rgvarg[position], declared[i], arguments[i]);
    if (FAILED(hr)) {
      // The reported index is the place in rgvarg, not the declared order: a bad first argument of
      // three is reported as 2.
      if (argument_error != nullptr) *argument_error = static_cast<UINT>(position);
      return hr;
    }
  }
  // Initialised rather than cleared, because the caller's VARIANT may hold garbage. From here on
  // store_result can clear it.
  if (result != nullptr) VariantInit(result);
  try {
    call(target, arguments.span(), result_type, result);
  } catch (const COleDispatchException& error) {
    fill_exception(exception, error, target.GetSourceName());
    return DISP_E_EXCEPTION;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace norv::olecontrol
