// SystemParametersInfoA: the work area, the desktop wallpaper and the screen saver's flags. The
// session's values live here; SPIF_UPDATEINIFILE also keeps them in the user's registry (under
// NORV_ROOT), where the next session starts from.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "core/file_uri.h"
#include "kernel/files/path_map.h"
#include "kernel/process/process.h"
#include "norv/settings.h"
#include "user/monitors.h"
#include "win/errors.h"
#include "win/registry.h"
#include "win/user.h"

namespace norv::platform::user {

namespace {

// Serves SystemParametersInfoA by sending each action to a helper or settling it in the switch.
// One Parameters object holds the session's wallpaper and screen saver values; its mutex guards
// them, and load() fills them from the registry once, under that lock. A setter changes the
// session value, lets the lock go and then writes the registry if SPIF_UPDATEINIFILE is set, so a
// failed write reports an error but leaves the session changed. The work area is not kept here: it
// goes through the monitor functions.
constexpr const char* kDesktopKey = "Control Panel\\Desktop";

// Gives nullopt for a missing key or value, a type other than REG_SZ, and text too long for the
// buffer (the query then fails with ERROR_MORE_DATA); load() then keeps its default.
std::optional<std::string> read_value(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  char buffer[MAX_PATH + 1] = {};
  // One byte less than the zeroed buffer: registry text may be stored without its NUL, and the
  // spare byte still ends the string.
  DWORD type = 0, size = sizeof buffer - 1;
  LSTATUS status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  return std::string(buffer);
}

bool write_value(const char* name, const std::string& text) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  // REG_SZ data counts its terminating NUL, so "1" goes in as 2 bytes.
  LSTATUS status = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

// The session's values, read from the registry when first asked for.
struct Parameters {
  std::mutex mutex;
  bool loaded = false;
  std::string wallpaper;
  bool screen_saver_active = true;
  UINT screen_saver_timeout = 900;
  bool screen_saver_running = false;

  // Call with the mutex held. The flag is set before the reads, so a value that is missing stays
  // at its default and is not looked for again.
  void load() {
    if (loaded) return;
    loaded = true;
    wallpaper = read_value("Wallpaper").value_or("");
    // Any text but "0" means active, so "1" and "yes" both do.
    if (auto active = read_value("ScreenSaveActive")) screen_saver_active = *active != "0";
    if (auto timeout = read_value("ScreenSaveTimeOut")) screen_saver_timeout = UINT(std::strtoul(timeout->c_str(), nullptr, 10));
  }
};

Parameters& parameters() {
  static Parameters p;
  return p;
}

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Hands the wallpaper to the desktop through the XDG desktop portal, when NORV_WALLPAPER asks.
bool hand_to_desktop(const std::filesystem::path& host_path) {
  if (norv::settings::get("WALLPAPER") != "desktop") return true;
  DWORD missing = ERROR_SUCCESS;
  auto gdbus = find_program("gdbus", &missing);
  if (!gdbus) {
    if (std::getenv("NORV_PROCESS_LOG") == nullptr) return false;
    gdbus = std::filesystem::path("gdbus");  // only recorded
  }
  const std::vector<std::string> arguments = {
      "gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop", "--object-path",
      "/org/freedesktop/portal/desktop", "--method", "org.freedesktop.portal.Wallpaper.SetWallpaperURI", "",
      file_uri(host_path), "{'show-preview': <false>, 'set-on': <'background'>}"};
  int error = 0;
  // True means the process started; whether the portal took the picture is not known here.
  return start_process(*gdbus, arguments, nullptr, nullptr, &error) != nullptr;
}

BOOL set_wallpaper(const char* path, UINT win_ini) {
  if (!path) return fail(ERROR_INVALID_PARAMETER);
  std::string text = path;
  std::optional<std::filesystem::path> host;
  // An empty path clears the wallpaper: it skips the file check and the hand-over, but is still
  // stored.
  if (!text.empty()) {
    DWORD error = ERROR_SUCCESS;
    host = to_host_path(text, &error);
    struct stat info {};
    if (!host || stat(host->c_str(), &info) != 0 || !S_ISREG(info.st_mode))
      return fail(error != ERROR_SUCCESS ? error : ERROR_FILE_NOT_FOUND);
  }
  Parameters& p = parameters();
  {
    std::lock_guard lock(p.mutex);
    p.load();
    // The caller's own text is kept, not the host path, so SPI_GETDESKWALLPAPER gives back what
    // was set.
    p.wallpaper = text;
  }
  if ((win_ini & SPIF_UPDATEINIFILE) && !write_value("Wallpaper", text)) return fail(ERROR_ACCESS_DENIED);
  if (host && !hand_to_desktop(*host)) return fail(ERROR_NOT_SUPPORTED);
  return TRUE;
}

BOOL work_area(UINT action, LPVOID pv_param) {
  if (action == SPI_GETWORKAREA) {
    if (!pv_param) return fail(ERROR_INVALID_PARAMETER);
    *static_cast<RECT*>(pv_param) = current_screens().front().work;
    return TRUE;
  }
  if (!pv_param) {
    set_work_area(0, std::nullopt);
    return TRUE;
  }
  RECT work = *static_cast<const RECT*>(pv_param);
  auto screen = screen_index(monitor_from_rect(work, MONITOR_DEFAULTTONULL));
  // The work area must lie on one monitor, within it.
  if (!screen || work.left >= work.right || work.top >= work.bottom) return fail(ERROR_INVALID_PARAMETER);
  const RECT whole = current_screens()[*screen].rect;
  // On a 1920x1080 monitor at 0,0 a work area of 0,0,1920,1040 passes; a right edge of 1921 is
  // refused.
  if (work.left < whole.left || work.top < whole.top || work.right > whole.right || work.bottom > whole.bottom)
    return fail(ERROR_INVALID_PARAMETER);
  set_work_area(*screen, work);
  return TRUE;
}

}  // namespace

}  // namespace norv::platform::user

