// The save format's options dialog from the control's own options panel: the variant drawn for
// the screen is the one shown, the dialog's answer is returned, and it needs a format and a
// picture to preview.
#include <gtest/gtest.h>

#include <filesystem>

#include "ctlkit/com_ref.h"
#include "norv/desktop_test.h"
#include "save_test_host.h"
#include "saving/format_settings.h"
#include "win/user.h"

namespace fotrix::test {
namespace {

namespace fs = std::filesystem;

class FormatOptions : public SavingFixture {
 protected:
  void SetUp() override {
    SavingFixture::SetUp();
    for (const char* server : {"ctlkit2.so", "zxr_mmx.so", "pixvertoptionsui.so", "colourmodel.so"})
      ASSERT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "regsvr32").string(), "/s",
                                      (norv::test::bin_dir() / server).string()}),
                0)
          << server;
    install_ = folder_ / "install";
    fs::create_directories(install_ / "Panels" / "Other");
    fs::copy_file(norv::test::bin_dir() / "PixvertOpt.pnl", install_ / "Panels" / "Other" / "FotrixPixvertopt.pnl");
    UseType("JPG");
    picture_.reset(ConvertDib(host_.picture, 24, nullptr));
    ASSERT_TRUE(picture_);
  }
  void TearDown() override { norv::desktop::set_modal_dialog_hook({}); }

  // Runs the dialog, noting its size and pressing `button`.
  HRESULT Run(WORD button, SIZE* size) {
    norv::desktop::set_modal_dialog_hook([button, size](HWND dialog) {
      norv::desktop::set_modal_dialog_hook({});
      RECT rect{};
      GetWindowRect(dialog, &rect);
      *size = {rect.right - rect.left, rect.bottom - rect.top};
      PostMessageA(dialog, WM_COMMAND, button, 0);
    });
    return ShowFormatOptions(host_.format.get(), picture_.get(), Win(install_) + "\\", GetDesktopWindow(), 24);
  }

  fs::path install_;
  ctlkit::ComRef<IPixvertImage2> picture_;
};

TEST_F(FormatOptions, TheDialogShowsTheVariantForTheScreen) {
  SIZE plain{}, variant{};
  EXPECT_EQ(Run(2, &plain), HRESULT(1));  // cancelled
  // A variant drawn for 800 x 600 fits every screen the tests run on.
  fs::copy_file(install_ / "Panels" / "Other" / "FotrixPixvertopt.pnl",
                install_ / "Panels" / "Other" / "FotrixPixvertopt800x600.pnl");
  EXPECT_EQ(Run(2, &variant), HRESULT(1));
  EXPECT_EQ(variant.cx, 760);  // the dialog takes the variant's size less a margin
  EXPECT_EQ(variant.cy, 560);
  EXPECT_NE(plain.cx, variant.cx);
}

TEST_F(FormatOptions, AFormatAndAPictureAreNeeded) {
  EXPECT_EQ(ShowFormatOptions(nullptr, picture_.get(), "C:\\", nullptr, 24), E_INVALIDARG);
  EXPECT_EQ(ShowFormatOptions(host_.format.get(), nullptr, "C:\\", nullptr, 24), E_INVALIDARG);
}

}  // namespace
}  // namespace fotrix::test
