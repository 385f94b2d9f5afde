// Calls through an object's dispatch interface by name, with plain values: what a script or a
// test does with a control.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "norv/com_ref.h"
#include "win/oleauto.h"

// A VARIANT that owns what it holds.
class Value {
 public:
  Value() { VariantInit(&v_); }
  Value(SHORT value);
  Value(LONG value);
  Value(ULONG value);
  Value(bool value);
  Value(const char* utf8);
  Value(std::string_view utf8);
  Value(IDispatch* value);
  // Takes over what `value` holds.
  static Value adopt(VARIANT value);
  Value(const Value& other);
  Value& operator=(const Value& other);
  Value(Value&& other) noexcept;
  Value& operator=(Value&& other) noexcept;
  ~Value() { VariantClear(&v_); }

  VARIANT& variant() { return v_; }
  const VARIANT& variant() const { return v_; }
  VARTYPE type() const { return v_.vt; }
  // The value coerced (0, FALSE or "" when it cannot be).
  LONG as_long() const;
  bool as_bool() const;
  std::string as_string() const;

 private:
  VARIANT v_;
};

class LateBound {
 public:
  void bind(IDispatch* dispatch) { dispatch_ = norv::ComRef<IDispatch>::share(dispatch); }
  IDispatch* get_dispatch() const { return dispatch_.get(); }

  DISPID id_of(std::string_view name) const;
  // Each call answers its HRESULT in last_result(); a raised error's text is in last_error().
  HRESULT put(std::string_view name, const Value& value);
  Value get(std::string_view name);
  Value call(std::string_view name, std::vector<Value> arguments = {});
  HRESULT invoke(DISPID id, WORD flags, std::vector<Value>& arguments, Value* result);
  HRESULT last_result() const { return last_result_; }
  SCODE last_scode() const { return last_scode_; }
  const std::string& last_error() const { return last_error_; }

 private:
  norv::ComRef<IDispatch> dispatch_;
  HRESULT last_result_ = S_OK;
  SCODE last_scode_ = S_OK;
  std::string last_error_;
};
