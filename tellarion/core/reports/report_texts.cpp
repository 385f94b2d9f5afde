/*
 * Turns a result code into its kind, its log text and the strings of its box, from fixed tables. A
 * lookup goes from the exact code to its facility and then to a general text, so a caller gets
 * something to show for any code. Mail results take a path of their own, because their small
 * numbers overlap with system error numbers. The error tests share one rule, which splits codes by
 * facility before looking at the top bits.
 */
#include "reports/report_texts.h"

#include <utility>

namespace tellarion::reports {
namespace {

// One exact code. `strings` may be empty when `user` names an analysis, which then composes the
// text itself.
struct CodeRow {
  std::uint32_t code;
  const char* log_text;
  std::vector<unsigned> strings;
  UserText user = UserText::kStrings;
};

// Plain system error numbers (not HRESULTs) that the table names.
bool IsSystemErrorNumber(std::uint32_t code) {
  // These are the plain numbers of the code table apart from 0 and 1, which are COM results. A
  // system error added there must be added here too, or its box will be shown as a warning.
  switch (code) {
    case 2: case 3: case 5: case 14: case 32: case 39: case 80: case 110: case 112: case 183:
      return true;
    default:
      return false;
  }
}

// Built on the first call and kept, so references to it stay valid. The search takes the first
// match, so a code should stand here only once. The row for 0xE8100011 has both a string and an
// analysis, because the string is shown while no engine has started.
const std::vector<CodeRow>& CodeTable() {
  static const std::vector<CodeRow> table = {
      {0, "COM Message:  OK", {112}},
      {1, "COM Message:  False", {113}},
      {2, "Microsoft Windows Error:  File not found", {131}},
      {3, "Microsoft Windows Error:  Path not found", {132}},
      {5, "Microsoft Windows Error:  Access denied", {133}},
      {14, "Microsoft Windows Error:  Ran out of memory", {153}},
      {32, "Microsoft Windows Error:  Sharing violation", {134}},
      {39, "Microsoft Windows Error:  Disk full", {137}},
      {112, "Microsoft Windows Error:  Disk full", {137}},
      {80, "Microsoft Windows Error:  File exists", {135}},
      {110, "Microsoft Windows Error:  Open failed", {136}},
      {183, "Microsoft Windows Error:  File already exists", {138}},
      {0x80004001, "COM Error:  Not implemented", {156}},
      {0x80004002, "COM Error:  No interface", {155}},
      {0x80004005, "COM Error:  Fail", {152}},
      {0x80040154, "COM Error:  Class not registered", {157}},
      {0x8007000E, "COM Error:  Ran out of memory", {153}},
      {0x80070057, "COM Error:  Invalid argument", {154}},
      {0xE8100001, "Vireo Error:  GetSystemMetrics failed", {322}},
      {0xE8100002, "Vireo Error:  CreateWindowEx failed", {323}},
      {0xE8100004, "Vireo Error:  UpdateWindow failed", {324}},
      {0xE810000D, "Vireo Error:  Unsupported pixel format", {325}},
      {0xE810000E, "Vireo Error:  No support for high-resolution timer", {326}},
      {0xE810000F, "Vireo Error:  Unsupported CPU speed", {327}},
      {0xE8100010, "Vireo Error:  Unable to allocate globals", {328}},
      {0xE8100011, "Vireo Error:  No usable display modes", {329}, UserText::kDisplayAnalysis},
      {0xE8100013, "Vireo Error:  Non-Pentium CPU", {332}},
      {0xE8100014, "Vireo Error:  Unable to access RDTSC", {333}},
      {0xE8100022, "Vireo Error:  Could not begin audio rendering thread", {334}},
      {0xE8100025, "Vireo Error:  Failed to load picture", {335}},
      {0xE8100027, "Vireo Error:  Given parameters are unsupported", {336}},
      {0xE810002E, "Vireo Error:  ShowWindow failed to show the window", {337}},
      {0xE8100030, "Vireo Error:  Insufficient system memory", {338}},
      {0xE8100033, "Vireo Error:  Unsupported operating system", {339}},
      {0xE8100034, "Vireo Error:  Unable to open VIREO.VXD file", {340}},
      {0xE8100035, "Vireo Error:  Unable to use CPUID", {341}},
      {0xE8100036, "Vireo Error:  DirectX not installed", {342}},
      {0xE8100040, "Vireo Error:  Unsupported DirectX version", {343}},
      {0x68100012, "Vireo Warning:  Bad refresh rates", {}, UserText::kPlayModeAnalysis},
      {0x68100021, "Vireo Warning:  Audio is non-functional due to previous initialization error", {320, 34}},
      {0x6810003B, "Vireo Warning:  Must emulate some display hardware requirements", {73, 74}},
      {0x6810003C, "Vireo Warning:  Display hardware may be too slow to run smoothly", {75, 76}},
      {0x6810003D, "Vireo Warning:  No ideal display modes available", {77, 76}},
      {0x68100041, "Vireo Warning:  Non-standard or interlaced display refresh", {}, UserText::kPlayModeAnalysis},
      {0xE8110000, "Tellarion Error:  Content not found", {641}},
      {0xE8110001, "Tellarion Error:  Missing content file", {642}},
      {0xE8110002, "Tellarion Error:  Invalid content file", {643}},
      {0xE8110003, "Tellarion Error:  CheckAudio failed", {644}},
      {0xE8110004, "Tellarion Error:  Show Type wrong", {645}},
      {0xE8110006, "Tellarion Error:  Show Major Version high", {647}},
      {0xE811000E, "Tellarion Packager Error:  SelfOpener.bin file not found", {720}},
      {0xE811000F, "Tellarion Packager Error:  Error scanning archive", {721}},
      {0xE8110010, "Tellarion Packager Error:  Error opening file", {722}},
      {0xE8110011, "Tellarion Packager Error:  Error scanning file", {723}},
      {0xE8110012, "Tellarion Packager Error:  Error compressing file", {724}},
      {0xE8110013, "Tellarion Packager Error:  Error writing file", {725}},
      {0xE8110014, "Tellarion Packager Error:  MAPI not installed", {727, 728, 729, 730}},
      {0xE8110015, "Tellarion Packager Error:  Unable to build archive", {731}},
      {0x68110001, "Tellarion Warning:  Show Minor Version high", {514}},
      {0x68110003, "Tellarion Packager Warning:  Missing content", {515}},
  };
  return table;
}

// `facility` is a code masked with 0x1FFF0000, so it has neither the top three bits nor the low
// 16; a row with other bits set would never match.
struct FacilityRow {
  std::uint32_t facility;
  const char* log_text;
  std::vector<unsigned> strings;
};

const std::vector<FacilityRow>& FacilityTable() {
  static const std::vector<FacilityRow> table = {
      {0x00000000, "Microsoft error", {145, 129, 34}},
      {0x00010000, "Microsoft RPC error", {140, 129, 34}},
      {0x00020000, "Microsoft Dispatch error", {148, 129, 34}},
      {0x00030000, "Microsoft Storage error", {139, 129, 34}},
      {0x00040000, "Microsoft ITF error", {147, 129, 34}},
      {0x00070000, "Microsoft Win32 error", {142, 129, 34}},
      {0x00080000, "Microsoft Windows error", {130, 129, 34}},
      {0x00090000, "Microsoft SSPI error", {141, 129, 34}},
      {0x000A0000, "Microsoft Control error", {144, 129, 34}},
      {0x000B0000, "Microsoft CERT error", {149, 129, 34}},
      {0x000C0000, "Microsoft Internet error", {146, 129, 34}},
      {0x08100000, "Vireo Error", {320, 34}},
      {0x08110000, "Tellarion Error", {640, 34}},
      {0x08200000, "VSQ Error", {256, 34}},
      {0x08760000, "Microsoft DirectDraw error", {150, 34}},
      {0x08780000, "Microsoft DirectSound error", {151, 34}},
  };
  return table;
}

// Indexed by the mail result itself. The nulls at 0 and 7 keep later entries in their places: 0 is
// success and is handled apart, and 7 has no text.
constexpr const char* kMailTexts[27] = {
    nullptr, "User abort", "Failure", "Login failure", "Disk full", "Insufficient memory", "Access denied",
    nullptr, "Too many sessions", "Too many files", "Too many recipients", "Attachment not found",
    "Attachment open failure", "Attachment write failure", "Unknown recipient", "Bad recipient type",
    "No messages", "Invalid message", "Text too large", "Invalid session", "Type not supported",
    "Ambiguous recipient", "Message in use", "Network failure", "Invalid edit fields", "Invalid recipients",
    "Not supported"};

// A result of 7 or above 26 leaves log_text empty, and ReportErrorNow then writes no text line for
// it.
CodeTexts MailTexts(std::uint32_t code) {
  CodeTexts texts;
  if (code == 0) {
    texts.log_text = "MAPI Success:  Success";
    texts.strings = {172};
  } else if (code <= 26 && kMailTexts[code] != nullptr) {
    texts.log_text = std::string("MAPI Error:  ") + kMailTexts[code];
    // The string numbers run on without a gap although code 7 has none: 6 gives 174 + 6 - 1 = 179,
    // and 8 gives 172 + 8 = 180.
    texts.strings = {173, code <= 6 ? 174 + code - 1 : 172 + code};
  } else {
    // No text of its own: the box still says the message was not sent.
    texts.strings = {173};
  }
  return texts;
}

}  // namespace

// For mail every result but 0 is an error, whatever its top bits are.
bool IsError(std::uint32_t code, bool is_mail) {
  if (is_mail) return code != 0;
  // Facilities above 0x08000000 need both top bits set to count as errors. 0xE8110001 and
  // 0x68110001 both mask to 0x08110000, but only the first reaches 0xC0000000. A code such as
  // 0x80070057 masks to 0x00070000 and falls to the usual sign-bit test below.
  if ((code & 0x1FFF0000) > 0x08000000) return code >= 0xC0000000;
  return (code & 0x80000000) != 0;
}

// Widens the error rule for boxes only: 5 has no top bit set, so IsError is false for it, yet its
// box is an error box. In a mail result the small numbers are already errors by the other rule.
bool IsErrorBox(std::uint32_t code, bool is_mail) {
  return IsError(code, is_mail) || (!is_mail && IsSystemErrorNumber(code));
}

// "Warning" is reached only by facilities above 0x08000000, since in the others the sign bit
// already makes an error. 0x68110001 is above 0x40000000 and gives "Information". Mail results
// give either "Error" or "Success".
const char* KindText(std::uint32_t code, bool is_mail) {
  if (IsError(code, is_mail) || code >= 0xC0000000) return "Error";
  if (code >= 0x80000000) return "Warning";
  if (code >= 0x40000000) return "Information";
  return "Success";
}

CodeTexts TextsFor(std::uint32_t code, bool is_mail) {
  // Must come before the table: 2 is a general failure as a mail result but a missing file as a
  // system error.
  if (is_mail) return MailTexts(code);
  for (const CodeRow& row : CodeTable())
    if (row.code == code) return CodeTexts{row.log_text, row.strings, row.user};
  // Drops the top three bits, so errors and warnings of one facility share a row. An unlisted
  // 0x8007001F masks to 0x00070000 and gets the Win32 text, and an unlisted small number such as 7
  // masks to 0 and gets the first row.
  std::uint32_t facility = code & 0x1FFF0000;
  for (const FacilityRow& row : FacilityTable())
    if (row.facility == facility) return CodeTexts{row.log_text, row.strings, UserText::kStrings};
  // Reached when neither table knows the code, for example with facility 0x00050000.
  return CodeTexts{"Error", {128, 34}, UserText::kStrings};
}

}  // namespace tellarion::reports
