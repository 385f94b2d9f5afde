#pragma once
// The containers the engine's tests read: a sample tree of every shape the reader meets, and
// hostile variants of it, each with one word patched, with the codes the reader answers. The
// container driver's tests run the same files through the driver.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/rjv_writer.h"
#include "vireo/container_codes.h"
#include "win/types.h"

namespace vireo::test {

inline std::vector<std::uint8_t> Bytes(std::size_t count, std::uint8_t seed) {
  std::vector<std::uint8_t> data(count);
  for (std::size_t i = 0; i < count; ++i) data[i] = std::uint8_t(seed + i * 7);
  return data;
}

// Blocks split unevenly, an empty stream, two names that differ only in case, nested storages.
inline WriterStorage SampleTree() {
  WriterStorage root;
  root.streams.push_back({"VideoFX.nfx", Bytes(1000, 1), {400, 0, 600}});
  root.streams.push_back({"Gfx1.jpg", Bytes(37, 2), {}});
  root.streams.push_back({"Empty", {}, {}});
  root.streams.push_back({"twice", Bytes(5, 3), {}});
  root.streams.push_back({"TWICE", Bytes(9, 4), {}});
  WriterStorage sub{"Sub", {{"inner", Bytes(20, 5), {10, 10}}}, {{"Deeper", {{"leaf", Bytes(3, 6), {}}}, {}}}};
  root.storages.push_back(sub);
  return root;
}

// What reading a stream of the sample tree's root by name gives.
struct SampleRead {
  const char* asked;
  std::vector<std::uint8_t> expected;
};
inline std::vector<SampleRead> SampleReads() {
  return {
      {"VideoFX.nfx", Bytes(1000, 1)},  // three blocks, one of them empty
      {"videofx.NFX", Bytes(1000, 1)},  // letters in either case
      {"Gfx1.jpg", Bytes(37, 2)},
      {"Empty", {}},
      {"twice", Bytes(9, 4)},  // the later of two equal names wins
  };
}

// A chain of `levels` nested storages under a root holding "VideoFX.nfx".
inline RjvImage NestedStorages(int levels) {
  WriterStorage root;
  root.streams.push_back({"VideoFX.nfx", Bytes(8, 1), {}});
  WriterStorage* at = &root;
  for (int i = 0; i < levels; ++i) {
    at->storages.push_back({"d", {}, {}});
    at = &at->storages.back();
  }
  return RjvWriter::Write(root, nullptr);
}

struct HostileContainer {
  const char* what;
  std::function<void(RjvImage&)> damage;  // applied to the sample tree
  HRESULT open;                            // from opening the container
  HRESULT stream = 0;                      // from then opening "VideoFX.nfx"
};

inline std::vector<HostileContainer> HostileContainers() {
  const std::string first = "VideoFX.nfx";
  return {
      {"ten bytes", [](RjvImage& i) { i.bytes.resize(10); }, kRjvShortHeader},
      {"header size 0", [](RjvImage& i) { i.Patch(16, 0); }, kRjvHeaderSizeZero},
      {"info cut short", [](RjvImage& i) { i.bytes.resize(26); }, kRjvShortInfo},
      {"class id cut short", [](RjvImage& i) { i.Patch(20, 1); i.bytes.resize(40); }, kRjvShortInfo},
      {"root past the end", [](RjvImage& i) { i.Patch(28, 0xFFFFFFF0); }, kRjvRootUnreachable},
      {"129 streams", [](RjvImage& i) { i.Patch(i.directories.at("") + 8, 129); }, kRjvBadTree},
      {"65 sub-storages", [](RjvImage& i) { i.Patch(i.directories.at("") + 4, 65); }, kRjvBadTree},
      {"counts past the end", [](RjvImage& i) { i.Patch(i.directories.at("") + 8, 100); }, kRjvBadTree},
      {"stream header past the end",
       [](RjvImage& i) { i.Patch(i.directories.at("") + 12, 0x7FFFFFFF); }, kRjvBadTree},
      {"directory cycle: a sub-storage is the root",
       [](RjvImage& i) { i.Patch(i.directories.at("Sub") + 16, i.directories.at("")); }, kRjvBadTree},
      {"shared directory: two sub-storages, one directory",
       [](RjvImage& i) {
         const std::uint32_t root = i.directories.at("");
         // The root's name word becomes a second sub-storage offset, and an empty name follows.
         i.bytes.resize(i.bytes.size() + 4, 0);
         i.Patch(root + 4, 2);
         i.Patch(root + 12 + 4 * 6, i.directories.at("Sub"));
       },
       kRjvBadTree},
      {"name runs past the end",
       [](RjvImage& i) {
         const std::uint32_t root = i.directories.at("");
         i.bytes.resize(root + 12 + 4 * 6);  // counts and offsets, no name
       },
       kRjvBadTree},
      {"block longer than the stream",
       [first](RjvImage& i) { i.Patch(i.blocks.at(first)[0] + 4, 401); }, 0, kRjvNoMemory},
      {"block chain falls short",
       [first](RjvImage& i) { i.Patch(i.blocks.at(first)[1], 0); }, 0, kRjvNoMemory},
      {"empty block that points at itself",
       [first](RjvImage& i) { i.Patch(i.blocks.at(first)[1], i.blocks.at(first)[1]); }, 0, kRjvNoMemory},
      {"block past the end of the file",
       [first](RjvImage& i) { i.Patch(i.blocks.at(first)[0], 0xFFFFFFF8); }, 0, kRjvNoMemory},
      {"size that wraps in 32 bits",
       [first](RjvImage& i) { i.Patch(i.streamHeaders.at(first) + 4, 0xFFFFFFFF); }, 0, kRjvNoMemory},
  };
}

}  // namespace vireo::test
