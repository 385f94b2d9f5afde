// The options object of a test, made by its class creator with the libraries it makes its
// controls, pictures and views from registered from the build's program folder, and a way to
// act inside the running dialog as a user would.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "norv/desktop_test.h"
#include "norv/register_server.h"
#include "norv/test_support.h"
#include "object/pix_options_ui.h"
#include "win/com.h"
#include "win/module.h"

namespace pixoptions::test {

inline void RegisterLibraries() {
  for (const char* file : {"pixvert2.so", "ctlkit2.so", "zxr_mmx.so", "pixvertoptionsui.so", "colourmodel.so"})
    ASSERT_TRUE(norv::register_server(norv::test::bin_dir() / file)) << file;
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

// A dialog's test: the libraries registered, a fresh options object with a default record and
// the program folder's panel, released at the end.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    RegisterLibraries();
    object_.emplace();
    ASSERT_NE(object_->ui, nullptr);
    record_ = DefaultRecord();
    object_->options->SetOptionsRecord(&record_);
    object_->options->SetPanelFile((norv::test::bin_dir() / "PixvertOpt.pnl").string().c_str());
  }
  void TearDown() override {
    norv::desktop::set_modal_dialog_hook({});
    object_.reset();
    CoUninitialize();
  }

  // Runs the dialog with `check` inside it once it is up, then cancels it.
  void InDialog(const std::function<void(PixOptionsUI&)>& check, IPixvertFormat* format = nullptr) {
    bool ran = false;
    ActInDialog([&](HWND dialog) {
      check(*object_->ui);
      ran = true;
      PostMessageA(dialog, WM_COMMAND, kCommandCancel, 0);
    });
    EXPECT_EQ(object_->options->Run(format, nullptr, nullptr), 1);
    EXPECT_TRUE(ran);
  }

  std::optional<OptionsObject> object_;
  PixvertOptions record_{};
};

}  // namespace pixoptions::test
