// What the help panel asks of the page directory, besides what its buttons, its page view and
// the page's links ask: a page posted by a link or dropped on the view is shown, a new size lays
// the page out again, and a VIEW or PROG link's target is started only when the shown page came
// from the help content. The panel knows the directory only through this; the directory serves
// it.
#pragma once

#include <optional>
#include <string>

#include "directory/page_record.h"
#include "display/link_host.h"
#include "help/help_server.h"
#include "panel/page_commands.h"
#include "view/layout_source.h"
#include "win/types.h"

namespace help {

class HelpPrintControl;

class HelpPanelDirectory : public HelpLinkHost, public HelpPageCommands, public HelpLayoutSource {
 public:
  // Reads, lays out and shows the pending page and adds it to the history.
  virtual HelpError PresentPage() = 0;
  // Lays the shown page out afresh for the page view.
  virtual HRESULT Relayout() = 0;
  // The Print and Cancel buttons that follow a print job.
  virtual void SetPrintControl(HelpPrintControl* control) = 0;
  // The page the history shows; null before the first.
  virtual const HelpPageRecord* ShownPage() const = 0;
  // The target the last VIEW or PROG link left.
  virtual const std::optional<std::string>& LinkTarget() const = 0;
};

}  // namespace help
