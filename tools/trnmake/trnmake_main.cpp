// trnmake: makes an install medium from a manifest and a folder of staged files, through the
// installers' own medium builder.
//
//   trnmake MANIFEST STAGING OUT
//   trnmake billboards OUT PICTURE...
//
// MANIFEST is Logfile.ini's text in which any size may be written "*"; each file line's file is
// STAGING/<source folder tag>/<file name>. Writes OUT/Data.trn and OUT/Logfile.ini. The second form
// writes the installer's billboards (billboards.h). Exit 0 on
// success; 1 with the reason, and nothing written, when the manifest or a staged file is refused;
// 2 for a command line it cannot read.

#include <cstdio>
#include <string>
#include <vector>

#include "billboards.h"
#include "setup/medium_builder.h"
#include "tool_files.h"

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "billboards") {
    return toolkit::Main("trnmake", [&] {
      std::string error;
      if (!trnmake::WriteBillboards(argv[2], std::vector<std::string>(argv + 3, argv + argc), error)) {
        std::fprintf(stderr, "trnmake: %s\n", error.c_str());
        return 1;
      }
      return 0;
    });
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: trnmake MANIFEST STAGING OUT | trnmake billboards OUT PICTURE...\n");
    return 2;
  }
  return toolkit::Main("trnmake", [&] {
    std::string error;
    if (!setup::BuildMedium(toolkit::WindowsPath(argv[1]), toolkit::WindowsPath(argv[2]), toolkit::WindowsPath(argv[3]),
                            error)) {
      std::fprintf(stderr, "trnmake: %s\n", error.c_str());
      return 1;
    }
    return 0;
  });
}
