// ShowHelp: the help host started on the page of a result code, from the help folder the
// installers name in the registry.
#include "program/help_topics.h"

#include <array>
#include <cstdio>
#include <utility>
#include <vector>

#include "program/tellarion_program.h"
#include "win/errors.h"
#include "win/process.h"
#include "win/registry.h"

namespace tellarion::app {

namespace {

constexpr std::array<std::pair<std::uint32_t, int>, 45> kPages{{
    {0x8007000E, 1},  {0x80070057, 2},  {0x80004002, 3},  {0x80004001, 4},  {0x80040154, 5},
    {0x68100012, 7},  {0xE8100011, 6},  {0xE8100022, 8},  {0xE8100025, 9},  {0xE810002E, 10},
    {0xE8100034, 11}, {0xE8100030, 14}, {0xE8100033, 15}, {0xE8100036, 16}, {0xE8100013, 17},
    {0xE8100014, 18}, {0xE810000F, 19}, {0xE8110000, 20}, {0xE8110003, 21}, {0x6810003B, 22},
    {0x6810003C, 23}, {0x6810003D, 24}, {0xE8100040, 25}, {0xE8110007, 26}, {0xE8110008, 27},
    {0xE8110009, 28}, {0xE811000A, 29}, {0xE811000B, 30}, {0xE811000C, 31}, {0xE811000D, 32},
    {0x68110002, 33}, {0x68110001, 35}, {0xE8110006, 36}, {0xE8110001, 37}, {0x68110003, 38},
    {0x68100041, 39}, {0x68110004, 39}, {0xE8110014, 40}, {0xE8200002, 41}, {0xE820000E, 41},
    {0xE8200010, 41},
}};

constexpr std::uint32_t kFacilityMask = 0x1FFF0000;
constexpr std::uint32_t kEngineFacility = 0x08100000;
constexpr std::uint32_t kEngineAudioFacility = 0x08200000;

// One argument of a command line as the line is split again: in double quotes, a quote inside
// escaped and the backslashes before a quote doubled.
std::string Quoted(const std::string& argument) {
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
    } else {
      if (c == '"') quoted.append(backslashes + 1, '\\');
      backslashes = 0;
    }
    quoted += c;
  }
  quoted.append(backslashes, '\\');
  return quoted + "\"";
}

// The registry's "Help" value: the path of a file in the help host's folder. Empty when the key
// or the value is missing or empty.
std::string ReadHelpValue() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Wexlo", 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  std::string value;
  DWORD size = 0;
  if (RegQueryValueExA(key, "Help", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS && size > 0) {
    std::vector<char> text(size + 1, '\0');
    if (RegQueryValueExA(key, "Help", nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()), &size) ==
        ERROR_SUCCESS)
      value = text.data();
  }
  RegCloseKey(key);
  return value;
}

}  // namespace

int HelpPageNumber(std::uint32_t code) {
  for (const auto& [listed, page] : kPages)
    if (listed == code) return page;
  if ((code & kFacilityMask) == kEngineFacility) return 12;
  if ((code & kFacilityMask) == kEngineAudioFacility) return 34;
  return 13;
}

std::string HelpTopic(std::uint32_t code) {
  if (code == 0) return "Wexlo,Tellarion,tellar.htm";
  char page[8];
  std::snprintf(page, sizeof page, "%02d", HelpPageNumber(code));
  return std::string("Wexlo,Tellarion,tlrnerr") + page + ".htm";
}

HRESULT TellarionProgram::ShowHelp(std::uint32_t code) {
  const std::string topic = HelpTopic(code);
  const std::string value = ReadHelpValue();
  if (value.empty()) return E_FAIL;
  const std::size_t cut = value.find_last_of('\\');
  const std::string folder = cut == std::string::npos ? std::string() : value.substr(0, cut);
  const std::string program = folder + "\\Fhelp.Exe";
  // The program and the topic go as two arguments, so that a help folder with spaces or quotes
  // can never split into other arguments.
  std::string command_line = Quoted(program) + " " + Quoted(topic);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                     folder.empty() ? nullptr : folder.c_str(), &startup, &started)) {
    for (HANDLE kept : {help_process.process, help_process.thread})
      if (kept != nullptr) CloseHandle(kept);
    help_process = ProcessRecord{started.hProcess, started.hThread, started.dwProcessId, started.dwThreadId};
  }
  return S_OK;
}

}  // namespace tellarion::app
