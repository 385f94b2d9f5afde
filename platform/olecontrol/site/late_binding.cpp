// Late-bound calls by name and the owning value they take and give.
#include "olecontrol/late_binding.h"

#include <utility>

#include "site/site_text.h"

using norv::control_site::bstr_of;
using norv::control_site::text_of;

// Wraps a VARIANT in a value that owns its contents, and uses such values to call IDispatch
// members by name. put, get and call look the name up with id_of and then go through invoke, which
// lends the arguments to the object and adopts its answer. The outcome stays in last_result_,
// last_scode_ and last_error_, which describe only the latest call and must be read before the
// next one.
Value::Value(SHORT value) : Value() {
  v_.vt = VT_I2;
  v_.iVal = value;
}
Value::Value(LONG value) : Value() {
  v_.vt = VT_I4;
  v_.lVal = value;
}
Value::Value(ULONG value) : Value() {
  v_.vt = VT_UI4;
  v_.ulVal = value;
}
Value::Value(bool value) : Value() {
  v_.vt = VT_BOOL;
  v_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}
Value::Value(const char* utf8) : Value(std::string_view(utf8)) {}
Value::Value(std::string_view utf8) : Value() {
  v_.vt = VT_BSTR;
  v_.bstrVal = bstr_of(utf8);
}
Value::Value(IDispatch* value) : Value() {
  v_.vt = VT_DISPATCH;
  v_.pdispVal = value;
  // The value holds a reference of its own; the caller keeps the one it had.
  if (value != nullptr) value->AddRef();
}
// Takes the contents over without copying, so the caller must not clear the VARIANT afterwards.
Value Value::adopt(VARIANT value) {
  Value made;
  made.v_ = value;
  return made;
}
Value::Value(const Value& other) : Value() { VariantCopy(&v_, &other.v_); }
Value& Value::operator=(const Value& other) {
  if (this != &other) VariantCopy(&v_, &other.v_);
  return *this;
}
// The bits move across and the source becomes empty, so only one of the two frees the contents.
Value::Value(Value&& other) noexcept : v_(other.v_) { VariantInit(&other.v_); }
Value& Value::operator=(Value&& other) noexcept {
  if (this != &other) {
    VariantClear(&v_);
    v_ = other.v_;
    VariantInit(&other.v_);
  }
  return *this;
}

// Converts into a temporary, leaving the stored type alone. A failed conversion gives 0, the same
// as a stored zero.
LONG Value::as_long() const {
  VARIANT converted;
  VariantInit(&converted);
  if (FAILED(VariantChangeType(&converted, &v_, 0, VT_I4))) return 0;
  return converted.lVal;
}

bool Value::as_bool() const {
  VARIANT converted;
  VariantInit(&converted);
  if (FAILED(VariantChangeType(&converted, &v_, 0, VT_BOOL))) return false;
  return converted.boolVal != VARIANT_FALSE;
}

std::string Value::as_string() const {
  VARIANT converted;
  VariantInit(&converted);
  if (FAILED(VariantChangeType(&converted, &v_, 0, VT_BSTR))) return {};
  std::string text = text_of(converted.bstrVal);
  VariantClear(&converted);
  return text;
}

DISPID LateBound::id_of(std::string_view name) const {
  if (!dispatch_) return DISPID_UNKNOWN;
  BSTR wide = bstr_of(name);
  DISPID id = DISPID_UNKNOWN;
  // An unknown name is not stopped here: DISPID_UNKNOWN goes on to invoke, and the object decides
  // on it.
  if (FAILED(dispatch_->GetIDsOfNames(IID_NULL, &wide, 1, 0, &id))) id = DISPID_UNKNOWN;
  SysFreeString(wide);
  return id;
}

HRESULT LateBound::invoke(DISPID id, WORD flags, std::vector<Value>& arguments, Value* result) {
  last_error_.clear();
  last_scode_ = S_OK;
  if (!dispatch_) return last_result_ = E_POINTER;
  std::vector<VARIANT> reversed;
  // These are plain bit copies in the reverse order Automation expects. arguments keeps ownership,
  // so they must not be cleared here.
  for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) reversed.push_back(it->variant());
  // Automation requires the new value of a property put to be passed as a named argument with this
  // id.
  DISPID named = DISPID_PROPERTYPUT;
  const bool putting = (flags & DISPATCH_PROPERTYPUT) != 0;
  DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), putting ? &named : nullptr,
                    static_cast<UINT>(reversed.size()), putting ? 1u : 0u};
  EXCEPINFO exception{};
  VARIANT answer;
  VariantInit(&answer);
  UINT argument_error = 0;
  last_result_ = dispatch_->Invoke(id, IID_NULL, 0, flags, &params, &answer, &exception, &argument_error);
  if (last_result_ == DISP_E_EXCEPTION) {
    last_scode_ = exception.scode;
    last_error_ = text_of(exception.bstrDescription);
  }
  // exception starts zeroed and SysFreeString accepts null, so this holds whether or not the
  // object filled it in.
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrHelpFile);
  if (result != nullptr) *result = Value::adopt(answer);
  else VariantClear(&answer);
  return last_result_;
}

HRESULT LateBound::put(std::string_view name, const Value& value) {
  std::vector<Value> arguments{value};
  return invoke(id_of(name), DISPATCH_PROPERTYPUT, arguments, nullptr);
}

Value LateBound::get(std::string_view name) {
  std::vector<Value> none;
  Value result;
  invoke(id_of(name), DISPATCH_PROPERTYGET, none, &result);
  return result;
}

Value LateBound::call(std::string_view name, std::vector<Value> arguments) {
  Value result;
  invoke(id_of(name), DISPATCH_METHOD, arguments, &result);
  return result;
}
