// Files dropped from the desktop: WM_DROPFILES with the drop handle that DragQueryFileA reads.
#include "display/window_host.h"

#include <cstring>

#include "kernel/files/path_map.h"
#include "user/window_tree.h"
#include "win/memory.h"
#include "win/shellapi.h"
#include "win/user.h"

namespace norv::platform::user {

namespace {

// `window` or its nearest ancestor that takes dropped files, or null.
HWND taking_files(HWND window) {
  while (window && !(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES))
    window = (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) ? GetParent(window) : nullptr;
  return window;
}

}  // namespace

HWND files_window_at(POINT screen) {
  HWND under = window_at_point(screen);
  return under ? taking_files(under) : nullptr;
}

bool deliver_dropped_files(HWND hint, POINT screen, const std::vector<std::string>& host_paths) {
  if (host_paths.empty()) return false;
  HWND under = window_at_point(screen);
  HWND target = taking_files(under ? under : hint);
  if (!target) return false;

  std::string names;
  for (const std::string& path : host_paths) {
    names += norv::platform::to_windows_path(path);
    names.push_back('\0');
  }
  names.push_back('\0');
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + names.size());
  if (!block) return false;
  auto* bytes = static_cast<char*>(GlobalLock(block));
  POINT client = screen;
  ScreenToClient(target, &client);
  DROPFILES header{sizeof(DROPFILES), client, FALSE, FALSE};
  std::memcpy(bytes, &header, sizeof header);
  std::memcpy(bytes + sizeof header, names.data(), names.size());
  GlobalUnlock(block);
  if (!PostMessageA(target, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0)) {
    GlobalFree(block);
    return false;
  }
  return true;
}

}  // namespace norv::platform::user

namespace {

// The names in a drop block, bounded by the block's size so a damaged block cannot be overrun.
std::vector<std::string_view> names_of(const char* bytes, SIZE_T size) {
  std::vector<std::string_view> names;
  DROPFILES header;
  if (size < sizeof header) return names;
  std::memcpy(&header, bytes, sizeof header);
  if (header.fWide || header.pFiles < sizeof header || header.pFiles >= size) return names;
  const char* p = bytes + header.pFiles;
  const char* end = bytes + size;
  while (p < end && *p) {
    const char* stop = static_cast<const char*>(std::memchr(p, 0, std::size_t(end - p)));
    if (!stop) break;
    names.emplace_back(p, std::size_t(stop - p));
    p = stop + 1;
  }
  return names;
}

// The memory behind an HDROP. Programs pass either the handle or, as data objects hand the
// block out, the pointer they got from locking it; both name the same block.
HGLOBAL drop_memory(HDROP drop) {
  DWORD error = GetLastError();  // asking about a handle that is no pointer is no failure here
  HGLOBAL owner = GlobalHandle(drop);
  SetLastError(error);
  return owner ? owner : reinterpret_cast<HGLOBAL>(drop);
}

}  // namespace

UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT buffer_size) {
  HGLOBAL memory = drop_memory(drop);
  auto* bytes = static_cast<const char*>(GlobalLock(memory));
  if (!bytes) return 0;
  auto names = names_of(bytes, GlobalSize(memory));
  UINT result = 0;
  if (index == 0xFFFFFFFF) {
    result = UINT(names.size());
  } else if (index < names.size()) {
    std::string_view name = names[index];
    if (!buffer) {
      result = UINT(name.size());
    } else if (buffer_size > 0) {
      result = UINT(std::min<std::size_t>(name.size(), buffer_size - 1));
      std::memcpy(buffer, name.data(), result);
      buffer[result] = '\0';
    }
  }
  GlobalUnlock(memory);
  return result;
}

BOOL DragQueryPoint(HDROP drop, LPPOINT point) {
  HGLOBAL memory = drop_memory(drop);
  auto* bytes = static_cast<const char*>(GlobalLock(memory));
  if (!bytes || !point || GlobalSize(memory) < sizeof(DROPFILES)) {
    if (bytes) GlobalUnlock(memory);
    return FALSE;
  }
  DROPFILES header;
  std::memcpy(&header, bytes, sizeof header);
  GlobalUnlock(memory);
  *point = header.pt;
  return header.fNC ? FALSE : TRUE;
}

void DragFinish(HDROP drop) { GlobalFree(drop_memory(drop)); }

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  LONG ex = GetWindowLongA(hwnd, GWL_EXSTYLE);
  SetWindowLongA(hwnd, GWL_EXSTYLE, accept ? (ex | LONG(WS_EX_ACCEPTFILES)) : (ex & ~LONG(WS_EX_ACCEPTFILES)));
}
