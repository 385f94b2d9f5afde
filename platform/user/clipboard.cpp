// The clipboard: in the process, with text shared with the desktop's clipboard where the display
// has one.
#include <cstring>
#include <map>
#include <mutex>

#include "display/display.h"
#include "user/window_tree.h"
#include "win/memory.h"
#include "win/user.h"

namespace norv::platform::user {
namespace {

// The one clipboard of the process. An open_by of 0 means closed; otherwise only that thread may
// read or change the data. text_changed records that the program set text since the last close,
// which CloseClipboard then passes to the desktop.
struct Clipboard {
  std::mutex mutex;
  DWORD open_by = 0;  // thread that has it open
  HWND open_window = nullptr;
  HWND owner = nullptr;
  std::map<UINT, HANDLE> data;  // the system owns these blocks
  bool text_changed = false;
};

Clipboard& clip() {
  // Never deleted, so calls made while static objects are destroyed at exit still find it.
  static auto* c = new Clipboard;
  return *c;
}

bool is_text(UINT format) { return format == CF_TEXT || format == CF_OEMTEXT; }

// The caller must hold the clipboard's mutex, since open_by is read here.
bool opened_here(Clipboard& c) {
  if (c.open_by != current_thread_id()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return false;
  }
  return true;
}

HGLOBAL text_block(const std::string& text) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (!block) return nullptr;
  std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
  GlobalUnlock(block);
  return block;
}

std::string block_text(HANDLE block) {
  auto* p = static_cast<const char*>(GlobalLock(block));
  if (!p) return {};
  SIZE_T size = GlobalSize(block);
  // The search stops at the block's size, so text without a terminator is taken whole. A 6-byte
  // block holding "abc", a zero and two more bytes gives "abc".
  const void* end = std::memchr(p, 0, size);
  std::string text(p, end ? static_cast<const char*>(end) - p : size);
  GlobalUnlock(block);
  return text;
}

}  // namespace
}  // namespace norv::platform::user

using namespace norv::platform::user;
namespace display = norv::platform::display;

BOOL OpenClipboard(HWND owner) {
  Clipboard& c = clip();
  std::lock_guard lock(c.mutex);
  // The same thread may open it again, which just replaces the window. Openings are not counted,
  // so one CloseClipboard ends them all.
  if (c.open_by && c.open_by != current_thread_id()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  c.open_by = current_thread_id();
  c.open_window = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  std::string text;
  bool share = false;
  {
    Clipboard& c = clip();
    std::lock_guard lock(c.mutex);
    if (!opened_here(c)) return FALSE;
    c.open_by = 0;
    c.open_window = nullptr;
    if (c.text_changed) {
      c.text_changed = false;
      // CF_TEXT is preferred when both text forms are present.
      auto it = c.data.find(CF_TEXT);
      if (it == c.data.end()) it = c.data.find(CF_OEMTEXT);
      if (it != c.data.end()) {
        text = block_text(it->second);
        share = true;
      }
    }
  }
  // The text was copied out under the lock, so the display is called without holding the mutex and
  // other threads are not blocked meanwhile.
  if (share) display::current().set_clipboard_text(text);
  return TRUE;
}

BOOL EmptyClipboard() {
  Clipboard& c = clip();
  std::lock_guard lock(c.mutex);
  if (!opened_here(c)) return FALSE;
  for (auto& [format, block] : c.data) GlobalFree(block);
  c.data.clear();
  // Ownership goes to the window named in OpenClipboard, and stays after the clipboard is closed.
  c.owner = c.open_window;
  return TRUE;
}

// On success the clipboard takes over the block and the caller must no longer free it; on failure
// it stays with the caller.
HANDLE SetClipboardData(UINT format, HANDLE data) {
  Clipboard& c = clip();
  std::lock_guard lock(c.mutex);
  if (!opened_here(c)) return nullptr;
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);  // delayed rendering is not offered
    return nullptr;
  }
  auto it = c.data.find(format);
  // Setting the same handle again must not free the block that is about to be stored.
  if (it != c.data.end() && it->second != data) GlobalFree(it->second);
  c.data[format] = data;
  if (is_text(format)) c.text_changed = true;
  return data;
}

// The returned block still belongs to the clipboard. The program's own data comes first; the
// desktop is asked only for text that is in neither 8-bit form.
HANDLE GetClipboardData(UINT format) {
  Clipboard& c = clip();
  std::unique_lock lock(c.mutex);
  if (!opened_here(c)) return nullptr;
  if (auto it = c.data.find(format); it != c.data.end()) return it->second;
  if (!is_text(format)) return nullptr;
  // The two 8-bit text forms are one text here.
  if (auto it = c.data.find(format == CF_TEXT ? CF_OEMTEXT : CF_TEXT); it != c.data.end()) return it->second;
  lock.unlock();
  auto desktop_text = display::current().clipboard_text();
  if (!desktop_text) return nullptr;
  HGLOBAL block = text_block(*desktop_text);
  lock.lock();
  // Storing the block lets EmptyClipboard free it later. text_changed stays unset, so closing does
  // not send the desktop its own text back.
  if (block) c.data[format] = block;
  return block;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  {
    Clipboard& c = clip();
    std::lock_guard lock(c.mutex);
    if (c.data.count(format)) return TRUE;
    if (is_text(format) && (c.data.count(CF_TEXT) || c.data.count(CF_OEMTEXT))) return TRUE;
  }
  return is_text(format) && display::current().clipboard_text().has_value();
}

HWND GetClipboardOwner() {
  std::lock_guard lock(clip().mutex);
  return clip().owner;
}
