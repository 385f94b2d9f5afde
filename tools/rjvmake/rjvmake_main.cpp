// rjvmake: writes a container of the suite's content kinds from files, through the engine's
// container writer. Text streams ("rgb.txt", "show.txt") are stored with "\r\n" line ends, as
// the readers of those streams expect.
//
//   rjvmake OUT.rjv colour|fade|effect|show NAME=FILE...

#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tool_files.h"
#include "vireo/content_classes.h"
#include "vireo/rjv_writer.h"

namespace {

namespace fs = std::filesystem;

// Root classes of the content containers.
const std::map<std::string, GUID> kClasses = {
    {"effect", vireo::kEffectContainerClass},
    {"fade", vireo::kFadeContainerClass},
    {"colour", vireo::kColourContainerClass},
    {"show", vireo::kShowContainerClass},
};

std::vector<std::uint8_t> WithCrLf(const std::vector<std::uint8_t>& text) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(text[i]);
  }
  return out;
}

int Run(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: rjvmake OUT.rjv colour|fade|effect|show NAME=FILE...\n");
    return 2;
  }
  const fs::path target = argv[1];
  const auto kind = kClasses.find(argv[2]);
  if (kind == kClasses.end()) throw std::runtime_error(std::string("unknown container kind ") + argv[2]);
  vireo::rjv::WriterStorage root;
  root.name = "Root";
  for (int i = 3; i < argc; ++i) {
    const std::string argument = argv[i];
    const auto equals = argument.find('=');
    if (equals == std::string::npos || equals == 0) throw std::runtime_error("expected NAME=FILE: " + argument);
    const std::string name = argument.substr(0, equals);
    std::vector<std::uint8_t> bytes = toolkit::ReadBytes(argument.substr(equals + 1));
    if (name.size() > 4 && name.substr(name.size() - 4) == ".txt") bytes = WithCrLf(bytes);
    root.streams.push_back({name, std::move(bytes), {}});
  }
  const auto image = vireo::rjv::RjvWriter::Write(root, &kind->second);
  toolkit::SaveBytes(target, image.bytes);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return toolkit::Main("rjvmake", [&] { return Run(argc, argv); });
}
