// The papers the layer's printers print on: A4, Letter, Legal and A5, each portrait or landscape;
// which one a printer starts with (the locale's paper, else the printing system's default); and
// the paper a DEVMODEA record names.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "win/devmode.h"
#include "win/types.h"

namespace norv::gdi {

struct Paper {
  std::int16_t id;         // DMPAPER_
  const char* name;        // as the dialogs show it
  int width;               // tenths of a millimetre, portrait
  int height;
  bool metric;             // measured in millimetres (else in inches)
  const char* cups_media;  // the media name the printing system knows it by
};

struct PaperChoice {
  std::int16_t paper = DMPAPER_A4;
  bool landscape = false;
};

// The papers, in the order the dialogs list them.
std::span<const Paper> papers();
// The paper of a DMPAPER_ id, or null for one the printers do not offer.
const Paper* find_paper(std::int16_t id);

// The paper of the locale's paper settings (LC_ALL, else LC_PAPER, else LANG), when they name a
// place; nothing for the C locale or none.
std::optional<std::int16_t> locale_paper();
// The printing system's default media (`lpoptions`), when it names one of the papers.
std::optional<std::int16_t> printing_system_paper();
// The paper a printer starts with: the locale's, else the printing system's default, else A4;
// portrait.
PaperChoice default_paper();

// What a mode record says of the paper (its DM_PAPERSIZE and DM_ORIENTATION fields), the rest
// taken from `fallback`; a paper the printers do not offer keeps the fallback's.
PaperChoice paper_of_mode(const DEVMODEA* mode, PaperChoice fallback);
// A mode record naming the paper (size, orientation, length and width).
void describe_paper(const PaperChoice& choice, DEVMODEA* mode);

// The paper's size as it lies (landscape: the long side across), in tenths of a millimetre.
SIZE paper_extent(const PaperChoice& choice);
// The paper's name with its size, as the dialogs list it ("A4, 210 x 297 mm").
std::string paper_label(const Paper& paper);

}  // namespace norv::gdi
