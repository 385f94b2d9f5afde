// zxr_mmx as a client sees it: loaded and registered, objects made through COM, the frame's
// class factory and counts, and the raster's buffer and surface operations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "win/com.h"
#include "win/module.h"
#include "win/registry.h"
#include "zxr/izxr.h"
#include "zxr/server_frame.h"

namespace {

// Drives the built library the way a COM client does. The fixture starts COM, loads the module
// from the path made here, looks up its four exported functions and registers it, so that
// CoCreateInstance can find the class; some tests ask the class factory directly instead. A test
// owns one reference to each raster it makes and releases it before the fixture unloads the
// library, because the object's code lives there. Buffers handed out by the raster go back through
// its own free methods. Path separators are turned into backslashes, the form the registration is
// later compared with.
std::string server_path() {
  std::string path = "C:" + (norv::test::bin_dir() / "zxr_mmx.so").string();
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

class ZxrServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    module_ = LoadLibraryA(server_path().c_str());
    ASSERT_NE(module_, nullptr);
    getClassObject_ = reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(module_, "DllGetClassObject"));
    canUnload_ = reinterpret_cast<DllCanUnloadNowFunction>(GetProcAddress(module_, "DllCanUnloadNow"));
    registerServer_ = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(module_, "DllRegisterServer"));
    unregisterServer_ = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(module_, "DllUnregisterServer"));
    ASSERT_TRUE(getClassObject_ && canUnload_ && registerServer_ && unregisterServer_);
    // Registration comes last and needs the loaded module; make_raster relies on the registry
    // entry it writes.
    ASSERT_EQ(registerServer_(), S_OK);
  }
  void TearDown() override {
    FreeLibrary(module_);
    CoUninitialize();
  }

  IZXR* make_raster() {
    IZXR* raster = nullptr;
    // A function that returns a value cannot use ASSERT_EQ, so a failure leaves null and the
    // caller checks the result.
    EXPECT_EQ(CoCreateInstance(CLSID_ZXR, nullptr, CLSCTX_INPROC_SERVER, IID_IZXR, reinterpret_cast<void**>(&raster)),
              S_OK);
    return raster;
  }

  HMODULE module_ = nullptr;
  DllGetClassObjectFunction getClassObject_ = nullptr;
  DllCanUnloadNowFunction canUnload_ = nullptr;
  DllRegisterServerFunction registerServer_ = nullptr;
  DllRegisterServerFunction unregisterServer_ = nullptr;
};

TEST(ZxrFrame, GuidText) {
  EXPECT_EQ(zxr::GuidToString(IID_IUnknown), "{00000000-0000-0000-C000-000000000046}");
  EXPECT_EQ(zxr::GuidToString(CLSID_ZXR), "{914F0100-FF2F-11CF-AB8F-0080AD1F62AD}");
  EXPECT_EQ(zxr::ConcatString("CLSID\\", "x"), "CLSID\\x");
}

TEST_F(ZxrServer, RegistrationWritesTheInprocKeyAndUnregistersOnce) {
  char value[300] = {};
  LONG size = sizeof value;
  ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "CLSID\\{914F0100-FF2F-11CF-AB8F-0080AD1F62AD}\\InprocServer32", value,
                           &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::string(value), server_path());
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{914F0100-FF2F-11CF-AB8F-0080AD1F62AD}\\InprocServer32", 0,
                          KEY_READ, &key),
            ERROR_SUCCESS);
  char model[16] = {};
  DWORD type = 0, bytes = sizeof model;
  EXPECT_EQ(RegQueryValueExA(key, "threadingModel", nullptr, &type, reinterpret_cast<BYTE*>(model), &bytes),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_STREQ(model, "both");

  // The first call removes the class key with its subkeys; the second finds nothing to remove and
  // says so with -1.
  EXPECT_EQ(unregisterServer_(), 0);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{914F0100-FF2F-11CF-AB8F-0080AD1F62AD}", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(unregisterServer_(), -1);
}

