#pragma once
// The panel dump: a panel file loaded through the library's own Load into a panel whose children
// are made from what each child's storage holds, and printed as the description the compiler
// needs to make it again, with every stream of the file and its size.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ctlkit/com_ref.h"
#include "design_classes.h"

namespace panelkit {

struct DumpOptions {
  // The folder pictures and window shapes are written to as PNG files, as the caller typed it
  // (the description names the files by it); none: they are summed up instead.
  std::optional<std::string> pictures;
  // The classes of the first children, in order, in place of what their storages tell.
  std::vector<std::string> classes;
  // The files of child panels kept in files of their own, by the path of the child's storage
  // ("Control000", "Control000/Control002"): a parent file does not name them.
  std::map<std::string, std::filesystem::path> child_files;
};

// A panel of the library with children made to what the file's storages hold (the first ones of
// `classes` instead), ready to load the file; throws std::runtime_error as DumpPanelFile does
// when the file does not open as a panel file or a child's class is unknown.
ctlkit::ComRef<INorvPanel> PanelForFile(const std::filesystem::path& file, const std::vector<std::string>& classes,
                                        const std::map<std::string, std::filesystem::path>& child_files = {});

// Throws std::runtime_error when the file does not open as a panel file, a child's class is
// unknown, the load fails or a picture cannot be written. Warnings (what a description cannot
// say) go to `warnings`.
Json DumpPanelFile(const std::filesystem::path& file, const DumpOptions& options, std::vector<std::string>* warnings);

}  // namespace panelkit
