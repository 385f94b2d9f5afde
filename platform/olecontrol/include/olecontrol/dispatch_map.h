// A class's dispatch interface as a table: each entry gives the names that find it (looked up
// without regard to case; an entry may answer to several names), its dispatch id, its type, and
// either a getter and setter (a property) or a member function (a method) with the automation
// types of its parameters. Arguments are coerced to the declared types before the member runs;
// a value that cannot be coerced answers DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW with the
// argument's position, and ThrowError inside a member becomes DISP_E_EXCEPTION.
//
//   const DispatchMap* GetDispatchMap() const override {
//     static const DispatchMap map{{
//         disp_property<&Ctl::GetTint, &Ctl::SetTint>({"Tint"}, 16, VT_I2),
//         disp_function<&Ctl::ShowUI>({"ShowUI"}, 41, VT_BOOL, {VT_BOOL}),
//     }};
//     return &map;
//   }
//
// C++ types of members: short (VT_I2), LONG or BOOL (VT_I4, VT_BOOL), ULONG (VT_UI4), BSTR or
// LPCOLESTR, LPCSTR (UTF-8) and std::string (VT_BSTR), IDispatch*, IPictureDisp* and IUnknown*
// (borrowed as parameters; a returned interface hands its reference to the caller), SAFEARRAY*
// (VT_ARRAY | VT_UI1, borrowed), and pointers to them for the by-reference forms (short*, LONG*,
// BOOL* for VT_BOOL | VT_BYREF, BSTR*, SAFEARRAY**). A returned BSTR is handed to the caller.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "norv/com_ref.h"
#include "olecontrol/dispatch_error.h"
#include "win/olectl.h"

class CCmdTarget;

namespace norv::olecontrol {

// Runs a member on `target` with arguments already coerced to the declared types (in declaration
// order), storing what it returns into `result` as `result_type`.
using DispatchThunk = void (*)(CCmdTarget& target, std::span<VARIANT> arguments, VARTYPE result_type,
                               VARIANT* result);

struct DispatchEntry {
  std::vector<std::string> names;
  DISPID id = DISPID_UNKNOWN;
  VARTYPE type = VT_EMPTY;  // the property's type, or the method's result (VT_EMPTY: none)
  std::vector<VARTYPE> parameters;
  DispatchThunk get = nullptr;
  DispatchThunk set = nullptr;
  DispatchThunk method = nullptr;
};

class DispatchMap {
 public:
  // Entries of a derived class come first; `base` (a base class's map) answers what they don't.
  explicit DispatchMap(std::vector<DispatchEntry> entries, const DispatchMap* base = nullptr);

  const DispatchEntry* find(DISPID id) const;
  const DispatchEntry* find(std::string_view name) const;

  HRESULT ids_of_names(LPOLESTR* names, UINT count, DISPID* ids) const;
  HRESULT invoke(CCmdTarget& target, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argument_error) const;

