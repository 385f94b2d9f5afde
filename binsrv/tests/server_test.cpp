// binsrv2 as a client sees it: regsvr32 writes and removes the 17 class keys, the class factory
// answers whatever interface is asked of DllGetClassObject, a refused interface leaves no object,
// the processor's MMX answer picks the surface's table, and CreateObjectByClsid finds binsrv2's
// own classes in the table and asks COM for any other.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "binsrv/bin_view.h"
#include "binsrv/bitmap_surface.h"
#include "frame/class_table.h"
#include "norv/test_support.h"
#include "win/com.h"
#include "win/module.h"
#include "win/registry.h"
#include "zxr/izxr.h"
#include "zxr/server_frame.h"

namespace {

// Every class of the table in its order.
const CLSID* const kClasses[] = {
    &CLSID_DrawSurface,      &CLSID_DecodedPicon,  &CLSID_DisplayWindow, &CLSID_BinBrowserControl,
    &CLSID_FlowLayout,       &CLSID_PiconStore,    &CLSID_SequenceView,  &CLSID_DeviceTreeRoot,
    &CLSID_FolderNode,       &CLSID_DesktopNode,   &CLSID_BitmapSurface, &CLSID_FileDetailView,
    &CLSID_PiconViewB,       &CLSID_PiconViewA,    &CLSID_ClipDetailView, &CLSID_InputHook,
    &CLSID_CaretTimer,
};

// Builds full paths into the test binary directory, so the tools and libraries are found whatever
// the working directory is.
std::string library(const char* name) { return (norv::test::bin_dir() / name).string(); }
std::string regsvr32() { return library("regsvr32"); }

// Runs regtool with the given arguments and returns what it printed. A failing tool is reported
// but doesn't stop the test, so the caller then sees whatever output there was.
std::string run_regtool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{library("regtool")};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string output;
  EXPECT_EQ(norv::test::run_tool(argv, &output), 0);
  return output;
}

// Moves on by one character after each hit, so overlapping matches count too.
std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Binsrv2Server, RegistrationWritesTheSeventeenClassKeysInOrderAndRemovesThem) {
  ASSERT_EQ(norv::test::run_tool({regsvr32(), "/s", library("binsrv2.so")}), 0);
  const std::string dump = run_regtool({"dump", "HKEY_CLASSES_ROOT\\CLSID"});
  // The count covers the whole CLSID branch, so it holds only while no other in-process server is
  // registered there.
  EXPECT_EQ(count(dump, "\\InprocServer32]\n"), 17u) << dump;
  EXPECT_EQ(count(dump, "\"threadingModel\"=\"both\"\n"), 17u) << dump;
  for (const CLSID* clsid : kClasses) {
    const std::string key = "[HKEY_CLASSES_ROOT\\CLSID\\" + zxr::GuidToString(*clsid) + "\\InprocServer32]\n";
    const std::size_t at = dump.find(key);
    ASSERT_NE(at, std::string::npos) << key;
    // The default value names the library as the system sees it ("C:\\...\\binsrv2.so").
    const std::size_t value = at + key.size();
    // The value has to follow its key directly; the five characters compared are @, =, the quote,
    // C and the colon.
    EXPECT_EQ(dump.compare(value, 5, "@=\"C:"), 0) << dump.substr(value, 80);
    // The search is limited to this one line, so the library name of a later key can't satisfy it.
    EXPECT_NE(dump.substr(value, dump.find('\n', value) - value).find("binsrv2.so\""), std::string::npos);
  }

  ASSERT_EQ(norv::test::run_tool({regsvr32(), "/u", "/s", library("binsrv2.so")}), 0);
  const std::string after = run_regtool({"dump", "HKEY_CLASSES_ROOT\\CLSID"});
  for (const CLSID* clsid : kClasses) EXPECT_EQ(after.find(zxr::GuidToString(*clsid)), std::string::npos);
  // A second removal finds the first key gone and stops there.
  EXPECT_NE(norv::test::run_tool({regsvr32(), "/u", "/s", library("binsrv2.so")}), 0);
}

