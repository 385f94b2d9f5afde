// ShowContentFile: one parsed colour, fade or effect content file (key=value lines in a plain
// file, or the stream "rgb.txt" of an RJV container). A name in it is taken from the content
// file's own folder when it is there, else from the program's content root or start-up folder
// when it is there, else from the nearest folder above the content file that holds it, else
// from the program's start-up folder.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tellarion {

// Resolves a name of a content file against a folder (the start-up folder), with the rules of
// the show file's names. False for no name, or a result too long for a path.
bool ResolveAgainstFolder(const std::string& folder, const char* name, std::string* out);
// Resolves a name of the content file at `content_path` as its loading does.
bool ResolveContentName(const std::string& content_path, const char* name, std::string* out);

class ShowContentFile {
 public:
  ShowContentFile();
  explicit ShowContentFile(const char* path);

  // False for no path, a path that cannot be opened or fetched, or one too long.
  bool Load(const char* path);

  bool loaded = false;
  std::array<std::string, 4> AuxSource;
  std::string EffectFilename;
  std::string content_path;
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
  unsigned aux_count = 0;
  double Speed = 1.25;

 private:
  void ProcessLine(const std::string& line);
  void Reset();
};

}  // namespace tellarion
