// The setup information (INF) reader of the SetupAPI subset: sections of lines, each line an
// optional key and comma-separated fields, with the text substitutions an INF file asks for.
//
//   [Section]                 names are matched without case; a section that appears twice
//   key = field1, "f,2" ; c   is one section with the lines of both
//   field1, field2            a line may have no key
//   long = a, \               a line ending in a backslash goes on in the next line
//          b
//
// ';' starts a comment outside double quotes; inside quotes "" stands for one quote. Text may be
// UTF-8, or UTF-16 with its byte-order mark. Fields are kept as written; substitute() replaces
// %name% from the [Strings] section, %number% by a directory's path and %% by %.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "win/types.h"

namespace norv::platform::setupapi {

struct InfLine {
  bool has_key = false;
  std::string key;
  std::vector<std::string> fields;
};

struct InfSection {
  std::string name;
  std::vector<InfLine> lines;
};

struct InfError {
  DWORD code = 0;  // a SetupAPI error code (ERROR_EXPECTED_SECTION_NAME, ...)
  UINT line = 0;   // 1-based line of the text where reading stopped
};

// Section and [Strings] names compared on this thread so far: each look-up compares a name with
// the few of its hash bucket, so reading and looking up stay in proportion to the text.
std::size_t inf_name_comparisons();

class InfFile {
 public:
  // Nullopt with `error` set when the text is no INF file.
  static std::optional<InfFile> parse(std::string_view bytes, InfError& error);

  const std::vector<InfSection>& sections() const { return sections_; }
  // The index of a section by name, or -1.
  int find_section(std::string_view name) const;
  // The value of the [Version] key "Signature", without quotes ("" when none).
  std::string signature() const;

  // `raw` with its %...% substitutions made; `directory` answers a directory id's path (or
  // nullopt, which leaves the text as written).
  using DirectoryLookup = std::function<std::optional<std::string>(long id)>;
  std::string substitute(std::string_view raw, const DirectoryLookup& directory) const;

 private:
  // Names as matched: lowercased byte by byte, as equal_ignoring_case compares them.
  struct NameEqual {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  using NameIndex = std::unordered_map<std::string, std::size_t, std::hash<std::string>, NameEqual>;
  void index_strings();

  std::vector<InfSection> sections_;
  NameIndex section_index_;  // section by folded name
  NameIndex strings_;        // the first [Strings] line of each folded key
};

}  // namespace norv::platform::setupapi
