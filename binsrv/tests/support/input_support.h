// What the input hook's and the caption editor's tests share: a host window on the headless
// desktop that has the focus and counts the focus messages binsrv2 sends it, published as the
// thread's "BR_ShrdMem_<process>_<thread>" record, and a listener that writes down its events.
#pragma once

#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "binsrv/input_hook.h"
#include "win/filemap.h"
#include "win/kernel.h"
#include "win/process.h"
#include "win/thread.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace binsrv::test {

// Gives input tests the two ends they observe: a focused window that stores the payload of each
// focus message, and a listener that turns its callbacks into one line of text. A HostWindow is
// found through the named mapping, which holds its handle, and its static window procedure reaches
// the object through one shared pointer, so only one host can collect messages at a time. Build
// the host on the thread whose id the record's name should carry.
inline std::string hex(LONG value) {
  char text[16];
  std::snprintf(text, sizeof text, "%lX", static_cast<unsigned long>(value));
  return text;
}

class HostWindow {
 public:
  HostWindow() {
    WNDCLASSA kind{};
    kind.lpfnWndProc = &Procedure;
    kind.lpszClassName = "BinsrvInputHost";
    RegisterClassA(&kind);
    window_ = CreateWindowExA(0, "BinsrvInputHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                              nullptr, nullptr, nullptr);
    // Set before SetFocus, so that a focus message sent in answer to it is already recorded;
    // messages during creation get default handling only.
    current() = this;
    SetFocus(window_);
    char name[64];
    std::snprintf(name, sizeof name, "BR_ShrdMem_%lu_%lu", static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<unsigned long>(GetCurrentThreadId()));
    // Process 12 and thread 34 give "BR_ShrdMem_12_34". The handle stays open until the destructor
    // because the name lasts only while something holds the mapping.
    mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, name);
    if (void* view = MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 0)) {
      // The record starts with the handle's low 32 bits, whatever the pointer size.
      const auto handle = std::uint32_t(reinterpret_cast<std::uintptr_t>(window_));
      std::memcpy(view, &handle, sizeof handle);
      UnmapViewOfFile(view);
    }
  }
  ~HostWindow() {
    CloseHandle(mapping_);
    DestroyWindow(window_);
    current() = nullptr;
  }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  HWND window() const { return window_; }
  const std::vector<LPARAM>& focus_messages() const { return focusMessages_; }

 private:
  static HostWindow*& current() {
    static HostWindow* host = nullptr;
    return host;
  }
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == BIN_MESSAGE_FOCUS && current() != nullptr) current()->focusMessages_.push_back(lparam);
    return DefWindowProcA(hwnd, message, wparam, lparam);
  }

  HWND window_ = nullptr;
  HANDLE mapping_ = nullptr;
  std::vector<LPARAM> focusMessages_;
};

// Writes down "down:41", "up:41", "repeat:41", "gained" and "lost".
class Recorder final : public IInputListener {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The count is constant, so the test owns the recorder and must keep it alive while it is
  // registered.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT KeyDown(LONG code) override { return Add("down:" + hex(code)); }
  HRESULT KeyUp(LONG code) override { return Add("up:" + hex(code)); }
  HRESULT KeyRepeat(LONG code) override { return Add("repeat:" + hex(code)); }
  HRESULT FocusGained() override { return Add("gained"); }
  HRESULT FocusLost() override { return Add("lost"); }

  std::string Text() const { return text_; }

 private:
  HRESULT Add(const std::string& event) {
    // Events are joined by single spaces in order of arrival: KeyDown(0x41) then KeyUp(0x41) gives
    // "down:41 up:41".
    text_ += (text_.empty() ? "" : " ") + event;
    return S_OK;
  }
  std::string text_;
};

}  // namespace binsrv::test
