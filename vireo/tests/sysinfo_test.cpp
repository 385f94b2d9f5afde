// The system-information report: each section byte for byte from answers given to it, and the
// sections that ask the layer themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "base/registry_helpers.h"
#include "base/sysinfo.h"
#include "log_test_support.h"
#include "norv/builtin_modules.h"
#include "vireo/vireo_codes.h"
#include "win/registry.h"

namespace vireo {
namespace {

using test::Crlf;
using test::LogTest;
using test::WindowsPath;

// Builds the answer GetVersionEx would give. The structure starts zeroed and strncpy leaves its
// last byte alone, so szCSDVersion stays terminated even when the text is cut.
OSVERSIONINFOA Version(DWORD platform, DWORD major, DWORD minor, DWORD build, const char* servicePack) {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  version.dwPlatformId = platform;
  version.dwMajorVersion = major;
  version.dwMinorVersion = minor;
  version.dwBuildNumber = build;
  std::strncpy(version.szCSDVersion, servicePack, sizeof version.szCSDVersion - 1);
  return version;
}

// On platform 2 the build is printed as one number. On platform 1 it is split into high byte, next
// byte and low word: 0x040A07CE gives 4, 10 and 1998, and a plain 3000 gives 0.0.3000. Of these
// Windows 9x builds only 950 is reported as older than OSR2. NT 3.51 still gets its system line
// before the error, while platforms 0 and 7 get the error alone.
TEST_F(LogTest, OperatingSystemSection) {
  struct Case {
    OSVERSIONINFOA version;
    HRESULT result;
    SystemIdentity identity;
    const char* text;
  };
  const Case cases[] = {
      {Version(2, 5, 0, 2195, "Service Pack 4"), S_OK, {1, 5},
       "   Operating_System = Windows NT - version 5.0 - build 2195 Service Pack 4\n"},
      {Version(1, 4, 0, 0x040003B6, ""), S_OK, {0, 95},
       "   Operating_System = Windows 95 - version 4.0 - build 4.0.950 (pre OSR2) \n"},
      {Version(1, 4, 10, 0x040A07CE, " A "), S_OK, {0, 98},
       "   Operating_System = Windows 98 - version 4.10 - build 4.10.1998 (at least OSR2)  A \n"},
      {Version(1, 4, 1, 0x04010400, ""), S_OK, {0, 98},
       "   Operating_System = Pre-release Windows 98? - version 4.1 - build 4.1.1024 (at least OSR2) \n"},
      {Version(1, 4, 90, 3000, ""), S_OK, {0, 98},
       "   Operating_System = Windows 98+ ? (minorVersion = 90) - version 4.90 - build 0.0.3000 (at least OSR2) \n"},
      {Version(2, 3, 51, 1057, ""), VIREO_E_UNSUPPORTED_WINDOWS, {1, 3},
       "   Operating_System = Windows NT - version 3.51 - build 1057 \n"
       "Error: = The Vireo dll requires Windows NT 4.0 and above, or Windows 95 and above.\n"},
      {Version(0, 3, 10, 0, ""), VIREO_E_UNSUPPORTED_WINDOWS, {0, 0},
       "Error: = The Vireo dll requires Windows NT 4.0 and above, or Windows 95 and above.\n"},
      {Version(7, 1, 0, 0, ""), VIREO_E_UNSUPPORTED_WINDOWS, {0, 0},
       "Error: = Unknown OS Platform! The Vireo dll requires Windows NT 4.0 and above, or Windows 95 and above.\n"},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case writes to a file of its own, so the whole text can be compared without what the
    // cases before it logged.
    const std::string name = "os" + std::to_string(number++) + ".txt";
    SetTarget(WindowsPath(folder_ / name));
    // Declared inside the loop, so that values left by the case before cannot satisfy the two
    // checks on it.
    SystemIdentity identity;
    EXPECT_EQ(LogOperatingSystem(c.version, identity), c.result);
    EXPECT_EQ(identity.isWindowsNT, c.identity.isWindowsNT);
    EXPECT_EQ(identity.osCode, c.identity.osCode);
    // A failing case also logs a report line that starts with the error code. The text is cut
    // where that line begins, and the added 2 keeps the line end that closes the section itself.
    std::string text = test::FileText(folder_ / name);
    // The failure's report line follows the section.
    if (FAILED(c.result)) text = text.substr(0, text.find("\r\n\r\nError: 0x") + 2);
    EXPECT_EQ(text, Crlf(c.text));
  }
}

// Runs the same section on the version the layer reports. The search at position 0 makes this a
// test of the beginning only, so the text after the build number is left open.
TEST_F(LogTest, OperatingSystemAsTheLayerAnswers) {
  SystemIdentity identity;
  ASSERT_EQ(CheckOperatingSystem(identity), S_OK);
  EXPECT_EQ(identity.isWindowsNT, 1u);
  EXPECT_EQ(identity.osCode, 5u);
  EXPECT_EQ(Excerpt().rfind("   Operating_System = Windows NT - version 5.0 - build 2195 ", 0), 0u) << Excerpt();
}

// The three answers go to one log in turn, and the expected text at the end covers all of them. A
// 586 passes with no remark, a 486 passes but is named, and a 386 fails with VIREO_E_NO_PENTIUM
// after its type is printed.
TEST_F(LogTest, ProcessorSection) {
  SYSTEM_INFO system{};
  system.dwProcessorType = 586;
  system.dwNumberOfProcessors = 2;
  EXPECT_EQ(LogProcessor(system), S_OK);
  system.dwProcessorType = 486;
  system.dwNumberOfProcessors = 1;
  EXPECT_EQ(LogProcessor(system), S_OK);
  system.dwProcessorType = 386;
  EXPECT_EQ(LogProcessor(system), VIREO_E_NO_PENTIUM);
  // The error line ends with a source line number that moves with each edit of the engine. It is
  // therefore copied from the log itself: the 9 steps over " at line ", and the rest of the log is
  // added to the expected text. The code's low digits, 0x13, are the 19 printed beside it.
  EXPECT_EQ(Excerpt(), Crlf("   Number_of_CPUs    = 2\n\n"
                            "Windows identifies the processor as an Intel 486\n"
                            "   Number_of_CPUs    = 1\n\n"
                            "Processor Type = 386\n"
                            "Error: = The machine does not have the required Pentium CPU\n"
                            "\nError: 0xe8100013 = 19 at line ") +
                         Excerpt().substr(Excerpt().rfind(" at line ") + 9));
  // Comes after the text comparison because this call may add to the same log.
  EXPECT_EQ(CheckProcessor(), S_OK);  // the layer says 586
}

// Copies at most 12 bytes, the length of a CPUID vendor name, and no terminator. The numbers are
// narrowed to a byte each, so they must lie between 0 and 255.
CpuIdRecord Cpu(const char* vendor, int highest, int family, int model, int stepping, int type, std::uint32_t flags) {
  CpuIdRecord cpu;
  std::memcpy(cpu.vendor, vendor, std::min<std::size_t>(std::strlen(vendor), 12));
  cpu.highestFunction = static_cast<std::uint8_t>(highest);
  cpu.family = static_cast<std::uint8_t>(family);
  cpu.model = static_cast<std::uint8_t>(model);
  cpu.stepping = static_cast<std::uint8_t>(stepping);
  cpu.processorType = static_cast<std::uint8_t>(type);
  cpu.featureFlags = flags;
  return cpu;
}

// RDTSC follows bit 0x10 of the feature flags: 0x1BF has it and reads Present, 0x0 reads Absent. A
// known vendor with a model outside its table gets the version name Unidentified, while an unknown
// vendor gets no version line at all. The processor type is put into words for the Intel cases
// only. A highest function of 0 ends the section after the vendor name, since CPUID then gives no
// family or flags.
TEST_F(LogTest, CpuSectionsFromTheVendorAndModelTables) {
  struct Case {
    CpuIdRecord cpu;
    const char* text;
  };
  const Case cases[] = {
      {Cpu("GenuineIntel", 1, 5, 2, 12, 1, 0x1BF),
       "   CPU_VenderID      = \"GenuineIntel\"\n   CPU_Family        = 5\n   CPU_Model         = 2\n"
       "   CPU_SteppingID    = 12\n   CPU_ProcessorType = 1\n   CPU_FeatureFlags  = 0x000001bf\n\n"
       "   CPU_RDTSC         = Present\n\n   CPU_Manufacturer  = Intel Corp.\n"
       "   CPU_Version_Name  = \"Pentium P54C (80502, Pentium 75-200, 3.x V)\"\n"
       "   CPU_Type          = Overdrive Processor\n"},
      {Cpu("GenuineIntel", 2, 6, 6, 0, 0, 0x0),
       "   CPU_VenderID      = \"GenuineIntel\"\n   CPU_Family        = 6\n   CPU_Model         = 6\n"
       "   CPU_SteppingID    = 0\n   CPU_ProcessorType = 0\n   CPU_FeatureFlags  = 0x00000000\n\n"
       "   CPU_RDTSC         = Absent\n\n   CPU_Manufacturer  = Intel Corp.\n"
       "   CPU_Version_Name  = Celeron \"A\" 128K L2, model 6\n"
       "   CPU_Type          = Original OEM Processor\n"},
      {Cpu("AuthenticAMD", 1, 5, 9, 1, 0, 0x10),
       "   CPU_VenderID      = \"AuthenticAMD\"\n   CPU_Family        = 5\n   CPU_Model         = 9\n"
       "   CPU_SteppingID    = 1\n   CPU_ProcessorType = 0\n   CPU_FeatureFlags  = 0x00000010\n\n"
       "   CPU_RDTSC         = Present\n\n   CPU_Manufacturer  = Advanced Micro Devices\n"
       "   CPU_Version_Name  = K6-3 3DNow! \"Sharptooth\" model 9 (PR300..PR450)\n"},
      {Cpu("UMC UMC UMC ", 1, 4, 2, 0, 0, 0),
       "   CPU_VenderID      = \"UMC UMC UMC \"\n   CPU_Family        = 4\n   CPU_Model         = 2\n"
       "   CPU_SteppingID    = 0\n   CPU_ProcessorType = 0\n   CPU_FeatureFlags  = 0x00000000\n\n"
       "   CPU_RDTSC         = Absent\n\n   CPU_Manufacturer  = United Microelectronics Corp.\n"
       "   CPU_Version_Name  = \"486DX U5S\"\n"},
      {Cpu("RiseRiseRise", 1, 5, 0, 0, 0, 0),
       "   CPU_VenderID      = \"RiseRiseRise\"\n   CPU_Family        = 5\n   CPU_Model         = 0\n"
       "   CPU_SteppingID    = 0\n   CPU_ProcessorType = 0\n   CPU_FeatureFlags  = 0x00000000\n\n"
       "   CPU_RDTSC         = Absent\n\n   CPU_Manufacturer  = Rise\n   CPU_Version_Name  = Unidentified\n"},
      {Cpu("SomeoneElse!", 1, 15, 1, 0, 0, 0x10),
       "   CPU_VenderID      = \"SomeoneElse!\"\n   CPU_Family        = 15\n   CPU_Model         = 1\n"
       "   CPU_SteppingID    = 0\n   CPU_ProcessorType = 0\n   CPU_FeatureFlags  = 0x00000010\n\n"
       "   CPU_RDTSC         = Present\n\n   CPU_Manufacturer  = Unidentified\n"},
      {Cpu("CyrixInstead", 0, 0, 0, 0, 0, 0),
       "   CPU_VenderID      = \"CyrixInstead\"\nWarning: = CPUID only supplies venderID!\n\n"},
  };
  // The log grows from case to case, so the expected text grows with it. The comparison is an
  // ASSERT because after one difference each later case would differ as well.
  std::string expected;
  for (const Case& c : cases) {
    LogCpuInformation(c.cpu);
    expected += c.text;
    ASSERT_EQ(Excerpt(), Crlf(expected)) << c.cpu.vendor;
  }
  EXPECT_EQ(CpuInformation(), S_OK);  // the layer's own processor
}

// The two arguments hold four 16-bit numbers, high word first: 0x00050000 and 0x08930001 give 5,
// 0, 2195 and 1. The second is padded to two digits, the third and fourth to three, and a longer
// number such as 65535 is not cut. A fourth number of 0 is left out, as in "1.02.003".
TEST(FileVersionText, Forms) {
  EXPECT_EQ(FormatFileVersion(0x00010002, 0x00030004), "1.02.003.004");
  EXPECT_EQ(FormatFileVersion(0x00010002, 3), "1.02.003");
  EXPECT_EQ(FormatFileVersion(0x0004000A, 0x0000FFFF), "4.10.65535");
  EXPECT_EQ(FormatFileVersion(0x00050000, 0x08930001), "5.00.2195.001");
}

std::filesystem::path VersionedLibrary() { return norv::test::bin_dir() / "kernel_test_resources.so"; }

// The library is copied under a .dll name into the test's folder, so that it can be found by full
// path and by bare name. A missing file is no failure for the report: it returns S_OK and says so
// in the text. The version 0001-0002-0003-0004 in the report is the same one that FileVersionText
// gives as 1.02.003.004.
TEST_F(LogTest, FileVersionReportOfALibrary) {
  if (!std::filesystem::exists(VersionedLibrary())) GTEST_SKIP() << "the platform's resource fixture is not built";
  std::filesystem::copy_file(VersionedLibrary(), folder_ / "vireotest.dll");
  const std::string path = WindowsPath(folder_ / "vireotest.dll");
  ASSERT_EQ(ReportFileVersion(path, "DDI_"), S_OK);
  ASSERT_EQ(ReportFileVersion(path + ".missing", ""), S_OK);
  EXPECT_EQ(Excerpt(), Crlf("\n   DDI_File              = " + path + "\n"
                            "   DDI_Internal_Name     = kernel_test_resources\n"
                            "   DDI_FileVersion_ID    = 0001-0002-0003-0004\n"
                            "   DDI_ProductVersion_ID = 0001-0002-0000-0000\n\n"
                            "\n   Unable to find file \"" + path + ".missing\"\n"));
  std::string text;
  EXPECT_TRUE(FileVersionText("vireotest", ".dll", text));  // found in the current folder
  EXPECT_EQ(text, "1.02.003.004");
  // The string still holds the version found before, so this also shows that a failed search does
  // not leave an old answer behind.
  EXPECT_FALSE(FileVersionText("vireonone", ".dll", text));
  EXPECT_EQ(text, "");
  EXPECT_EQ(ReportDriverFileVersion("", true, "SDI_"), S_OK);
}

// Stands in for DirectDrawEnumerate: the primary display comes first with a null GUID, then a
// second card with one of its own. The texts are arrays because this callback takes pointers to
// writable characters, where a string literal would not do.
HRESULT WINAPI TwoDisplayDrivers(LPDDENUMCALLBACKA callback, LPVOID context) {
  char primary[] = "Primary Display Driver", display[] = "display";
  char second[] = "Second Card", name[] = "second.drv";
  GUID other{0x12345678, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
  callback(nullptr, primary, display, context);
  callback(&other, second, name, context);
  return DD_OK;
}

// Fails without calling the callback once, as an enumeration that cannot start would.
HRESULT WINAPI FailingEnumeration(LPDDENUMCALLBACKA, LPVOID) { return static_cast<HRESULT>(0x88760005u); }

// Names the primary device with a zeroed GUID, where the display list passes a null pointer. This
// callback takes constant text, so literals can be passed directly.
HRESULT WINAPI TwoSoundDrivers(LPDSENUMCALLBACKA callback, LPVOID context) {
  GUID zero{};
  GUID other{0x9ABCDEF0, 3, 4, {8, 7, 6, 5, 4, 3, 2, 1}};
  callback(&zero, "Primary Sound Driver", "", context);
  callback(&other, "Sound Card", "card.drv", context);
  return DS_OK;
}

// The primary devices appear under the report's own wording, "Primary DirectDraw Driver", and not
// under the description passed in. Further devices show the driver name and description they were
// given, and no GUID.
TEST_F(LogTest, DeviceListsWithInjectedAnswers) {
  EXPECT_EQ(LogDirectDrawDevices(&TwoDisplayDrivers), S_OK);
  EXPECT_EQ(LogDirectSoundDevices(&TwoSoundDrivers), S_OK);
  EXPECT_EQ(Excerpt(), Crlf("[DirectDraw Devices:]\n"
                            "   DD_Primary = Primary DirectDraw Driver\n"
                            "\n[Additional Display Drivers:]\n"
                            "   DD_DriverName       =second.drv\n"
                            "   DD_DriverDescription=Second Card\n\n"
                            "[DirectSound Devices:]\n"
                            "   DS_Primary = Primary DirectSound Driver\n"
                            "\n[Additional Sound Drivers:]\n"
                            "   DS_DriverName       =card.drv\n"
                            "   DS_DriverDescription=Sound Card\n\n"));
  // The enumeration's code is returned unchanged and also printed in hexadecimal. The log already
  // holds both lists, so the error line is searched for instead of comparing the whole text.
  EXPECT_EQ(LogDirectDrawDevices(&FailingEnumeration), static_cast<HRESULT>(0x88760005u));
  EXPECT_NE(Excerpt().find("Error: = DirectDrawEnumerate()=0x88760005\r\n"), std::string::npos);
}

TEST_F(LogTest, DeviceListsAsTheLayerAnswers) {
  EXPECT_EQ(LogDirectDrawDevices(), S_OK);
  EXPECT_EQ(LogDirectSoundDevices(), S_OK);
  EXPECT_NE(Excerpt().find("   DD_Primary = Primary DirectDraw Driver\r\n"), std::string::npos) << Excerpt();
  EXPECT_NE(Excerpt().find("   DS_Primary = Primary DirectSound Driver\r\n"), std::string::npos) << Excerpt();
  // Without the enumeration export the list cannot be had.
  norv::builtin::set_export_hidden("DDRAW", "DirectDrawEnumerateA", true);
  // An EXPECT and not an ASSERT: a failed check must not leave the test before the next line makes
  // the export visible again for later callers.
  EXPECT_EQ(LogDirectDrawDevices(), kTypeCantLoadLibrary);
  norv::builtin::set_export_hidden("DDRAW", "DirectDrawEnumerateA", false);
}

// ASSERT_EQ can only be used in a function that returns void. If the key cannot be made, it leaves
// this helper alone and the calling test goes on, with the failure recorded.
void SetDword(const char* key, const char* name, DWORD value) {
  HKEY handle = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr), 0);
  RegSetValueExA(handle, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(handle);
}

void SetText(const char* key, const char* name, const char* value) {
  ASSERT_EQ(RegSetString(HKEY_LOCAL_MACHINE, RegistryPath{key}, name, value), S_OK);
}

// The report starts from a service of the group Video and follows the registry from key to key.
// Value "0" under the service's Enum key names the device, the device's key under
// CurrentControlSet\Enum gives the description and a Driver value, and that value names the key
// under Control\Class with the driver's description and provider. Each link must match the one
// before, or the later lines have nothing to come from.
TEST_F(LogTest, DisplayDevicesOfRunningVideoServices) {
  const char* kServices = "System\\CurrentControlSet\\Services\\";
  const std::string card = std::string(kServices) + "fastcard";
  SetText(card.c_str(), "Group", "Video");
  SetDword(card.c_str(), "Start", 1);
  SetText(card.c_str(), "ImagePath", "System32\\drivers\\fastcard.sys");
  SetText((card + "\\Enum").c_str(), "0", "PCI\\VEN_1234&DEV_5678\\3&1");
  SetText("System\\CurrentControlSet\\Enum\\PCI\\VEN_1234&DEV_5678\\3&1", "DeviceDesc", "Fast Card 3D");
  SetText("System\\CurrentControlSet\\Enum\\PCI\\VEN_1234&DEV_5678\\3&1", "Driver", "{4D36E968}\\0000");
  SetText("System\\CurrentControlSet\\Control\\Class\\{4D36E968}\\0000", "DriverDesc", "Fast Card driver");
  SetText("System\\CurrentControlSet\\Control\\Class\\{4D36E968}\\0000", "ProviderName", "Card Maker");
  // A disabled video service, one the system does not start, and a service of another group.
  const std::string off = std::string(kServices) + "oldcard";
  SetText(off.c_str(), "Group", "Video");
  SetDword(off.c_str(), "Start", 4);
  const std::string manual = std::string(kServices) + "spare";
  SetText(manual.c_str(), "Group", "Video");
  SetDword(manual.c_str(), "Start", 3);
  const std::string net = std::string(kServices) + "netcard";
  SetText(net.c_str(), "Group", "NDIS");
  SetDword(net.c_str(), "Start", 1);

  // The report prints ImagePath as stored but looks for the file below the Windows directory, so
  // the expected path is built from the directory this system reports.
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  std::string driverPath = std::string(windows) + "\\System32\\drivers\\fastcard.sys";
  ASSERT_EQ(LogDisplayDeviceInformation(true), S_OK);
  EXPECT_EQ(Excerpt(), Crlf("\n[Display Device Information] ;(service = \"fastcard\", start type = 1):\n"
                            "   Display_Driver_File         = \"System32\\drivers\\fastcard.sys\"\n"
                            "\n   Unable to find file \"" + driverPath + "\"\n"
                            "   Display_Device_Description  = \"Fast Card 3D\"\n"
                            "\n[Display Driver Information:]\n"
                            "   Display_Driver_Description  = \"Fast Card driver\"\n"
                            "   Display_Driver_Provider     = \"Card Maker\"\n"));
  EXPECT_EQ(LogSoundDeviceInformation(true), S_OK);
  // Windows 95/98 would ask the engine's own device driver, which this system does not have.
  EXPECT_EQ(LogDisplayDeviceInformation(false), VIREO_E_NO_VXD);
}

// Windows 9x keeps the list under MediaResources\Wave, and Active is text here, not a number.
// DeviceID is looked up below the top-level Enum key, while SOFTWAREKEY already holds the full
// path of the driver's key. The entry with Active "0" must leave no trace in the report.
TEST_F(LogTest, SoundDevicesOnWindows9x) {
  const char* kWave = "System\\CurrentControlSet\\Control\\MediaResources\\Wave\\card.drv<0000>";
  SetText(kWave, "Active", "1");
  SetText(kWave, "DeviceID", "ISAPNP\\CARD\\0");
  SetText(kWave, "SOFTWAREKEY", "System\\CurrentControlSet\\Services\\Class\\MEDIA\\0001");
  SetText("System\\CurrentControlSet\\Control\\MediaResources\\Wave\\idle.drv<0000>", "Active", "0");
  SetText("Enum\\ISAPNP\\CARD\\0", "DeviceDesc", "Sound Card 16");
  SetText("Enum\\ISAPNP\\CARD\\0", "Mfg", "Card Maker");
  SetText("System\\CurrentControlSet\\Services\\Class\\MEDIA\\0001", "DriverDesc", "Sound Card driver");
  SetText("System\\CurrentControlSet\\Services\\Class\\MEDIA\\0001", "Driver", "card.drv");
  // The driver's bare file name is searched for in the System folder of the Windows directory, not
  // in System32 as for the NT service above.
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  ASSERT_EQ(LogSoundDeviceInformation(false), S_OK);
  EXPECT_EQ(Excerpt(), Crlf("\n[Sound Device Information:]\n"
                            "   Sound_Device_Description  = \"Sound Card 16\"\n"
                            "   Sound_Device_Manufacturer = \"Card Maker\"\n"
                            "\n[Sound Driver Information:]\n"
                            "   Sound_Driver_Description  = \"Sound Card driver\"\n"
                            "   Sound_Driver_File         = \"card.drv\"\n"
                            "\n   Unable to find file \"" + std::string(windows) + "\\System\\card.drv\"\n"));
}

// The steps build on one key, so their order matters, and the first check needs a registry where
// no build has been written yet. Build is stored as text and comes back as a number: "412" gives
// 412 once the uninstaller is named.
TEST(SuiteBuildNumber, FromTheInstallationKey) {
  const RegistryPath key{"SOFTWARE\\Norv\\Wexlo"};
  EXPECT_EQ(SuiteBuildNumber(), 0u);
  ASSERT_EQ(RegSetString(HKEY_LOCAL_MACHINE, key, "Build", "412"), S_OK);
  EXPECT_EQ(SuiteBuildNumber(), 0u);  // not installed without an uninstaller
  ASSERT_EQ(RegSetString(HKEY_LOCAL_MACHINE, key, "Uninstall", ""), S_OK);
  EXPECT_EQ(SuiteBuildNumber(), 0u);
  ASSERT_EQ(RegSetString(HKEY_LOCAL_MACHINE, key, "Uninstall", "C:\\Norv\\uninst.exe"), S_OK);
  EXPECT_EQ(SuiteBuildNumber(), 412u);
}

}  // namespace
}  // namespace vireo
