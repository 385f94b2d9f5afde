// SystemParametersInfoA on the default virtual desktop (one screen): the work area, the
// wallpaper and the screen saver's flags, kept for the session and, when asked, in the registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "kernel/files/path_map.h"
#include "norv/test_support.h"
#include "win/errors.h"
#include "win/registry.h"
#include "win/user.h"

namespace {

// Sets desktop parameters through SystemParametersInfoA and reads them back two ways: through the
// matching get action, which gives the session's value, and straight from Control Panel\Desktop in
// the registry, which gives what was stored. The registry reader returns one marker string for a
// missing key and another for a missing value, so neither can pass for a stored empty string.
// Steps within a test build on each other, and the wallpaper test needs that key to be absent
// until its first call with SPIF_UPDATEINIFILE.
std::string desktop_value(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
  char buffer[MAX_PATH] = {};
  DWORD type = 0, size = sizeof buffer;
  LSTATUS status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? std::string(buffer) : "<none>";
}

// The buffer starts as "unchanged", so an answer of "" proves that the call wrote an empty string
// and did not just leave the buffer alone.
std::string wallpaper() {
  char path[MAX_PATH] = "unchanged";
  EXPECT_TRUE(SystemParametersInfoA(SPI_GETDESKWALLPAPER, MAX_PATH, path, 0));
  return path;
}

TEST(SystemParameters, OneScreenIsOneMonitorAndTheWorkArea) {
  // (5000, 5000) lies outside the 1024 by 768 screen, so only the nearest-monitor rule can find
  // one; (10, 10) lies inside and must give the same handle without that help.
  HMONITOR monitor = MonitorFromPoint(POINT{5000, 5000}, MONITOR_DEFAULTTONEAREST);
  ASSERT_NE(monitor, nullptr);
  EXPECT_EQ(MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONULL), monitor);
  MONITORINFO info{};
  // GetMonitorInfoA goes by cbSize to know which structure it was given, so it is set before the
  // call.
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetMonitorInfoA(monitor, &info));
  EXPECT_EQ(info.rcMonitor.right, 1024);
  EXPECT_EQ(info.rcMonitor.bottom, 768);
  EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
  RECT work{};
  // The work area ends where the monitor ends: no strip is taken off for a taskbar.
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.right, 1024);
  EXPECT_EQ(work.bottom, 768);
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETWORKAREA, 0, nullptr, 0));
  EXPECT_FALSE(SystemParametersInfoA(0x7777, 0, &work, 0));
}

TEST(SystemParameters, TheWallpaperIsKeptForTheSessionAndInTheRegistryWhenAsked) {
  auto folder = norv::test::fresh_dir("wallpaper");
  // The temporary stream closes at the end of the statement, so the file is on disk before its
  // path is used. Two bytes are enough: setting the wallpaper needs no complete picture.
  std::ofstream(folder / "snap.bmp") << "BM";
  std::string path = norv::platform::to_windows_path(folder / "snap.bmp");

  // A file that is not there sets nothing.
  std::string missing = norv::platform::to_windows_path(folder / "missing.bmp");
  SetLastError(0);
  EXPECT_FALSE(SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, missing.data(), SPIF_UPDATEINIFILE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(wallpaper(), "");
  EXPECT_FALSE(SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, nullptr, 0));

  // For the session only.
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, path.data(), 0));
  EXPECT_EQ(wallpaper(), path);
  // The marker for a missing key, not for a missing value: neither the refused call above,
  // although it asked for SPIF_UPDATEINIFILE, nor the session-only one created the key.
  EXPECT_EQ(desktop_value("Wallpaper"), "<no key>");
  // Kept, as the camera's wallpaper command asks.
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, path.data(), SPIF_UPDATEINIFILE));
  EXPECT_EQ(desktop_value("Wallpaper"), path);
  // Six bytes take five characters and the closing zero; a path that does not fit is cut and the
  // call still succeeds.
  char cut[6] = {};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETDESKWALLPAPER, sizeof cut, cut, 0));
  EXPECT_EQ(std::string(cut), path.substr(0, 5));
  // "" takes the wallpaper away.
  char none[] = "";
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, none, SPIF_UPDATEINIFILE));
  EXPECT_EQ(wallpaper(), "");
  EXPECT_EQ(desktop_value("Wallpaper"), "");
}

