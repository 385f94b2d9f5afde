// pnldump: prints a panel file as the description pnlmake makes it from, with every stream of the
// file and its size. Pictures and window shapes are summed up (size, format, SHA-1), or with
// --pictures written as PNG files into DIR and named by "DIR/file" in the description, so that
// the description saved in the folder pnldump ran in compiles again. Children are made by what
// their storages hold (a child panel's size record, else the stored control type); --classes
// names the first children's classes instead. A child panel kept in a file of its own is not
// named by its parent's file: --child-file names it by the child's storage path
// ("Control000", "Control000/Control001"), and the description then carries that file's content
// and its name beside FILE.pnl, so that pnlmake writes it again beside its output.
//
//   pnldump FILE.pnl [--pictures DIR] [--classes A,B,...] [--child-file STORAGE=CHILD.pnl]...

#include <cstdio>
#include <iostream>
#include <string>

#include "com_session.h"
#include "dump.h"
#include "picture_library.h"
#include "tool_files.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: pnldump FILE.pnl [--pictures DIR] [--classes A,B,...] [--child-file STORAGE=CHILD.pnl]...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  return toolkit::Main("pnldump", [&] {
    if (argc < 2) return Usage();
    panelkit::DumpOptions options;
    std::string file;
    for (int i = 1; i < argc; ++i) {
      const std::string argument = argv[i];
      if ((argument == "--pictures" || argument == "--classes" || argument == "--child-file") && i + 1 < argc) {
        const std::string value = argv[++i];
        if (argument == "--pictures") {
          options.pictures = value;
        } else if (argument == "--child-file") {
          const std::size_t equals = value.find('=');
          if (equals == 0 || equals == std::string::npos || equals + 1 == value.size()) return Usage();
          options.child_files[value.substr(0, equals)] = value.substr(equals + 1);
        } else {
          options.classes = panelkit::ClassList(value);
        }
      } else if (!argument.starts_with("--") && file.empty()) {
        file = argument;
      } else {
        return Usage();
      }
    }
    if (file.empty()) return Usage();
    const toolkit::ComSession com;
    toolkit::RegisterPictureLibrary();
    std::vector<std::string> warnings;
    const panelkit::Json description = panelkit::DumpPanelFile(file, options, &warnings);
    for (const std::string& warning : warnings) std::fprintf(stderr, "pnldump: %s\n", warning.c_str());
    std::cout << description.dump(2, ' ', false, panelkit::Json::error_handler_t::replace) << "\n";
    return 0;
  });
}