TEST_F(ZxrServer, ClassFactoryAnswers) {
  // A non-null start value proves that the failing call cleared the pointer.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(getClassObject_(IID_IZXR, IID_IClassFactory, &out), E_FAIL);
  EXPECT_EQ(out, nullptr);
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(getClassObject_(CLSID_ZXR, IID_IZXR, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);

  IClassFactory* factory = nullptr;
  ASSERT_EQ(getClassObject_(CLSID_ZXR, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IWMX, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // The factory is still held here, yet unloading is allowed: it does not count as a live object,
  // and neither does the failed creation.
  EXPECT_EQ(canUnload_(), S_OK);
  // An outer object is refused; the factory serves only as a non-null pointer.
  EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_IZXR, &out), CLASS_E_NOAGGREGATION);

  IZXR* raster = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IZXR, reinterpret_cast<void**>(&raster)), S_OK);
  EXPECT_EQ(canUnload_(), S_FALSE);
  EXPECT_EQ(raster->AddRef(), 2u);
  EXPECT_EQ(raster->Release(), 1u);
  void* cf = reinterpret_cast<void*>(1);
  EXPECT_EQ(raster->QueryInterface(IID_IClassFactory, &cf), E_NOINTERFACE);
  EXPECT_EQ(cf, nullptr);
  EXPECT_EQ(raster->Release(), 0u);
  EXPECT_EQ(canUnload_(), S_OK);

  // A lock blocks unloading even with no raster alive.
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(canUnload_(), S_FALSE);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(canUnload_(), S_OK);
  factory->Release();
}

TEST_F(ZxrServer, SharedTableOutlivesTheFirstRasterAndIsRebuilt) {
  const ZxrBlitBlock proto{};
  auto composite = [&](IZXR* raster) {
    BYTE src[4] = {128, 64, 0, 0};
    BYTE dst[3] = {200, 200, 200};
    ZxrBlitBlock block = proto;
    block.destination = dst;
    block.destinationStride = 3;
    block.width = block.height = 1;
    block.source = src;
    block.sourceStride = 4;
    EXPECT_EQ(raster->AlphaBlit32(&block), 0);
    return std::vector<int>{dst[0], dst[1], dst[2]};
  };
  // Alpha 128 leaves 127/255 of the 200 below, about 100; the source's premultiplied 64 is added
  // to the first channel, giving 164.
  const std::vector<int> expected{164, 100, 100};
  IZXR* first = make_raster();
  IZXR* second = make_raster();
  ASSERT_TRUE(first && second);
  // Releasing one raster must not take the blend table from the other. After the second is gone
  // too, the third has to get a working table again.
  first->Release();
  EXPECT_EQ(composite(second), expected);
  second->Release();
  IZXR* third = make_raster();
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(composite(third), expected);
  third->Release();
}

TEST_F(ZxrServer, BufferCreators) {
  IZXR* raster = make_raster();
  ASSERT_NE(raster, nullptr);
  std::vector<BYTE> source(40 * 30 * 3);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = BYTE(i * 7);
  const RECT rect{10, 5, 30, 25};
  BYTE* bits = nullptr;
  ASSERT_EQ(raster->CreateBuffer24(source.data(), &bits, 40 * 3, 40, 30, &rect, 0), 0);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bits) % 32, 0u);
  for (int y = 0; y < 20; ++y) {
    // The area starts at row 5, column 10, so its first byte is (5 * 40 + 10) * 3 = 630; the
    // result is packed at 20 * 3 = 60 bytes a row.
    ASSERT_EQ(std::memcmp(bits + y * 60, &source[std::size_t(((5 + y) * 40 + 10) * 3)], 60), 0) << y;
  }
  for (int i = 0; i < 60; ++i) EXPECT_EQ(bits[20 * 60 + i], 0);  // the spare row
  raster->FreeBuffer(bits);

  // Bottom-up: the last source row of the area comes first.
  ASSERT_EQ(raster->CreateBuffer24(source.data(), &bits, 40 * 3, 40, 30, nullptr, 1), 0);
  EXPECT_EQ(std::memcmp(bits, &source[29 * 120], 120), 0);
  raster->FreeBuffer(bits);

  const BYTE bgra[8] = {200, 100, 50, 251, 200, 100, 50, 128};
  ASSERT_EQ(raster->CreateBuffer32(bgra, &bits, 8, 2, 1, nullptr, 0), 0);
  // Alpha moves to the front and colours are premultiplied: 200 * 128 / 255 = 100. Alpha 251
  // counts as fully opaque, so it becomes 255 and its colours stay as they are.
  EXPECT_EQ(std::vector<int>(bits, bits + 8), (std::vector<int>{255, 200, 100, 50, 128, 100, 50, 25}));
  raster->FreeBuffer32(bits);

  // No mask: a fully transparent picture, never stale memory.
  ASSERT_EQ(raster->CreateBuffer32FromRgbAndMask(source.data(), nullptr, &bits, 120, 40, 40, 30, nullptr, 0), 0);
  // 31 rows, because the spare row after the 30 visible ones must be clear too.
  for (int i = 0; i < 40 * 31 * 4; ++i) ASSERT_EQ(bits[i], 0) << i;
  raster->FreeBuffer32(bits);
  const BYTE mask[2] = {255, 128};
  ASSERT_EQ(raster->CreateBuffer32FromRgbAndMask(source.data(), mask, &bits, 6, 2, 2, 1, nullptr, 0), 0);
  EXPECT_EQ(bits[0], 255);
  EXPECT_EQ(bits[1], source[0]);
  EXPECT_EQ(bits[4], 128);
  // Integer division drops the remainder: 21 * 128 / 255 = 10.
  EXPECT_EQ(bits[5], source[3] * 128 / 255);
  raster->FreeBuffer32(bits);

  bits = reinterpret_cast<BYTE*>(1);
  // A bad width returns -1 and leaves the out pointer alone; the 32-bit creator reports a bad
  // height as out of memory instead.
  EXPECT_EQ(raster->CreateBuffer24(nullptr, &bits, 0, -5, 10, nullptr, 0), -1);
  EXPECT_EQ(bits, reinterpret_cast<BYTE*>(1));
  EXPECT_EQ(raster->CreateBuffer32(nullptr, &bits, 0, 10, -1, nullptr, 0), ZXR_E_OUTOFMEMORY);
  ASSERT_EQ(raster->AllocBuffer(nullptr, &bits, 0, 7, 3, nullptr, 0), 0);
  raster->FreeBuffer(bits);
  raster->FreeBuffer(nullptr);
  raster->Release();
}

