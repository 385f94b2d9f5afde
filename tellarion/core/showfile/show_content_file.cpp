#include "tellarion/show_content_file.h"

#include <cstdlib>

#include "show/show_paths.h"
#include "showfile/show_keys.h"
#include "tellarion/program_base.h"
#include "tellarion/settings_file.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "tellarion/text_file.h"

namespace tellarion {
namespace {

constexpr std::size_t kLineBuffer = 512;

std::string FolderOfPath(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

}  // namespace

// A name resolves beside the content file itself (where a package puts what it names), else in
// the content root of the suite (where the suite's own descriptions name their effects and
// pictures from), else in the start-up folder. A name found in none of them is looked for in the
// folders above the content file, nearest first: a description lies inside the content tree it
// names its files from, also where that tree is not the registered one (a show packed or played
// from a copy of the content). A name found nowhere is taken from the start-up folder.
bool ResolveContentName(const std::string& content_path, const char* name, std::string* out) {
  ProgramBase* program = ProgramBase::Instance();
  const std::string startup = program != nullptr ? program->startup_folder() : std::string();
  const std::string root = program != nullptr ? program->content_root() : std::string();
  auto found_in = [&](const std::string& folder) {
    std::string candidate;
    if (folder.empty() || !ResolveAgainstFolder(folder, name, &candidate) || !FileExists(candidate)) return false;
    *out = candidate;
    return true;
  };
  const std::string own_folder = FolderOfPath(content_path);
  if (found_in(own_folder) || found_in(root) || found_in(startup)) return true;
  for (std::string folder = FolderOfPath(own_folder); !folder.empty(); folder = FolderOfPath(folder))
    if (found_in(folder)) return true;
  return ResolveAgainstFolder(startup, name, out);
}

bool ResolveAgainstFolder(const std::string& folder, const char* name, std::string* out) {
  std::string drive = folder.size() >= 2 && folder[1] == ':' ? folder.substr(0, 2) : std::string();
  std::string dir = folder.substr(drive.size());
  if (dir.empty() || (dir.back() != '\\' && dir.back() != '/')) dir += '\\';
  return ResolveAgainst(drive, dir, name, out);
}

ShowContentFile::ShowContentFile() { Speed = ShowObject::Defaults().Speed; }

ShowContentFile::ShowContentFile(const char* path) : ShowContentFile() { Load(path); }

void ShowContentFile::Reset() {
  for (auto& aux : AuxSource) aux.clear();
  EffectFilename.clear();
  Red = Green = Blue = 0;
  aux_count = 0;
  Speed = ShowObject::Defaults().Speed;
}

void ShowContentFile::ProcessLine(const std::string& line) {
  std::size_t equals = line.find('=');
  if (equals == std::string::npos || equals == 0) return;
  std::string_view key = std::string_view(line).substr(0, equals);
  std::string value = line.substr(equals + 1);
  for (int number = 1; number <= 4; ++number) {
    if (showkeys::MatchesAux(key, number)) {
      std::string resolved;
      if (ResolveContentName(content_path, value.c_str(), &resolved)) AuxSource[std::size_t(number - 1)] = resolved;
      // The count never passes the four aux slots a play can fill.
      if (aux_count < 4) ++aux_count;
      return;
    }
  }
  if (showkeys::IsLeadingPart(key, "EffectFilename")) {
    std::string resolved;
    if (ResolveContentName(content_path, value.c_str(), &resolved)) EffectFilename = resolved;
  } else if (showkeys::IsLeadingPart(key, "Red")) {
    Red = static_cast<std::uint8_t>(std::atol(value.c_str()));
  } else if (showkeys::IsLeadingPart(key, "Green")) {
    Green = static_cast<std::uint8_t>(std::atol(value.c_str()));
  } else if (showkeys::IsLeadingPart(key, "Blue")) {
    Blue = static_cast<std::uint8_t>(std::atol(value.c_str()));
  } else if (showkeys::IsLeadingPart(key, "Speed")) {
    Speed = std::atof(value.c_str());
  }
}

bool ShowContentFile::Load(const char* path) {
  Reset();
  loaded = false;
  if (path == nullptr || std::string_view(path).size() > kMaxFileText) return false;
  content_path = path;
  std::string bytes;
  bool container = EndsWithNoCase(content_path, ".rjv");
  if (container) {
    ProgramBase* program = ProgramBase::Instance();
    ShowEngine* engine = program != nullptr && program->show() != nullptr ? program->show()->GetEngine() : nullptr;
    if (engine == nullptr || FAILED(engine->LoadContainerStream(path, "rgb.txt", &bytes))) return false;
  } else {
    auto file = ReadWholeFile(path);
    if (!file) return false;
    bytes = std::move(*file);
  }
  TextReader text(bytes);
  std::string line;
  while (text.ReadLine(&line, kLineBuffer)) ProcessLine(line);
  loaded = true;
  return true;
}

}  // namespace tellarion
