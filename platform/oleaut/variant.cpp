// Tagged values: clearing, copying and the coercions between the types that automation calls
// here carry. A coercion reads the source (through a reference, when it is one) into one of
// four kinds (a number, a truth value, text, an interface) and builds the target from that, so
// each pair of types follows one rule.
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <variant>

#include "core/text_case.h"
#include "core/utf16.h"
#include "win/oleauto.h"

namespace {

bool is_interface(VARTYPE vt) { return vt == VT_UNKNOWN || vt == VT_DISPATCH; }

bool is_known_plain(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_UI1:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_BOOL:
    case VT_ERROR:
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH: return true;
    default: return false;
  }
}

// The value a source holds, read through one level of reference.
struct Number {
  std::int64_t value;
};
struct Truth {
  bool value;
};
struct Interface {
  IUnknown* pointer;
};
struct ErrorCode {
  SCODE value;
};
using Reading = std::variant<std::monostate, Number, Truth, std::u16string, Interface, ErrorCode>;

std::optional<Reading> read(const VARIANT& source) {
  const bool by_ref = (source.vt & VT_BYREF) != 0;
  const VARTYPE base = source.vt & ~VT_BYREF;
  if (by_ref && source.byref == nullptr) return std::nullopt;
  if (by_ref && base == VT_VARIANT) return read(*source.pvarVal);
  switch (base) {
    case VT_EMPTY: return by_ref ? std::nullopt : std::optional<Reading>{std::monostate{}};
    case VT_I2: return Number{by_ref ? *source.piVal : source.iVal};
    case VT_I4:
    case VT_INT: return Number{by_ref ? *source.plVal : source.lVal};
    case VT_UI1: return Number{by_ref ? *source.pbVal : source.bVal};
    case VT_UI4:
    case VT_UINT: return Number{by_ref ? *source.pulVal : source.ulVal};
    case VT_BOOL: return Truth{(by_ref ? *source.pboolVal : source.boolVal) != VARIANT_FALSE};
    case VT_ERROR: return ErrorCode{by_ref ? *source.pscode : source.scode};
    case VT_BSTR: {
      BSTR text = by_ref ? *source.pbstrVal : source.bstrVal;
      return std::u16string(text == nullptr ? u"" : std::u16string(text, SysStringLen(text)));
    }
    case VT_UNKNOWN: return Interface{by_ref ? *source.ppunkVal : source.punkVal};
    case VT_DISPATCH: return Interface{by_ref ? *source.ppdispVal : source.pdispVal};
    default: return std::nullopt;
  }
}

std::u16string trimmed(const std::u16string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == u' ' || text[begin] == u'\t')) ++begin;
  while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
  return text.substr(begin, end - begin);
}

// Decimal text as a number; HRESULT on failure.
HRESULT parse_number(const std::u16string& text, std::int64_t& out) {
  const std::string narrow = norv::platform::utf8_from_utf16(trimmed(text));
  const char* first = narrow.data();
  const char* last = first + narrow.size();
  if (first != last && *first == '+') ++first;
  auto [end, error] = std::from_chars(first, last, out);
  if (error == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
  if (error != std::errc{} || end != last || first == last) return DISP_E_TYPEMISMATCH;
  return S_OK;
}

HRESULT as_number(const Reading& reading, std::int64_t& out) {
  if (std::holds_alternative<std::monostate>(reading)) return out = 0, S_OK;
  if (auto* n = std::get_if<Number>(&reading)) return out = n->value, S_OK;
  if (auto* t = std::get_if<Truth>(&reading)) return out = t->value ? -1 : 0, S_OK;
  if (auto* s = std::get_if<std::u16string>(&reading)) return parse_number(*s, out);
  return DISP_E_TYPEMISMATCH;
}

HRESULT as_truth(const Reading& reading, bool& out) {
  if (auto* s = std::get_if<std::u16string>(&reading)) {
    const std::string narrow = norv::platform::utf8_from_utf16(trimmed(*s));
    if (norv::platform::equal_ignoring_case(narrow, "true")) return out = true, S_OK;
    if (norv::platform::equal_ignoring_case(narrow, "false")) return out = false, S_OK;
  }
  std::int64_t n = 0;
  const HRESULT hr = as_number(reading, n);
  if (FAILED(hr)) return hr;
  out = n != 0;
  return S_OK;
}

template <class T>
HRESULT fit(std::int64_t n, T& out) {
  if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max()) return DISP_E_OVERFLOW;
  out = static_cast<T>(n);
  return S_OK;
}