TEST_F(ZxrServer, CopyAndResampleSurfaces) {
  IZXR* raster = make_raster();
  ASSERT_NE(raster, nullptr);
  std::vector<BYTE> pixels(8 * 4 * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = BYTE(i);
  const ZxrSurface source{pixels.data(), ZXR_FORMAT_RGB24, 8 * 3, 8, 4};
  ZxrSurface copy{};
  ASSERT_EQ(raster->CopyBuffer(&source, &copy), 0);
  EXPECT_EQ(std::memcmp(copy.bits, pixels.data(), pixels.size()), 0);
  EXPECT_EQ(copy.width, 8);

  // Null bits ask the library to allocate; the stride of 1 is replaced by its own, 16 * 4 = 64.
  ZxrSurface resampled{nullptr, ZXR_FORMAT_ARGB32, 1, 16, 8};
  ASSERT_EQ(raster->ResampleBuffer(&copy, &resampled), 0);
  ASSERT_NE(resampled.bits, nullptr);
  EXPECT_EQ(resampled.stride, 16 * 4);
  EXPECT_EQ(resampled.bits[0], 255);  // 24-bit pictures come out opaque
  EXPECT_EQ(resampled.bits[1], pixels[0]);
  raster->FreeBuffer32(resampled.bits);
  raster->FreeBuffer(copy.bits);

  const ZxrSurface odd{pixels.data(), 5, 24, 8, 4};
  ZxrSurface out{};
  EXPECT_EQ(raster->CopyBuffer(&odd, &out), ZXR_E_FORMAT);
  EXPECT_EQ(out.format, 5);
  // Even on failure the description is copied, so out.bits points at the caller's vector and must
  // not be freed.
  EXPECT_EQ(out.bits, pixels.data());
  raster->Release();
}

TEST_F(ZxrServer, DrawImageChecksAndClips) {
  IZXR* raster = make_raster();
  ASSERT_NE(raster, nullptr);
  std::vector<BYTE> src(4 * 4 * 3, 9), dst(4 * 4 * 3, 0);
  ZxrSurface s{src.data(), ZXR_FORMAT_RGB24, 12, 4, 4}, d{dst.data(), ZXR_FORMAT_RGB24, 12, 4, 4};
  const RECT ten{0, 0, 10, 10}, tenByEleven{0, 0, 10, 11};
  EXPECT_EQ(raster->DrawImage(&s, &d, &ten, &tenByEleven), -1);
  ZxrSurface five = s;
  five.format = 5;
  EXPECT_EQ(raster->DrawImage(&five, &d, &ten, &ten), -1);
  ZxrSurface zero = s;
  zero.format = 0;
  EXPECT_EQ(raster->DrawImage(&zero, &d, &ten, &ten), 0);
  // Rectangles reaching past both surfaces draw only where both exist.
  const RECT from{-1, 2, 3, 6}, to{2, 1, 6, 5};
  // Destination x is source x + 3 and y is source y - 1. Source columns 0 to 2 would land on 3 to
  // 5, of which only 3 exists; source rows 2 and 3 land on 1 and 2.
  EXPECT_EQ(raster->DrawImage(&s, &d, &from, &to), 0);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const bool drawn = x >= 3 && y >= 1 && y <= 2;  // source x >= 0 and y <= 3; destination x <= 3
      EXPECT_EQ(dst[std::size_t((y * 4 + x) * 3)], drawn ? 9 : 0) << x << "," << y;
    }
  }
  raster->Release();
}

