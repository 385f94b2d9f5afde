// What the capture control's tests set up: the build's key file (the install path and the
// device's video format, as an install writes them) and the picture library's server.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "norv/register_server.h"
#include "norv/test_support.h"

namespace fotrix::test {

// Applies the program folder's fotrix-keys.txt to this test's registry.
inline void LoadKeyFile() {
  const std::string tool = (norv::test::bin_dir() / "regtool").string();
  const std::string keys = (norv::test::bin_dir() / "fotrix-keys.txt").string();
  ASSERT_EQ(norv::test::run_tool({tool, "load", keys}), 0) << keys;
}

// Registers the picture library's server of the program folder, as the installer does.
inline void RegisterPictureLibrary() {
  ASSERT_TRUE(norv::register_with_regsvr32(norv::test::bin_dir(), norv::test::bin_dir() / "pixvert2.so"));
}

// The resource library of the program folder, by its host path.
inline std::string ResourceLibraryPath() { return (norv::test::bin_dir() / "Dll" / "FotrixRC.so").string(); }

}  // namespace fotrix::test
