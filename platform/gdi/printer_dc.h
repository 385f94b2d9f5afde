// Printers: the device contexts that print, and the printers there are to choose from.
#pragma once

#include <string>
#include <vector>

#include "gdi/paper.h"
#include "win/gdi.h"

namespace norv::gdi {

// A printer DC for a printer choice: "pdf:PATH" writes the document to PATH (a host path), "lp"
// or "lp:QUEUE" hands it to CUPS, with pages of the paper as it lies. Null for anything else.
HDC make_printer_dc(const std::string& choice, const PaperChoice& paper);

// The CUPS queues `lpstat` reports, the system's default first; empty without CUPS.
std::vector<std::string> printer_queues();

}  // namespace norv::gdi