 private:
  std::vector<DispatchEntry> entries_;
  const DispatchMap* base_;
};

// ---- Conversions between members' C++ types and coerced arguments -----------------------
template <class T>
struct Argument;

template <>
struct Argument<SHORT> {
  SHORT get(VARIANT& v) { return v.iVal; }
};
template <>
struct Argument<LONG> {
  LONG get(VARIANT& v) { return v.vt == VT_BOOL ? (v.boolVal ? TRUE : FALSE) : v.lVal; }
};
template <>
struct Argument<ULONG> {
  ULONG get(VARIANT& v) { return v.vt == VT_I4 ? static_cast<ULONG>(v.lVal) : v.ulVal; }
};
template <>
struct Argument<BSTR> {
  BSTR get(VARIANT& v) { return v.bstrVal; }
};
template <>
struct Argument<LPCOLESTR> {
  LPCOLESTR get(VARIANT& v) { return v.bstrVal != nullptr ? v.bstrVal : u""; }
};
template <>
struct Argument<LPCSTR> {
  std::string text;
  LPCSTR get(VARIANT& v) {
    text = utf8_from_bstr(v.bstrVal);
    return text.c_str();
  }
};
template <>
struct Argument<IDispatch*> {
  IDispatch* get(VARIANT& v) { return v.pdispVal; }
};
template <>
struct Argument<IUnknown*> {
  IUnknown* get(VARIANT& v) { return v.punkVal; }
};
template <>
struct Argument<IPictureDisp*> {
  ComRef<IPictureDisp> picture;
  IPictureDisp* get(VARIANT& v) {
    if (v.pdispVal != nullptr) v.pdispVal->QueryInterface(IID_IPictureDisp, reinterpret_cast<void**>(picture.put()));
    return picture.get();
  }
};
template <>
struct Argument<SAFEARRAY*> {
  SAFEARRAY* get(VARIANT& v) { return (v.vt & VT_BYREF) ? *v.pparray : v.parray; }
};
template <>
struct Argument<SHORT*> {
  SHORT* get(VARIANT& v) { return v.piVal; }
};
template <>
struct Argument<BSTR*> {
  BSTR* get(VARIANT& v) { return v.pbstrVal; }
};
template <>
struct Argument<SAFEARRAY**> {
  SAFEARRAY** get(VARIANT& v) { return v.pparray; }
};
// LONG* serves VT_I4 | VT_BYREF directly and VT_BOOL | VT_BYREF through a BOOL written back.
template <>
struct Argument<LONG*> {
  VARIANT* source = nullptr;
  LONG truth = FALSE;
  LONG* get(VARIANT& v) {
    if ((v.vt & VT_TYPEMASK) != VT_BOOL) return v.plVal;
    source = &v;
    truth = *v.pboolVal ? TRUE : FALSE;
    return &truth;
  }
  Argument() = default;
  Argument(const Argument&) = delete;
  Argument& operator=(const Argument&) = delete;
  ~Argument() {
    if (source != nullptr) *source->pboolVal = truth ? VARIANT_TRUE : VARIANT_FALSE;
  }
};

// A member's result as a VARIANT of its natural type, then coerced to the declared type.
void store_result(VARIANT&& natural, VARTYPE declared, VARIANT* result);
inline VARIANT natural_value(SHORT value) { VARIANT v{}; v.vt = VT_I2; v.iVal = value; return v; }
inline VARIANT natural_value(LONG value) { VARIANT v{}; v.vt = VT_I4; v.lVal = value; return v; }
inline VARIANT natural_value(ULONG value) { VARIANT v{}; v.vt = VT_UI4; v.ulVal = value; return v; }
inline VARIANT natural_value(BSTR value) { VARIANT v{}; v.vt = VT_BSTR; v.bstrVal = value; return v; }
inline VARIANT natural_value(const std::string& value) { return natural_value(bstr_from_utf8(value)); }
inline VARIANT natural_value(IDispatch* value) { VARIANT v{}; v.vt = VT_DISPATCH; v.pdispVal = value; return v; }
inline VARIANT natural_value(IPictureDisp* value) { return natural_value(static_cast<IDispatch*>(value)); }
inline VARIANT natural_value(IUnknown* value) { VARIANT v{}; v.vt = VT_UNKNOWN; v.punkVal = value; return v; }

template <class F>
struct MemberTraits;
template <class C, class R, class... P>
struct MemberTraits<R (C::*)(P...)> {
  using Class = C;
  using Result = R;
  using Parameters = std::tuple<P...>;
};

template <auto Member, std::size_t... I>
void call_member(CCmdTarget& target, std::span<VARIANT> arguments, VARTYPE result_type, VARIANT* result,
                 std::index_sequence<I...>) {
  using Traits = MemberTraits<decltype(Member)>;
  using Class = typename Traits::Class;
  std::tuple<Argument<std::tuple_element_t<I, typename Traits::Parameters>>...> converters;
  auto& self = static_cast<Class&>(target);
  if constexpr (std::is_void_v<typename Traits::Result>) {
    (self.*Member)(std::get<I>(converters).get(arguments[I])...);
  } else {
    store_result(natural_value((self.*Member)(std::get<I>(converters).get(arguments[I])...)), result_type, result);
  }
}

template <auto Member>
void thunk(CCmdTarget& target, std::span<VARIANT> arguments, VARTYPE result_type, VARIANT* result) {
  using Parameters = typename MemberTraits<decltype(Member)>::Parameters;
  call_member<Member>(target, arguments, result_type, result,
                      std::make_index_sequence<std::tuple_size_v<Parameters>>{});
}

// ---- Entries -----------------------------------------------------------------------------
template <auto Getter, auto Setter>
DispatchEntry disp_property(std::vector<std::string> names, DISPID id, VARTYPE type) {
  return DispatchEntry{std::move(names), id, type, {}, &thunk<Getter>, &thunk<Setter>, nullptr};
}

template <auto Getter>
DispatchEntry disp_property_get(std::vector<std::string> names, DISPID id, VARTYPE type) {
  return DispatchEntry{std::move(names), id, type, {}, &thunk<Getter>, nullptr, nullptr};
}

template <auto Member>
DispatchEntry disp_function(std::vector<std::string> names, DISPID id, VARTYPE result,
                            std::vector<VARTYPE> parameters = {}) {
  return DispatchEntry{std::move(names), id, result, std::move(parameters), nullptr, nullptr, &thunk<Member>};
}

}  // namespace norv::olecontrol
