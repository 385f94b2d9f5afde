/*
 * Parses a string of named options and writes each value into the shared engine state as soon as
 * it is read. CommandLine runs the loop: Reader cuts out a name, FindOption turns it into an
 * index, and Store converts the value by its kind and assigns it. That index ties the name table,
 * the Option enum and the kind table together, so the three must stay in the same order. Options
 * take effect from left to right, and the first bad one ends the reading. Two options also call
 * hooks that are installed separately through SetOptionHooks.
 */
#include "base/option_string.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/diagnostics.h"
#include "base/vireo_state.h"
#include "vireo/vireo_codes.h"

namespace vireo {
namespace {

constexpr const char* kModule = "State";

// Decides how Store reads and checks a value. None marks an option that takes no value at all.
enum class Kind { Integer, Boolean, Float, String, PriorityClass, ThreadPriority, None };

// The position of each enumerator is its index in kKinds and must equal (id - 1) / 2 of its two
// rows in kVireoOptions. A new option therefore needs an entry at the same place in all three.
enum class Option {
  DebugFlipViaColor0,
  DebugFlipViaBlit,
  Disable256Color,
  DisableHighColor,
  PriorityClass,
  PriorityRender,
  PriorityBusy,
  PriorityAudioLow,
  PriorityAudioHigh,
  PrintStatus,
  EnableStatusPrints,
  MinSkipFlipFields,
  MinSkipEffectsFields,
  SysMemBuffers,
  Version,
  DisableShowCursor,
  ErrorTest,
  OldFadeSpeed,
  DebugFxSpeed,
  LocalDllSuffix,
  ForceWaitMode,
};

struct OptionName {
  const char* name;
  int id;  // long names odd, their short names the next even number
};

// VireoOptions: 21 options, each under its long and its short name.
constexpr OptionName kVireoOptions[] = {
    {"DEBUGFLIPVIACOLOR0", 1},    {"/FC", 2},      {"DEBUGFLIPVIABLIT", 3},      {"/FB", 4},
    {"DISABLE256COLOR", 5},       {"/DL", 6},      {"DISABLEHIGHCOLOR", 7},      {"/DH", 8},
    {"FXPRIORITYCLASS", 9},       {"/PC", 10},     {"FXPRIORITYRENDER", 11},     {"/PR", 12},
    {"FXPRIORITYBUSY", 13},       {"/PB", 14},     {"FXPRIORITYAUDIOLOW", 15},   {"/PAL", 16},
    {"FXPRIORITYAUDIOHIGH", 17},  {"/PAH", 18},    {"PRINTSTATUS", 19},          {"/STATUS", 20},
    {"ENABLESTATUSPRINTS", 21},   {"/ESP", 22},    {"MINSKIPFLIPFIELDS", 23},    {"/MSF", 24},
    {"MINSKIPEFFECTSFIELDS", 25}, {"/MSE", 26},    {"SYSMEMBUFFERS", 27},        {"/SYS", 28},
    {"VERSION", 29},              {"/VER", 30},    {"DISABLESHOWCURSOR", 31},    {"/DSC", 32},
    {"ERRORTEST", 33},            {"/ET", 34},     {"OLDFADESPEED", 35},         {"/OFS", 36},
    {"DEBUGFXSPEED", 37},         {"/FXS", 38},    {"LOCALDLLSUFFIX", 39},       {"/LDS", 40},
    {"FORCEWAITMODE", 41},        {"/FWM", 42},    {nullptr, 0},
};

// One entry for each Option, in enum order: entry 4 is PriorityClass, the kind of FXPRIORITYCLASS.
constexpr Kind kKinds[] = {
    Kind::Integer,  Kind::Boolean,        Kind::Boolean,        Kind::Boolean,        Kind::PriorityClass,
    Kind::ThreadPriority, Kind::ThreadPriority, Kind::ThreadPriority, Kind::ThreadPriority, Kind::None,
    Kind::Boolean,  Kind::Integer,        Kind::Integer,        Kind::Boolean,        Kind::Float,
    Kind::Boolean,  Kind::Integer,        Kind::Boolean,        Kind::Boolean,        Kind::String,
    Kind::Integer,
};
// The name table has two rows for each option and a closing null row, so 43 / 2 rounds down to 21.
// This checks the count but not the order.
static_assert(std::size(kKinds) == std::size(kVireoOptions) / 2);

// The option value is an index into this table, not the class itself: "/PC 2" selects 128.
constexpr std::uint32_t kPriorityClasses[] = {64, 32, 128, 256};  // idle, normal, high, realtime
// Indexed by the option value 0 to 6, so 3 means normal priority, 0.
constexpr int kThreadPriorities[] = {-15, -2, -1, 0, 1, 2, 15};

OptionHooks g_hooks;

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
// A backslash parts options just as white space does, but a slash does not: "/FC1/FB1" is read as
// a single name.
bool IsSeparator(char c) { return IsSpace(c) || c == '\\'; }

// Reads through the option string.
class Reader {
 public:
  // Keeps only a view, so the option string must outlive the reader and the tokens cut from it.
  explicit Reader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return at_ >= text_.size(); }

