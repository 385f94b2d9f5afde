// The capture control's sound cues on the virtual clock: a cue plays the wave file the user's
// sound scheme names for it, "NoVideo" loops until the video comes back, and a cue that is not
// set up plays nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "control_host.h"
#include "fixtures/fake_device.h"
#include "win/guid.h"
#include "win/timing.h"

namespace fotrix::test {
namespace {

// Chosen before the clock is first read.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

void SetCue(const char* name, const std::string& file) {
  const std::string key = std::string("AppEvents\\Schemes\\Apps\\Fotrix\\") + name + "\\.Current";
  ASSERT_EQ(RegSetValueA(HKEY_CURRENT_USER, key.c_str(), REG_SZ, file.c_str(), 0), ERROR_SUCCESS);
}

class ControlSound : public ControlHost {};

TEST_F(ControlSound, TheNoVideoCueLoopsUntilTheVideoComesBack) {
  ASSERT_TRUE(g_virtual);
  ASSERT_TRUE(norv::test::have_tool("sox"));
  const std::filesystem::path folder = norv::test::fresh_dir("sounds");
  const std::string cue = (folder / "novideo.wav").string(), played = (folder / "out.wav").string();
  // A tenth of a second: 17640 bytes of 16-bit stereo at 44100 Hz.
  ASSERT_EQ(norv::test::run_tool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", cue, "synth", "0.1", "sine", "440"}),
            0);
  SetCue("NoVideo", WindowsPath(cue));
  ASSERT_EQ(setenv("NORV_AUDIO", ("file:" + played).c_str(), 1), 0);
  for (const CLSID& clsid : {CLSID_FotrixDeviceNTSC, CLSID_FakeDeviceProbe}) {
    const std::string key = "CLSID\\" + norv::guid_to_string(clsid) + "\\InprocServer32";
    const std::string path = WindowsPath(FOTRIX_FAKE_DEVICE_LIBRARY);
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, path.c_str(), 0), ERROR_SUCCESS);
  }
  Create();
  norv::ComRef<IFakeDevice> device;
  ASSERT_EQ(CoCreateInstance(CLSID_FakeDeviceProbe, nullptr, CLSCTX_INPROC_SERVER, IID_IFakeDevice,
                             reinterpret_cast<void**>(device.put())),
            S_OK);
  IFotrixNotify* sink = device->Sink();
  ASSERT_NE(sink, nullptr);

  sink->BatteryLowChanged(TRUE);  // "LowBatt" is not set up: silence
  sink->VideoAvailChanged(FALSE);
  Sleep(250);
  sink->VideoAvailChanged(TRUE);
  Sleep(100);
  device = {};
  site_.close();
  unsetenv("NORV_AUDIO");

  // Two and a half rounds of the loop, then nothing.
  EXPECT_EQ(std::filesystem::file_size(played), 44u + 17640u * 25 / 10);
}

}  // namespace
}  // namespace fotrix::test
