/*
 * Writes a tree of nodes as a compound file with 512-byte sectors, planning the directory and the
 * sector numbers before the header and contents go out. Writer numbers the directory entries,
 * gives sectors to streams and tables, and then puts the new parts out in that same order. Large
 * streams that already sit in the image's sectors are not copied, only chained in the FAT. The
 * other contents and the tables pass through SequentialOut, which only appends and has to be
 * drained at the end.
 */
#include "storage/compound_writer.h"

#include <algorithm>
#include <array>
#include <bit>

namespace norv::platform::storage {

namespace {

constexpr std::uint32_t kSectorShift = 9;
constexpr std::uint32_t kSectorSize = 1u << kSectorShift;
constexpr std::uint32_t kIdsPerSector = kSectorSize / 4;
constexpr std::uint32_t kEntriesPerSector = kSectorSize / cfb::kDirEntrySize;

std::uint32_t sectors_for(std::uint64_t bytes, std::uint32_t unit) {
  // The sum is made in 64 bits, so a size just under 4 GiB does not wrap. 1000 bytes in 512-byte
  // sectors give 2, and 0 bytes give 0.
  return static_cast<std::uint32_t>((bytes + unit - 1) / unit);
}

struct PlannedEntry {
  const Node* node = nullptr;
  cfb::DirEntry entry;
};

// Buffers the file's bytes and hands them to the lock bytes in large pieces. The buffer grows
// with what is written: a small file (most saves) sets aside a few KiB, not a whole piece.
class SequentialOut {
 public:
  SequentialOut(ILockBytes* out, std::uint64_t start) : out_(out), offset_(start) {}

  HRESULT put(std::span<const std::uint8_t> bytes) {
    // Large pieces (stream contents) go straight to the file instead of through the buffer.
    if (bytes.size() >= kDirect) {
      // What is buffered belongs earlier in the file, so it has to go out before the direct write.
      HRESULT hr = drain();
      if (SUCCEEDED(hr)) hr = write_at(bytes);
      if (SUCCEEDED(hr)) offset_ += bytes.size();
      return hr;
    }
    while (!bytes.empty()) {
      std::size_t take = std::min(bytes.size(), kChunk - buffer_.size());
      buffer_.insert(buffer_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
      bytes = bytes.subspan(take);
      // Emptied as soon as it is full, so the next round always has room and `take` is never 0.
      if (buffer_.size() == kChunk) {
        HRESULT hr = drain();
        if (FAILED(hr)) return hr;
      }
    }
    return S_OK;
  }
  HRESULT put32(std::uint32_t value) {
    std::uint8_t raw[4];
    cfb::store32(raw, value);
    return put(raw);
  }
  // Zero bytes up to the next multiple of `unit`.
  HRESULT pad_to(std::uint32_t unit) {
    static const std::uint8_t zeros[kSectorSize] = {};
    // At position 700 a unit of 64 needs 4 bytes. The outer remainder turns a full unit into 0
    // when the position is already a multiple. The unit may not exceed kSectorSize, the length of
    // `zeros`.
    std::uint64_t rest = (unit - (written() % unit)) % unit;
    return put(std::span(zeros, static_cast<std::size_t>(rest)));
  }
  // A position in the file, with the bytes still in the buffer included, not a count of the bytes
  // put so far.
  std::uint64_t written() const { return offset_ + buffer_.size(); }

  HRESULT drain() {
    if (buffer_.empty()) return S_OK;
    HRESULT hr = write_at(buffer_);
    if (FAILED(hr)) return hr;
    offset_ += buffer_.size();
    buffer_.clear();
    return S_OK;
  }

 private:
  static constexpr std::size_t kChunk = 1 << 20;
  static constexpr std::size_t kDirect = 1 << 16;

  // Writes at the current offset without moving it.
  HRESULT write_at(std::span<const std::uint8_t> bytes) {
    std::uint64_t at = offset_;
    while (!bytes.empty()) {
      auto piece = static_cast<ULONG>(std::min<std::size_t>(bytes.size(), 1u << 30));
      ULONG done = 0;
      HRESULT hr = out_->WriteAt(ULARGE_INTEGER{.QuadPart = at}, bytes.data(), piece, &done);
      if (FAILED(hr)) return hr;
      // A short write is a failure even when the call reports success.
      if (done != piece) return STG_E_WRITEFAULT;
      bytes = bytes.subspan(piece);
      at += piece;
    }
    return S_OK;
  }
  ILockBytes* out_;
  std::uint64_t offset_;
  std::vector<std::uint8_t> buffer_;
};

class Writer {
 public:
  Writer(PendingImage& image, const StreamReader& read)
      : image_(image),
        read_(read),
        out_(image.bytes().get(), (std::uint64_t(image.sector_count()) + 1) * kSectorSize) {}

