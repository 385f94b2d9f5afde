// A picture library memory stream over bytes the test keeps, for loads that read a picture as
// containers and packages hand it over: from memory, not from a file.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "pixvert/core/com_support.h"
#include "pixvert/stream.h"
#include "win/com.h"

namespace pixvert::test {

// `bytes` must outlive the stream.
inline ComPtr<IPixvertStream> memory_source(std::string& bytes) {
  ComPtr<IPixvertMemoryStream> memory;
  EXPECT_EQ(CoCreateInstance(CLSID_MemoryStream, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertMemoryStream,
                             memory.put_void()),
            S_OK);
  if (!memory) return {};
  EXPECT_EQ(memory->SetBuffer(bytes.data(), static_cast<DWORD>(bytes.size()), static_cast<DWORD>(bytes.size())),
            S_OK);
  ComPtr<IPixvertStream> stream;
  memory->QueryInterface(IID_IPixvertStream, stream.put_void());
  return stream;
}

}  // namespace pixvert::test
