#include "object/help_server_object.h"

#include <new>

#include "win/debug.h"
#include "win/errors.h"

namespace help {

namespace {
// Set on the last release so that calls made while the object is destroyed cannot bring the
// count to zero a second time.
constexpr LONG kDestroyingCount = 8000999;
}  // namespace

COHelpServer2::COHelpServer2(IUnknown* outer, HelpModule& module)
    : interface_(*this, outer != nullptr ? outer : this), module_(module) {}

COHelpServer2::~COHelpServer2() {
  OutputDebugStringA("COHelpServer2 destructor executing...");
  directory_.reset();
  ui_.reset();
  reporter_.reset();
  OutputDebugStringA("Done.\n");
}

HRESULT COHelpServer2::Init() {
  reporter_.reset(new (std::nothrow) CHelpErrorReporter);
  directory_.reset(new (std::nothrow) CDirMain);
  ui_.reset(new (std::nothrow) CUIMain(module_.instance));
  if (!reporter_ || !directory_ || !ui_) return E_OUTOFMEMORY;
  // Message pages can be shown before the host hands over its window.
  reporter_->Init(directory_.get(), ui_.get());
  return S_OK;
}

HRESULT COHelpServer2::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  IUnknown* answer = nullptr;
  if (iid == IID_IUnknown) {
    answer = this;
  } else if (iid == IID_IHelpServer) {
    answer = &interface_;
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  answer->AddRef();
  *out = answer;
  return S_OK;
}

ULONG COHelpServer2::AddRef() { return static_cast<ULONG>(++refs_); }

ULONG COHelpServer2::Release() {
  const LONG left = --refs_;
  if (left != 0) return static_cast<ULONG>(left);
  --module_.objects;
  refs_ = kDestroyingCount;
  delete this;
  return 0;
}

ULONG COHelpServer2::ServerInterface::AddRef() {
  ++calls_;
  return controlling_->AddRef();
}

ULONG COHelpServer2::ServerInterface::Release() {
  --calls_;
  return controlling_->Release();
}

HRESULT COHelpServer2::ServerInterface::SetValue(long value) {
  // Kept for the host; nothing in the server reads it.
  value_ = static_cast<LONG>(value);
  return S_OK;
}

HRESULT COHelpServer2::ServerInterface::ShowPage(long reserved, long kind, const char* name, HelpError* onFailure) {
  CDirMain& directory = *owner_.directory_;
  CHelpErrorReporter& reporter = *owner_.reporter_;
  const HRESULT named = directory.ShowPage(reserved, kind, name != nullptr ? name : "");
  if (FAILED(named)) {
    // The caller's kind is the report's level and the caller's record chooses the message.
    return reporter.Report(reserved, kind, name, onFailure);
  }
  const HelpError presented = directory.PresentPage();
  if (presented.category != kHelpSuccess.category || presented.code != kHelpSuccess.code) {
    return reporter.Report(6, 6, nullptr, &presented);
  }
  return named;
}

HRESULT COHelpServer2::ServerInterface::Open(HWND panelWindow) {
  CHelpErrorReporter& reporter = *owner_.reporter_;
  CDirMain& directory = *owner_.directory_;
  CUIMain& ui = *owner_.ui_;
  if (FAILED(reporter.Init(&directory, &ui))) {
    reporter.ShowFatal(kFatalReporting, E_FAIL);
    return E_FAIL;
  }
  std::int32_t failedCode = 0;
  if (FAILED(directory.Init(panelWindow, &ui, &reporter))) {
    failedCode = kFatalDirectory;
  } else if (FAILED(ui.AttachWindow(panelWindow))) {
    failedCode = kFatalUserInterface;
  } else {
    const HRESULT initialised = ui.Init(&directory, &reporter);
    if (SUCCEEDED(initialised)) return initialised;
    // A missing panel file has been reported as what it is.
    if (ui.PanelFileMissing()) return E_FAIL;
    failedCode = kFatalUserInterface;
  }
  const HelpError fatal{kHelpFatal, failedCode, E_FAIL};
  reporter.Report(6, 6, nullptr, &fatal);
  return E_FAIL;
}

}  // namespace help
