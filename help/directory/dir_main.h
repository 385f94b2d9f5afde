// CDirMain: the page directory. It knows the home and index pages, turns a page name into a
// path, has the page read and parsed, and keeps the history behind Back, Forward and Home. A
// page joins the history only once it has been read and parsed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "directory/directory_host.h"
#include "directory/history.h"
#include "directory/message_pages.h"
#include "directory/messages.h"
#include "directory/page_record.h"
#include "help/help_server.h"
#include "layout/page_layout.h"
#include "page/html_parser.h"
#include "page/page_stream.h"
#include "panel/panel_directory.h"
#include "print/help_printer.h"

namespace help {

class CHelpErrorReporter;
class HelpPrintControl;

class CDirMain final : public HelpPanelDirectory, public HelpMessagePages {
 public:
  // Keeps the panel and the reporter that pages are shown and failures reported through; the
  // history starts empty. E_FAIL without either.
  HRESULT Init(HWND owner, HelpDirectoryHost* ui, CHelpErrorReporter* reporter);
  // Kind 1: `name` is a full path; kind 3: a page of the content folder that becomes the home
  // page; any other kind: the home page. Only names the page: Present reads it.
  HRESULT ShowPage(long reserved, long kind, std::string_view name);
  // Makes `path` the pending page. E_FAIL for an empty path or one too long for the path
  // buffers (message 12 or 11).
  HRESULT LoadPage(std::string_view path) override;
  // Reads the pending page; a failed read records message 9, 10 or 11 by the file's name.
  HRESULT ParsePage();
  HRESULT BuildDocument();
  // Reads and parses the pending page and adds it to the history: {4, 7, 0}, or the message
  // number, 7 and the failure (the pending page is dropped).
  HelpError PresentPage() override;
  HelpError GoIndex() override;
  HRESULT GoHome() override;
  HRESULT GoBack() override;
  HRESULT GoForward() override;
  HRESULT ShowHistoryEntry(const HelpPageRecord& record);
  HRESULT SetLinkTarget(std::string_view target) override;
  HRESULT ShowMessagePage(std::string_view title, std::string_view text) override;
  // Lays the current document out afresh for the page view (after a size change).
  HRESULT Relayout() override;
  // Prints the current page on the printer the user chooses (only when `askUser`): the screen
  // layout makes way for a print layout while the job runs and comes back afterwards.
  HRESULT Print(bool askUser) override;
  // Stops a running print job at its next page.
  void CancelPrinting() override { printer_.SetPrinting(false); }
  void SetPrintControl(HelpPrintControl* control) override { printer_.SetPrintControl(control); }
  CHelpPrinter& Printer() { return printer_; }

  // Cleared whenever a new page is asked for; set by every report.
  void SetReported(bool reported) override { reported_ = reported; }
  int HistoryState() const { return history_.GetState(reported_); }

  const std::string& HomePath() const { return homePath_; }
  const std::string& IndexPath() const { return indexPath_; }
  const std::optional<std::string>& PendingPath() const { return pendingPath_; }
  const std::optional<std::string>& LinkTarget() const override { return linkTarget_; }
  std::int32_t LastMessage() const { return lastMessage_; }
  const CHtmlParser* Document() const { return document_.get(); }
  // The screen layout of the current document; null while no page view is up.
  const CPageLayout* Layout() const override { return layout_.get(); }
  const HelpHistory& History() const { return history_; }
  const HelpPageRecord* ShownPage() const override { return history_.Current(); }
  HelpDirectoryHost* UserInterface() const { return ui_; }

 private:
  HRESULT ShowRecord(const HelpPageRecord* record);
  // Lays the document out in the page view and has it drawn; nothing without a view.
  HRESULT LayoutAndRepaint();
  // The panel's Back, Forward and Home follow the history.
  void UpdateHistoryButtons();
  // Drops the current document and its layout and starts an empty document.
  void NewDocument();
  void FreeDocument();

  HWND owner_ = nullptr;
  HelpDirectoryHost* ui_ = nullptr;
  CHelpErrorReporter* reporter_ = nullptr;
  std::string homePath_ = std::string(kPageFolder) + "1wel01.htm";
  std::string indexPath_ = std::string(kPageFolder) + "Index01.htm";
  std::optional<std::string> pendingPath_;
  std::optional<std::string> linkTarget_;
  std::optional<HelpPageRecord> pending_;
  CPageFileStream stream_;
  std::unique_ptr<CHtmlParser> document_;
  std::unique_ptr<CPageLayout> layout_;
  HelpHistory history_;
  CHelpPrinter printer_;
  bool jobRunning_ = false;
  std::int32_t lastMessage_ = 0;
  bool reported_ = false;
};

}  // namespace help
