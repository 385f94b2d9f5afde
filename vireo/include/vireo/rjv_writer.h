/*
 * Lays a container out by appending to one growing byte vector, innermost parts first: child
 * storages, then each stream's blocks and header, then the directory that points at them. An
 * offset is therefore known before the word that refers to it is written, except for two forward
 * references, the root offset in the header and the link from one block to the next, which start
 * as zero and are patched. Positions are kept as offsets because growth can move the vector's
 * memory.
 */
#pragma once
// Builds the bytes of a container from a tree description and says where each directory,
// stream header and block landed (tests make hostile variants by patching one word).

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "win/guid.h"

namespace vireo::rjv {

struct WriterStream {
  std::string name;
  std::vector<std::uint8_t> data;
  // Lengths of the blocks the data is split into (their sum must be the data's size); empty
  // means one block.
  std::vector<std::uint32_t> blocks;
};

struct WriterStorage {
  std::string name;
  std::vector<WriterStream> streams;
  std::vector<WriterStorage> storages;
};

struct RjvImage {
  std::vector<std::uint8_t> bytes;
  // Keyed by path: "" the root, "sub", "sub/deeper"; streams "sub/name".
  std::map<std::string, std::uint32_t> directories;
  std::map<std::string, std::uint32_t> streamHeaders;
  std::map<std::string, std::vector<std::uint32_t>> blocks;

  // Stores the word low byte first whatever the host's order; `at` throws when the offset runs
  // past the image.
  void Patch(std::uint32_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(offset + i) = std::uint8_t(value >> (8 * i));
  }
  // The cast comes before the shift so that a top byte of 0x80 or more is not shifted into the
  // sign bit of an int.
  std::uint32_t Word(std::uint32_t offset) const {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= std::uint32_t(bytes.at(offset + i)) << (8 * i);
    return value;
  }
};

class RjvWriter {
 public:
  static constexpr GUID kFileId{0x914F0100, 0xFF2F, 0x11CF, {0xAB, 0x8F, 0x00, 0x80, 0xAD, 0x1F, 0x62, 0xAD}};

  static RjvImage Write(const WriterStorage& root, const GUID* classId) {
    RjvImage image;
    auto& out = image.bytes;
    out.resize(16);
    std::memcpy(out.data(), &kFileId, 16);
    PutU32(out, 20);
    PutU32(out, classId ? 1 : 0);
    PutU32(out, 0);
    // The root offset's word sits at byte 28. The tree follows at 32, or at 48 when a class
    // identifier is written in between.
    const std::size_t rootField = out.size();
    PutU32(out, 0);
    if (classId) {
      out.resize(out.size() + 16);
      std::memcpy(out.data() + out.size() - 16, classId, 16);
    }
    const std::uint32_t rootOffset = WriteStorage(image, root, "");
    image.Patch(std::uint32_t(rootField), rootOffset);
    return image;
  }

  static void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
  }
  static void PutName(std::vector<std::uint8_t>& out, const std::string& name) {
    const std::size_t start = out.size();
    out.push_back(std::uint8_t(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    // Pads the length byte and the characters together to a multiple of 4: a 3-letter name takes 4
    // bytes, a 4-letter one 8. The single length byte limits a name to 255 characters.
    out.resize(start + ((name.size() + 4) & ~std::size_t{3}), 0);
  }

 private:
  static std::string Join(const std::string& path, const std::string& name) {
    return path.empty() ? name : path + "/" + name;
  }

  static std::uint32_t WriteStorage(RjvImage& image, const WriterStorage& storage, const std::string& path) {
    auto& out = image.bytes;
    std::vector<std::uint32_t> children;
    for (const WriterStorage& child : storage.storages)
      children.push_back(WriteStorage(image, child, Join(path, child.name)));
    std::vector<std::uint32_t> headers;
    for (const WriterStream& stream : storage.streams) {
      const std::string key = Join(path, stream.name);
      std::vector<std::uint32_t> lengths = stream.blocks;
      // An empty stream still gets one block of length 0, so `offsets.front()` below has something
      // to return.
      if (lengths.empty()) lengths.push_back(std::uint32_t(stream.data.size()));
      std::vector<std::uint32_t> offsets;
      std::size_t consumed = 0;
      std::size_t previousNext = 0;
      for (std::uint32_t length : lengths) {
        const std::uint32_t offset = std::uint32_t(out.size());
        // Links the previous block to this one; the last block keeps its 0. Blocks of 6 and 4
        // bytes starting at 32 put the second at 48 (8 bytes of words, 6 of data, 2 of padding),
        // and the word at 32 becomes 48.
        if (!offsets.empty()) image.Patch(std::uint32_t(previousNext), offset);
        offsets.push_back(offset);
        previousNext = out.size();
        PutU32(out, 0);
        PutU32(out, length);
        out.insert(out.end(), stream.data.begin() + std::ptrdiff_t(consumed),
                   stream.data.begin() + std::ptrdiff_t(consumed + length));
        out.resize((out.size() + 3) & ~std::size_t{3}, 0);
        consumed += length;
      }
      // A repeated name in one storage overwrites the map entries of the earlier stream, though
      // both streams stay in the image.
      image.blocks[key] = offsets;
      const std::uint32_t header = std::uint32_t(out.size());
      PutU32(out, 0);
      PutU32(out, std::uint32_t(stream.data.size()));
      PutU32(out, offsets.front());
      PutName(out, stream.name);
      image.streamHeaders[key] = header;
      headers.push_back(header);
    }
    const std::uint32_t directory = std::uint32_t(out.size());
    // The counts give storages before streams, while the offset lists below run streams first; a
    // reader has to follow both orders.
    PutU32(out, 0);
    PutU32(out, std::uint32_t(children.size()));
    PutU32(out, std::uint32_t(headers.size()));
    for (std::uint32_t offset : headers) PutU32(out, offset);
    for (std::uint32_t offset : children) PutU32(out, offset);
    PutName(out, storage.name);
    image.directories[path] = directory;
    return directory;
  }
};

}  // namespace vireo::rjv
