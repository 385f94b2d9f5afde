/*
 * Serves picons for browser nodes. GetPicon resolves a node to a path and a last-write time, tries
 * the folder's cache, and otherwise makes the picon, copies it to the caller and queues it for the
 * cache if its type allows. A node without a usable path is asked for its desktop icon instead.
 * Init must succeed before file picons can be had, since FilePicon refuses to work without a draw
 * surface. The item stream calls use the same cache but close it when done. The lock covers the
 * cache and the COM objects held by the store.
 */
#include <cstring>
#include <new>
#include <vector>

#include "frame/class_table.h"
#include "frame/module_state.h"
#include "picon/picon_store_object.h"
#include "pixvert/manager.h"
#include "win/com.h"
#include "zxr/server_frame.h"

namespace binsrv {

namespace {

// Clears the pointer as well, so Init can run again and the destructor can follow a failed Init
// without a second Release.
template <class Interface>
void release(Interface*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

// A Windows path cut into its drive ("C:"), folder ("\Pictures\") and file name.
struct SplitPath {
  std::string drive, folder, name;
};

// "C:\Pictures\a.jpg" gives "C:", "\Pictures\" and "a.jpg". Without a backslash the folder is "\";
// a path that ends in one gives an empty name, which FilePicon refuses.
SplitPath split(const std::string& path) {
  SplitPath parts;
  std::string rest = path;
  if (rest.size() >= 2 && rest[1] == ':') {
    parts.drive = rest.substr(0, 2);
    rest = rest.substr(2);
  }
  const std::size_t last = rest.find_last_of('\\');
  parts.folder = last == std::string::npos ? std::string("\\") : rest.substr(0, last + 1);
  parts.name = last == std::string::npos ? rest : rest.substr(last + 1);
  return parts;
}

// The node's path through its storage interface, and with `stamp` its file's last-write time.
bool node_path(IUnknown* node, std::string* path, std::uint64_t* stamp) {
  // A false result also covers a null node; GetPicon then turns to DesktopPicon, which checks for
  // null again.
  if (node == nullptr) return false;
  INamespaceStorage* storage = nullptr;
  if (FAILED(node->QueryInterface(IID_INamespaceStorage, reinterpret_cast<void**>(&storage))) || storage == nullptr)
    return false;
  // One byte longer than MAX_PATH and ended by hand below, so the string stops inside the buffer
  // whatever was written to it.
  char buffer[MAX_PATH + 1] = {};
  const HRESULT hr = storage->GetStorePath(buffer);
  storage->Release();
  buffer[MAX_PATH] = '\0';
  if (FAILED(hr)) return false;
  *path = buffer;
  // The item stream calls need no time and stop here, so their nodes need not offer
  // INamespaceNode.
  if (stamp == nullptr) return true;
  INamespaceNode* item = nullptr;
  if (FAILED(node->QueryInterface(IID_INamespaceNode, reinterpret_cast<void**>(&item))) || item == nullptr) return false;
  // Only the times are asked for. The two halves of the write time are joined into one 64-bit
  // number, so that a single comparison shows whether the file has changed.
  BinItemInfo info{};
  info.mask = BIN_INFO_TIMES;
  const HRESULT got = item->GetInfo(&info);
  item->Release();
  if (FAILED(got)) return false;
  *stamp = std::uint64_t(info.written.dwHighDateTime) << 32 | info.written.dwLowDateTime;
  return true;
}

}  // namespace

// The new object starts with a count of 0, so the caller must take a reference, by AddRef or
// QueryInterface, before any Release. Null means that there was no memory.
IUnknown* PiconStore::Make() { return new (std::nothrow) PiconStore(); }

// codec_ is declared before cache_ in the class, so it is ready when the cache receives it and is
// destroyed after it. The server's object count goes up here and down in the destructor.
PiconStore::PiconStore()
    : codec_(mmx_flag() ? PiconCodec::Decoder::mmx : PiconCodec::Decoder::plain), cache_(codec_) {
  ++zxr::ServerObjectCount;
}

PiconStore::~PiconStore() {
  // The cache is closed while the other members still exist. The draw surface goes before the
  // bitmap surface it was initialised with.
  cache_.Close();
  release(manager_);
  release(look_);
  release(draw_);
  release(bitmap_);
  --zxr::ServerObjectCount;
}

HRESULT PiconStore::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IPiconStore) {
    *out = static_cast<IPiconStore*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG PiconStore::AddRef() { return ++refs_; }

ULONG PiconStore::Release() {
  // The count is kept in a local because refs_ no longer exists after the delete.
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// May be called again: the old objects are dropped first. On every failure draw_ ends up null, and
// this is what FilePicon tests to see whether the store is ready.
HRESULT PiconStore::Init() {
  std::lock_guard guard(lock_);
  release(look_);
  release(draw_);
  release(bitmap_);
  if (FAILED(CoCreateInstance(CLSID_BinLook, nullptr, CLSCTX_INPROC_SERVER, IID_IBinLook, reinterpret_cast<void**>(&look_))))
    return PICON_E_NO_LOOK;
  if (CreateObjectByClsid(CLSID_BitmapSurface, IID_IBitmapSurface, reinterpret_cast<void**>(&bitmap_)) != S_OK)
    return PICON_E_NO_BITMAP_SURFACE;
  // Comes after the bitmap surface because Initialize needs it. A draw surface that was created
  // but not initialised is released, so that it cannot pass for a ready one.
  if (CreateObjectByClsid(CLSID_DrawSurface, IID_IDrawSurface, reinterpret_cast<void**>(&draw_)) != S_OK ||
      draw_->Initialize(bitmap_) != S_OK) {
    release(draw_);
    return PICON_E_NO_DRAW_SURFACE;
  }
  return S_OK;
}

HRESULT PiconStore::Reserved1() { return E_FAIL; }
HRESULT PiconStore::Reserved2() { return E_FAIL; }
HRESULT PiconStore::Reserved3() { return E_FAIL; }

HRESULT PiconStore::CloseCache() {
  std::lock_guard guard(lock_);
  cache_.Close();
  return S_OK;
}

// On entry the picture's width and height are the size asked for, and its bits are either the
// caller's buffer or null.
HRESULT PiconStore::GetPicon(IUnknown* node, BinImageDescriptor* picture, BYTE* created) {
  if (picture == nullptr) return E_POINTER;
  if (created != nullptr) *created = 0;
  std::string path;
  std::uint64_t stamp = 0;
  if (!node_path(node, &path, &stamp)) return DesktopPicon(node, picture, created);
  // Taken only now because DesktopPicon locks for itself, and a std::mutex must not be locked
  // twice by one thread.
  std::lock_guard guard(lock_);
  return FilePicon(path, stamp, picture, created);
}

HRESULT PiconStore::FilePicon(const std::string& path, std::uint64_t stamp, BinImageDescriptor* picture,
                              BYTE* created) {
  const int width = picture->width, height = picture->height;
  if (draw_ == nullptr || width < 1 || height < 1) return E_FAIL;
  const SplitPath parts = split(path);
  if (parts.name.empty()) return E_FAIL;
  // A cache that cannot be opened is no error: the picon is then made afresh and not queued.
  const bool cache_open = SUCCEEDED(cache_.Open(parts.drive, parts.folder));

  std::vector<std::uint8_t> record;
  std::uint64_t stored = 0;
  Picon24 picon;
  // A record counts only if its stamp equals the file's and it is at least as large as asked both
  // ways. For 96 x 72 a stored 128 x 96 is shrunk, while a stored 64 x 48 is passed over and the
  // picon made anew, since enlarging would blur it.
  if (cache_open && cache_.Read(parts.name, kMostRecordBytes, &record) &&
      ParsePiconRecord(codec_, record, &stored, &picon) && stored == stamp && picon.width >= width &&
      picon.height >= height && ((picon.width == width && picon.height == height) || ResizePicon(&picon, width, height))) {
    if (const HRESULT hr = Deliver(picon, picture); FAILED(hr)) return hr;
    if (created != nullptr) *created = 1;
    return PICON_S_CACHED;
  }

  const PiconType type = PiconTypeOf(parts.name);
  if (type.source == PiconSource::none) return PICON_E_NO_PICONS;
  if (const HRESULT hr = MakePicon(path, width, height, &picon); FAILED(hr)) return hr;
  // Must come before the Queue call, which is given the pixels by move.
  if (const HRESULT hr = Deliver(picon, picture); FAILED(hr)) return hr;
  if (created != nullptr) *created = 1;
  if (!type.cached) return PICON_S_MADE;
  // The caller has its picon by now, so trouble with the cache changes only the success code.
  return cache_open && cache_.Queue(parts.name, stamp, std::move(picon)) ? PICON_S_MADE : PICON_S_MADE_NOT_CACHED;
}

HRESULT PiconStore::MakePicon(const std::string& path, int width, int height, Picon24* picon) {
  // Works out the source again from the path, so it does not depend on what FilePicon found.
  switch (PiconTypeOf(split(path).name).source) {
    case PiconSource::picture:
      // Passed by address: the first library picture creates the manager, which then stays until
      // the destructor.
      return MakeLibraryPicon(&manager_, path.c_str(), width, height, picon);
    case PiconSource::look_file:
      return MakeLookFilePicon(look_, path.c_str(), width, height, picon);
    case PiconSource::picon_stream:
      return MakePiconStreamPicon(path.c_str(), width, height, picon);
    case PiconSource::raw_file:
      return MakeRawFilePicon(path.c_str(), width, height, picon);
    case PiconSource::none:
      break;
  }
  return PICON_E_NO_PICONS;
}

HRESULT PiconStore::Deliver(const Picon24& picon, BinImageDescriptor* picture) {
  const std::size_t row = std::size_t(picon.width) * 3;
  // Without a buffer of the caller's own, one comes from the draw surface. A buffer that was
  // passed in must have room for all rows at its stride.
  if (picture->bits == nullptr) {
    LONG stride = 0;
    if (draw_->CreateBuffer(picon.width, picon.height, 3, &stride, &picture->bits) != S_OK) return E_FAIL;
    picture->stride = LONG(row);
  }
  // A stride of 0 in the caller's picture means packed rows, so 64 pixels give 192 bytes.
  const LONG stride = picture->stride != 0 ? picture->stride : LONG(row);
  picture->type = 1;
  picture->width = SHORT(picon.width);
  picture->height = SHORT(picon.height);
  picture->stride = stride;
  for (int y = 0; y < picon.height; ++y)
    std::memcpy(picture->bits + std::ptrdiff_t(y) * stride, &picon.pixels[std::size_t(y) * row], row);
  return S_OK;
}

HRESULT PiconStore::DesktopPicon(IUnknown* node, BinImageDescriptor* picture, BYTE* created) {
  IDesktopIcon* desktop = nullptr;
  if (node == nullptr || FAILED(node->QueryInterface(IID_IDesktopIcon, reinterpret_cast<void**>(&desktop))) ||
      desktop == nullptr)
    return E_FAIL;
  std::lock_guard guard(lock_);
  const int width = picture->width, height = picture->height;
  // Works on a copy, so the caller's picture stays as it was if the icon cannot be had.
  BinImageDescriptor icon = *picture;
  const HRESULT hr = desktop->GetIconBitmap(&icon, created != nullptr ? *created : 0);
  desktop->Release();
  if (FAILED(hr)) return hr;
  // An icon less than half the picon's size both ways is shown twice as large.
  if (draw_ != nullptr && bitmap_ != nullptr && icon.bits != nullptr && (icon.type == 1 || icon.type == 2) &&
      icon.width * 2 < width && icon.height * 2 < height) {
    const LONG pixel = icon.type == 1 ? 3 : 4;
    // Receives a buffer that the bitmap surface allocates. It is freed below whether or not the
    // copy was made; deleting null does nothing.
    BYTE* resized = nullptr;
    const HRESULT scaled =
        icon.type == 1 ? bitmap_->ResizeImage24(icon.bits, &resized, icon.stride, icon.width, icon.height,
                                                icon.width * 2, icon.height * 2, 0)
                       : bitmap_->ResizeImage32(icon.bits, &resized, icon.stride, icon.width, icon.height,
                                                icon.width * 2, icon.height * 2, 0);
    BinImageDescriptor larger{icon.type, SHORT(icon.width * 2), SHORT(icon.height * 2), nullptr, 0};
    if (scaled == S_OK && resized != nullptr &&
        draw_->CreateBuffer(larger.width, larger.height, pixel, &larger.stride, &larger.bits) == S_OK) {
      const std::size_t row = std::size_t(larger.width) * std::size_t(pixel);
      // The resized rows are packed, while the new buffer has the stride that CreateBuffer
      // reported.
      for (LONG y = 0; y < larger.height; ++y)
        std::memcpy(larger.bits + std::ptrdiff_t(y) * larger.stride, resized + std::size_t(y) * row, row);
      // The small icon's buffer is freed only if it is not the one the caller passed in. If the
      // scaling or the new buffer failed, this is skipped and the small icon is returned.
      if (icon.bits != picture->bits) draw_->FreeBuffer(icon.bits);
      icon = larger;
    }
    ::operator delete(resized);
  }
  *picture = icon;
  return hr;
}

// Stores named bytes in the cache of the node's folder. Null data is accepted only with a size of
// 0.
HRESULT PiconStore::PutItemStream(IUnknown* node, const char* name, const BYTE* data, DWORD* size) {
  std::string path;
  if (name == nullptr || size == nullptr || (data == nullptr && *size != 0) || !node_path(node, &path, nullptr))
    return E_FAIL;
  std::lock_guard guard(lock_);
  const SplitPath parts = split(path);
  HRESULT hr = E_FAIL;
  if (SUCCEEDED(cache_.Open(parts.drive, parts.folder)) && cache_.Write(name, std::span(data, *size))) hr = S_OK;
  // Tells the caller that nothing was stored. Arguments refused above leave *size alone.
  if (FAILED(hr)) *size = 0;
  cache_.Close();
  return hr;
}

// *size is the room in `data` on entry and the bytes copied on return. A longer stream is cut
// without an error: 1000 stored bytes and room for 600 give 600 and S_OK.
HRESULT PiconStore::GetItemStream(IUnknown* node, const char* name, BYTE* data, DWORD* size) {
  std::string path;
  if (name == nullptr || size == nullptr || (data == nullptr && *size != 0) || !node_path(node, &path, nullptr))
    return E_FAIL;
  std::lock_guard guard(lock_);
  const SplitPath parts = split(path);
  std::vector<std::uint8_t> bytes;
  HRESULT hr = E_FAIL;
  if (SUCCEEDED(cache_.Open(parts.drive, parts.folder)) && cache_.Read(name, kMostRecordBytes, &bytes)) {
    *size = DWORD(std::min<std::size_t>(*size, bytes.size()));
    // Skipped for a size of 0, where `data` may be null.
    if (*size != 0) std::memcpy(data, bytes.data(), *size);
    hr = S_OK;
  }
  // Closed whether or not the read worked, so no cache file stays open after the call.
  cache_.Close();
  return hr;
}

}  // namespace binsrv
