// What an install section of an INF file does: CopyFiles, UpdateInis, DelReg and AddReg.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "setupapi/inf_file.h"
#include "win/registry.h"

namespace norv::platform::setupapi {

// An open INF file with the directory ids its user set.
struct OpenInf {
  InfFile file;
  std::string folder;                  // of the file, Windows path without a trailing backslash
  std::map<long, std::string> user_ids;
  // The path of a directory id, `source` standing for id 1 when given.
  std::optional<std::string> directory(long id, const std::string* source = nullptr) const;
  std::string substitute(std::string_view raw, const std::string* source = nullptr) const;
};

struct InstallRequest {
  UINT flags = 0;            // SPINST_*
  HKEY relative_root = nullptr;
  std::string source_root;   // empty: the INF file's folder
  UINT copy_flags = 0;       // SP_COPY_*
};

// A Win32 or SetupAPI error code.
DWORD install_section(const OpenInf& inf, const InfSection& section, const InstallRequest& request);

}  // namespace norv::platform::setupapi
