// What the picture browser's checks on a real X server share: a drive D holding pictures that
// ImageMagick draws, the servers the browser uses registered from the program folder, and the
// browser started on a path.
#pragma once

#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/run_program.h"
#include "norv/screen_check.h"

extern char** environ;

namespace roamer_x {

namespace fs = std::filesystem;

// A picture of one colour for the photo folder: its file name, its ImageMagick colour and, when
// its name's extension would not say it, the format to write ("BMP3:").
struct Drawn {
  std::string name;
  std::string colour;
  std::string format;
};

// The host path as the browser's programs see it on drive C.
inline std::string windows_path(const fs::path& host) {
  std::string text = "C:" + host.string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

// The share of the screenshot's rectangle at (x, y) that is close to a colour.
inline double share_of(const fs::path& shot, const std::string& colour, int x, int y, int width, int height) {
  return norv::screen_check::share_of_colour(shot, colour, RECT{x, y, x + width, y + height});
}

// Draws `pictures` of `size` ("64x48") into <folder>/drive/Photos, maps drive D to
// <folder>/drive, registers the browser's servers and, with `record_program_folder`, records the
// program folder as the installer does. What failed, or "" when all is ready.
inline std::string prepare(const fs::path& folder, const fs::path& bin, const std::vector<Drawn>& pictures,
                           const std::string& size, bool record_program_folder) {
  const fs::path photos = folder / "drive" / "Photos";
  fs::create_directories(photos);
  for (const Drawn& picture : pictures)
    if (!norv::run_program({"convert", "-size", size, "xc:" + picture.colour, picture.format + (photos / picture.name).string()}))
      return "ImageMagick cannot draw the pictures";
  setenv("NORV_DRIVE_D", (folder / "drive").c_str(), 1);
  for (const char* server : {"zxr_mmx.so", "pixvert2.so", "rvx.so", "binlook.so"})
    if (!norv::run_program({(bin / "regsvr32").string(), "/s", (bin / server).string()}))
      return std::string("cannot register ") + server;
  if (record_program_folder &&
      !norv::run_program({(bin / "regtool").string(), "set", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Norv\\Wexlo", "ImageRoamer",
                          "sz", windows_path(bin) + "\\ImageRoamer.exe"}))
    return "cannot record the program folder";
  return "";
}

// Starts the browser of the program folder on `argument` (a path on drive D); false when it
// cannot start.
inline bool start_roamer(const fs::path& bin, std::string argument, pid_t* pid) {
  std::string path = (bin / "ImageRoamer").string();
  char* argv[] = {path.data(), argument.data(), nullptr};
  return posix_spawn(pid, path.c_str(), nullptr, nullptr, argv, environ) == 0;
}

}  // namespace roamer_x