// Loads binsrv2 as a client would and talks to it through its two exports. Loading is a step of
// its own, not part of SetUp, because a test may have to set the environment first.
class Binsrv2Loaded : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
  // The ASSERTs leave only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
  // the test when loading fails.
  void load() {
    module_ = LoadLibraryA(library("binsrv2.so").c_str());
    ASSERT_NE(module_, nullptr);
    getClassObject_ = reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(module_, "DllGetClassObject"));
    canUnload_ = reinterpret_cast<DllCanUnloadNowFunction>(GetProcAddress(module_, "DllCanUnloadNow"));
    ASSERT_TRUE(getClassObject_ && canUnload_);
  }
  void TearDown() override {
    // The library goes before COM is shut down. A test that has already freed it sets module_ to
    // null, so it isn't freed twice.
    if (module_ != nullptr) FreeLibrary(module_);
    CoUninitialize();
    // Removes the setting of the MMX test, which would otherwise reach later tests in the same
    // process.
    unsetenv("NORV_CPU_MMX");
  }

  // The cast to IClassFactory holds whichever interface is asked for, since the server hands out
  // its factory regardless. The result may be null after a failure, so callers check it before
  // use.
  IClassFactory* factory(REFCLSID clsid, REFIID iid = IID_IClassFactory) {
    void* out = nullptr;
    EXPECT_EQ(getClassObject_(clsid, iid, &out), S_OK);
    return static_cast<IClassFactory*>(out);
  }

  HMODULE module_ = nullptr;
  DllGetClassObjectFunction getClassObject_ = nullptr;
  DllCanUnloadNowFunction canUnload_ = nullptr;
};

