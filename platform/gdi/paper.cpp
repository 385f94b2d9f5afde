// The printers' papers and the default one.
#include "gdi/paper.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "gdi/print_tool.h"

namespace norv::gdi {
namespace {

// Sizes are portrait, in tenths of a millimetre, so 2159 is 8.5 inches. A4 must stay first, since
// paper_extent falls back to the front entry.
constexpr std::array<Paper, 4> kPapers{{
    {DMPAPER_A4, "A4", 2100, 2970, true, "A4"},
    {DMPAPER_LETTER, "Letter", 2159, 2794, false, "Letter"},
    {DMPAPER_LEGAL, "Legal", 2159, 3556, false, "Legal"},
    {DMPAPER_A5, "A5", 1480, 2100, true, "A5"},
}};

// The places whose locales print on Letter; everywhere else A4 is the paper.
constexpr const char* kLetterTerritories[] = {"US", "CA", "MX", "PH", "CL", "CO", "CR", "GT",
                                              "NI", "PA", "PR", "SV", "VE", "DO"};

// The paper of a size in whole millimetres, either way round.
std::optional<std::int16_t> paper_of_millimetres(int width, int height) {
  // The table is portrait, so the shorter side is made the width before comparing.
  if (width > height) std::swap(width, height);
  // A difference of 10 tenths, one millimetre, is allowed because the input is rounded: Letter as
  // 216 x 279 gives 2160 x 2790 against 2159 x 2794.
  for (const Paper& paper : kPapers)
    if (std::abs(paper.width - width * 10) <= 10 && std::abs(paper.height - height * 10) <= 10) return paper.id;
  return std::nullopt;
}

std::string lower(std::string text) {
  // The cast is needed because tolower is undefined for negative char values other than EOF.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A media name as the printing system writes it ("a4", "iso_a4_210x297mm", "Letter",
// "na_letter_8.5x11in").
std::optional<std::int16_t> paper_of_media(const std::string& media) {
  const std::string name = lower(media);
  struct Known {
    const char* name;
    std::int16_t paper;
  };
  constexpr Known kKnown[] = {{"a4", DMPAPER_A4},         {"iso_a4_210x297mm", DMPAPER_A4},
                              {"letter", DMPAPER_LETTER}, {"na_letter_8.5x11in", DMPAPER_LETTER},
                              {"legal", DMPAPER_LEGAL},   {"na_legal_8.5x14in", DMPAPER_LEGAL},
                              {"a5", DMPAPER_A5},         {"iso_a5_148x210mm", DMPAPER_A5}};
  for (const Known& known : kKnown)
    if (name == known.name) return known.paper;
  return std::nullopt;
}

// What `lpoptions` prints (the default destination's options); empty when it cannot run or fails.
std::string lpoptions() { return print_tool_output({"lpoptions"}); }

// The locale name the paper follows, as the C library chooses it: LC_ALL, LC_PAPER, LANG.
std::string paper_locale_name() {
  // A variable set to the empty string counts as unset, so the next one is tried.
  for (const char* variable : {"LC_ALL", "LC_PAPER", "LANG"})
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') return value;
  return {};
}

}  // namespace

std::span<const Paper> papers() { return kPapers; }

// The pointer leads into the constant table, so it stays valid and the caller does not free it.
const Paper* find_paper(std::int16_t id) {
  for (const Paper& paper : kPapers)
    if (paper.id == id) return &paper;
  return nullptr;
}

std::optional<std::int16_t> locale_paper() {
  const std::string name = paper_locale_name();
  // These locales name no place. Returning nothing lets default_paper go on to ask the printing
  // system.
  if (name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.")) return std::nullopt;
  // An installed locale says its paper itself.
  if (locale_t locale = newlocale(LC_PAPER_MASK, name.c_str(), locale_t(nullptr))) {
    // For these two items the C library returns the number itself in place of a pointer, so the
    // result is converted and must not be dereferenced.
    const auto height = int(reinterpret_cast<std::intptr_t>(nl_langinfo_l(_NL_PAPER_HEIGHT, locale)));
    const auto width = int(reinterpret_cast<std::intptr_t>(nl_langinfo_l(_NL_PAPER_WIDTH, locale)));
    freelocale(locale);
    // A size that matches none of the papers falls through to the territory test below.
    if (auto paper = paper_of_millimetres(width, height)) return paper;
  }
  // One that is not installed is known by its place: "en_US.UTF-8" is in the United States.
  const std::size_t underscore = name.find('_');
  if (underscore == std::string::npos) return std::nullopt;
  // In "en_US.UTF-8" the underscore is at 2, so the two characters from 3 on are "US".
  const std::string territory = name.substr(underscore + 1, 2);
  for (const char* letter : kLetterTerritories)
    if (territory == letter) return DMPAPER_LETTER;
  // Any other two-character territory starting with a capital means A4, as "DE" does; a name like
  // "de_" yields nothing.
  return territory.size() == 2 && std::isupper(static_cast<unsigned char>(territory[0])) ? std::optional(DMPAPER_A4)
                                                                                          : std::nullopt;
}

std::optional<std::int16_t> printing_system_paper() {
  std::istringstream options(lpoptions());
  for (std::string option; options >> option;) {
    const std::size_t equals = option.find('=');
    // Words without an equals sign, such as a destination's name, are not options.
    if (equals == std::string::npos) continue;
    const std::string key = lower(option.substr(0, equals));
    if (key != "media" && key != "pagesize") continue;
    // "media=a4,tray1": the size comes first.
    std::string value = option.substr(equals + 1);
    // Without a comma, find returns npos and the whole value is kept.
    value = value.substr(0, value.find(','));
    // An unknown media name does not end the search; a later option may still name a paper.
    if (auto paper = paper_of_media(value)) return paper;
  }
  return std::nullopt;
}

PaperChoice default_paper() {
  PaperChoice choice;
  // The locale comes first, so lpoptions runs only when the locale gives no paper. If neither
  // does, the A4 portrait defaults of PaperChoice stand.
  if (auto paper = locale_paper()) {
    choice.paper = *paper;
  } else if (auto system = printing_system_paper()) {
    choice.paper = *system;
  }
  return choice;
}

// The by-value fallback is the working copy: only fields flagged in dmFields and holding a known
// value overwrite it, so an unknown orientation keeps the fallback's.
PaperChoice paper_of_mode(const DEVMODEA* mode, PaperChoice fallback) {
  if (mode == nullptr) return fallback;
  if ((mode->dmFields & DM_PAPERSIZE) && find_paper(mode->dmPaperSize) != nullptr) fallback.paper = mode->dmPaperSize;
  if (mode->dmFields & DM_ORIENTATION) {
    if (mode->dmOrientation == DMORIENT_LANDSCAPE) fallback.landscape = true;
    if (mode->dmOrientation == DMORIENT_PORTRAIT) fallback.landscape = false;
  }
  return fallback;
}

void describe_paper(const PaperChoice& choice, DEVMODEA* mode) {
  const Paper* paper = find_paper(choice.paper);
  if (mode == nullptr || paper == nullptr) return;
  mode->dmSize = sizeof(DEVMODEA);
  // The flags are added to those already set, so other settings in the record stay in force.
  mode->dmFields |= DM_PAPERSIZE | DM_ORIENTATION | DM_PAPERLENGTH | DM_PAPERWIDTH;
  mode->dmPaperSize = paper->id;
  mode->dmOrientation = choice.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  // Length and width stay the portrait measures even for landscape; dmOrientation alone carries
  // the turn.
  mode->dmPaperLength = std::int16_t(paper->height);
  mode->dmPaperWidth = std::int16_t(paper->width);
  std::snprintf(reinterpret_cast<char*>(mode->dmFormName), sizeof mode->dmFormName, "%s", paper->name);
}

SIZE paper_extent(const PaperChoice& choice) {
  const Paper* paper = find_paper(choice.paper);
  if (paper == nullptr) paper = &kPapers.front();
  // Landscape A4 gives 2970 x 2100.
  return choice.landscape ? SIZE{paper->height, paper->width} : SIZE{paper->width, paper->height};
}

std::string paper_label(const Paper& paper) {
  char text[64];
  if (paper.metric) {
    std::snprintf(text, sizeof text, "%s, %d x %d mm", paper.name, paper.width / 10, paper.height / 10);
  } else {
    // An inch is 254 tenths of a millimetre, and %g drops trailing zeros: 2159 and 2794 print as
    // "8.5 x 11 in".
    std::snprintf(text, sizeof text, "%s, %g x %g in", paper.name, paper.width / 254.0, paper.height / 254.0);
  }
  return text;
}

}  // namespace norv::gdi
