// The device's saved choices: defaults without a key, clamping of what was stored, the exact
// value shapes read back with the registry tool, and a save that loads back the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "device_fixture.h"
#include "norv/test_support.h"
#include "settings/device_settings.h"
#include "win/registry.h"

namespace fotrixp::test {
namespace {

// A namespace-scope initializer runs before the test bodies, so the clock choice is in the
// environment by the time a fixture reads the time. SetUp checks the result, so a failed setenv
// shows up as a failed test.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

constexpr char kAcquireKey[] = "Software\\Norv\\FotrixVideoSnapshot\\AcquireOptions";
constexpr char kProcessKey[] = "Software\\Norv\\FotrixVideoSnapshot\\ProcessOptions";

// Each test begins with both option keys deleted, so nothing stored by one test reaches the next.
// The stub services go in before a device is made and come out again in TearDown.
class FotrixSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_virtual);
    script().reset();
    install_stub_services();
    // The results are ignored on purpose: on a first run the keys do not exist and the deletion
    // has nothing to remove.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kAcquireKey);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kProcessKey);
  }
  void TearDown() override { set_device_services_for_testing(nullptr); }

  // RegCreateKeyExA opens the key when it already exists, so repeated calls add values to one key.
  // The helper returns void because the ASSERT macros need it; a failed ASSERT leaves only this
  // helper, not the test that called it.
  static void store(const char* key_path, const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key_path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  static void store_dword(const char* key_path, const char* name, DWORD value) {
    store(key_path, name, REG_DWORD, &value, sizeof value);
  }
};

// This runs the tool as a separate process, so the checks see what the registry really holds and
// not what this process remembers. EXPECT is used because ASSERT cannot stand in a function that
// returns a value; after a failure the output gathered so far is still returned.
std::string regtool_dump(const std::string& key) {
  std::string output;
  EXPECT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "regtool").string(), "dump", key}, &output), 0);
  return output;
}

TEST_F(FotrixSettingsTest, WithoutKeysTheDeviceStartsWithTheDefaults) {
  DeviceHolder device;
  ASSERT_TRUE(device);
  // The starting values here and on the next two lines differ from the expected defaults, so a
  // getter that writes nothing fails its check.
  BOOL camera = TRUE, color = FALSE, negative = TRUE, terminated = FALSE, svideo = TRUE, saver = FALSE;
  int mode = -1;
  short port = -1, width = 0, height = 0, left = 1, top = 1, right = 1, bottom = 1;
  device->GetSnapMode(&mode);
  device->GetCameraSource(&camera);
  device->GetColorSource(&color);
  device->GetNegative(&negative);
  device->GetTerminated(&terminated);
  device->GetSVideo(&svideo);
  device->GetPowerSaver(&saver);
  device->GetLptPort(&port);
  device->GetFinalSize(&width, &height, nullptr);
  device->GetCrop(&left, &top, &right, &bottom);
  EXPECT_EQ(mode, 0);
  EXPECT_FALSE(camera);
  EXPECT_TRUE(color);
  EXPECT_FALSE(negative);
  EXPECT_TRUE(terminated);
  EXPECT_FALSE(svideo);
  EXPECT_TRUE(saver);
  EXPECT_EQ(port, 0);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  EXPECT_EQ(left + top + right + bottom, 0);
  int tint = 1;
  device->GetTint(&tint);
  EXPECT_EQ(tint, 0);
  const AcquireOptions options = ReadAcquireOptions();
  EXPECT_EQ(options.on_lock_port_count, 0u);
  EXPECT_EQ(options.on_lock_port_timeout, 1000u);
}

