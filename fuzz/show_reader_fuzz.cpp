// The show file reader: any bytes read as a show, as a player list and as a content file end in
// an answer, with every text inside its field and nothing written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tellarion/program_base.h"
#include "tellarion/show_content_file.h"
#include "tellarion/tellarion_show.h"

namespace {

struct Fixture {
  std::filesystem::path folder;
  std::string show_path;
  std::unique_ptr<tellarion::ProgramBase> program;

  Fixture() {
    // The program object makes its folder current; the driver reads its inputs by relative path.
    std::error_code ignored;
    auto here = std::filesystem::current_path(ignored);
    char pattern[] = "/tmp/show-reader-fuzz-XXXXXX";
    folder = mkdtemp(pattern);
    if (std::getenv("NORV_ROOT") == nullptr) setenv("NORV_ROOT", (folder / "root").c_str(), 1);
    show_path = "C:" + (folder / "fuzz.tlv").string();
    for (char& c : show_path)
      if (c == '/') c = '\\';
    tellarion::StartValues start;
    start.module_path = "C:" + folder.string() + "\\TELLARION.EXE";
    for (char& c : start.module_path)
      if (c == '/') c = '\\';
    program = std::make_unique<tellarion::ProgramBase>(start, "TELLARION.EXE", 1, 1, 0);
    program->settings().SetPath("");
    program->log().SetPath("");
    program->set_reporting_level(0);
    std::filesystem::current_path(here, ignored);
  }
  ~Fixture() {
    program.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

void Check(tellarion::TellarionShow& show) {
  auto fits = [](const tellarion::ShowObject& o) {
    if (o.main_file().size() > tellarion::kMaxFileText || o.sound_file.size() > tellarion::kMaxFileText)
      __builtin_trap();
    for (const auto& aux : o.AuxSource)
      if (aux.size() > tellarion::kMaxFileText) __builtin_trap();
  };
  fits(*show.GetShowObject());
  for (const auto& item : show.items()) fits(item);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  {
    std::ofstream out(fixture.folder / "fuzz.tlv", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  tellarion::TellarionShow& show = *fixture.program->show();
  show.SetShowFileName(fixture.show_path.c_str());
  show.ReadShowFile();
  Check(show);
  show.ReadPlayerList();
  Check(show);
  tellarion::ShowContentFile content(fixture.show_path.c_str());
  if (content.aux_count > 4) __builtin_trap();
  return 0;
}
