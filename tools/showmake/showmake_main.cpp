// showmake: writes a show file through the show document's own writer. The show is read as the
// show programs read it (its items resolved against its folder) and written back in place, so
// the file the suite ships is what the authoring program would save: the writer's keys, order,
// numbers and date. Any report of the reader or the writer fails the run.
//
//   showmake --program-folder DIR SHOW...
//
// The show programs' state (settings, log) goes to the program folder given; run it with
// NORV_ROOT pointing at a private folder, from the content root.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tellarion/program_base.h"
#include "tellarion/tellarion_show.h"
#include "tool_files.h"
#include "win/module.h"

namespace {

namespace fs = std::filesystem;

class ShowMaker : public tellarion::ProgramBase {
 public:
  explicit ShowMaker(const fs::path& programFolder)
      : ProgramBase(Start(programFolder), "TELLARION.EXE", 1, 1, 0) {}

  bool QueueReport(HRESULT result, const char* function, const char*, int, const char* detail) override {
    return Failed(result, function, detail);
  }
  bool ReportError(HRESULT result, const char* function, const char*, int, const char* detail, bool, bool,
                   bool) override {
    return Failed(result, function, detail);
  }
  int reports = 0;

 private:
  bool Failed(HRESULT result, const char* function, const char* detail) {
    ++reports;
    std::fprintf(stderr, "showmake: report 0x%08X from %s%s%s\n", unsigned(result), function ? function : "",
                 detail ? ": " : "", detail ? detail : "");
    return true;
  }
  static tellarion::StartValues Start(const fs::path& folder) {
    tellarion::StartValues start;
    start.instance = GetModuleHandleA(nullptr);
    start.module_path = toolkit::WindowsPath(folder / "TELLARION.EXE");
    return start;
  }
};

int Run(int argc, char** argv) {
  if (argc < 4 || std::string(argv[1]) != "--program-folder") {
    std::fprintf(stderr, "usage: showmake --program-folder DIR SHOW...\n");
    return 2;
  }
  const fs::path programFolder = argv[2];
  fs::create_directories(programFolder);
  ShowMaker program(programFolder);
  tellarion::TellarionShow* show = program.show();
  for (int i = 3; i < argc; ++i) {
    const fs::path target = argv[i];
    const std::string path = toolkit::WindowsPath(target);
    if (!show->SetShowFileName(path.c_str()) || !show->ReadShowFile() || program.reports != 0) {
      std::fprintf(stderr, "showmake: cannot read %s\n", target.c_str());
      return 1;
    }
    // The writer asks before it replaces a file; the show it replaces is held in memory.
    fs::path kept = target;
    kept += ".old";
    fs::rename(target, kept);
    if (!show->WriteShowFile() || program.reports != 0) {
      fs::rename(kept, target);
      std::fprintf(stderr, "showmake: cannot write %s\n", target.c_str());
      return 1;
    }
    fs::remove(kept);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return toolkit::Main("showmake", [&] { return Run(argc, argv); });
}
