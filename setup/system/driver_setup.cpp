/*
 * Enters the capture driver in the registry and takes it out again. SetUpDriver runs the sections
 * of Data.inf that suit the current system and registers the driver: on Windows NT as a service, a
 * description and a numbered slot, elsewhere under one key for the 16-bit driver. Only the second
 * way can ask for a restart. RemoveDriverEntries clears both kinds of entry, whichever system it
 * runs on.
 */
#include <cstdio>
#include <string>

#include "norv/registry_key.h"
#include "setup/destination.h"
#include "setup/install_paths.h"
#include "setup/system_setup.h"
#include "win/file.h"
#include "win/gdi_text.h"
#include "win/registry.h"
#include "win/setupapi.h"

namespace setup {
namespace {

constexpr DWORD kCaptureFolderId = 65600;
constexpr DWORD kCaptureSoundsId = 65601;
constexpr char kDriverDescription[] = "Fotrix Video Snapshot";
constexpr char kVideoDriver16[] = "ftxv16.drv";

// A key below HKEY_LOCAL_MACHINE with the value calls the set-up makes.
class Key {
 public:
  enum class Mode { create, open };
  Key(const char* path, Mode mode) {
    if (mode == Mode::create)
      key_.Create(HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS);
    else
      key_.Open(HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS);
  }
  explicit operator bool() const { return bool(key_); }
  bool Has(const char* name) const {
    return RegQueryValueExA(key_.get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  }
  std::string Text(const char* name) const {
    char text[MAX_PATH] = {};
    // One byte is held back so that the text stays terminated even if the stored value is not. A
    // longer value makes the query fail and gives an empty string, as does a type other than
    // REG_SZ.
    DWORD size = sizeof text - 1;
    DWORD type = 0;
    if (RegQueryValueExA(key_.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
      return {};
    return text;
  }
  void Set(const char* name, DWORD type, const void* data, DWORD size) {
    RegSetValueExA(key_.get(), name, 0, type, static_cast<const BYTE*>(data), size);
  }
  // The size counts the terminating zero, as REG_SZ data should.
  void SetText(const char* name, const std::string& text) { Set(name, REG_SZ, text.c_str(), DWORD(text.size() + 1)); }
  void Delete(const char* name) { RegDeleteValueA(key_.get(), name); }

 private:
  norv::RegistryKey key_;
};

// The slot names Windows NT looks at for video-capture drivers: "MSVIDEO", then "MSVIDEO1" to
// "MSVIDEO99".
std::string SlotName(int number) { return number == 0 ? "MSVIDEO" : "MSVIDEO" + std::to_string(number); }
constexpr int kLastSlot = 99;

void RemoveEarlierNtDriver() {
  // On Windows NT a key with subkeys cannot be deleted, so Enum goes first.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kNtDriverService) + "\\Enum").c_str());
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kNtDriverService);
  const std::string system = SystemFolder();
  // A null destination with the delay flag deletes the file at the next restart, so a loaded
  // driver does not block it.
  if (!system.empty()) MoveFileExA((system + "\\Drivers\\FotrixP.sys").c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// An information file, closed when it goes.
class InfFile {
 public:
  explicit InfFile(const char* name) : inf_(SetupOpenInfFileA(name, nullptr, INF_STYLE_WIN4, nullptr)) {}
  InfFile(const InfFile&) = delete;
  InfFile& operator=(const InfFile&) = delete;
  ~InfFile() {
    if (*this) SetupCloseInfFile(inf_);
  }
  explicit operator bool() const { return inf_ != INVALID_HANDLE_VALUE && inf_ != nullptr; }
  void SetFolder(DWORD id, const std::string& folder) { SetupSetDirectoryIdA(inf_, id, folder.c_str()); }
  void Install(const char* section) {
    // The flags limit the run to the section's INI-file and registry lines; no files are copied,
    // so no source path or queue callback is given.
    SetupInstallFromInfSectionA(nullptr, inf_, section, SPINST_INIFILES | SPINST_REGISTRY, nullptr, nullptr, 0, nullptr,
                                nullptr, nullptr, nullptr);
  }

 private:
  HINF inf_;
};

}  // namespace

bool RegisterNtDriver() {
  {
    Key service(kNtDriverService, Key::Mode::create);
    if (service) {
      static constexpr char kGroups[] = "Parallel arbitrator\0";
      static constexpr char kServices[] = "Parport\0";
      // REG_MULTI_SZ ends with an empty string: 19 characters, the written zero and the literal's
      // own zero make 21, and 7 + 2 make 9.
      static_assert(sizeof kGroups == 21 && sizeof kServices == 9);
      service.Set("DependOnGroup", REG_MULTI_SZ, kGroups, sizeof kGroups);
      service.Set("DependOnService", REG_MULTI_SZ, kServices, sizeof kServices);
    }
  }
  {
    Key descriptions(kNtDriverDescriptions, Key::Mode::create);
    if (!descriptions) return false;
    // A driver described already keeps the slot it was given.
    if (descriptions.Has(kNtVideoDriver)) return true;
    descriptions.SetText(kNtVideoDriver, kDriverDescription);
  }
  Key drivers(kNtDrivers32, Key::Mode::create);
  if (!drivers) return false;
  // Takes the first free name: with MSVIDEO and MSVIDEO1 in use, slot stops at 2. With all 100 in
  // use it reaches 100 and no slot is written.
  int slot = 0;
  while (slot <= kLastSlot && drivers.Has(SlotName(slot).c_str())) ++slot;
  if (slot > kLastSlot) return false;
  const std::string name = SlotName(slot);
  drivers.SetText(name.c_str(), kNtVideoDriver);
  Key user_drivers(kNtUserDrivers, Key::Mode::create);
  if (user_drivers) user_drivers.SetText(name.c_str(), kNtVideoDriver);
  return true;
}

bool Register16BitDriver() {
  Key driver(kVideoDriver16Key, Key::Mode::create);
  if (!driver) return false;
  driver.SetText("Driver", kVideoDriver16);
  driver.SetText("Description", kDriverDescription);
  driver.SetText("Parameters", "");
  return true;
}

bool SetUpDriver(const std::string& folder) {
  const bool nt = IsWindowsNT();
  // Has to come before RegisterNtDriver, which creates the same service key again.
  if (nt) RemoveEarlierNtDriver();
  bool reboot_needed = false;
  {
    InfFile inf("Data.inf");
    if (!inf) return false;
    // Both folders are set before the sections run, because SetupAPI resolves directory
    // identifiers while it processes them.
    inf.SetFolder(kCaptureFolderId, WithSlash(folder));
    inf.SetFolder(kCaptureSoundsId, WithSlash(folder) + "Sounds");
    if (nt) {
      inf.Install("FotrixNTInstall");
      inf.Install("FotrixNTPALInstall");
      RegisterNtDriver();
    } else {
      inf.Install("Fotrix95Install");
      reboot_needed = Register16BitDriver();
    }
    inf.Install("FotrixPAL");
  }
  AddFontResourceA("tt0010m_.ttf");
  return reboot_needed;
}

void RemoveDriverEntries() {
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kNtDriverService) + "\\Enum").c_str());
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kNtDriverService);
  {
    // Opened, not created, so that removal leaves no empty key behind.
    Key descriptions(kNtDriverDescriptions, Key::Mode::open);
    if (descriptions) descriptions.Delete(kNtVideoDriver);
  }
  // Only the slots that name this driver are given back; another maker's driver keeps its own.
  for (const char* path : {kNtDrivers32, kNtUserDrivers}) {
    Key slots(path, Key::Mode::open);
    if (!slots) continue;
    // Goes on past unused names, since the slots in use need not follow one another.
    for (int slot = 0; slot <= kLastSlot; ++slot) {
      const std::string name = SlotName(slot);
      if (slots.Text(name.c_str()) == kNtVideoDriver) slots.Delete(name.c_str());
    }
  }
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kVideoDriver16Key);
}

}  // namespace setup
