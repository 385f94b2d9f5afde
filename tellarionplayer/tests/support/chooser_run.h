// The player in chooser mode in this process, as its entry point runs it: the content folder its
// chooser opens at, and a run in which the chooser is answered with the given names, one answer
// each time it comes, and then cancelled. Any other dialog or message is kept for the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "program/player_program.h"
#include "win/module.h"
#include "win/registry.h"
#include "win/user.h"

namespace tellarionplayer::test {

// A host path as the suite names it on drive C:.
inline std::string WinPath(const std::filesystem::path& host) {
  std::string text = "C:" + host.string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

// The suite's content folder, whose Shows folder the chooser opens at.
inline ::testing::AssertionResult SetContentFolder(const std::filesystem::path& content) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Wexlo", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return ::testing::AssertionFailure() << "cannot make the suite's registry key";
  const std::string value = WinPath(content);
  RegSetValueExA(key, "Content", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
  RegCloseKey(key);
  return ::testing::AssertionSuccess();
}

struct ChooserRun {
  int choosers = 0;                 // how often the chooser came
  std::vector<std::string> others;  // titles of other dialogs, texts of messages
  bool run = false;                 // what Run answered (false: the chooser was cancelled)
};

// Runs the player of `player_folder` in chooser mode; `answers` are typed into the chooser's name
// box in turn ("\"a.tlv\" \"b.tlv\"" chooses two shows).
inline ChooserRun RunChooserMode(const std::filesystem::path& player_folder, const std::vector<std::string>& answers) {
  ChooserRun result;
  norv::desktop::set_modal_dialog_hook([&](HWND dialog) {
    char title[128] = {};
    GetWindowTextA(dialog, title, int(sizeof title));
    if (std::string(title).starts_with("Choose Tellarion Show file")) {
      const std::size_t answer = std::size_t(result.choosers++);
      if (answer < answers.size()) norv::desktop::answer_file_dialog(dialog, answers[answer], IDOK);
      else norv::desktop::answer_file_dialog(dialog, "", IDCANCEL);
      return;
    }
    result.others.push_back(title);
    EndDialog(dialog, IDOK);
  });
  norv::desktop::set_message_box_answer([&](const std::string& text, const std::string&, UINT) {
    result.others.push_back(text);
    return IDOK;
  });
  {
    tellarion::StartValues start;
    start.instance = GetModuleHandleA(nullptr);
    const std::string module_path = WinPath(player_folder / "TellarionPlayer");
    start.module_path = module_path;
    TellarionPlayerProgram program(start);
    if (program.Initialize() && program.Setup()) result.run = program.Run();
    else result.others.push_back("the player could not be set up");
  }
  norv::desktop::set_modal_dialog_hook({});
  norv::desktop::set_message_box_answer({});
  return result;
}

}  // namespace tellarionplayer::test
