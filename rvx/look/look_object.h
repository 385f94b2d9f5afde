// The look object of the bin browsers over a look file: a compound file with one storage per
// picture size ("64x48") holding the class pictures, and streams of the whole file (such as
// "_picon.bmp") in its root. A stream is looked for in the selected size first, then in the root.
#pragma once

#include <atomic>
#include <list>
#include <mutex>

#include "ctlkit/com_ref.h"
#include "rvx/ibin_look.h"
#include "win/storage.h"

namespace rvx {

class BinLookObject final : public IBinLook {
 public:
  // A new object with reference count 0, or null when there is no memory.
  static IUnknown* Make();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT Open(LONG mode, const char* path) override;
  HRESULT SelectSize(const char* size) override;
  HRESULT OpenStream(BinLookStream* stream, LONG mode, const char* name) override;
  HRESULT Read(BinLookStream stream, void* buffer, DWORD* count) override;
  HRESULT CloseStream(BinLookStream stream) override;
  HRESULT Close() override;

 private:
  BinLookObject();
  ~BinLookObject();

  std::atomic<ULONG> references_{0};
  std::mutex lock_;
  ctlkit::ComRef<IStorage> root_;
  ctlkit::ComRef<IStorage> size_;
  std::list<ctlkit::ComRef<IStream>> streams_;  // the open streams; a handle is an element's stream
};

// The look file's name for the picture size `width` x `height` ("64x48").
std::string LookSizeName(long width, long height);

}  // namespace rvx