TEST_F(FotrixSettingsTest, StoredValuesAreClampedOnLoad) {
  // The stored DWORD is cut to 16 bits before clamping. Gamma 0x0001FFCE becomes 0xFFCE, which is
  // -50 as a signed word, while the whole number would have clamped to 50. CropLeft 0x00010384
  // becomes 0x0384, or 900. CropTop 0xFFFF ends at the upper limit 280, so a crop is not read as
  // -1. Red 12 lies in range and passes unchanged.
  const struct {
    const char* name;
    DWORD stored;
    int read;    // what the options reader gives
    int device;  // what the device holds afterwards
  } cases[] = {
      {"Tint", DWORD(-70), -50, -50},       {"Saturation", 70, 50, 50},     {"Gamma", 0x0001FFCE, -50, -50},
      {"Width", 8, 16, 16},                 {"Height", 5000, 1125, 1125},  {"CropTop", 0xFFFF, 280, 277},
      {"CropLeft", 0x0001'0384, 900, 897},  {"Red", 12, 12, 12},
  };
  // All the values are stored before the reader and the device look at the key, so both work from
  // the same contents.
  for (const auto& c : cases) store_dword(kProcessKey, c.name, c.stored);
  const ProcessOptions read = ReadProcessOptions();
  // The maps tie each case's name to its result. The loop below looks names up with at(), which
  // throws on a missing one, so a new case needs an entry in both maps.
  const std::map<std::string, int> read_values{
      {"Tint", read.settings.tint},     {"Saturation", read.settings.saturation}, {"Gamma", read.settings.gamma},
      {"Width", read.settings.width},   {"Height", read.settings.height},         {"CropTop", read.crop_top},
      {"CropLeft", read.crop_left},     {"Red", read.settings.red}};
  DeviceHolder device;
  ASSERT_TRUE(device);
  short width = 0, height = 0, left = 0, top = 0;
  int tint = 0, saturation = 0, gamma = 0, red = 0;
  device->GetFinalSize(&width, &height, nullptr);
  device->GetCrop(&left, &top, nullptr, nullptr);
  device->GetTint(&tint);
  device->GetSaturation(&saturation);
  device->GetGamma(&gamma);
  device->GetRed(&red);
  // Each crop alone fits the frame; the device also keeps their sums within it.
  const std::map<std::string, int> device_values{{"Tint", tint},     {"Saturation", saturation}, {"Gamma", gamma},
                                                 {"Width", width},   {"Height", height},         {"CropTop", top},
                                                 {"CropLeft", left}, {"Red", red}};
  for (const auto& c : cases) {
    EXPECT_EQ(read_values.at(c.name), c.read) << c.name;
    EXPECT_EQ(device_values.at(c.name), c.device) << c.name;
  }
}

// Loading a mode is not a plain copy of the number: the camera setting stored beside it can change
// it, and an unknown mode is dropped.
TEST_F(FotrixSettingsTest, AStoredModeGoesThroughTheModeRules) {
  store_dword(kAcquireKey, "SnapMode", 3);
  store_dword(kAcquireKey, "Camera", 0);
  store_dword(kAcquireKey, "SVideo", 1);
  store_dword(kAcquireKey, "Terminated", 1);
  {
    // The inner scope ends this device before the key changes, so the second device below does its
    // own load.
    DeviceHolder device;
    ASSERT_TRUE(device);
    int mode = 0;
    device->GetSnapMode(&mode);
    // Mode 3 turned the camera source on, then the stored "Camera" 0 took mode 3 back to 2.
    EXPECT_EQ(mode, 2);
    BOOL terminated = FALSE, svideo = FALSE;
    device->GetTerminated(&terminated);
    device->GetSVideo(&svideo);
    EXPECT_TRUE(terminated) << "stored as they are, without the port";
    EXPECT_TRUE(svideo);
  }
  // Only SnapMode is replaced; Camera, SVideo and Terminated keep their values from above.
  store_dword(kAcquireKey, "SnapMode", 9);
  DeviceHolder device;
  ASSERT_TRUE(device);
  int mode = -1;
  device->GetSnapMode(&mode);
  EXPECT_EQ(mode, 0) << "a mode that does not exist keeps the default";
}

TEST_F(FotrixSettingsTest, OnLockPortTakesUpTo127BytesOfAnyType) {
  // The size 3 counts 'A', 'T' and the closing zero, and all three are expected back as bytes to
  // send.
  store(kAcquireKey, "OnLockPort", REG_SZ, "AT", 3);
  store_dword(kAcquireKey, "OnLockPortTimeout", 250);
  AcquireOptions options = ReadAcquireOptions();
  EXPECT_EQ(options.on_lock_port_count, 3u) << "a string brings its terminating zero";
  // Both strings are built with an explicit length of 3. Without it they would end at the zero,
  // and the third byte would go unchecked.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(options.on_lock_port), 3), std::string("AT\0", 3));
  EXPECT_EQ(options.on_lock_port_timeout, 250u);

  // 127 bytes is the largest size accepted. Index 126 is the last of them, so checking it shows
  // that the copy reaches the end.
  const std::vector<BYTE> exactly(127, 0x1B);
  store(kAcquireKey, "OnLockPort", REG_BINARY, exactly.data(), 127);
  options = ReadAcquireOptions();
  EXPECT_EQ(options.on_lock_port_count, 127u);
  EXPECT_EQ(options.on_lock_port[126], 0x1B);

  // One byte over the limit gives a count of 0, not a value cut to 127.
  const std::vector<BYTE> longer(128, 0x1B);
  store(kAcquireKey, "OnLockPort", REG_BINARY, longer.data(), 128);
  EXPECT_EQ(ReadAcquireOptions().on_lock_port_count, 0u) << "too long: no bytes at all";
}

TEST_F(FotrixSettingsTest, SavedOptionsHaveTheirTypesAndSizesAndLoadBackTheSame) {
  {
    // The device is gone before the dump and the reload, so what follows can come only from the
    // registry.
    DeviceHolder device;
    ASSERT_TRUE(device);
    ASSERT_EQ(device->SetLptPort(2), S_OK);
    ASSERT_EQ(device->SetSnapMode(3), S_OK);
    ASSERT_EQ(device->SetNegative(TRUE), S_OK);
    ASSERT_EQ(device->SetSVideo(TRUE), S_OK);
    ASSERT_EQ(device->SetPowerSaver(FALSE), S_OK);
    ASSERT_EQ(device->SetTint(-50), S_OK);
    ASSERT_EQ(device->SetSharpness(7), S_OK);
    ASSERT_EQ(device->SetFinalSize(1500, 16, 24), S_OK);
    // The order is left, top, right, bottom. The dump below shows them as 0x384, 3, 0xc and 0x112,
    // which are 900, 3, 12 and 274.
    ASSERT_EQ(device->SetCrop(900, 3, 12, 274), S_OK);
    ASSERT_EQ(device->SaveAcquireOptions(), S_OK);
    ASSERT_EQ(device->SaveProcessOptions(), S_OK);
  }
  const std::string acquire = regtool_dump(std::string("HKEY_LOCAL_MACHINE\\") + kAcquireKey);
  // Each expected line includes its closing newline, so a longer value cannot match by its
  // beginning. Camera is 1 and Terminated is 0 although no setter for either was called: the
  // setters above bring both about.
  for (const char* line : {
           "\"VideoFormat\"=hex(1):50,41,4c\n",  // "PAL", three bytes, no terminator
           "\"LPT\"=dword:00000002\n",         "\"SnapMode\"=dword:00000003\n",
           "\"Camera\"=dword:00000001\n",      "\"Color\"=dword:00000001\n",
           "\"Negative\"=dword:00000001\n",    "\"Terminated\"=dword:00000000\n",
           "\"SVideo\"=dword:00000001\n",      "\"PowerSaver\"=dword:00000000\n"})
    EXPECT_NE(acquire.find(line), std::string::npos) << line << "in\n" << acquire;
  // The search text is also the beginning of "OnLockPortTimeout", so this shows that neither of
  // the two values is saved.
  EXPECT_EQ(acquire.find("OnLockPort"), std::string::npos);
  const std::string process = regtool_dump(std::string("HKEY_LOCAL_MACHINE\\") + kProcessKey);
  // Negative numbers are stored as 32-bit two's complement: -50 becomes ffffffce. Width 1500 is
  // 0x5dc.
  for (const char* line : {
           "\"Tint\"=dword:ffffffce\n", "\"Sharpness\"=dword:00000007\n", "\"Width\"=dword:000005dc\n",
           "\"Height\"=dword:00000010\n", "\"CropLeft\"=dword:00000384\n", "\"CropRight\"=dword:0000000c\n",
           "\"CropTop\"=dword:00000003\n", "\"CropBottom\"=dword:00000112\n", "\"Blue\"=dword:00000000\n"})
    EXPECT_NE(process.find(line), std::string::npos) << line << "in\n" << process;

  DeviceHolder device;
  ASSERT_TRUE(device);
  int mode = 0, tint = 0, sharpness = 0;
  // The flags start opposite to what is expected, so each has to be written by its getter.
  BOOL negative = FALSE, svideo = FALSE, terminated = TRUE, saver = TRUE;
  short width = 0, height = 0, left = 0, top = 0, right = 0, bottom = 0, port = 0;
  device->GetSnapMode(&mode);
  device->GetNegative(&negative);
  device->GetSVideo(&svideo);
  device->GetTerminated(&terminated);
  device->GetPowerSaver(&saver);
  device->GetTint(&tint);
  device->GetSharpness(&sharpness);
  device->GetFinalSize(&width, &height, nullptr);
  device->GetCrop(&left, &top, &right, &bottom);
  device->GetLptPort(&port);
  EXPECT_EQ(mode, 3);
  EXPECT_TRUE(negative);
  EXPECT_TRUE(svideo);
  EXPECT_FALSE(terminated);
  EXPECT_FALSE(saver);
  EXPECT_EQ(tint, -50);
  EXPECT_EQ(sharpness, 7);
  EXPECT_EQ(width, 1500);
  EXPECT_EQ(height, 16);
  EXPECT_EQ((std::vector<short>{left, top, right, bottom}), (std::vector<short>{900, 3, 12, 274}));
  // The key holds LPT 2, as the dump showed, yet a new device does not take it up.
  EXPECT_EQ(port, 0) << "the port is the client's to set";
}

}  // namespace
}  // namespace fotrixp::test
