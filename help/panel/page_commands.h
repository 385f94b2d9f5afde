// What the help panel's buttons ask of the page directory: Back, Forward, Home and Index move
// through the pages, Print prints the shown one and Cancel stops a running job.
#pragma once

#include "help/help_server.h"
#include "win/types.h"

namespace help {

class HelpPageCommands {
 public:
  virtual ~HelpPageCommands() = default;

  virtual HRESULT GoBack() = 0;
  virtual HRESULT GoForward() = 0;
  virtual HRESULT GoHome() = 0;
  virtual HelpError GoIndex() = 0;
  // Prints the shown page on the printer the user chooses (only when `askUser`).
  virtual HRESULT Print(bool askUser) = 0;
  // Stops a running print job at its next page.
  virtual void CancelPrinting() = 0;
};

}  // namespace help
