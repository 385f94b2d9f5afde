#pragma once
// The picture library of the program folder registered in the test's registry, as the suite's
// registration tool does, so the engine creates it through the registry.

#include <gtest/gtest.h>

#include "norv/test_support.h"
#include "win/errors.h"
#include "win/module.h"

namespace vireo::test {

inline void RegisterPictureLibrary() {
  using RegisterServer = HRESULT (*)();
  HMODULE library = LoadLibraryA((norv::test::bin_dir() / "pixvert2.so").string().c_str());
  ASSERT_NE(library, nullptr);
  auto entry = reinterpret_cast<RegisterServer>(GetProcAddress(library, "DllRegisterServer"));
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry(), S_OK);
  // The library stays loaded: the engine creates it next, and a library unloaded and loaded again
  // within one process leaves its thread-local storage behind for the leak checker.
}

}  // namespace vireo::test
