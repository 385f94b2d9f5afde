// Completes a version 3 compound file (512-byte sectors) from a tree: the bytes of large streams
// that were written since the last save already lie in the sectors of the next image and stay
// there; behind them come the other streams' bytes, the mini stream, the directory (each
// storage's elements as a balanced red-black tree), the mini FAT, the FAT and, for files past
// about 7 MiB, DIFAT sectors; the header goes in front.
#pragma once

#include <functional>
#include <span>

#include "storage/pending_image.h"
#include "storage/storage_node.h"

namespace norv::platform::storage {

// Reads a stream's bytes from wherever they are at the moment.
using StreamReader =
    std::function<HRESULT(const Node& stream, std::uint64_t offset, std::span<std::uint8_t> out, std::size_t* done)>;

HRESULT write_compound_file(const Node& root, PendingImage& image, const StreamReader& read);

}  // namespace norv::platform::storage
