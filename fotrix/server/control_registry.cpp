/*
 * Reads and writes the control's settings in the registry and builds the panel file's path from
 * them. Text and number reads turn any failure or wrong value type into an empty optional, and the
 * callers put their own default in its place. PanelFilePath joins the install folder with the
 * registry's panel name, which falls back to the module's string table.
 */
#include "server/control_registry.h"

#include <cstring>
#include <vector>

#include "olecontrol/module_state.h"
#include "win/registry.h"
#include "win/resource.h"

namespace fotrix {

std::optional<std::string> ReadText(const char* key, const char* value, DWORD capacity) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return std::nullopt;
  // The extra zero byte ends the text even when the stored value has no terminator. The reported
  // size may count a terminator, so strnlen cuts there: "Fotrix" stored as 7 bytes gives 6
  // characters.
  std::vector<char> buffer(capacity + 1, '\0');
  DWORD type = 0;
  DWORD size = capacity;
  const LSTATUS status = RegQueryValueExA(opened, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
  RegCloseKey(opened);
  if (status != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  return std::string(buffer.data(), strnlen(buffer.data(), size));
}

std::optional<DWORD> ReadDword(HKEY key, const char* value) {
  DWORD type = 0;
  DWORD data = 0;
  DWORD size = sizeof data;
  if (RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof data)
    return std::nullopt;
  return data;
}

std::string InstallPath() {
  std::string path = ReadText(kRootKey, "Path", MAX_PATH).value_or("");
  // An empty path stays empty, which makes the panel paths relative: "Panels\" and the file name.
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path;
}

std::string PanelName() {
  if (auto name = ReadText(kRootKey, "Panel", 256)) return *name;
  return OwnString(33);
}

std::string PanelFilePath() { return InstallPath() + "Panels\\" + PanelName() + ".pnl"; }

std::string DefaultPanelFilePath() {
  // The registry's "Panel" value is passed over here, so a name set through SetPanelName has no
  // effect on this path.
  std::string name = OwnString(33);
  if (name.empty()) name = kDefaultPanelName;
  return InstallPath() + "Panels\\" + name + ".pnl";
}

void SetPanelName(const std::string& name) {
  HKEY root = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRootKey, 0, KEY_SET_VALUE, &root) != ERROR_SUCCESS) return;
  // The size counts the terminating zero, as REG_SZ data must.
  RegSetValueExA(root, "Panel", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()), DWORD(name.size() + 1));
  RegCloseKey(root);
}

DWORD ReadRootDword(const char* subkey, const char* value, DWORD default_value) {
  HKEY opened = nullptr;
  const std::string key = std::string(kRootKey) + "\\" + subkey;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return default_value;
  const std::optional<DWORD> read = ReadDword(opened, value);
  RegCloseKey(opened);
  return read.value_or(default_value);
}

std::string OwnString(UINT id) {
  char text[256] = {};
  const int length = LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
  return length > 0 ? std::string(text, length) : std::string();
}

}  // namespace fotrix