  void SkipSeparators() {
    while (!AtEnd() && IsSeparator(text_[at_])) ++at_;
  }

  // Ends at white space, '=' or a backslash without consuming it. After SkipSeparators the token
  // is empty only when the next character is '=' or the text has ended.
  std::string_view Token() {
    const std::size_t start = at_;
    while (!AtEnd() && !IsSpace(text_[at_]) && text_[at_] != '=' && text_[at_] != '\\') ++at_;
    return text_.substr(start, at_ - start);
  }

  // Makes "X=2", "X = 2" and "X 2" equivalent. It also crosses the gap to the next option, so in
  // "/FC /FB 1" the value of /FC starts at "/FB" and is rejected as a number.
  void SkipToValue() {
    while (!AtEnd() && (text_[at_] == '=' || IsSpace(text_[at_]))) ++at_;
  }

  // The rest of a value's characters, up to white space or a backslash.
  void SkipValueRest() {
    while (!AtEnd() && !IsSeparator(text_[at_])) ++at_;
  }

  bool Integer(long& value) {
    // strtol needs a terminating zero, which a view does not promise, hence the copy.
    const std::string rest(text_.substr(at_));
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    const long number = std::strtol(rest.c_str(), &end, 10);
    // The explicit bounds matter where long has 64 bits; they make the later cast to int lossless.
    // On failure neither the position nor the value changes.
    if (end == rest.c_str() || errno == ERANGE || number < INT32_MIN || number > INT32_MAX) return false;
    at_ += static_cast<std::size_t>(end - rest.c_str());
    value = number;
    return true;
  }

  bool Float(double& value) {
    const std::string rest(text_.substr(at_));
    char* end = nullptr;
    const double number = std::strtod(rest.c_str(), &end);
    // Overflow gives infinity, and strtod also accepts "inf" and "nan"; the finite test rejects
    // them all.
    if (end == rest.c_str() || !std::isfinite(number)) return false;
    at_ += static_cast<std::size_t>(end - rest.c_str());
    value = number;
    return true;
  }

