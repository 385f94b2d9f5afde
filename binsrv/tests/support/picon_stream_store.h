// The picon store's item streams kept in memory, for the tests and the fuzz target that read and
// write a folder's manual order through the store without a cache file.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "binsrv/picon_store.h"

namespace binsrv::test {

class StreamStore : public IPiconStore {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT Init() override { return S_OK; }
  HRESULT Reserved1() override { return E_FAIL; }
  HRESULT Reserved2() override { return E_FAIL; }
  HRESULT Reserved3() override { return E_FAIL; }
  HRESULT CloseCache() override { return S_OK; }
  HRESULT GetPicon(IUnknown*, BinImageDescriptor*, BYTE*) override { return E_FAIL; }
  HRESULT PutItemStream(IUnknown*, const char* name, const BYTE* data, DWORD* size) override {
    ++writes;
    streams[name].assign(data, data + *size);
    return S_OK;
  }
  HRESULT GetItemStream(IUnknown*, const char* name, BYTE* data, DWORD* size) override {
    DWORD& largest = largestRead[name];
    largest = std::max(largest, *size);
    const auto found = streams.find(name);
    if (found == streams.end()) return E_FAIL;
    *size = DWORD(std::min<std::size_t>(*size, found->second.size()));
    std::copy_n(found->second.begin(), *size, data);
    return S_OK;
  }
  std::map<std::string, std::vector<BYTE>, std::less<>> streams;
  std::map<std::string, DWORD, std::less<>> largestRead;  // the most bytes a read of each stream asked for
  int writes = 0;
};

}  // namespace binsrv::test
