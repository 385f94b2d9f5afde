// The compound file entry points and the class identifier helpers.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "kernel/files/path_map.h"
#include "storage/elements.h"
#include "storage/element_names.h"

using norv::platform::storage::ComRef;
using norv::platform::storage::Document;

namespace {

// Root opens reject a bit outside this mask instead of ignoring it. 3 covers the access field and
// 0x70 the share field.
constexpr DWORD kKnownRootFlags = 3 | 0x70 | STGM_TRANSACTED | STGM_PRIORITY | STGM_CREATE | STGM_CONVERT |
                                  STGM_NOSCRATCH | STGM_NOSNAPSHOT | STGM_SIMPLE | STGM_DELETEONRELEASE |
                                  STGM_DIRECT_SWMR;

// Flags that some other part of the system would need and this one does not offer.
constexpr DWORD kUnofferedRootFlags = STGM_CONVERT | STGM_DELETEONRELEASE | STGM_DIRECT_SWMR;

// Turns a caller's UTF-16 name into a host path. Null and empty names fail here, so callers may
// build a u16string from the name afterwards. The output is written on success only.
HRESULT host_path(const WCHAR* name, std::filesystem::path* out) {
  if (name == nullptr || *name == 0) return STG_E_INVALIDNAME;
  std::u16string_view wide(name);
  DWORD error = 0;
  auto path = norv::platform::to_host_path(norv::platform::storage::utf16_to_utf8(wide), &error);
  // A missing folder keeps its own code; other mapping failures count as a bad name.
  if (!path) return error == ERROR_PATH_NOT_FOUND ? STG_E_PATHNOTFOUND : STG_E_INVALIDNAME;
  *out = std::move(*path);
  return S_OK;
}

}  // namespace

HRESULT StgCreateDocfile(const WCHAR* pwcsName, DWORD grfMode, DWORD reserved, IStorage** ppstgOpen) {
  if (ppstgOpen == nullptr) return STG_E_INVALIDPOINTER;
  *ppstgOpen = nullptr;
  if (reserved != 0) return STG_E_INVALIDPARAMETER;
  // The access field is a number, not two separate bits: 0 reads, 1 writes, 2 does both, and 3 is
  // no mode. A new file must be writable, so reading alone is refused too.
  if ((grfMode & ~kKnownRootFlags) || (grfMode & 3) == 3 || (grfMode & 3) == STGM_READ) return STG_E_INVALIDFLAG;
  if (grfMode & (kUnofferedRootFlags | STGM_PRIORITY)) return STG_E_INVALIDFLAG;
  std::filesystem::path path;
  HRESULT hr = host_path(pwcsName, &path);
  if (FAILED(hr)) return hr;
  std::shared_ptr<Document> doc;
  hr = Document::create(path, std::u16string(pwcsName), grfMode, &doc);
  if (FAILED(hr)) return hr;
  *ppstgOpen = norv::platform::storage::make_root_storage(std::move(doc)).detach();
  return S_OK;
}

HRESULT StgOpenStorage(const WCHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude, DWORD reserved,
                       IStorage** ppstgOpen) {
  if (ppstgOpen == nullptr) return STG_E_INVALIDPOINTER;
  *ppstgOpen = nullptr;
  if (pstgPriority != nullptr || snbExclude != nullptr || reserved != 0) return STG_E_INVALIDPARAMETER;
  if ((grfMode & ~kKnownRootFlags) || (grfMode & 3) == 3) return STG_E_INVALIDFLAG;
  // STGM_CREATE is refused because this call opens existing files; StgCreateDocfile accepts it.
  if (grfMode & (kUnofferedRootFlags | STGM_CREATE)) return STG_E_INVALIDFLAG;
  // A priority open reads only.
  if ((grfMode & STGM_PRIORITY) && (grfMode & 3) != STGM_READ) return STG_E_INVALIDFLAG;
  std::filesystem::path path;
  HRESULT hr = host_path(pwcsName, &path);
  if (FAILED(hr)) return hr;
  std::shared_ptr<Document> doc;
  hr = Document::open(path, std::u16string(pwcsName), grfMode, &doc);
  if (FAILED(hr)) return hr;
  *ppstgOpen = norv::platform::storage::make_root_storage(std::move(doc)).detach();
  return S_OK;
}

HRESULT StgIsStorageFile(const WCHAR* pwcsName) {
  std::filesystem::path path;
  HRESULT hr = host_path(pwcsName, &path);
  if (FAILED(hr)) return hr;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return norv::platform::storage::hresult_from_errno(errno, STG_E_FILENOTFOUND);
  // Owns the descriptor from here, so the returns below close it.
  auto file = norv::platform::storage::FileLockBytes::adopt_fd(fd);
  std::array<std::uint8_t, 8> start{};
  ULONG got = 0;
  hr = file->ReadAt(ULARGE_INTEGER{.QuadPart = 0}, start.data(), start.size(), &got);
  if (FAILED(hr)) return hr;
  // Only the bytes read are tested, so a file shorter than 8 bytes is not judged on the zeros that
  // pad the array.
  return norv::platform::cfb::has_signature(std::span(start.data(), got)) ? S_OK : S_FALSE;
}

HRESULT ReadClassStg(IStorage* pStg, CLSID* pclsid) {
  if (pStg == nullptr || pclsid == nullptr) return E_INVALIDARG;
  STATSTG stat{};
  // STATFLAG_NONAME asks for no name, which would otherwise have to be freed here. On failure the
  // caller gets GUID_NULL.
  HRESULT hr = pStg->Stat(&stat, STATFLAG_NONAME);
  *pclsid = SUCCEEDED(hr) ? stat.clsid : GUID_NULL;
  return hr;
}

HRESULT WriteClassStg(IStorage* pStg, REFCLSID rclsid) {
  if (pStg == nullptr) return E_INVALIDARG;
  return pStg->SetClass(rclsid);
}

HRESULT ReadClassStm(IStream* pStm, CLSID* pclsid) {
  if (pStm == nullptr || pclsid == nullptr) return E_INVALIDARG;
  std::array<std::uint8_t, 16> raw{};
  ULONG got = 0;
  HRESULT hr = pStm->Read(raw.data(), raw.size(), &got);
  if (FAILED(hr)) return hr;
  // A read at the end of a stream can succeed with fewer bytes, so the count decides. On failure
  // *pclsid is left untouched, though the stream's position may have moved.
  if (got != raw.size()) return STG_E_READFAULT;
  *pclsid = norv::platform::cfb::load_guid(raw.data());
  return S_OK;
}

HRESULT WriteClassStm(IStream* pStm, REFCLSID rclsid) {
  if (pStm == nullptr) return E_INVALIDARG;
  std::array<std::uint8_t, 16> raw{};
  // The 16 bytes go through store_guid, the counterpart of load_guid in ReadClassStm, rather than
  // being copied from the struct in memory.
  norv::platform::cfb::store_guid(raw.data(), rclsid);
  ULONG put = 0;
  HRESULT hr = pStm->Write(raw.data(), raw.size(), &put);
  if (FAILED(hr)) return hr;
  // A short write that reports success is taken as a full medium.
  return put == raw.size() ? S_OK : STG_E_MEDIUMFULL;
}
