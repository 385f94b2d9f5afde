// fxmake: the effect compiler. Reads a transition's text description and writes its effect
// image, as a plain effect file (".nfx", whose aux pictures an effect description names) or as
// an effect container (".rjv") that also carries them, and optionally a contact sheet.
//
//   fxmake DESCRIPTION OUT.nfx|OUT.rjv [--aux PICTURE]... [--sheet SHEET.png]

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "contact_sheet.h"
#include "frame_encoder.h"
#include "tool_files.h"
#include "vireo/content_classes.h"
#include "vireo/rjv_writer.h"

namespace {

namespace fs = std::filesystem;

bool HasExtension(const fs::path& path, const char* extension) {
  std::string e = path.extension().string();
  for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
  return e == extension;
}

int Run(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fxmake DESCRIPTION OUT.nfx|OUT.rjv [--aux PICTURE]... [--sheet SHEET.png]\n");
    return 2;
  }
  const fs::path source = argv[1], target = argv[2];
  std::vector<fs::path> aux;
  fs::path sheet;
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) throw std::runtime_error(option + " needs a value");
    if (option == "--aux") aux.emplace_back(argv[++i]);
    else if (option == "--sheet") sheet = argv[++i];
    else throw std::runtime_error("unknown option " + option);
  }
  const auto text = toolkit::ReadBytes(source);
  const fxmake::Description d = fxmake::ParseDescription(std::string(text.begin(), text.end()));
  const bool container = HasExtension(target, ".rjv");
  // A plain file's aux pictures are named by an effect description; a container carries them.
  const std::size_t auxNeeded = container && d.through == fxmake::Through::kAux ? 1 : 0;
  if (aux.size() != auxNeeded)
    throw std::runtime_error(d.name + " as " + target.filename().string() + " takes " + std::to_string(auxNeeded) +
                             " aux picture(s)");

  fxmake::EncodeStats stats;
  const vireo::fx::EffectImage image = vireo::fx::EffectWriter::Write(fxmake::EncodeEffect(d, &stats));
  if (container) {
    vireo::rjv::WriterStorage root;
    root.name = "Root";
    root.streams.push_back({"VideoFX.nfx", image.bytes, {}});
    for (std::size_t i = 0; i < aux.size(); ++i)
      root.streams.push_back({"Gfx" + std::to_string(i + 1) + ".jpg", toolkit::ReadBytes(aux[i]), {}});
    toolkit::SaveBytes(target, vireo::rjv::RjvWriter::Write(root, &vireo::kEffectContainerClass).bytes);
  } else if (HasExtension(target, ".nfx")) {
    toolkit::SaveBytes(target, image.bytes);
  } else {
    throw std::runtime_error("the output is a .nfx or .rjv file");
  }
  if (!sheet.empty() && !fxmake::WriteContactSheet(d, sheet))
    throw std::runtime_error("cannot write " + sheet.string());
  std::printf("%s: %d frames (%d with blit lists, %d with span jobs), %zu bytes\n", d.name.c_str(), d.frames,
              stats.blitFrames, stats.spanFrames, image.bytes.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return toolkit::Main("fxmake", [&] { return Run(argc, argv); });
}