// Builds `target` of type vt from the reading; `target` is untouched on failure.
HRESULT build(const Reading& reading, VARTYPE vt, VARIANT& target) {
  VARIANT made;
  VariantInit(&made);
  made.vt = vt;
  std::int64_t n = 0;
  HRESULT hr = S_OK;
  switch (vt) {
    case VT_EMPTY:
      break;
    case VT_I2:
      if (SUCCEEDED(hr = as_number(reading, n))) hr = fit(n, made.iVal);
      break;
    case VT_I4:
    case VT_INT:
      if (SUCCEEDED(hr = as_number(reading, n))) hr = fit(n, made.lVal);
      break;
    case VT_UI1:
      if (SUCCEEDED(hr = as_number(reading, n))) hr = fit(n, made.bVal);
      break;
    case VT_UI4:
    case VT_UINT:
      if (SUCCEEDED(hr = as_number(reading, n))) hr = fit(n, made.ulVal);
      break;
    case VT_BOOL: {
      bool truth = false;
      if (SUCCEEDED(hr = as_truth(reading, truth))) made.boolVal = truth ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    }
    case VT_ERROR:
      if (auto* e = std::get_if<ErrorCode>(&reading)) made.scode = e->value;
      else if (SUCCEEDED(hr = as_number(reading, n))) hr = fit(n, made.scode);
      break;
    case VT_BSTR: {
      std::u16string text;
      if (auto* s = std::get_if<std::u16string>(&reading)) text = *s;
      else if (auto* t = std::get_if<Truth>(&reading)) text = t->value ? u"True" : u"False";
      else if (auto* num = std::get_if<Number>(&reading)) text = norv::platform::utf16_from_utf8(std::to_string(num->value));
      else if (std::holds_alternative<std::monostate>(reading)) text.clear();
      else hr = DISP_E_TYPEMISMATCH;
      if (SUCCEEDED(hr)) {
        made.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (made.bstrVal == nullptr) hr = E_OUTOFMEMORY;
      }
      break;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      auto* object = std::get_if<Interface>(&reading);
      if (object == nullptr) {
        hr = DISP_E_TYPEMISMATCH;
      } else if (object->pointer == nullptr) {
        made.punkVal = nullptr;
      } else {
        void* out = nullptr;
        hr = object->pointer->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &out);
        if (FAILED(hr)) hr = DISP_E_TYPEMISMATCH;
        made.punkVal = static_cast<IUnknown*>(out);
      }
      break;
    }
    default:
      hr = DISP_E_BADVARTYPE;
  }
  if (FAILED(hr)) return hr;
  VariantClear(&target);
  target = made;
  return S_OK;
}

}  // namespace

void VariantInit(VARIANTARG* value) {
  if (value == nullptr) return;
  value->vt = VT_EMPTY;
  value->wReserved1 = value->wReserved2 = value->wReserved3 = 0;
  value->byref = nullptr;
}

HRESULT VariantClear(VARIANTARG* value) {
  if (value == nullptr) return E_INVALIDARG;
  if ((value->vt & VT_BYREF) == 0) {
    if (value->vt & VT_ARRAY) {
      HRESULT hr = SafeArrayDestroy(value->parray);
      if (FAILED(hr)) return hr;
    } else if (!is_known_plain(value->vt)) {
      return DISP_E_BADVARTYPE;
    } else if (value->vt == VT_BSTR) {
      SysFreeString(value->bstrVal);
    } else if (is_interface(value->vt) && value->punkVal != nullptr) {
      value->punkVal->Release();
    }
  }
  VariantInit(value);
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* destination, const VARIANTARG* source) {
  if (destination == nullptr || source == nullptr) return E_INVALIDARG;
  if (destination == source) return S_OK;
  VARIANT made = *source;
  if ((source->vt & VT_BYREF) == 0) {
    if (source->vt & VT_ARRAY) {
      if (source->parray != nullptr && FAILED(SafeArrayCopy(source->parray, &made.parray))) return E_OUTOFMEMORY;
    } else if (!is_known_plain(source->vt)) {
      return DISP_E_BADVARTYPE;
    } else if (source->vt == VT_BSTR && source->bstrVal != nullptr) {
      made.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(source->bstrVal), SysStringByteLen(source->bstrVal));
      if (made.bstrVal == nullptr) return E_OUTOFMEMORY;
    } else if (is_interface(source->vt) && source->punkVal != nullptr) {
      source->punkVal->AddRef();
    }
  }
  VariantClear(destination);
  *destination = made;
  return S_OK;
}

HRESULT VariantCopyInd(VARIANT* destination, const VARIANTARG* source) {
  if (destination == nullptr || source == nullptr) return E_INVALIDARG;
  if ((source->vt & VT_BYREF) == 0) return VariantCopy(destination, source);
  if (source->byref == nullptr) return E_INVALIDARG;
  const VARTYPE base = source->vt & ~VT_BYREF;
  if (base == VT_VARIANT) return VariantCopyInd(destination, source->pvarVal);
  if (base & VT_ARRAY) {
    VARIANT plain;
    VariantInit(&plain);
    plain.vt = base;
    plain.parray = *source->pparray;
    return VariantCopy(destination, &plain);
  }
  auto reading = read(*source);
  if (!reading) return DISP_E_BADVARTYPE;
  return build(*reading, base, *destination);
}

HRESULT VariantChangeType(VARIANTARG* destination, const VARIANTARG* source, USHORT, VARTYPE vt) {
  if (destination == nullptr || source == nullptr) return E_INVALIDARG;
  if (vt & (VT_BYREF | VT_ARRAY)) {
    if (source->vt != vt) return DISP_E_TYPEMISMATCH;
    return VariantCopy(destination, source);
  }
  if ((source->vt & ~VT_BYREF) & VT_ARRAY) return DISP_E_TYPEMISMATCH;
  if (source->vt == VT_NULL) return DISP_E_TYPEMISMATCH;
  auto reading = read(*source);
  if (!reading) return DISP_E_BADVARTYPE;
  // The reading may refer to the source's own string or interface; build before clearing.
  return build(*reading, vt, *destination);
}
