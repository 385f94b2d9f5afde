// A test fixture that uses the raster as a client does: zxr_mmx.so loaded and registered, one
// raster object made through COM.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "norv/test_support.h"
#include "win/com.h"
#include "win/module.h"
#include "zxr/izxr.h"

namespace zxr::test {

class RasterClient : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    std::string path = "C:" + (norv::test::bin_dir() / "zxr_mmx.so").string();
    for (char& c : path) c = c == '/' ? '\\' : c;
    module_ = LoadLibraryA(path.c_str());
    ASSERT_NE(module_, nullptr);
    auto registerServer = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module_, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_ZXR, nullptr, CLSCTX_INPROC_SERVER, IID_IZXR, reinterpret_cast<void**>(&zxr_)),
              S_OK);
  }
  void TearDown() override {
    if (zxr_ != nullptr) zxr_->Release();
    if (module_ != nullptr) FreeLibrary(module_);
    CoUninitialize();
  }

  IZXR* zxr_ = nullptr;
  HMODULE module_ = nullptr;
};

}  // namespace zxr::test