  // plan_directory has to finish before plan_sectors, which keeps pointers into entries_. The
  // parts are put in the order in which plan_sectors numbers them, so a step moved here has to
  // move there as well.
  HRESULT write(const Node& root) {
    plan_directory(root);
    HRESULT hr = image_.trim();
    if (SUCCEEDED(hr)) hr = plan_sectors();
    if (SUCCEEDED(hr)) hr = write_header();
    if (SUCCEEDED(hr)) hr = write_streams(big_streams_, kSectorSize);
    if (SUCCEEDED(hr)) hr = write_streams(mini_streams_, cfb::kMiniSectorSize);
    // Mini streams are padded only to 64 bytes, but the directory has to begin on a sector
    // boundary.
    if (SUCCEEDED(hr)) hr = out_.pad_to(kSectorSize);
    if (SUCCEEDED(hr)) hr = write_directory();
    if (SUCCEEDED(hr)) hr = write_mini_fat();
    if (SUCCEEDED(hr)) hr = write_fat();
    if (SUCCEEDED(hr)) hr = write_difat();
    if (SUCCEEDED(hr)) hr = out_.drain();
    return hr;
  }

 private:
  // Directory ids: the root is 0, then each storage's elements in directory order, storage by
  // storage. Each storage's elements become a size-balanced binary tree; its nodes on the
  // deepest, incomplete level are red and all others black, which makes it a red-black tree.
  void plan_directory(const Node& root) {
    entries_.push_back(make_entry(root, cfb::EntryType::kRoot));
    // entries_ grows while the loop runs over it: each storage appends its children, and they get
    // their own turn later. The appends can move the vector's elements, so entries_[at] is looked
    // up again afterwards instead of being held by reference.
    for (std::size_t at = 0; at < entries_.size(); ++at) {
      const Node* storage = entries_[at].node;
      if (!storage->is_storage || storage->children.empty()) continue;
      std::vector<std::uint32_t> ids;
      for (const auto& [name, child] : storage->children) {
        ids.push_back(static_cast<std::uint32_t>(entries_.size()));
        entries_.push_back(make_entry(*child, child->is_storage ? cfb::EntryType::kStorage : cfb::EntryType::kStream));
      }
      // The number of completely filled levels. For 5 elements it is bit_width(6) - 1 = 2, so
      // depths 0 and 1 are black and the two nodes at depth 2 are red. For 7 it is 3, and all are
      // black.
      int full_levels = std::bit_width(ids.size() + 1) - 1;
      entries_[at].entry.child = link(ids, 0, ids.size(), 0, full_levels);
    }
  }

  // The middle id becomes the root of the subtree and the halves hang below it, so an in-order
  // walk gives back the order of `ids`. An empty range gives kNoStream.
  std::uint32_t link(const std::vector<std::uint32_t>& ids, std::size_t lo, std::size_t hi, int depth, int full_levels) {
    if (lo >= hi) return cfb::kNoStream;
    std::size_t mid = lo + (hi - lo) / 2;
    cfb::DirEntry& entry = entries_[ids[mid]].entry;
    entry.colour = depth >= full_levels ? cfb::Colour::kRed : cfb::Colour::kBlack;
    entry.left = link(ids, lo, mid, depth + 1, full_levels);
    entry.right = link(ids, mid + 1, hi, depth + 1, full_levels);
    return ids[mid];
  }

