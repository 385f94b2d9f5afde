/*
 * Creates the engine through DllGetClassObject and a class factory, without a registry lookup. A
 * failed step in the constructor leaves the engine pointer null and reports nothing, so a test
 * checks get() before it uses the arrow operator.
 */
#pragma once
// The engine as its clients reach it: vireo.so loaded by file name from the program folder, the
// class made through the library's class factory, and a client window of the test's own.

#include <gtest/gtest.h>

#include "norv/test_support.h"
#include "vireo/engine.h"
#include "win/com.h"
#include "win/module.h"
#include "win/user.h"

namespace vireo::test {

inline HWND MakeClientWindow() {
  // The static registers the class once per process; registering the same name again would fail.
  static const bool registered = [] {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "EngineTestClient";
    return RegisterClassA(&windowClass) != 0;
  }();
  if (!registered) return nullptr;
  return CreateWindowExA(0, "EngineTestClient", "client", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
}

class EngineClient {
 public:
  EngineClient() {
    // S_FALSE, for COM already started on this thread, counts as success and also needs its own
    // CoUninitialize.
    comStarted_ = SUCCEEDED(CoInitialize(nullptr));
    library_ = LoadLibraryA((norv::test::bin_dir() / "vireo.so").string().c_str());
    if (!library_) return;
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
    auto get = reinterpret_cast<GetClassObject>(GetProcAddress(library_, "DllGetClassObject"));
    if (!get) return;
    IClassFactory* factory = nullptr;
    if (FAILED(get(CLSID_VireoEngine, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) return;
    factory->CreateInstance(nullptr, IID_IVireoEngine, reinterpret_cast<void**>(&engine_));
    factory->Release();
  }
  ~EngineClient() {
    // The engine goes first, while its client window still exists and COM is still running.
    if (engine_) engine_->Release();
    if (window_) DestroyWindow(window_);
    if (comStarted_) CoUninitialize();
  }
  EngineClient(const EngineClient&) = delete;
  EngineClient& operator=(const EngineClient&) = delete;

  IVireoEngine* operator->() const { return engine_; }
  IVireoEngine* get() const { return engine_; }
  HWND window() {
    // Made on first request, so tests that need no window create none; the client destroys it.
    if (!window_) window_ = MakeClientWindow();
    return window_;
  }

 private:
  HMODULE library_ = nullptr;
  IVireoEngine* engine_ = nullptr;
  HWND window_ = nullptr;
  bool comStarted_ = false;
};

}  // namespace vireo::test
