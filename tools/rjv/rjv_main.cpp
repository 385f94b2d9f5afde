// rjv: a content container read through the engine's own container reader.
//
//   rjv info FILE          the root class identifier and the content kind number
//   rjv get FILE NAME OUT  one stream of the root storage, as the engine hands it to its clients
//   rjv list FILE          every storage and stream of the tree, with the streams' sizes
//
// Exit 0 on success; 1 with the result code in hex when the file is refused; 2 for a command
// line it cannot read. Nothing is written when a command fails.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/commands.h"
#include "tool_files.h"
#include "vireo/content_classes.h"
#include "vireo/rjv_container.h"

namespace {

constexpr const char* kUsage =
    "usage: rjv info FILE\n"
    "       rjv get FILE NAME OUT\n"
    "       rjv list FILE\n";

int Refused(const char* what, HRESULT hr) {
  std::fprintf(stderr, "rjv: %s failed: 0x%08X\n", what, unsigned(hr));
  return 1;
}

int Info(const char* path) {
  vireo::RJVFileInfo info{};
  info.requestFlags = vireo::kRjvInfoClassId;
  if (HRESULT hr = vireo::engine::GetRJVinfoCommand(path, &info); FAILED(hr)) return Refused("reading the header", hr);
  GUID root{};
  static_assert(sizeof root == sizeof info.classId);
  std::memcpy(&root, info.classId, sizeof root);
  std::printf("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X} %d\n", unsigned(root.Data1), unsigned(root.Data2),
              unsigned(root.Data3), root.Data4[0], root.Data4[1], root.Data4[2], root.Data4[3], root.Data4[4],
              root.Data4[5], root.Data4[6], root.Data4[7], vireo::ContentKindOfClass(root));
  return 0;
}

// The engine hands the stream out in a buffer its clients free with delete[].
int Get(const char* path, const char* name, const std::string& out) {
  void* data = nullptr;
  int count = 0;
  if (HRESULT hr = vireo::engine::LoadRJVstream(path, name, &data, &count); FAILED(hr))
    return Refused("reading the stream", hr);
  std::unique_ptr<char[]> held(static_cast<char*>(data));
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(held.get());
  toolkit::SaveBytes(out, std::vector<std::uint8_t>(bytes, bytes + count));
  return 0;
}

// A name as printable text: bytes below 0x20, the backslash and 0x7F as \xNN.
std::string Printable(const std::string& name) {
  std::string text;
  for (unsigned char c : name) {
    if (c < 0x20 || c == '\\' || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    } else {
      text += char(c);
    }
  }
  return text;
}

void ListStorage(const vireo::RjvStorage& storage, const std::string& path) {
  std::printf("storage %s\n", path.c_str());
  const std::string prefix = path == "/" ? path : path + "/";
  for (const auto& stream : storage.streams)
    std::printf("stream %s%s %u\n", prefix.c_str(), Printable(stream->name).c_str(), unsigned(stream->size));
  for (const auto& child : storage.storages) ListStorage(*child, prefix + Printable(child->name));
}

int List(const char* path) {
  std::unique_ptr<vireo::RjvContainer> container;
  if (HRESULT hr = vireo::RjvContainer::Open(path, 0, container); FAILED(hr)) return Refused("reading the tree", hr);
  ListStorage(container->root(), "/");
  container->Close();
  return 0;
}

int Run(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "info" && argc == 3) return Info(argv[2]);
  if (command == "get" && argc == 5) return Get(argv[2], argv[3], argv[4]);
  if (command == "list" && argc == 3) return List(argv[2]);
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  return toolkit::Main("rjv", [&] { return Run(argc, argv); });
}