using namespace norv::platform::user;

BOOL SystemParametersInfoA(UINT action, UINT ui_param, LPVOID pv_param, UINT win_ini) {
  Parameters& p = parameters();
  switch (action) {
    case SPI_GETWORKAREA:
    case SPI_SETWORKAREA:
      return work_area(action, pv_param);
    case SPI_SETDESKWALLPAPER:
      return set_wallpaper(static_cast<const char*>(pv_param), win_ini);
    case SPI_GETDESKWALLPAPER: {
      if (!pv_param || ui_param == 0) return fail(ERROR_INVALID_PARAMETER);
      std::lock_guard lock(p.mutex);
      p.load();
      // ui_param is the buffer's size with its NUL: 5 bytes for an 11-character path get 4
      // characters and the terminator. The zero refused above would make ui_param - 1 wrap around.
      std::size_t count = std::min<std::size_t>(p.wallpaper.size(), ui_param - 1);
      std::memcpy(pv_param, p.wallpaper.data(), count);
      static_cast<char*>(pv_param)[count] = '\0';
      return TRUE;
    }
    case SPI_GETSCREENSAVEACTIVE:
    case SPI_GETSCREENSAVETIMEOUT:
    case SPI_GETSCREENSAVERRUNNING: {
      if (!pv_param) return fail(ERROR_INVALID_PARAMETER);
      std::lock_guard lock(p.mutex);
      p.load();
      if (action == SPI_GETSCREENSAVETIMEOUT) *static_cast<UINT*>(pv_param) = p.screen_saver_timeout;
      else *static_cast<BOOL*>(pv_param) = action == SPI_GETSCREENSAVEACTIVE ? p.screen_saver_active : p.screen_saver_running;
      return TRUE;
    }
    case SPI_SETSCREENSAVEACTIVE:
    case SPI_SETSCREENSAVETIMEOUT: {
      bool active = action == SPI_SETSCREENSAVEACTIVE;
      // Zero is a valid value for the active flag (off) but not for the timeout.
      if (!active && ui_param == 0) return fail(ERROR_INVALID_PARAMETER);
      {
        std::lock_guard lock(p.mutex);
        p.load();
        if (active) p.screen_saver_active = ui_param != 0;
        else p.screen_saver_timeout = ui_param;
      }
      if (!(win_ini & SPIF_UPDATEINIFILE)) return TRUE;
      bool written = active ? write_value("ScreenSaveActive", ui_param ? "1" : "0")
                            : write_value("ScreenSaveTimeOut", std::to_string(ui_param));
      return written ? TRUE : fail(ERROR_ACCESS_DENIED);
    }
    case SPI_SETSCREENSAVERRUNNING: {
      std::lock_guard lock(p.mutex);
      // The old state goes out before the new one replaces it. No load() is needed, as this flag
      // has no registry value.
      if (pv_param) *static_cast<BOOL*>(pv_param) = p.screen_saver_running;
      p.screen_saver_running = ui_param != 0;
      return TRUE;
    }
    default:
      return fail(ERROR_INVALID_PARAMETER);
  }
}