  PlannedEntry make_entry(const Node& node, cfb::EntryType type) {
    PlannedEntry planned;
    planned.node = &node;
    cfb::DirEntry& e = planned.entry;
    e.type = type;
    e.colour = cfb::Colour::kBlack;
    if (type != cfb::EntryType::kRoot) {
      // The name may have at most 31 units. The array's zero fill then supplies the terminator,
      // which name_bytes counts: the root's name has 10 units and takes 22 bytes.
      std::copy(node.name.begin(), node.name.end(), e.name.begin());
      e.name_bytes = static_cast<std::uint16_t>((node.name.size() + 1) * 2);
    } else {
      static constexpr std::u16string_view kRootName = u"Root Entry";
      std::copy(kRootName.begin(), kRootName.end(), e.name.begin());
      e.name_bytes = static_cast<std::uint16_t>((kRootName.size() + 1) * 2);
    }
    if (node.is_storage) {
      e.clsid = node.clsid;
      e.state_bits = node.state_bits;
      // The root's creation time belongs to the file itself.
      e.created = type == cfb::EntryType::kRoot ? 0 : node.created;
      e.modified = node.modified;
    } else {
      e.size = node.size;
      // Stays this way for an empty stream; plan_sectors overwrites it for the others.
      e.start_sector = cfb::kEndOfChain;
    }
    return planned;
  }

  HRESULT plan_sectors() {
    std::uint32_t next_sector = image_.sector_count();
    std::uint32_t next_mini = 0;
    for (PlannedEntry& planned : entries_) {
      if (planned.node->is_storage || planned.node->size == 0) continue;
      // A version 3 file keeps 32-bit sizes (a version 4 file read here may hold more).
      if (planned.node->size > 0xFFFFFFFFu) return STG_E_DOCFILETOOLARGE;
      // A stream of exactly 4096 bytes is large. A small one goes to the mini stream even when its
      // node is kPending, and its bytes are then fetched through the reader.
      const bool large = planned.node->size >= cfb::kMiniStreamCutoff;
      if (large && planned.node->where == Node::Where::kPending) {
        // The list may be longer than the size needs, as write_fat chains only the needed part. A
        // shorter one cannot hold the stream.
        if (planned.node->pending.size() < sectors_for(planned.node->size, kSectorSize)) return STG_E_UNKNOWN;
        planned.entry.start_sector = planned.node->pending.front();
        pending_streams_.push_back(&planned);
      } else if (large) {
        planned.entry.start_sector = next_sector;
        next_sector += sectors_for(planned.node->size, kSectorSize);
        big_streams_.push_back(&planned);
      } else {
        // Counted in mini sectors from 0: streams of 100 and 10 bytes start at 0 and 2, and the
        // mini stream becomes 3 * 64 = 192 bytes.
        planned.entry.start_sector = next_mini;
        next_mini += sectors_for(planned.node->size, cfb::kMiniSectorSize);
        mini_streams_.push_back(&planned);
      }
    }
    mini_sectors_ = next_mini;
    std::uint64_t mini_bytes = std::uint64_t(next_mini) * cfb::kMiniSectorSize;
    cfb::DirEntry& root = entries_[0].entry;
    root.size = mini_bytes;
    root.start_sector = mini_bytes ? next_sector : cfb::kEndOfChain;
    next_sector += sectors_for(mini_bytes, kSectorSize);

    header_.first_directory_sector = next_sector;
    directory_sectors_ = sectors_for(entries_.size(), kEntriesPerSector);
    next_sector += directory_sectors_;
    mini_fat_sectors_ = sectors_for(mini_sectors_, kIdsPerSector);
    header_.first_mini_fat_sector = mini_fat_sectors_ ? next_sector : cfb::kEndOfChain;
    header_.mini_fat_sectors = mini_fat_sectors_;
    next_sector += mini_fat_sectors_;

    // The FAT also has to cover its own sectors and those of the DIFAT.
    data_sectors_ = next_sector;
    // Added FAT sectors can call for a further FAT or DIFAT sector, so the counts are raised until
    // they cover themselves. With 20000 data sectors the rounds give 157 and 1, then 158 and 1,
    // which holds: 20159 sectors need 158 FAT sectors of 128 ids. Neither count goes down, so the
    // loop ends.
    std::uint32_t fat = 1;
    std::uint32_t difat = 0;
    for (;;) {
      std::uint32_t total = data_sectors_ + fat + difat;
      std::uint32_t need_fat = sectors_for(total, kIdsPerSector);
      std::uint32_t need_difat =
          need_fat > cfb::kHeaderDifatEntries ? sectors_for(need_fat - cfb::kHeaderDifatEntries, kIdsPerSector - 1) : 0;
      if (need_fat == fat && need_difat == difat) break;
      fat = std::max(fat, need_fat);
      difat = std::max(difat, need_difat);
    }
    header_.fat_sectors = fat;
    header_.difat_sectors = difat;
    header_.first_difat_sector = difat ? data_sectors_ + fat : cfb::kEndOfChain;
    // Slots past the last FAT sector keep the free mark. FAT sectors beyond the first 109 are
    // listed by write_difat instead.
    header_.difat.fill(cfb::kFreeSector);
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(fat, cfb::kHeaderDifatEntries); ++i)
      header_.difat[i] = data_sectors_ + i;
    return S_OK;
  }

