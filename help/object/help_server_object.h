// COHelpServer2: the help server object. Its own IUnknown never delegates; the IHelpServer
// beside it delegates to the controlling unknown, which is the outer object when aggregated.
#pragma once

#include <atomic>
#include <memory>

#include "help/help_server.h"
#include "directory/dir_main.h"
#include "directory/error_reporter.h"
#include "object/help_module.h"
#include "panel/ui_main.h"

namespace help {

class COHelpServer2 final : public IUnknown {
 public:
  COHelpServer2(IUnknown* outer, HelpModule& module);
  ~COHelpServer2();
  COHelpServer2(const COHelpServer2&) = delete;
  COHelpServer2& operator=(const COHelpServer2&) = delete;

  HRESULT Init();

  // The non-delegating IUnknown.
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

 private:
  class ServerInterface final : public IHelpServer {
   public:
    ServerInterface(COHelpServer2& owner, IUnknown* controlling) : owner_(owner), controlling_(controlling) {}
    HRESULT QueryInterface(REFIID iid, void** out) override { return controlling_->QueryInterface(iid, out); }
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT ShowPage(long reserved, long kind, const char* name, HelpError* onFailure) override;
    HRESULT SetValue(long value) override;
    HRESULT Open(HWND panelWindow) override;

   private:
    COHelpServer2& owner_;
    IUnknown* controlling_;
    std::atomic<LONG> calls_{0};
    LONG value_ = 0;
  };

  ServerInterface interface_;
  // Declared so that the directory goes first, then the panel, then the reporter both report
  // through.
  std::unique_ptr<CHelpErrorReporter> reporter_;
  std::unique_ptr<CUIMain> ui_;
  std::unique_ptr<CDirMain> directory_;
  std::atomic<LONG> refs_{0};
  HelpModule& module_;
};

}  // namespace help