TEST_F(Binsrv2Loaded, TheClassFactoryAnswersAsTheFrameDoes) {
  ASSERT_NO_FATAL_FAILURE(load());
  // Starts from a non-null value so that the check below proves the failing call cleared the
  // pointer.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(getClassObject_(IID_IBitmapSurface, IID_IClassFactory, &out), E_FAIL);
  EXPECT_EQ(out, nullptr);

  // The interface asked of DllGetClassObject is not looked at.
  IClassFactory* surfaces = factory(CLSID_BitmapSurface, IID_IBitmapSurface);
  ASSERT_NE(surfaces, nullptr);
  void* unknown = nullptr;
  EXPECT_EQ(surfaces->QueryInterface(IID_IUnknown, &unknown), S_OK);
  EXPECT_EQ(unknown, surfaces);
  // QueryInterface added a reference to the same object. Releasing it through the first pointer
  // leaves one, which the test keeps until the end.
  EXPECT_EQ(surfaces->Release(), 1u);
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(surfaces->QueryInterface(IID_IBitmapSurface, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);

  // Any non-null outer object is refused; the factory merely stands in for one.
  EXPECT_EQ(surfaces->CreateInstance(reinterpret_cast<IUnknown*>(surfaces), IID_IBitmapSurface, &out),
            CLASS_E_NOAGGREGATION);
  // A refused interface destroys the new object again.
  EXPECT_EQ(surfaces->CreateInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // The factory is still held here and the answer is already S_OK, so factories don't keep the
  // library loaded; only objects and locks do. It also shows that the refused object was not left
  // in the count.
  EXPECT_EQ(canUnload_(), S_OK);

  IBitmapSurface* surface = nullptr;
  ASSERT_EQ(surfaces->CreateInstance(nullptr, IID_IBitmapSurface, reinterpret_cast<void**>(&surface)), S_OK);
  EXPECT_EQ(canUnload_(), S_FALSE);
  LONG size = 0;
  EXPECT_EQ(surface->GetPixelSize(&size), S_OK);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(surface->Release(), 0u);
  EXPECT_EQ(canUnload_(), S_OK);

  // A lock holds the library without any object, and the matching unlock lets it go again.
  EXPECT_EQ(surfaces->LockServer(TRUE), S_OK);
  EXPECT_EQ(canUnload_(), S_FALSE);
  EXPECT_EQ(surfaces->LockServer(FALSE), S_OK);
  EXPECT_EQ(canUnload_(), S_OK);
  EXPECT_EQ(surfaces->Release(), 0u);

  // A view made through its factory counts among the server's objects.
  IClassFactory* views = factory(CLSID_PiconViewA);
  ASSERT_NE(views, nullptr);
  IUnknown* view = nullptr;
  ASSERT_EQ(views->CreateInstance(nullptr, IID_IBinView, reinterpret_cast<void**>(&view)), S_OK);
  EXPECT_EQ(canUnload_(), S_FALSE);
  view->Release();
  EXPECT_EQ(canUnload_(), S_OK);
  views->Release();
}

// BlendFill24 with opacity 0 over eight pixels: the plain table leaves them, the MMX table's
// group of eight gives floor(d * 255 / 256).
int blend_nothing_over(IBitmapSurface* surface, BYTE value) {
  std::vector<BYTE> row(8 * 3, value);
  // The source field carries the fill value itself, not an address, so it must never be followed.
  // Eight pixels of three bytes make the stride 24 and fill one whole group.
  const BlitBlock block{row.data(), 24, 8, 1, reinterpret_cast<const BYTE*>(std::uintptr_t{0xFFFFFF00}), 0, 0, 0, 0, 0};
  surface->BlendFill24(&block);
  return row[0];
}

TEST_F(Binsrv2Loaded, TheProcessorsMmxAnswerPicksTheSurfacesTable) {
  struct Case {
    const char* setting;
    // 200 * 255 / 256 = 199.2, so 199 shows the MMX table and an unchanged 200 the plain one.
    int expected;
  } cases[] = {{"0", 200}, {"1", 199}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    // Has to come before load, so that the library finds the setting when it asks for the
    // processor's answer.
    setenv("NORV_CPU_MMX", c.setting, 1);
    ASSERT_NO_FATAL_FAILURE(load());
    IClassFactory* surfaces = factory(CLSID_BitmapSurface);
    ASSERT_NE(surfaces, nullptr);
    IBitmapSurface* surface = nullptr;
    ASSERT_EQ(surfaces->CreateInstance(nullptr, IID_IBitmapSurface, reinterpret_cast<void**>(&surface)), S_OK);
    EXPECT_EQ(blend_nothing_over(surface, 200), c.expected);
    // The surface and the factory go first, because their code lies in the library freed next.
    surface->Release();
    surfaces->Release();
    // Unloading between the two cases makes the second load start afresh; a library still in
    // memory could keep the earlier answer.
    FreeLibrary(module_);
    module_ = nullptr;
  }
}

TEST(Binsrv2Objects, CreateObjectByClsidFindsTheTableFirstAndAsksComForOtherClasses) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  IBitmapSurface* surface = nullptr;
  ASSERT_EQ(binsrv::CreateObjectByClsid(CLSID_BitmapSurface, IID_IBitmapSurface, reinterpret_cast<void**>(&surface)),
            S_OK);
  EXPECT_EQ(surface->Release(), 0u);
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(binsrv::CreateObjectByClsid(CLSID_BitmapSurface, IID_IClassFactory, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);

  // The graphics library is not in the table: it comes through the registry once registered.
  out = reinterpret_cast<void*>(1);
  // Expects the class not to be registered yet. The test registers it below and doesn't remove it,
  // so a second run against the same registry would fail here.
  EXPECT_EQ(binsrv::CreateObjectByClsid(CLSID_ZXR, IID_IZXR, &out), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);
  // Registration runs in another process, and the call below succeeds only if this process sees
  // the new registry entries.
  ASSERT_EQ(norv::test::run_tool({regsvr32(), "/s", library("zxr_mmx.so")}), 0);
  IZXR* raster = nullptr;
  ASSERT_EQ(binsrv::CreateObjectByClsid(CLSID_ZXR, IID_IZXR, reinterpret_cast<void**>(&raster)), S_OK);
  // The last reference goes before CoUninitialize, as COM may unload the library that holds the
  // object's code.
  EXPECT_EQ(raster->Release(), 0u);
  CoUninitialize();
}

}  // namespace
