// The install queue: the file lines of installable sections turned into queue nodes, and the
// register list of the files that are servers.
#include "common/ascii.h"
#include "setup/disk_description.h"
#include "setup/install_paths.h"
#include "setup/logfile_text.h"
#include "win/file.h"

namespace setup {

namespace {

// The call returns 0 on failure and the needed size when the buffer is too small; both become an
// empty string.
std::string SystemFolder() {
  char folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::string(folder, length) : std::string();
}

// Where a server of the line is registered from: the maker's folder of the system folder for
// "SYSTEMNORVDIR", else the macro as a folder below the component root. nullopt when the path
// would leave that folder.
std::optional<std::string> RegisterPath(const LogfileFileLine& line, std::string_view component_root) {
  std::string base;
  std::string path;
  if (line.destination_macro == "SYSTEMNORVDIR") {
    base = WithSlash(SystemFolder()) + "Norv";
    path = WithSlash(base) + line.file_name;
  } else {
    base = component_root;
    path = WithSlash(base);
    // An empty macro or a single space means the component root itself. With root "C:\App", macro
    // "Bin" and file "a.dll" the result is "c:\app\bin\a.dll".
    if (!line.destination_macro.empty() && line.destination_macro != " ") path += WithSlash(line.destination_macro);
    path += line.file_name;
  }
  if (!LiesUnder(path, base)) return std::nullopt;
  // Lower case is what RegisteredElsewhere expects, as its search is case-sensitive.
  return Lower(path);
}

// Servers that the installer's driver set-up registers on its own.
bool RegisteredElsewhere(std::string_view lower_path) {
  // The names are looked for anywhere in the path, so a folder that contains one of them matches
  // as well as a file.
  for (std::string_view name : {"kestx98", "vardo98", "vardex98"})
    if (lower_path.find(name) != std::string_view::npos) return true;
  return false;
}

}  // namespace

// A missing section gives an empty list, while nullopt means no open text or a bad line.
// `registers` may already hold paths when a later line fails, so a caller should pass a scratch
// list as QueueSection does.
std::optional<List<FileQueueNode>> DiskDescription::BuildNodes(std::string_view tag, std::string_view section,
                                                                std::string_view component_root, std::uint32_t flag,
                                                                std::uint64_t* bytes,
                                                                std::vector<std::string>* registers) const {
  List<FileQueueNode> nodes;
  if (!open_) return std::nullopt;
  const LogfileText text(text_);
  const auto found = text.Find(section);
  if (!found) return nodes;
  // 64 bits, because a single size may already reach 4294967295.
  std::uint64_t total = 0;
  for (std::size_t i = found->first; i < found->end; ++i) {
    const std::string_view line = text.lines()[i];
    if (line.size() > kMaxLogfileLine) return std::nullopt;
    const auto parsed = ParseFileLine(line);
    if (!parsed) return std::nullopt;
    total += *parsed->size;
    // Without a `registers` list the register path is neither built nor checked, so ListSection
    // can accept a line that QueueSection refuses.
    if (parsed->register_server && registers) {
      const auto path = RegisterPath(*parsed, component_root);
      if (!path) return std::nullopt;
      if (!RegisteredElsewhere(*path)) registers->push_back(*path);
    }
    FileQueueNode node;
    node.file_name = parsed->file_name;
    node.tag = tag;
    node.section = section;
    node.component_root = component_root;
    node.disk = parsed->disk;
    node.source_tag = parsed->source_tag;
    node.destination_macro = parsed->destination_macro;
    node.show_section = flag;
    node.share = parsed->share;
    node.copy = parsed->copy;
    node.size = *parsed->size;
    node.register_server = parsed->register_server;
    nodes.Append(std::move(node));
  }
  // Adds to the caller's figure rather than replacing it, and only after every line has passed.
  if (bytes) *bytes += total;
  return nodes;
}

// All or nothing: the queue, the register list and `section_bytes` change only after BuildNodes
// has accepted the whole section. The result is the length of the whole queue, so adding three
// files to five returns 8.
std::optional<std::size_t> DiskDescription::QueueSection(std::string_view tag, std::string_view section,
                                                         std::string_view component_root, std::uint32_t flag,
                                                         std::uint64_t& section_bytes) {
  std::uint64_t bytes = 0;
  std::vector<std::string> registers;
  auto nodes = BuildNodes(tag, section, component_root, flag, &bytes, &registers);
  if (!nodes) return std::nullopt;
  section_bytes += bytes;
  queue_.SpliceBefore(queue_.end(), *nodes);
  register_list_.insert(register_list_.end(), registers.begin(), registers.end());
  return queue_.size();
}

std::optional<List<FileQueueNode>> DiskDescription::ListSection(std::string_view tag, std::string_view section,
                                                                std::string_view component_root,
                                                                std::uint32_t flag) const {
  return BuildNodes(tag, section, component_root, flag, nullptr, nullptr);
}

// Both are emptied together because the register list holds paths of queued files; a leftover path
// would name a file no longer queued.
void DiskDescription::ClearQueue() {
  queue_.Clear();
  register_list_.clear();
}

}  // namespace setup
