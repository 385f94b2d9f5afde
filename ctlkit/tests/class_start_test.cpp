// The order the library's classes start in: the popup menu class (a stand-in here) loads the
// look configuration when the classes start, before the first object is made, so the first
// shared render engine is lit from the file's light position.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ctlkit/look_config.h"
#include "norv/test_support.h"
#include "win/file.h"

namespace {

int g_popup_starts = 0;

void PopupClassInit(BOOL init, const CLSID*) {
  if (init) {
    ++g_popup_starts;
    LoadLookConfig();
  } else {
    ReleaseLookConfig();
  }
}

ComUtilsObject* NoPopup(IUnknown*, HRESULT*) { return nullptr; }

constexpr CLSID kPopupClass = GUID{0x0C0FFEE0u, 0x1AB9, 0x11D2, {0x85, 0x8D, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
ComUtilsClassEntry g_popup_class(&kPopupClass, NoPopup, PopupClassInit, nullptr);

TEST(ClassStart, FirstEngineIsLitFromTheFileThePopupClassLoaded) {
  const auto folder = norv::test::fresh_dir("start");
  std::filesystem::create_directories(folder / "Config");
  std::ofstream(folder / "Config" / "XEng.cfg") << "; light from the right\nlightpos.x=300\nlightpos.y=0\nlightpos.z=100\n";
  ASSERT_TRUE(SetCurrentDirectoryA(folder.string().c_str()));

  INorvRenderEngine* engine = GetRenderEngine();
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(g_popup_starts, 1);
  LONG light[3];
  GetLookLightPosition(light);
  EXPECT_EQ(light[0], 300);
  auto* concrete = dynamic_cast<ctlkit::NorvRenderEngine*>(engine);
  ASSERT_NE(concrete, nullptr);
  // Lit from the right: a face tilted right is brighter than one tilted left.
  EXPECT_GT(concrete->diffuse(528 + 8), concrete->diffuse(528 - 8));
  EXPECT_EQ(ReleaseRenderEngine(), 0u);
  ComUtilsInitClasses(FALSE);
  EXPECT_EQ(CurrentLookConfig(), nullptr);
}

}  // namespace
