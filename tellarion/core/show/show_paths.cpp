// The names of the show file and the paths a show names: resolved against the show's folder
// (or the base folder while another show is inserted) and made relative to it.
#include <cctype>
#include <string>
#include <vector>

#include "tellarion/log_layout.h"
#include "tellarion/program_base.h"
#include "tellarion/settings_file.h"
#include "tellarion/tellarion_show.h"
#include "show/show_paths.h"
#include "win/crt.h"
#include "win/file.h"

namespace tellarion {
namespace {

// dir keeps its separators and ext its dot, so the four parts joined give the path again.
struct SplitPath {
  std::string drive, dir, name, ext;
};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

SplitPath Split(const std::string& path) {
  SplitPath parts;
  // A path too long for the buffers gives four empty parts, the same as an empty path, so callers
  // have to check the length themselves.
  if (path.size() >= _MAX_PATH) return parts;
  char drive[_MAX_DRIVE] = {}, dir[_MAX_DIR] = {}, name[_MAX_FNAME] = {}, ext[_MAX_EXT] = {};
  _splitpath(path.c_str(), drive, dir, name, ext);
  parts.drive = drive;
  parts.dir = dir;
  parts.name = name;
  parts.ext = ext;
  return parts;
}

// The folders of a folder text, without empty ones.
std::vector<std::string> Components(const std::string& dir) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : dir) {
    if (IsSeparator(c)) {
      // Empty parts are skipped, so "\\srv\share\" gives "srv" and "share". The leading separators
      // are lost, and a caller that needs them must put them back.
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

bool FitsPath(const std::string& path) { return path.size() <= kMaxFileText; }

}  // namespace

// ---- Show file names ------------------------------------------------------------------------------

namespace {

// Writes *names only at the end, so a refused path leaves the earlier names whole.
bool MakeFileNames(const char* path, bool alternate, const ProgramBase& program, ShowFileNames* names) {
  if (path == nullptr || std::string_view(path).size() > kMaxFileText) return false;
  SplitPath parts = Split(path);
  std::string folder;
  if (!parts.drive.empty()) {
    folder = parts.drive;
  } else if (parts.dir.rfind("\\\\", 0) != 0 && parts.dir.rfind("//", 0) != 0) {
    // A path without a drive gets the current one, except a network path, which starts with two
    // separators and has no drive.
    folder = program.current_drive();
  }
  if (parts.dir.empty()) {
    // A name without a folder belongs to the program folder. That text replaces what was gathered
    // so far, since it brings its own drive.
    folder = FolderWithBackslash(program.program_folder());
  } else {
    folder += parts.dir;
  }
  std::string name;
  if (!parts.name.empty()) {
    // A missing extension becomes ".wxs" for the alternate file and ".tlv" for the show. A show
    // with a foreign extension keeps it and gets ".tlv" added: "a.txt" becomes "a.txt.tlv".
    name = parts.name + (parts.ext.empty() ? (alternate ? ".wxs" : ".tlv") : parts.ext);
    // A container show keeps its name, so that reading it takes the container branch.
    if (!alternate && !EndsWithNoCase(name, ".shw") && !EndsWithNoCase(name, ".tlv") && !EndsWithNoCase(name, ".ini") &&
        !EndsWithNoCase(name, ".rjv"))
      name += ".tlv";
  }
  // A path that ends in a folder gives an empty full path but still succeeds, with the folder
  // filled in.
  std::string full = !folder.empty() && !name.empty() ? folder + name : std::string();
  if (!FitsPath(full)) return false;
  names->folder = folder;
  names->name = name;
  names->path = full;
  return true;
}

}  // namespace

bool TellarionShow::SetShowFileName(const char* path) {
  if (program_ == nullptr || !MakeFileNames(path, false, *program_, &show_names_)) return false;
  // The full path has passed the same length limit that SetMainFile applies, so the show object
  // and show_names_ stay in step.
  show_object_->SetMainFile(show_names_.path.c_str());
  show_object_->SetKind(kContentShow);
  return true;
}

bool TellarionShow::SetAltFileName(const char* path) {
  return program_ != nullptr && MakeFileNames(path, true, *program_, &alt_names_);
}

// ---- Resolving and relative paths -----------------------------------------------------------------

namespace {

struct Base {
  std::string drive;
  std::string dir;  // ends with a separator
};

// The base folder, when set, takes precedence over the folder of the show file.
Base BaseOf(const std::string& base_folder, const std::string& show_path) {
  Base base;
  if (!base_folder.empty()) {
    // A folder text: everything after the drive is folder, a last name included.
    std::string folder = base_folder;
    // Without the closing separator, _splitpath would take the last folder for a file name:
    // "C:\Shows\May" would give the folder "\Shows\".
    if (!IsSeparator(folder.back())) folder += '\\';
    SplitPath parts = Split(folder);
    base.drive = parts.drive;
    base.dir = parts.dir;
  } else {
    SplitPath parts = Split(show_path);
    base.drive = parts.drive;
    base.dir = parts.dir;
  }
  // Keeps the promise that dir ends in a separator, even when there is no show path.
  if (base.dir.empty() || !IsSeparator(base.dir.back())) base.dir += '\\';
  return base;
}

}  // namespace

// Resolves `name` against a folder, as show files and content files name their files.
bool ResolveAgainst(const std::string& base_drive, const std::string& base_dir, const char* name, std::string* out) {
  if (name == nullptr || out == nullptr) return false;
  std::string text = name;
  std::string result;
  bool name_has_drive = text.size() >= 2 && text[1] == ':';
  if (name_has_drive) {
    result = text;
  } else if (!base_drive.empty() && !text.empty() && IsSeparator(text[0])) {
    // A name starting with one separator is taken from the root of the base drive; one starting
    // with two is a network path and stays as it is.
    result = text.size() >= 2 && IsSeparator(text[1]) ? text : base_drive + text;
  } else {
    std::string rest = text;
    std::vector<std::string> folders = Components(base_dir);
    // Components drops the leading separators, so these two flags remember how the base began.
    bool rooted = !base_dir.empty() && IsSeparator(base_dir[0]);
    bool network = rooted && base_dir.size() >= 2 && IsSeparator(base_dir[1]);
    if (rest.rfind("..", 0) == 0 && rest.size() >= 3 && IsSeparator(rest[2])) {
      // Only steps at the start are resolved. With the base "C:\A\B\", "..\pic.jpg" gives
      // "C:\A\pic.jpg" and "..\..\pic.jpg" gives "C:\pic.jpg".
      while (rest.size() >= 3 && rest[0] == '.' && rest[1] == '.' && IsSeparator(rest[2])) {
        // More steps than folders stop at the root of the base.
        if (!folders.empty()) folders.pop_back();
        rest.erase(0, 3);
      }
    } else if (rest.size() >= 2 && rest[0] == '.' && IsSeparator(rest[1])) {
      rest.erase(0, 2);
    }
    result = base_drive + (network ? "\\\\" : rooted ? "\\" : "");
    for (const std::string& folder : folders) result += folder + "\\";
    result += rest;
  }
  if (!FitsPath(result)) return false;
  *out = result;
  return true;
}

bool TellarionShow::ResolvePath(const char* name, std::string* out) const {
  Base base = BaseOf(base_folder_, show_names_.path);
  return ResolveAgainst(base.drive, base.dir, name, out);
}

// The counterpart of ResolvePath, using the same base. With the base "C:\Shows\May\", the path
// "C:\Shows\Pics\a.jpg" shares one folder and becomes "..\Pics\a.jpg".
bool TellarionShow::MakeRelativePath(const char* path, std::string* out) const {
  if (path == nullptr || out == nullptr) return false;
  Base base = BaseOf(base_folder_, show_names_.path);
  SplitPath parts = Split(path);
  // Split has returned empty parts for such a path, so it must be refused before they are used.
  if (std::string_view(path).size() >= _MAX_PATH) return false;
  // No relative path leads from one drive to another, so the full path is the result.
  if (!EqualsNoCase(parts.drive, base.drive)) {
    *out = path;
    return true;
  }
  std::vector<std::string> base_folders = Components(base.dir);
  std::vector<std::string> path_folders = Components(parts.dir);
  std::size_t shared = 0;
  while (shared < base_folders.size() && shared < path_folders.size() &&
         EqualsNoCase(base_folders[shared], path_folders[shared]))
    ++shared;
  std::string result;
  for (std::size_t i = shared; i < base_folders.size(); ++i) result += "..\\";
  for (std::size_t i = shared; i < path_folders.size(); ++i) result += path_folders[i] + "\\";
  result += parts.name + parts.ext;
  if (!FitsPath(result)) return false;
  *out = result;
  return true;
}

}  // namespace tellarion
