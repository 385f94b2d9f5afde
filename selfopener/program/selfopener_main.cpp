// The packaged-show opener. Without arguments it asks where to unpack its own file in its
// dialog. Unattended: `--unpack PACKAGE --to OUTDIR --temp INSTALLERDIR`
// unpacks the show into OUTDIR and the player's installer into INSTALLERDIR, runs that
// installer and starts the player with the show, and writes nothing anywhere else. It exits
// non-zero on a damaged or unsafe package, leaving no file of it behind.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "dialog/opener_dialog.h"
#include "launch/player_launch.h"
#include "package/unpacker.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/module.h"
#include "win/resource.h"
#include "win/user.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char* message_text(int message) {
  switch (message) {
    case selfopener::kMessageReadingList: return "Error reading archive list";
    case selfopener::kMessageDecompressing: return "Error decompressing file:";
    case selfopener::kMessageOpening: return "Error opening archive";
    case selfopener::kMessageScanning: return "Error scanning archive";
    case selfopener::kMessageCreatingFolders: return "Error creating directory structure";
    case selfopener::kMessageCreatingFile: return "Error creating file:";
    case selfopener::kMessageNoPlayer: return "You must have the Tellarion Player installed to view this show";
    case selfopener::kMessagePlayerStart: return "Unable to run the Tellarion Player";
    default: return "Error decompressing archive";
  }
}

int report(int message, const std::string& text, DWORD error) {
  std::printf("selfopener: %s", message_text(message));
  if (!text.empty()) std::printf("  %s", text.c_str());
  if (error != 0) std::printf(" (system error %lu)", static_cast<unsigned long>(error));
  std::printf("\n");
  return kExitFailed;
}

// The package's file name without its folder and extension.
std::string show_name_of(const std::string& package) {
  const auto separator = package.find_last_of("\\/");
  std::string name = separator == std::string::npos ? package : package.substr(separator + 1);
  const auto dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

int usage() {
  std::fprintf(stderr, "usage: selfopener --unpack PACKAGE --to OUTDIR --temp INSTALLERDIR\n");
  return kExitUsage;
}

int unpack_unattended(const std::string& package, const std::string& out, const std::string& temp) {
  selfopener::UnpackRequest request;
  request.package_path = package;
  request.unpack_folder = out;
  request.installer_folder = temp;
  request.show_name = show_name_of(package);
  const selfopener::UnpackResult result = selfopener::UnpackPackage(request);
  if (!result.ok()) return report(result.message, result.message_text, result.system_error);
  const selfopener::PlayerFolder player = selfopener::FindPlayerFolder();
  if (result.carries_player) selfopener::RunPlayerInstaller(result.installer_files, player.folder);
  if (result.show_path.empty()) return kExitFailed;
  if (const int message = selfopener::StartPlayer(player.folder, result.show_path); message != selfopener::kMessageNone)
    return report(message, {}, 0);
  return 0;
}

}  // namespace

// DirectDraw must be there for the player; its library is only looked for.
bool check_direct_x(const selfopener::SelfOpener& opener) {
  if (HMODULE library = LoadLibraryA("ddraw.dll")) {
    FreeLibrary(library);
    return true;
  }
  selfopener::ShowOpenerError(opener, 9, {}, 0);
  return false;
}

int run_dialog() {
  if (FAILED(CoInitialize(nullptr))) return 0;
  {
    selfopener::SelfOpener opener;
    opener.instance = GetModuleHandleA(nullptr);
    if (check_direct_x(opener))
      DialogBoxParamA(opener.instance, MAKEINTRESOURCEA(selfopener::kDialogId), nullptr, selfopener::SelfOpenerDialogProc,
                      reinterpret_cast<LPARAM>(&opener));
  }
  CoUninitialize();
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 1) return run_dialog();
  std::string package, out, temp;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (i + 1 >= argc) return usage();
    if (option == "--unpack") package = argv[++i];
    else if (option == "--to") out = argv[++i];
    else if (option == "--temp") temp = argv[++i];
    else return usage();
  }
  if (package.empty() || out.empty() || temp.empty()) return usage();
  return unpack_unattended(package, out, temp);
}
