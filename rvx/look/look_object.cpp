/*
 * Serves named streams out of a compound file through the COM storage interfaces. Open sets the
 * root that SelectSize and OpenStream need, and SelectSize picks the inner storage that OpenStream
 * tries first. A stream handle is the address of an element of `streams_`, which Read and
 * CloseStream look up before they use it. One mutex guards the storages and the stream list; the
 * reference count is atomic and stays outside it.
 */
#include "look/look_object.h"

#include <new>
#include <string>

#include "norv/utf16.h"
#include "zxr/server_frame.h"

namespace rvx {

namespace {

// Compound files require exclusive sharing for a storage or stream opened inside another storage.
constexpr DWORD kReadMode = STGM_READ | STGM_SHARE_EXCLUSIVE;
// The file is only read: others may read it at the same time.
constexpr DWORD kFileReadMode = STGM_READ | STGM_SHARE_DENY_WRITE;

std::u16string Wide(const char* text) { return norv::platform::utf16_from_utf8(text != nullptr ? text : ""); }

}  // namespace

std::string LookSizeName(long width, long height) { return std::to_string(width) + "x" + std::to_string(height); }

IUnknown* BinLookObject::Make() { return new (std::nothrow) BinLookObject(); }

BinLookObject::BinLookObject() { ++zxr::ServerObjectCount; }

BinLookObject::~BinLookObject() {
  // Children go before their parents: streams, then size, then root. Open and Close keep the same
  // order.
  streams_.clear();
  size_.reset();
  root_.reset();
  --zxr::ServerObjectCount;
}

HRESULT BinLookObject::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IBinLook) {
    *out = static_cast<IBinLook*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG BinLookObject::AddRef() { return ++references_; }

ULONG BinLookObject::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT BinLookObject::Open(LONG, const char* path) {
  if (path == nullptr) return E_POINTER;
  std::lock_guard guard(lock_);
  // The earlier file is dropped before the new one is tried, so a failed Open leaves nothing open.
  streams_.clear();
  size_.reset();
  root_.reset();
  const std::u16string name = Wide(path);
  const HRESULT opened = StgOpenStorage(name.c_str(), nullptr, kFileReadMode, nullptr, 0, root_.put());
  if (FAILED(opened) || !root_) {
    root_.reset();
    return FAILED(opened) ? opened : E_FAIL;
  }
  return S_OK;
}

HRESULT BinLookObject::SelectSize(const char* size) {
  std::lock_guard guard(lock_);
  if (!root_) return E_UNEXPECTED;
  // A failed selection leaves no size chosen, and OpenStream then searches the root alone.
  size_.reset();
  const std::u16string name = Wide(size);
  const HRESULT opened = root_->OpenStorage(name.c_str(), nullptr, kReadMode, nullptr, 0, size_.put());
  if (FAILED(opened) || !size_) {
    size_.reset();
    return FAILED(opened) ? opened : E_FAIL;
  }
  return S_OK;
}

HRESULT BinLookObject::OpenStream(BinLookStream* stream, LONG, const char* name) {
  if (stream == nullptr || name == nullptr) return E_POINTER;
  std::lock_guard guard(lock_);
  *stream = nullptr;
  if (!root_) return E_UNEXPECTED;
  const std::u16string wide = Wide(name);
  ctlkit::ComRef<IStream> opened;
  // Any failure in the selected size, not just a missing name, leads to the root, and the root's
  // error is the one returned.
  if (!size_ || FAILED(size_->OpenStream(wide.c_str(), nullptr, kReadMode, 0, opened.put())) || !opened) {
    opened.reset();
    const HRESULT fromRoot = root_->OpenStream(wide.c_str(), nullptr, kReadMode, 0, opened.put());
    if (FAILED(fromRoot) || !opened) return FAILED(fromRoot) ? fromRoot : E_FAIL;
  }
  try {
    // A list keeps its elements in place, so a handle stays valid while other streams are added or
    // closed.
    streams_.push_back(std::move(opened));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  *stream = &streams_.back();
  return S_OK;
}

HRESULT BinLookObject::Read(BinLookStream stream, void* buffer, DWORD* count) {
  if (buffer == nullptr || count == nullptr) return E_POINTER;
  std::lock_guard guard(lock_);
  for (auto& open : streams_) {
    if (&open != stream) continue;
    ULONG read = 0;
    const HRESULT result = open->Read(buffer, *count, &read);
    *count = read;
    // A short read is still S_OK; callers must compare `*count` with what they asked for.
    return FAILED(result) ? result : S_OK;
  }
  *count = 0;
  return E_INVALIDARG;
}

HRESULT BinLookObject::CloseStream(BinLookStream stream) {
  std::lock_guard guard(lock_);
  for (auto it = streams_.begin(); it != streams_.end(); ++it) {
    if (&*it == stream) {
      streams_.erase(it);
      return S_OK;
    }
  }
  return E_INVALIDARG;
}

HRESULT BinLookObject::Close() {
  std::lock_guard guard(lock_);
  streams_.clear();
  size_.reset();
  root_.reset();
  return S_OK;
}

}  // namespace rvx