  bool String(std::string& value) {
    if (AtEnd()) return false;
    if (text_[at_] == '"') {
      ++at_;
      // A quote without its partner ends at the end of the string.
      const std::size_t close = text_.find('"', at_);
      const std::size_t end = close == std::string_view::npos ? text_.size() : close;
      value = std::string(text_.substr(at_, end - at_));
      at_ = close == std::string_view::npos ? end : end + 1;
      return true;
    }
    // An unquoted string runs to white space only, so unlike a name it may contain backslashes.
    const std::size_t start = at_;
    while (!AtEnd() && !IsSpace(text_[at_])) ++at_;
    value = std::string(text_.substr(start, at_ - start));
    return true;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// Only a copy of the token is put in upper case. Both names give the same index: ids 9 and 10 each
// yield 4.
int FindOption(std::string_view token) {
  std::string upper(token);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const OptionName* entry = kVireoOptions; entry->name != nullptr; ++entry)
    if (upper == entry->name) return (entry->id - 1) / 2;
  return -1;
}

// Works in two steps: the first switch converts and checks by kind, the second assigns by option.
// A rejected value leaves the option's old setting in place.
HRESULT Store(VireoState& state, Option option, Reader& reader) {
  const Kind kind = kKinds[static_cast<int>(option)];
  long number = 0;
  double real = 0;
  std::string text;
  switch (kind) {
    case Kind::None:
      break;
    case Kind::Integer:
    case Kind::Boolean:
      if (!reader.Integer(number)) return Report(VIREO_E_BAD_OPTION_VALUE, kModule, __LINE__);
      if (kind == Kind::Boolean) number = number != 0 ? 1 : 0;
      break;
    case Kind::PriorityClass:
      // The index is only checked here; the table lookup happens at the assignment, whereas thread
      // priorities are translated at once.
      if (!reader.Integer(number) || number < 0 || number >= static_cast<long>(std::size(kPriorityClasses)))
        return Report(VIREO_E_BAD_OPTION_VALUE, kModule, __LINE__);
      break;
    case Kind::ThreadPriority:
      if (!reader.Integer(number) || number < 0 || number >= static_cast<long>(std::size(kThreadPriorities)))
        return Report(VIREO_E_BAD_OPTION_VALUE, kModule, __LINE__);
      number = kThreadPriorities[number];
      break;
    case Kind::Float:
      if (!reader.Float(real)) return Report(VIREO_E_BAD_OPTION_VALUE, kModule, __LINE__);
      break;
    case Kind::String:
      if (!reader.String(text)) return Report(VIREO_E_BAD_OPTION_VALUE, kModule, __LINE__);
      break;
  }
  const int value = static_cast<int>(number);
  switch (option) {
    case Option::DebugFlipViaColor0: state.debugFlipViaColor0 = value; break;
    case Option::DebugFlipViaBlit: state.debugFlipViaBlit = value; break;
    case Option::Disable256Color: state.disable256Color = value; break;
    case Option::DisableHighColor: state.disableHighColor = value; break;
    case Option::PriorityClass: state.priorityClass = kPriorityClasses[number]; break;
    case Option::PriorityRender: state.renderPriority = value; break;
    case Option::PriorityBusy: state.busyPriority = value; break;
    case Option::PriorityAudioLow: state.audioLowPriority = value; break;
    case Option::PriorityAudioHigh: state.audioHighPriority = value; break;
    case Option::PrintStatus:
      // The report depends on the state at this moment, so "/ESP 1" has to come before "/STATUS"
      // unless printing is already on.
      if (state.enableStatusPrints && g_hooks.printStatus != nullptr) g_hooks.printStatus();
      break;
    case Option::EnableStatusPrints: state.enableStatusPrints = value; break;
    case Option::MinSkipFlipFields: state.minSkipFlipFields = value; break;
    case Option::MinSkipEffectsFields: state.minSkipEffectsFields = value; break;
    case Option::SysMemBuffers: state.sysMemBuffers = value; break;
    case Option::Version: {
      // The upper bound is 2^32, which keeps the whole part within the unsigned 32-bit field.
      if (real < 0 || real >= 4294967296.0) return Report(VIREO_E_BAD_OPTION_VALUE, kModule, __LINE__);
      const double whole = std::floor(real);
      state.versionMajor = static_cast<std::uint32_t>(whole);
      // Thousandths become the minor number: 1.001 gives 1 and 1, and 2.5 gives 2 and 500.
      // Rounding is needed because 1.001 - 1 comes out slightly below 0.001, and truncation would
      // give 0.
      state.versionMinor = static_cast<int>(std::lround((real - whole) * 1000.0));
      break;
    }
    case Option::DisableShowCursor: DisableShowCursor().store(value); break;
    case Option::ErrorTest: state.errorTest = value; break;
    case Option::OldFadeSpeed: state.oldFadeSpeed = value; break;
    case Option::DebugFxSpeed: state.debugFxSpeed = value; break;
    case Option::LocalDllSuffix: state.localDllSuffix = text; break;
    case Option::ForceWaitMode:
      state.forceWaitMode = value;
      // The state is set first, so it already holds the new mode when the hook runs. Without a
      // hook only the state changes.
      if (g_hooks.setWaitMode != nullptr) g_hooks.setWaitMode(value);
      break;
  }
  // Characters glued to a value ("2x", "\"a\"b") are passed over.
  if (kind != Kind::None) reader.SkipValueRest();
  return S_OK;
}

}  // namespace

// Copies the pair and replaces the earlier one whole, so a member left null switches that hook
// off.
void SetOptionHooks(const OptionHooks& hooks) { g_hooks = hooks; }

HRESULT CommandLine(const char* options) {
  OpenLogs();
  // The state must exist before it is dereferenced below. A null string returns only after this,
  // so such a call still sets up the logs and the state.
  if (const HRESULT created = EnsureVireoState(); FAILED(created)) return Report(created, kModule, __LINE__);
  if (options == nullptr) return S_OK;
  VireoState& state = *GetVireoState();
  Reader reader(options);
  for (;;) {
    reader.SkipSeparators();
    if (reader.AtEnd()) return S_OK;
    const std::string_view token = reader.Token();
    if (token.empty()) {
      // A value without a name ("=5"): nothing names it, so it is an unknown option.
      reader.SkipValueRest();
    }
    const int found = token.empty() ? -1 : FindOption(token);
    if (found < 0) {
      // An unknown name is printed only under these conditions, but its code is returned either
      // way. The token has no terminating zero, so its length is passed along.
      if (state.abortFlag.load() != 0 || state.enableStatusPrints != 0)
        Print("\nCommand line = \"%s\"\nWARNING: = Unknown command \"%.*s\"\n\n", options,
              static_cast<int>(token.size()), token.data());
      return VIREO_E_UNKNOWN_OPTION;
    }
    const auto option = static_cast<Option>(found);
    // PRINTSTATUS takes no value, so what follows it is left to be read as the next option.
    if (kKinds[found] != Kind::None) reader.SkipToValue();
    if (const HRESULT stored = Store(state, option, reader); FAILED(stored)) return stored;
  }
}

}  // namespace vireo
