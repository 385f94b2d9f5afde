// Automation: length-prefixed strings (BSTR), the tagged value (VARIANT) with its coercions, a
// one-dimensional array (SAFEARRAY) and the late-bound calling interface (IDispatch).
//
// A BSTR points at UTF-16 text that is preceded by its byte length (32-bit) and followed by a
// NUL; the block belongs to the layer's allocator, so any module may free what another made.
#pragma once

#include "win/com.h"
#include "win/types.h"

using BSTR = OLECHAR*;
using VARTYPE = WORD;
using VARIANT_BOOL = SHORT;
using DISPID = LONG;
using MEMBERID = DISPID;
// 32-bit handle values as automation passes them.
using OLE_HANDLE = UINT;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// ---- Strings ------------------------------------------------------------------------------
// Null text gives null; a failed allocation gives null.
BSTR SysAllocString(const OLECHAR* text);
// `length` characters copied from `text` (or left zero when `text` is null), then a NUL.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// `bytes` bytes (an odd count allowed) copied from `text` (or zero), then a NUL character.
BSTR SysAllocStringByteLen(const char* text, UINT bytes);
// Replaces *target by a copy of `text`; FALSE (target unchanged) when out of memory.
INT SysReAllocString(BSTR* target, const OLECHAR* text);
INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
// Characters (bytes / 2, rounded down) and bytes; 0 for null.
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

// ---- Arrays -------------------------------------------------------------------------------
struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

inline constexpr USHORT FADF_AUTO = 0x0001;
inline constexpr USHORT FADF_STATIC = 0x0002;
inline constexpr USHORT FADF_FIXEDSIZE = 0x0010;
inline constexpr USHORT FADF_HAVEVARTYPE = 0x0080;

struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  PVOID pvData;
  SAFEARRAYBOUND rgsabound[1];
};
using LPSAFEARRAY = SAFEARRAY*;

// Only one-dimensional arrays of fixed-size elements (VT_UI1, VT_I2, VT_I4, VT_UI4, VT_BOOL) are
// made; anything else gives null.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG elements);
// DISP_E_ARRAYISLOCKED while locked or accessed.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
HRESULT SafeArrayLock(SAFEARRAY* array);
HRESULT SafeArrayUnlock(SAFEARRAY* array);
HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy);
UINT SafeArrayGetDim(SAFEARRAY* array);
UINT SafeArrayGetElemsize(SAFEARRAY* array);
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);

// ---- Values -------------------------------------------------------------------------------
enum : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_UI1 = 17,
  VT_UI4 = 19,
  VT_INT = 22,
  VT_UINT = 23,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

struct IDispatch;

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    BYTE bVal;
    SHORT iVal;
    LONG lVal;
    ULONG ulVal;
    INT intVal;
    UINT uintVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    BYTE* pbVal;
    SHORT* piVal;
    LONG* plVal;
    ULONG* pulVal;
    VARIANT_BOOL* pboolVal;
    SCODE* pscode;
    BSTR* pbstrVal;
    IUnknown** ppunkVal;
    IDispatch** ppdispVal;
    SAFEARRAY** pparray;
    VARIANT* pvarVal;
    PVOID byref;
  };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;
using LPVARIANTARG = VARIANT*;

// Empties the value (VT_EMPTY).
void VariantInit(VARIANTARG* value);
// Frees what the value owns (a string, an array, an interface reference; nothing for by-reference
// forms) and empties it. DISP_E_BADVARTYPE for a type this layer does not know.
HRESULT VariantClear(VARIANTARG* value);
// Clears `destination`, then copies `source` deeply (strings and arrays copied, interfaces
// referenced). By-reference forms are copied as references.
HRESULT VariantCopy(VARIANTARG* destination, const VARIANTARG* source);
// As VariantCopy, but a by-reference source gives a copy of the value it refers to.
HRESULT VariantCopyInd(VARIANT* destination, const VARIANTARG* source);
// Converts between VT_I2, VT_I4, VT_UI1, VT_UI4, VT_INT, VT_UINT, VT_BOOL, VT_BSTR (decimal text,
// "True"/"False", surrounding blanks allowed), VT_ERROR and the interfaces (VT_UNKNOWN to
// VT_DISPATCH through QueryInterface). A by-reference source is read through. Numbers out of the
// target's range give DISP_E_OVERFLOW; anything else that cannot be converted DISP_E_TYPEMISMATCH;
// the destination is then left as it was. Source and destination may be the same.
HRESULT VariantChangeType(VARIANTARG* destination, const VARIANTARG* source, USHORT flags, VARTYPE vt);

// ---- Late binding -------------------------------------------------------------------------
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;

inline constexpr WORD DISPATCH_METHOD = 0x1;
inline constexpr WORD DISPATCH_PROPERTYGET = 0x2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

// Arguments are in reverse order: rgvarg[cArgs - 1] is the first.
struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

// What a call that failed with DISP_E_EXCEPTION raised; the strings belong to the caller, who
// frees them with SysFreeString.
struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  PVOID pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};
using LPEXCEPINFO = EXCEPINFO*;

#define NORV_DISP(value) static_cast<HRESULT>(value##u)
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = NORV_DISP(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = NORV_DISP(0x80020003);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = NORV_DISP(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = NORV_DISP(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = NORV_DISP(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = NORV_DISP(0x80020008);
inline constexpr HRESULT DISP_E_OVERFLOW = NORV_DISP(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = NORV_DISP(0x8002000B);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = NORV_DISP(0x8002000D);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = NORV_DISP(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = NORV_DISP(0x8002000F);
inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = NORV_DISP(0x8002802B);
#undef NORV_DISP

inline constexpr IID IID_NULL{0x00000000, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Type information is not provided: no type library is made.
struct ITypeInfo;

struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* exception, UINT* argument_error) = 0;
};
using LPDISPATCH = IDispatch*;