TEST_F(ZxrServer, SmallAnswers) {
  IZXR* raster = make_raster();
  ASSERT_NE(raster, nullptr);
  EXPECT_EQ(raster->Initialize(), 0);
  EXPECT_EQ(raster->Unsupported35(0, 0, 0, 0), -1);
  EXPECT_EQ(raster->Unsupported36(0, 0, 0, 0), -1);
  EXPECT_EQ(raster->Unsupported44(0, 0, 0), 0);
  EXPECT_EQ(raster->Unsupported92(0, 0, 0, 0, 0, 0), -1);
  EXPECT_EQ(raster->Unsupported100(0, 0, 0, 0, 0, 0, 0), -1);
  EXPECT_EQ(raster->DrawNothingElement(0, 0, 0, 1.0f, 1.0f), E_NOTIMPL);
  DWORD value = 7;
  // In a 10 by 5 rectangle, x = 10 is already outside and gives 0; the point (9, 4) is the last
  // one inside and gives 255.
  EXPECT_EQ(raster->HitTestRect(nullptr, 10, 5, 10, 0, &value), 0);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(raster->HitTestRect2(nullptr, 10, 5, 9, 4, &value), 0);
  EXPECT_EQ(value, 255u);
  RECT list[8] = {{0, 0, 10, 10}, {5, 0, 15, 10}};
  LONG count = 2;
  // The two rectangles share top and bottom and overlap, so one from 0 to 15 covers them exactly;
  // count is updated in place.
  EXPECT_EQ(raster->MergeRectList(list, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(list[0].right, 15);
  const BYTE none[16] = {};
  RECT bounds{1, 1, 1, 1};
  EXPECT_EQ(raster->GetOpaqueBounds(none, 2, 2, &bounds, 0.5f), 1);
  raster->Release();
}

TEST_F(ZxrServer, ResizeHandsOutALibraryBuffer) {
  IZXR* raster = make_raster();
  ASSERT_NE(raster, nullptr);
  // Averaging a flat colour still gives 77, so no reference is needed. The 32-bit call below reads
  // the same bytes as 48 by 48: 48 * 4 equals the stride of 64 * 3 = 192.
  std::vector<BYTE> picture(64 * 48 * 3, 77);
  BYTE* bits = nullptr;
  ASSERT_EQ(raster->ResizeImage24(picture.data(), &bits, 64 * 3, 64, 48, 16, 12, 0), 0);
  for (int i = 0; i < 16 * 12 * 3; ++i) ASSERT_EQ(bits[i], 77) << i;
  raster->FreeBuffer(bits);
  ASSERT_EQ(raster->ResizeImage32(picture.data(), &bits, 64 * 3, 48, 48, 16, 12, 0), 0);
  raster->FreeBuffer32(bits);
  bits = nullptr;
  EXPECT_EQ(raster->ResizeImage24(picture.data(), &bits, 64 * 3, 64, 48, -1, 12, 0), ZXR_E_OUTOFMEMORY);
  EXPECT_EQ(bits, nullptr);
  raster->Release();
}

// A display tile of white pixels wider than 1,024 converted in place: every index of every row
// is the white cell, none left as colour bytes.
TEST_F(ZxrServer, DitherToPalette8ConvertsWideTilesInPlace) {
  IZXR* raster = make_raster();
  ASSERT_NE(raster, nullptr);
  // Rows are padded to multiples of four: 3081 colour bytes become 3084, and 1027 indexes become
  // 1028.
  const LONG width = 1027, height = 2, sourceStride = (3 * width + 3) / 4 * 4, indexStride = (width + 3) / 4 * 4;
  std::vector<BYTE> tile(std::size_t(sourceStride * height), 255);
  // Source and destination are the same memory. Index row 1 starts at byte 1028, inside colour row
  // 0, so that row must have been read before it is overwritten.
  ASSERT_EQ(raster->DitherToPalette8(tile.data(), tile.data(), width, height, sourceStride, indexStride), 0);
  for (LONG y = 0; y < height; ++y) {
    for (LONG x = 0; x < width; ++x) ASSERT_EQ(tile[std::size_t(y * indexStride + x)], 107) << x << "," << y;
  }
  raster->Release();
}

}  // namespace
