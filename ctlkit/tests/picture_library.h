// Tests that make pictures register the picture library's server first, from the build's
// folder of libraries.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "norv/register_server.h"
#include "norv/test_support.h"
#include "pixvert/ids.h"
#include "pixvert/image.h"
#include "win/com.h"
#include "win/module.h"

namespace ctlkit::test {

inline void RegisterPictureLibrary() { ASSERT_TRUE(norv::register_server(norv::test::bin_dir() / "pixvert2.so")); }

// A blank picture of the picture library's server, with one reference; null (and a failure)
// when it cannot be made.
inline IPixvertImage* NewPicture(long width, long height, DWORD format) {
  IPixvertImage* picture = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage,
                             reinterpret_cast<void**>(&picture)),
            S_OK);
  if (picture != nullptr) {
    EXPECT_EQ(picture->Create(width, height, format), S_OK);
  }
  return picture;
}

}  // namespace ctlkit::test
