// pnlmake: compiles a panel description into a panel file through the library's own panel,
// controls and save (the description's keys: tools/panelkit/compiler.h).
//
//   pnlmake DESCRIPTION.json OUT.pnl
//
// A bad description, a missing picture or an unknown class or key is reported by name, and
// nothing is written.

#include <cstdio>

#include "com_session.h"
#include "compiler.h"
#include "picture_library.h"
#include "tool_files.h"

int main(int argc, char** argv) {
  return toolkit::Main("pnlmake", [&] {
    if (argc != 3) {
      std::fprintf(stderr, "usage: pnlmake DESCRIPTION.json OUT.pnl\n");
      return 2;
    }
    const toolkit::ComSession com;
    toolkit::RegisterPictureLibrary();
    panelkit::CompilePanelFile(argv[1], argv[2]);
    return 0;
  });
}
