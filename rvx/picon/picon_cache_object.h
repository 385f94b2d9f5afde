// PiconCache: the COM object over the cache file and the makers. Every call runs under one lock,
// so the bin browser's picon thread and other threads may share one cache.
#pragma once

#include <atomic>
#include <mutex>

#include "cache/cache_file.h"
#include "rvx/ibin_look.h"
#include "rvx/ipicon_cache.h"
#include "zxr/izxr.h"

struct IPixvertManager;

namespace rvx {

class PiconCache final : public IPiconCache {
 public:
  // A new object with reference count 0, or null when there is no memory.
  static IUnknown* Make();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT Init() override;
  HRESULT NotSupportedA(DWORD value) override;
  HRESULT NotSupportedB(DWORD a, DWORD b, DWORD c, DWORD d) override;
  HRESULT OpenCache(const char* folder, LONG width, LONG height) override;
  HRESULT GetPicon(const char* path, DWORD flags, ZxrSurface* record, DWORD timeLow, DWORD timeHigh) override;
  HRESULT NotSupportedC(DWORD value) override;
  HRESULT CloseCache() override;

 private:
  PiconCache();
  ~PiconCache();

  HRESULT ReadCached(const std::string& name, std::uint64_t time, ZxrSurface* record);
  HRESULT MakePicon(const char* path, ZxrSurface* target, bool* cacheable);

  std::atomic<ULONG> references_{0};
  std::mutex lock_;
  IZXR* raster_ = nullptr;
  IBinLook* look_ = nullptr;
  IPixvertManager* manager_ = nullptr;
  PiconCacheFile file_;
};

}  // namespace rvx