TEST(SystemParameters, TheDesktopGetsTheWallpaperThroughThePortalWhenAsked) {
  auto folder = norv::test::fresh_dir("portal");
  // The space in the name makes the URI need escaping: it must arrive as my%20picture.bmp.
  std::ofstream(folder / "my picture.bmp") << "BM";
  std::string path = norv::platform::to_windows_path(folder / "my picture.bmp");
  auto log = folder / "starts.log";
  setenv("NORV_PROCESS_LOG", log.c_str(), 1);
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, path.data(), 0));  // recorded only
  setenv("NORV_WALLPAPER", "desktop", 1);
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, path.data(), 0));
  // Both variables belong to the whole process, so they are cleared before the checks on the log,
  // where a failed ASSERT_GT would leave the test early.
  unsetenv("NORV_WALLPAPER");
  unsetenv("NORV_PROCESS_LOG");
  std::ifstream in(log);
  std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string uri = "file://" + folder.string() + "/my%20picture.bmp";
  std::string expected = "\tcall\t--session\t--dest\torg.freedesktop.portal.Desktop\t--object-path\t"
                         "/org/freedesktop/portal/desktop\t--method\torg.freedesktop.portal.Wallpaper.SetWallpaperURI\t\t" +
                         uri + "\t{'show-preview': <false>, 'set-on': <'background'>}\n";
  // Something must precede the compared tail in the logged line. The check also keeps the unsigned
  // subtraction below from wrapping when the log is empty or short.
  ASSERT_GT(logged.size(), expected.size());
  EXPECT_EQ(logged.substr(logged.size() - expected.size()), expected);
  // Two calls but one line: the call made before NORV_WALLPAPER was set started nothing.
  EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1);
}

TEST(SystemParameters, ScreenSaverFlags) {
  BOOL active = FALSE;
  UINT timeout = 0;
  // Both variables start with values other than the expected ones, so the defaults of on and 900
  // must come from the calls.
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVETIMEOUT, 0, &timeout, 0));
  EXPECT_TRUE(active);
  EXPECT_EQ(timeout, 900u);

  // The set actions take the new value in the second argument; the pointer stays null.
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0));
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
  EXPECT_FALSE(active);
  // Compared with "0" only, so a missing key, a missing value or an older "1" passes as well.
  EXPECT_NE(desktop_value("ScreenSaveActive"), "0");  // for the session only
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, SPIF_UPDATEINIFILE));
  EXPECT_EQ(desktop_value("ScreenSaveActive"), "1");
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVETIMEOUT, 300, nullptr, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE));
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVETIMEOUT, 0, &timeout, 0));
  EXPECT_EQ(timeout, 300u);
  EXPECT_EQ(desktop_value("ScreenSaveTimeOut"), "300");
  // A timeout of zero is refused; the null pointer is not the reason, since the accepted call
  // above passed one too.
  EXPECT_FALSE(SystemParametersInfoA(SPI_SETSCREENSAVETIMEOUT, 0, nullptr, 0));

  BOOL running = TRUE, was = TRUE;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0));
  EXPECT_FALSE(running);
  // Sets the running flag to TRUE and hands back the state before it through the pointer; was
  // starts as TRUE, so FALSE must have been written by the call.
  ASSERT_TRUE(SystemParametersInfoA(SPI_SCREENSAVERRUNNING, TRUE, &was, 0));
  EXPECT_FALSE(was);
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0));
  EXPECT_TRUE(running);
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, nullptr, 0));
}

}  // namespace
