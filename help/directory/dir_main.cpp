/*
 * Finds, reads, parses and shows help pages, on the panel or on paper. LoadPage only notes a path
 * and record as pending; ParsePage then reads that file into the stream, BuildDocument parses the
 * stream into a new document, and LayoutAndRepaint lays its elements out in the panel. PresentPage
 * runs those last three steps for a newly chosen page and adds it to the history, so a page must
 * be chosen first. ShowHistoryEntry runs them for a stored record without adding it again.
 */
#include "directory/dir_main.h"

#include <strings.h>

#include <utility>

#include "print/print_layout.h"
#include "win/com.h"
#include "win/errors.h"

namespace help {

namespace {

bool Fits(std::string_view path) { return path.size() < kPagePathBytes; }

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

}  // namespace

HRESULT CDirMain::Init(HWND owner, HelpDirectoryHost* ui, CHelpErrorReporter* reporter) {
  owner_ = owner;
  ui_ = ui;
  reporter_ = reporter;
  printer_.SetOwner(owner);
  printer_.SetReporter(reporter);
  return ui != nullptr && reporter != nullptr ? S_OK : E_FAIL;
}

// Chooses the page without reading it. A full path is taken as given, a new home gets the page
// folder put in front, and any other kind ignores the name and chooses the current home.
HRESULT CDirMain::ShowPage(long, long kind, std::string_view name) {
  if (kind == kShowFullPath) return LoadPage(name);
  if (kind == kShowNewHome) {
    const std::string home = std::string(kPageFolder) + std::string(name);
    // A home page that does not fit is refused; the old one stays.
    if (!Fits(home)) {
      lastMessage_ = kMessageFileMissing;
      return E_FAIL;
    }
    homePath_ = home;
  }
  return LoadPage(homePath_);
}

// Both pending fields are set only after both checks pass, so a refused path leaves the earlier
// choice in place.
HRESULT CDirMain::LoadPage(std::string_view path) {
  HelpPageRecord record;
  if (FAILED(record.SetPath(path))) {
    lastMessage_ = kMessageNoName;
    return E_FAIL;
  }
  if (!Fits(record.GetFullPath())) {
    lastMessage_ = kMessageFileMissing;
    return E_FAIL;
  }
  // The path is copied out before the record is moved from on the next line.
  pendingPath_ = record.GetFullPath();
  pending_ = std::move(record);
  return S_OK;
}

HRESULT CDirMain::ParsePage() {
  reported_ = false;
  if (!pendingPath_) {
    lastMessage_ = kMessageNoName;
    return S_OK;
  }
  const HRESULT read = stream_.ReadFile(*pendingPath_);
  if (FAILED(read)) {
    const std::string& file = pending_ ? pending_->File() : *pendingPath_;
    lastMessage_ = SameName(file, "1wel01.htm")    ? kMessageHomeMissing
                   : SameName(file, "Index01.htm") ? kMessageIndexMissing
                                                   : kMessageFileMissing;
  }
  return read;
}

HRESULT CDirMain::BuildDocument() {
  if (!pendingPath_) return S_OK;
  NewDocument();
  return document_->Parse(&stream_);
}

void CDirMain::NewDocument() {
  FreeDocument();
  document_ = std::make_unique<CHtmlParser>();
}

void CDirMain::FreeDocument() {
  // The layout points into the document's elements: it goes first.
  layout_.reset();
  document_.reset();
}

HRESULT CDirMain::LayoutAndRepaint() {
  // Only one layout at a time: the old one goes before the new one is made.
  layout_.reset();
  // Without a panel the document is kept and no layout is made; that counts as success.
  if (document_ == nullptr || ui_ == nullptr || !ui_->IsPanelUp()) return S_OK;
  layout_ = std::make_unique<CPageLayout>(this, ui_->GetPanelWindow(), ui_->Library());
  ctlkit::ComRef<IClassFactory> renderers;
  // Without the UI library's text renderer the page still shows its pictures.
  CoGetClassObject(CLSID_NorvTextRenderer, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, renderers.put_void());
  layout_->Init(renderers.get());
  const RECT view = ui_->GetViewRect();
  layout_->Reset(view.right - view.left, view.bottom - view.top);
  const HRESULT laid = layout_->Layout(document_->Elements());
  // The title is taken from the finished layout and goes into the pending record here, before
  // PresentPage moves that record into the history.
  if (layout_->Title() && pending_) pending_->SetTitle(*layout_->Title());
  ui_->ShowLayout(*layout_);
  ui_->Repaint(false);
  return laid;
}

void CDirMain::UpdateHistoryButtons() {
  if (ui_ != nullptr) ui_->SetHistoryState(HistoryState());
}

HRESULT CDirMain::Print(bool askUser) {
  // A job runs on this thread and lets messages through: Print pressed again waits for it.
  if (!askUser || jobRunning_ || document_ == nullptr) return E_FAIL;
  if (FAILED(printer_.RunPrintDialog())) return E_FAIL;
  jobRunning_ = true;
  // The screen layout makes way for the print layout, whose block ends before Relayout builds the
  // screen one again.
  layout_.reset();
  {
    CPrintLayout print(this, ui_ != nullptr ? ui_->Library() : nullptr);
    ctlkit::ComRef<IClassFactory> renderers;
    CoGetClassObject(CLSID_NorvTextRenderer, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, renderers.put_void());
    long size[2] = {0, 0};
    printer_.GetPageSize(size);
    HelpPrintTarget target{printer_.GetDC(), size[0], size[1], 1.0f, 1.0f};
    printer_.GetScale(&target.scaleX, &target.scaleY);
    print.Init(renderers.get(), target);
    print.Layout(document_->Elements());
    if (print.Title()) printer_.SetDocumentTitle(print.Title()->c_str());
    printer_.SetBackgroundColour(0xFFFFFF);
    printer_.PrintDocument(&print);
  }
  jobRunning_ = false;
  return Relayout();
}

HRESULT CDirMain::Relayout() {
  reported_ = false;
  return LayoutAndRepaint();
}

// A page that can't be read drops the pending record and leaves the old document and layout in
// place, since NewDocument has not run yet.
HelpError CDirMain::PresentPage() {
  const BusyCursor busy(ui_);
  const HRESULT parsed = ParsePage();
  if (FAILED(parsed)) {
    pending_.reset();
    return {lastMessage_, 7, parsed};
  }
  const HRESULT built = BuildDocument();
  if (SUCCEEDED(built)) {
    if (ui_ != nullptr) ui_->DisablePrint(false);
    LayoutAndRepaint();
    if (pending_) {
      history_.Add(std::move(*pending_));
      // A moved-from optional still counts as filled, so it is emptied here; otherwise the next
      // layout would write its title into a spent record.
      pending_.reset();
    }
  }
  UpdateHistoryButtons();
  return kHelpSuccess;
}

HelpError CDirMain::GoIndex() {
  reported_ = false;
  if (FAILED(LoadPage(indexPath_))) return {lastMessage_, 7, E_FAIL};
  return PresentPage();
}

HRESULT CDirMain::ShowRecord(const HelpPageRecord* record) {
  if (record == nullptr) return E_FAIL;
  return ShowHistoryEntry(*record);
}

HRESULT CDirMain::GoHome() { return ShowRecord(history_.First()); }
HRESULT CDirMain::GoBack() { return ShowRecord(history_.Previous()); }
HRESULT CDirMain::GoForward() { return ShowRecord(history_.Next()); }

HRESULT CDirMain::ShowHistoryEntry(const HelpPageRecord& record) {
  const BusyCursor busy(ui_);
  pendingPath_ = record.GetFullPath();
  if (FAILED(ParsePage())) return E_FAIL;
  if (FAILED(BuildDocument())) return E_FAIL;
  LayoutAndRepaint();
  UpdateHistoryButtons();
  return S_OK;
}

HRESULT CDirMain::SetLinkTarget(std::string_view target) {
  linkTarget_ = std::string(target);
  return S_OK;
}

// The document is made straight from the two texts, with no file read and nothing added to the
// history, so the pending path still names the earlier page.
HRESULT CDirMain::ShowMessagePage(std::string_view title, std::string_view text) {
  NewDocument();
  const HRESULT made = document_->MakeMessageDocument(title, text);
  if (SUCCEEDED(made)) LayoutAndRepaint();
  UpdateHistoryButtons();
  return made;
}

}  // namespace help
