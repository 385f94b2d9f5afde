// packshow: packs a show file into a self-opening package as the authoring program does.
//
//   packshow SHOW OUT [--quality N] [--player] [--no-stub]
//
// N (35, 75, 95 or 100) is the picture and the sound quality (default: pictures 75, sounds
// 100). --player carries the player archive "Player.dat" of the program folder, built from the
// player list "T98Unstager.ini" when missing or older than the player; --no-stub writes the
// package without the opener stub "SelfOpener.bin". When the player's files cannot be read, the
// error is reported, the package is written without them and "no player" is printed. Relative paths are
// taken from the folder packshow was started in. Progress and every report go to the standard
// output; a show with missing files is packed without them. Exit status: 0 written, 1 wrong
// arguments, 2 packaging failed (OUT is left as it was).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "picture_library.h"
#include "tellarion/packager.h"
#include "tellarion/program_base.h"
#include "tool_files.h"
#include "win/com.h"

namespace {

enum Exit { kWritten = 0, kUsage = 1, kFailed = 2 };

int usage() {
  std::fprintf(stderr, "usage: packshow SHOW OUT [--quality 35|75|95|100] [--player] [--no-stub]\n");
  return kUsage;
}

void print_progress(std::uint32_t files, std::uint64_t bytes, double fraction) {
  std::printf("progress %u files %llu bytes %.3f\n", files, static_cast<unsigned long long>(bytes), fraction);
}

// The program object the show document needs: the running executable's folders, no settings
// file or log left behind.
class PackshowProgram : public tellarion::ProgramBase {
 public:
  PackshowProgram() : ProgramBase(Start(), "TELLARION.EXE", 1, 1, 0) {
    settings().SetPath("");
    log().SetPath("");
  }

 private:
  static tellarion::StartValues Start() {
    tellarion::StartValues start;
    start.instance = GetModuleHandleA(nullptr);
    return start;
  }
};

bool valid_quality(int quality) { return quality == 35 || quality == 75 || quality == 95 || quality == 100; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string show = argv[1], out = argv[2];
  int quality = 0;
  bool player = false, stub = true;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quality") == 0 && i + 1 < argc) {
      quality = std::atoi(argv[++i]);
      if (!valid_quality(quality)) return usage();
    } else if (std::strcmp(argv[i], "--player") == 0) {
      player = true;
    } else if (std::strcmp(argv[i], "--no-stub") == 0) {
      stub = false;
    } else {
      return usage();
    }
  }
  // Paths on the command line are the caller's: taken before the program folder becomes current.
  const std::string show_path = toolkit::WindowsPath(show), out_path = toolkit::WindowsPath(out);
  const HRESULT com = CoInitialize(nullptr);
  toolkit::RegisterPictureLibrary();
  bool written = false;
  {
    PackshowProgram program;
    tellarion::PackageShowPackager packager;
    if (quality != 0) {
      tellarion::SetPackageSoundQuality(quality);
      packager.SetPictureQuality(quality);
    }
    packager.set_include_player(player);
    if (!stub) packager.set_stub_path({});
    packager.set_report_sink([](HRESULT result, const char* function, const std::string& detail, bool ask) {
      std::printf("%s 0x%08X %s%s%s\n", ask ? "warning" : "error", static_cast<unsigned>(result), function,
                  detail.empty() ? "" : ": ", detail.c_str());
      return true;  // a show with missing files goes without them
    });
    packager.set_progress_callback(&print_progress);
    packager.set_target_path(out_path);
    packager.PreparePackage(show_path);
    written = packager.PackageShow();
    if (written && player && packager.player_left_out()) std::printf("no player\n");
  }
  if (SUCCEEDED(com)) CoUninitialize();
  std::fflush(stdout);
  if (!written) {
    std::fprintf(stderr, "packshow: the package was not written\n");
    return kFailed;
  }
  return kWritten;
}
