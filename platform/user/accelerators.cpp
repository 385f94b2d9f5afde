// Accelerator tables and TranslateAccelerator.
#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "user/window_tree.h"
#include "win/errors.h"
#include "win/resource.h"

namespace norv::platform::user {
namespace {

// The handle table behind the accelerator calls. A handle is the map key cast to HACCEL, counted
// up from 0x20010 in steps of 0x10, so a destroyed table's handle is not given out again. The
// mutex guards both the map and the counter.
struct Tables {
  std::mutex mutex;
  std::unordered_map<std::uintptr_t, std::vector<ACCEL>> tables;
  std::uintptr_t next = 0x20010;
};

Tables& tables() {
  static Tables t;
  return t;
}

// Returns a copy, so the lock is released before the caller uses the entries.
// TranslateAcceleratorA depends on this: the command handler it calls may create or destroy
// tables, which would deadlock if the mutex were still held. An unknown handle gives an empty
// list.
std::vector<ACCEL> table_of(HACCEL h) {
  std::lock_guard lock(tables().mutex);
  auto it = tables().tables.find(reinterpret_cast<std::uintptr_t>(h));
  return it == tables().tables.end() ? std::vector<ACCEL>{} : it->second;
}

// The modifiers must match exactly, not just include the wanted ones: an FCONTROL entry does not
// fire while Ctrl and Shift are both down.
bool modifiers_match(BYTE flags) {
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0;
  return shift == bool(flags & FSHIFT) && ctrl == bool(flags & FCONTROL) && alt == bool(flags & FALT);
}

}  // namespace
}  // namespace norv::platform::user

using namespace norv::platform::user;

HACCEL CreateAcceleratorTableA(LPACCEL entries, int count) {
  if (!entries || count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard lock(tables().mutex);
  std::uintptr_t id = tables().next;
  tables().next += 0x10;
  tables().tables[id] = std::vector<ACCEL>(entries, entries + count);
  return reinterpret_cast<HACCEL>(id);
}

HACCEL LoadAcceleratorsA(HINSTANCE module, LPCSTR name) {
  HRSRC found = FindResourceA(module, name, RT_ACCELERATOR);
  if (!found) return nullptr;  // FindResourceA said why
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  DWORD size = SizeofResource(module, found);
  // Entries of 8 bytes: flags, key and command (little-endian words) and padding; the last one
  // carries 0x80 in its flags.
  constexpr BYTE kLastEntry = 0x80;
  std::vector<ACCEL> entries;
  // A tail shorter than 8 bytes is ignored: 20 bytes yield entries at 0 and 8 at most. A null
  // pointer yields none and ends in the error below.
  for (DWORD at = 0; bytes && at + 8 <= size; at += 8) {
    auto word = [&](DWORD offset) { return WORD(bytes[at + offset] | (bytes[at + offset + 1] << 8)); };
    BYTE flags = BYTE(word(0));
    // The end marker is only part of the resource format, so it is stripped: flags 0x8B are stored
    // as 0x0B.
    entries.push_back(ACCEL{BYTE(flags & ~kLastEntry), word(2), word(4)});
    if (flags & kLastEntry) break;
  }
  if (entries.empty()) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return CreateAcceleratorTableA(entries.data(), int(entries.size()));
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  std::lock_guard lock(tables().mutex);
  return tables().tables.erase(reinterpret_cast<std::uintptr_t>(table)) ? TRUE : FALSE;
}

int CopyAcceleratorTableA(HACCEL table, LPACCEL entries, int count) {
  auto list = table_of(table);
  // Without a buffer the call reports how many entries a buffer must hold.
  if (!entries) return int(list.size());
  int n = std::min(count, int(list.size()));
  std::copy_n(list.begin(), std::max(0, n), entries);
  return n;
}

int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg) {
  if (!msg || !table) return 0;
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  bool key = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
  bool chr = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
  if (!key && !chr) return 0;
  for (const ACCEL& a : table_of(table)) {
    bool match = false;
    if (key && (a.fVirt & FVIRTKEY)) match = a.key == msg->wParam && modifiers_match(a.fVirt);
    if (chr && !(a.fVirt & FVIRTKEY)) {
      // Shift is already reflected in the character itself, so a character entry compares only
      // Alt, taken from the message rather than the current key state.
      bool alt = (msg->lParam & KF_ALTDOWN_BIT) != 0;
      match = a.key == msg->wParam && alt == bool(a.fVirt & FALT);
    }
    if (!match) continue;
    // The 1 in the high word tells the window that the command came from an accelerator. The first
    // matching entry wins, and the message counts as translated whatever the handler returns.
    SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}
