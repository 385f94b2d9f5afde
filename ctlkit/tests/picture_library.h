// Tests that make pictures register the picture library's server first, from the build's
// folder of libraries.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "norv/test_support.h"
#include "win/com.h"
#include "win/module.h"

namespace ctlkit::test {

inline void RegisterPictureLibrary() {
  const std::string path = (norv::test::bin_dir() / "pixvert2.so").string();
  HMODULE module = LoadLibraryA(path.c_str());
  ASSERT_NE(module, nullptr);
  auto register_server = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(module, "DllRegisterServer"));
  ASSERT_NE(register_server, nullptr);
  ASSERT_EQ(register_server(), S_OK);
  FreeLibrary(module);
}

}  // namespace ctlkit::test
