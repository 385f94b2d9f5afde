// The options object of a test, made by its class creator with the libraries it makes its
// controls, pictures and views from registered from the build's program folder, and a way to
// act inside the running dialog as a user would.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "object/pix_options_ui.h"
#include "win/com.h"
#include "win/module.h"

namespace pixoptions::test {

inline void RegisterLibrary(const char* file) {
  const std::string path = (norv::test::bin_dir() / file).string();
  HMODULE module = LoadLibraryA(path.c_str());
  ASSERT_NE(module, nullptr) << path;
  auto register_server = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(module, "DllRegisterServer"));
  ASSERT_NE(register_server, nullptr) << path;
  ASSERT_EQ(register_server(), S_OK) << path;
  FreeLibrary(module);
}

inline void RegisterLibraries() {
  for (const char* file : {"pixvert2.so", "ctlkit2.so", "zxr_mmx.so", "pixvertoptionsui.so", "colourmodel.so"})
    RegisterLibrary(file);
}

// Releases the object at the end of the test.
struct OptionsObject {
  PixOptionsUI* ui = nullptr;
  IPixvertOptionsUI* options = nullptr;
  OptionsObject() {
    HRESULT made = S_OK;
    ui = static_cast<PixOptionsUI*>(PixOptionsUI::CreateObject(nullptr, &made));
    if (ui != nullptr) ui->NonDelegatingQueryInterface(IID_IPixvertOptionsUI, reinterpret_cast<void**>(&options));
  }
  ~OptionsObject() {
    if (options != nullptr) options->Release();
  }
  OptionsObject(const OptionsObject&) = delete;
  OptionsObject& operator=(const OptionsObject&) = delete;
};

// Runs the dialog's messages and timers, as the dialog's own loop would with a user before it,
// until `done` says so or the dialog ends. The layer's clock moves on only while the loop waits.
inline void RunDialogUntil(HWND dialog, const std::function<bool()>& done) {
  MSG message{};
  while (!done() && PixOptionsDialog::Current() != nullptr && IsWindow(dialog) &&
         GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageA(dialog, &message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
}

// Runs what waits for the dialog now, without waiting for more.
inline void Pump(HWND dialog) {
  MSG message{};
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (!IsDialogMessageA(dialog, &message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
}

// Acts in the next modal dialog once its loop is idle; `act` gets the dialog window.
inline void ActInDialog(std::function<void(HWND)> act) {
  norv::desktop::set_modal_dialog_hook([act = std::move(act)](HWND dialog) {
    norv::desktop::set_modal_dialog_hook({});
    act(dialog);
  });
}

inline PixvertOptions DefaultRecord() {
  PixvertOptions record{};
  record.size = kOptionsFullSize;
  record.compressionValue = 75;
  return record;
}

}  // namespace pixoptions::test
