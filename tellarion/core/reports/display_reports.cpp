// The reports of the engine's display analysis: why the display cannot be used at all, and what
// is wrong with the chosen play mode.
#include <bit>
#include <cstdio>
#include <string>

#include "reports/report_format.h"
#include "reports/report_texts.h"
#include "tellarion/program_base.h"
#include "tellarion/result_codes.h"
#include "tellarion/tellarion_show.h"
#include "win/user_constants.h"

namespace tellarion {
namespace {

// One row ties a group of failure bits to the result code and the string identifier used when a
// single bit of that group is set.
struct SingleFlag {
  std::uint32_t flags;
  std::uint32_t code;
  unsigned text;
};

// No bit stands in two rows, so a lone flag matches one row at most and the order of the rows does
// not matter. A new bit must go into one row here and into the matching group test for several
// flags below.
constexpr SingleFlag kSingleFlags[] = {
    {0x1 | 0x2 | 0x4 | 0x8 | 0x80 | 0x100 | 0x2000 | 0x4000 | 0x10000, codes::kDisplayDriverProblem, 481},
    {0x10 | 0x20 | 0x40, codes::kDisplayFeaturesMissing, 482},
    {0x200 | 0x400, codes::kDisplayUnsupported, 484},
    {0x800, codes::kDisplayVideoMemory, 483},
    {0x1000, codes::kDisplaySystemAndVideoMemory, 485},
    {0x8000, codes::kDisplaySystemMemory, 486},
};

// A single flag the table does not name still gets a general text.
constexpr unsigned kGeneralInitialisationError = 321;

}  // namespace

// Returns true on every path; what was found is left in last_result_, which stays untouched when
// there is no show or no flag.
bool ProgramBase::ReportDisplayInitFailure() {
  if (show_ == nullptr) return true;
  std::uint32_t flags = show_->GetModeSummary(0).failure_flags;
  // The flags of mode 0 take precedence. Modes 1 and 2 are read, and merged, only when mode 0 has
  // none.
  if (flags == 0) flags = show_->GetModeSummary(1).failure_flags | show_->GetModeSummary(2).failure_flags;
  if (flags == 0) return true;
  std::string body;
  // Counts bits, not groups: 0x3 has two bits of the same group and still takes the branch for
  // several problems, where it adds the single paragraph 488.
  if (std::popcount(flags) == 1) {
    last_result_ = HRESULT(codes::kDisplayDriverProblem);
    body = LoadText(kGeneralInitialisationError);
    for (const SingleFlag& row : kSingleFlags) {
      if (flags & row.flags) {
        last_result_ = HRESULT(row.code);
        body = LoadText(row.text);
      }
    }
  } else {
    last_result_ = HRESULT(codes::kDisplaySeveral);
    body = LoadText(487);
    auto add = [&](unsigned id) { body += "\n\n" + LoadText(id); };
    // The two masks together cover the same bits as the first row of the table. Flags 0x810, for
    // example, skip this line and give text 487 followed by paragraphs 489 and 490.
    if ((flags & 0x8F) || (flags & 0x16100)) add(488);
    if (flags & 0x70) add(489);
    if (flags & 0x800) add(490);
    if (flags & 0x600) add(491);
    if (flags & 0x1000) add(492);
    if (flags & 0x8000) add(493);
  }
  PrepareForBox();
  ShowBox(body, LoadText(reports::kErrorTitle), 0x4010);
  return true;
}

// Returns false only when `ask` is set, boxes are enabled and the user answers No. Without a show,
// with a mode outside 0 to 2 or with no problem found, it returns true and leaves no trace.
bool ProgramBase::ReportPlayModeWarnings(std::int32_t play_mode, bool ask) {
  if (show_ == nullptr || play_mode < 0 || play_mode > 2) return true;
  const ModeSummary& mode = show_->GetModeSummary(play_mode);
  // These two bits tell of abilities, so a clear bit is the problem: flags 0x6 pass both tests,
  // and 0x2 alone counts as slow.
  const bool emulation = (mode.flags & 0x2) == 0;
  const bool slow = (mode.flags & 0x4) == 0;
  // Types 2 to 4 raise no warning. Type 6 is reported as non-standard and any other value as a bad
  // rate, so refresh adds one problem at most and just one of the last two rows of the list can be
  // present.
  const bool refresh = mode.refresh_type < 2 || mode.refresh_type > 4;
  const bool non_standard = refresh && mode.refresh_type == 6;
  const int problems = int(emulation) + int(slow) + int(refresh);
  if (problems == 0) return true;

  auto log_line = [this](const std::string& line) {
    if (logging_level_ > 0) AppendLogLine(line);
  };
  char head[64];
  std::snprintf(head, sizeof head, "PlayMode Warnings:  640x480x%d", mode.bits_per_pixel);
  log_line(head);
  engine_ready_ = false;
  if (reporting_level_ > 0 && full_screen_window_ != nullptr) PrepareForBox();

  // `single` holds the strings used when this is the only problem, `item` those of its paragraph
  // when there are several. Emulation alone joins 73 and 74; with a slow display the body is 82,
  // then 83 and 84, then 85.
  struct Problem {
    bool present;
    std::uint32_t code;
    const char* log_text;
    std::vector<unsigned> single;
    std::vector<unsigned> item;
  };
  const Problem list[] = {
      {emulation, codes::kEngineEmulation, "    Vireo Warning:  Must emulate some display hardware requirements",
       {73, 74}, {83, 84}},
      {slow, codes::kEngineSlow, "    Vireo Warning:  Display hardware may be too slow to run smoothly", {75, 76}, {85}},
      {refresh && non_standard, codes::kNonStandardRefresh, "    Vireo Warning:  Non-standard or interlaced display refresh",
       {78, 79, 80, 81}, {88, 89}},
      {refresh && !non_standard, codes::kEngineBadRefresh, "    Vireo Warning:  Bad refresh rates", {65, 66, 67, 68},
       {86, 87}},
  };
  std::string body;
  if (problems == 1) {
    for (const Problem& problem : list) {
      if (!problem.present) continue;
      last_result_ = HRESULT(problem.code);
      log_line(problem.log_text);
      if (reporting_level_ > 0)
        for (unsigned id : problem.single) body += LoadText(id);
    }
  } else {
    last_result_ = HRESULT(codes::kSeveralPlayModeProblems);
    body = LoadText(82);
    for (const Problem& problem : list) {
      if (!problem.present) continue;
      log_line(problem.log_text);
      body += "\n\n";
      for (unsigned id : problem.item) body += LoadText(id);
    }
  }
  // Logging and last_result_ are done by now, so switching the boxes off loses only the box.
  if (reporting_level_ <= 0) return true;
  std::string mode_name = LoadText(reports::kPlayModeNames + unsigned(play_mode));
  // Filled before the question is added, because only the first "%s" of a text is replaced and the
  // question needs its own filled separately.
  body = reports::FillPlaceholders(body, mode_name, mode.refresh_rate);
  std::string title = LoadText(reports::kWarningTitle);
  if (ask) {
    body += reports::FillPlaceholders(LoadText(reports::kUseAnyway), mode_name, 0.0);
    return ShowBox(body, title, 0x4034) != IDNO;
  }
  ShowBox(body, title, 0x4030);
  return true;
}

}  // namespace tellarion