  HRESULT write_header() {
    std::array<std::uint8_t, cfb::kHeaderSize> raw;
    cfb::encode_header(header_, raw);
    ULONG done = 0;
    HRESULT hr = image_.bytes()->WriteAt(ULARGE_INTEGER{.QuadPart = 0}, raw.data(), raw.size(), &done);
    return SUCCEEDED(hr) && done != raw.size() ? STG_E_WRITEFAULT : hr;
  }

  // Each stream's bytes, padded to whole units.
  HRESULT write_streams(const std::vector<PlannedEntry*>& streams, std::uint32_t unit) {
    std::vector<std::uint8_t> chunk;
    for (const PlannedEntry* planned : streams) {
      const Node& node = *planned->node;
      if (node.where == Node::Where::kMemory) {
        HRESULT hr = out_.put(std::span(node.bytes.data(), static_cast<std::size_t>(node.size)));
        if (FAILED(hr)) return hr;
      } else {
        // A node not held in memory comes through the reader, at most 1 MiB at a time. The lists
        // hold no empty streams, so the chunk always has room.
        chunk.resize(std::min<std::uint64_t>(node.size, 1 << 20));
        for (std::uint64_t at = 0; at < node.size;) {
          std::size_t done = 0;
          std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), node.size - at));
          HRESULT hr = read_(node, at, std::span(chunk.data(), want), &done);
          // Going on after a short read would, with 0 bytes, repeat the same read for ever.
          if (SUCCEEDED(hr) && done != want) hr = STG_E_READFAULT;
          if (SUCCEEDED(hr)) hr = out_.put(std::span(chunk.data(), done));
          if (FAILED(hr)) return hr;
          at += done;
        }
      }
      HRESULT hr = out_.pad_to(unit);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  HRESULT write_directory() {
    std::array<std::uint8_t, cfb::kDirEntrySize> raw;
    // The last sector is filled up with unused entries: 5 entries take 2 sectors, which have 8
    // slots.
    for (std::size_t i = 0; i < std::size_t(directory_sectors_) * kEntriesPerSector; ++i) {
      cfb::encode_entry(i < entries_.size() ? entries_[i].entry : cfb::DirEntry{}, raw);
      HRESULT hr = out_.put(raw);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  // A chain over consecutive sectors.
  HRESULT write_run(std::uint32_t first, std::uint32_t count) {
    // From 2 for 3 units this puts 3, 4 and the end mark. A slot's place in the table follows from
    // what was put before it, so runs have to come in the order of their starts, without gaps.
    for (std::uint32_t i = 0; i < count; ++i) {
      HRESULT hr = out_.put32(i + 1 < count ? first + i + 1 : cfb::kEndOfChain);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  HRESULT fill_to_sector(std::uint32_t value) {
    // Each step adds 4 bytes, so the loop ends only if the position is a multiple of 4 when it
    // starts.
    while (out_.written() % kSectorSize != 0) {
      HRESULT hr = out_.put32(value);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  HRESULT write_mini_fat() {
    if (mini_fat_sectors_ == 0) return S_OK;
    for (const PlannedEntry* planned : mini_streams_) {
      HRESULT hr = write_run(planned->entry.start_sector, sectors_for(planned->node->size, cfb::kMiniSectorSize));
      if (FAILED(hr)) return hr;
    }
    return fill_to_sector(cfb::kFreeSector);
  }

  // The FAT is built whole: the chains of streams written since the last save may wander, and
  // sectors they gave up have to be marked free.
  HRESULT write_fat() {
    std::vector<std::uint32_t> fat;
    try {
      // A table too large for memory becomes an HRESULT instead of an exception that leaves this
      // function.
      fat.assign(std::size_t(header_.fat_sectors) * kIdsPerSector, cfb::kFreeSector);
    } catch (const std::bad_alloc&) {
      return STG_E_INSUFFICIENTMEMORY;
    }
    auto run = [&fat](std::uint32_t first, std::uint32_t count) {
      for (std::uint32_t i = 0; i < count; ++i) fat[first + i] = i + 1 < count ? first + i + 1 : cfb::kEndOfChain;
    };
    for (const PlannedEntry* planned : pending_streams_) {
      const std::vector<std::uint32_t>& chain = planned->node->pending;
      const std::uint32_t count = sectors_for(planned->node->size, kSectorSize);
      // Each slot names the next sector in the list: a chain of 7, 3, 12 sets slot 7 to 3, slot 3
      // to 12 and slot 12 to the end mark. Listed sectors past `count` keep the free mark.
      for (std::uint32_t i = 0; i < count; ++i) fat[chain[i]] = i + 1 < count ? chain[i + 1] : cfb::kEndOfChain;
    }
    for (const PlannedEntry* planned : big_streams_)
      run(planned->entry.start_sector, sectors_for(planned->node->size, kSectorSize));
    const cfb::DirEntry& root = entries_[0].entry;
    if (root.size) run(root.start_sector, sectors_for(root.size, kSectorSize));
    run(header_.first_directory_sector, directory_sectors_);
    if (mini_fat_sectors_) run(header_.first_mini_fat_sector, mini_fat_sectors_);
    // The tables' own sectors are found through the header and the DIFAT, not through a chain, so
    // they carry special marks instead of links.
    for (std::uint32_t i = 0; i < header_.fat_sectors; ++i) fat[data_sectors_ + i] = cfb::kFatSector;
    for (std::uint32_t i = 0; i < header_.difat_sectors; ++i) fat[data_sectors_ + header_.fat_sectors + i] = cfb::kDifatSector;

    std::array<std::uint8_t, kSectorSize> raw{};
    for (std::size_t at = 0; at < fat.size(); at += kIdsPerSector) {
      for (std::uint32_t i = 0; i < kIdsPerSector; ++i) cfb::store32(raw.data() + 4 * i, fat[at + i]);
      HRESULT hr = out_.put(raw);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  HRESULT write_difat() {
    // The header already lists FAT sectors 0 to 108. With 158 in all, one DIFAT sector lists 109
    // to 157, fills 78 slots with free marks and closes with the end mark.
    std::uint32_t fat_index = cfb::kHeaderDifatEntries;
    for (std::uint32_t d = 0; d < header_.difat_sectors; ++d) {
      for (std::uint32_t i = 0; i + 1 < kIdsPerSector; ++i, ++fat_index) {
        HRESULT hr = out_.put32(fat_index < header_.fat_sectors ? data_sectors_ + fat_index : cfb::kFreeSector);
        if (FAILED(hr)) return hr;
      }
      std::uint32_t next = d + 1 < header_.difat_sectors ? header_.first_difat_sector + d + 1 : cfb::kEndOfChain;
      HRESULT hr = out_.put32(next);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  PendingImage& image_;
  const StreamReader& read_;
  SequentialOut out_;
  cfb::Header header_;
  // Must not grow once plan_sectors has run, because the three lists below point into it.
  std::vector<PlannedEntry> entries_;
  std::vector<PlannedEntry*> pending_streams_;  // already in the image's sectors
  std::vector<PlannedEntry*> big_streams_;
  std::vector<PlannedEntry*> mini_streams_;
  std::uint32_t mini_sectors_ = 0;
  std::uint32_t directory_sectors_ = 0;
  std::uint32_t mini_fat_sectors_ = 0;
  // The number of the first FAT sector, one past the mini FAT.
  std::uint32_t data_sectors_ = 0;
};

}  // namespace

// The tree, image and reader are only borrowed for the call. The first step that fails ends it,
// and its code is returned.
HRESULT write_compound_file(const Node& root, PendingImage& image, const StreamReader& read) {
  Writer writer(image, read);
  return writer.write(root);
}

}  // namespace norv::platform::storage
