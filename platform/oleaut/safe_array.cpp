// One-dimensional arrays of fixed-size elements, which is all that automation callers here pass
// (byte blocks above all). The descriptor and the data are one allocation; the element type is
// kept beside the descriptor so that SafeArrayGetVartype and copies know it.
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "win/oleauto.h"

namespace {

// The descriptor, with the element type in front of it.
struct ArrayBlock {
  VARTYPE vt;
  SAFEARRAY array;
};

ULONG element_size(VARTYPE vt) {
  switch (vt) {
    case VT_UI1: return 1;
    case VT_I2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR: return 4;
    default: return 0;
  }
}

ArrayBlock* block_of(SAFEARRAY* array) {
  return reinterpret_cast<ArrayBlock*>(reinterpret_cast<std::byte*>(array) - offsetof(ArrayBlock, array));
}

std::size_t data_bytes(const SAFEARRAY* array) {
  return std::size_t{array->rgsabound[0].cElements} * array->cbElements;
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
  const ULONG size = element_size(vt);
  if (dims != 1 || bounds == nullptr || size == 0) return nullptr;
  const std::size_t bytes = std::size_t{bounds[0].cElements} * size;
  if (bytes > std::numeric_limits<std::uint32_t>::max()) return nullptr;
  auto* block = static_cast<ArrayBlock*>(std::calloc(1, sizeof(ArrayBlock) + bytes));
  if (block == nullptr) return nullptr;
  block->vt = vt;
  SAFEARRAY& array = block->array;
  array.cDims = 1;
  array.fFeatures = FADF_HAVEVARTYPE;
  array.cbElements = size;
  array.cLocks = 0;
  array.pvData = reinterpret_cast<std::byte*>(block) + sizeof(ArrayBlock);
  array.rgsabound[0] = bounds[0];
  return &array;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG elements) {
  SAFEARRAYBOUND bound{elements, lower_bound};
  return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (array == nullptr) return S_OK;
  if (array->cLocks != 0) return DISP_E_ARRAYISLOCKED;
  std::free(block_of(array));
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array) {
  if (array == nullptr) return E_INVALIDARG;
  ++array->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
  if (array == nullptr || array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (array == nullptr || data == nullptr) return E_INVALIDARG;
  ++array->cLocks;
  *data = array->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) { return SafeArrayUnlock(array); }

HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy) {
  if (array == nullptr || copy == nullptr) return E_INVALIDARG;
  *copy = SafeArrayCreate(block_of(array)->vt, 1, array->rgsabound);
  if (*copy == nullptr) return E_OUTOFMEMORY;
  if (data_bytes(array) > 0) std::memcpy((*copy)->pvData, array->pvData, data_bytes(array));
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) { return array == nullptr ? 0 : array->cDims; }

UINT SafeArrayGetElemsize(SAFEARRAY* array) { return array == nullptr ? 0 : array->cbElements; }

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  if (dim != 1) return DISP_E_BADINDEX;
  *bound = array->rgsabound[0].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  if (dim != 1) return DISP_E_BADINDEX;
  *bound = static_cast<LONG>(array->rgsabound[0].lLbound + static_cast<LONGLONG>(array->rgsabound[0].cElements) - 1);
  return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
  if (array == nullptr || vt == nullptr) return E_INVALIDARG;
  *vt = block_of(array)->vt;
  return S_OK;
}
