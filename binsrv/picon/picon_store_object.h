// PiconStore: IPiconStore over one cache file at a time (picon/icon_cache.h), the picon makers
// by file type (picon/picon_sources.h) and the codec of the processor's choice. One lock guards
// every call: the browser's picon-loading thread and its UI thread share a store.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "binsrv/draw_surface.h"
#include "binsrv/picon_store.h"
#include "picon/icon_cache.h"
#include "picon/picon_codec.h"
#include "rvx/ibin_look.h"

struct IPixvertManager;

namespace binsrv {

class PiconStore final : public IPiconStore {
 public:
  static IUnknown* Make();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT Init() override;
  HRESULT Reserved1() override;
  HRESULT Reserved2() override;
  HRESULT Reserved3() override;
  HRESULT CloseCache() override;
  HRESULT GetPicon(IUnknown* node, BinImageDescriptor* picture, BYTE* created) override;
  HRESULT PutItemStream(IUnknown* node, const char* name, const BYTE* data, DWORD* size) override;
  HRESULT GetItemStream(IUnknown* node, const char* name, BYTE* data, DWORD* size) override;

 private:
  PiconStore();
  ~PiconStore();

  // The picon of a file item under the lock: from the cache or made.
  HRESULT FilePicon(const std::string& path, std::uint64_t stamp, BinImageDescriptor* picture, BYTE* created);
  HRESULT DesktopPicon(IUnknown* node, BinImageDescriptor* picture, BYTE* created);
  HRESULT MakePicon(const std::string& path, int width, int height, Picon24* picon);
  // The picon written into the caller's picture (a buffer made when it has none).
  HRESULT Deliver(const Picon24& picon, BinImageDescriptor* picture);

  std::atomic<ULONG> refs_{0};
  std::mutex lock_;
  PiconCodec codec_;
  IconCache cache_;
  IBinLook* look_ = nullptr;
  IBitmapSurface* bitmap_ = nullptr;
  IDrawSurface* draw_ = nullptr;
  IPixvertManager* manager_ = nullptr;
};

}  // namespace binsrv
