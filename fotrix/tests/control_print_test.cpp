// Printing from the control's own UI frame, as a container asks with its message: the snapped
// picture goes to the printer, and a printer that fails raises the system's text for its error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "control_snap_support.h"
#include "fotrix/fotrix_errors.h"
#include "win/message.h"

namespace fotrix::test {
namespace {

namespace fs = std::filesystem;

// Chosen before the clock is first read.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// What a container sends the UI frame to have the picture printed.
constexpr UINT kPrintMessage = 0x8D5;

// The system's text for an error code.
std::string SystemText(DWORD error) {
  char* text = nullptr;
  if (FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error, 0,
                     reinterpret_cast<LPSTR>(&text), 0, nullptr) == 0)
    return {};
  std::string copy = text;
  LocalFree(text);
  return copy;
}

class ControlPrint : public SnapFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_virtual);
    SnapFixture::SetUp();
    InstallBuildPanels();
    folder_ = norv::test::fresh_dir("control-print");
  }
  void TearDown() override {
    unsetenv("NORV_PRINTER");
    SnapFixture::TearDown();
  }
  // The UI frame shown with a snapped picture.
  void ShowWithPicture() {
    Create();
    device_ = LastFakeDevice();
    ASSERT_TRUE(device_);
    ASSERT_TRUE(site_.call("ShowUI", {Value(true)}).as_bool());
    ASSERT_TRUE(site_.call("Snap").as_bool());
    device_->Sink()->DataAvailable();
    DeliverPicture();
    ASSERT_TRUE(Fired(kEventPictureAvailable));
    site_.events().clear();
  }
  // The container's print message to the UI frame.
  void Print() {
    HWND frame = FindWindowA("FotrixUI", nullptr);
    ASSERT_NE(frame, nullptr);
    SendMessageA(frame, kPrintMessage, 0, 0);
  }

  fs::path folder_;
};

TEST_F(ControlPrint, ThePictureIsPrintedOrThePrintersErrorRaised) {
  const struct {
    const char* name;
    fs::path page;
    bool printed;
  } cases[] = {{"a printer writing a file", folder_ / "page.pdf", true},
               {"a printer whose file cannot be made", folder_ / "no such folder" / "page.pdf", false}};
  for (const auto& c : cases) {
    ShowWithPicture();
    setenv("NORV_PRINTER", ("pdf:" + c.page.string()).c_str(), 1);
    Print();
    EXPECT_EQ(fs::exists(c.page), c.printed) << c.name;
    const auto [code, text] = FirstError();
    EXPECT_EQ(code, c.printed ? 0 : FTX_CTL_E_SYSTEM) << c.name;
    if (!c.printed) {
      EXPECT_EQ(std::string(text.begin(), text.end()), SystemText(ERROR_PATH_NOT_FOUND)) << c.name;
    }
    site_.close();
  }
}

}  // namespace
}  // namespace fotrix::test
