/*
 * Turns a compound file's metadata into a flat list of entries, each stream with the sectors that
 * hold it, and reads stream bytes through that list. CompoundImage::open lets a Loader fill the
 * image step by step. The allocation tables, the raw directory and the claim marks belong to the
 * Loader and go when open returns, while the image keeps what reading needs. CompoundImage::read
 * then works out file offsets from an Extent without looking at the FAT again.
 */
#include "storage/compound_image.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace norv::platform::storage {

namespace {

constexpr HRESULT kCorrupt = STG_E_DOCFILECORRUPT;
// The most metadata read with one call.
constexpr std::size_t kLargestRead = std::size_t{1} << 20;

// Rounds up without overflow: version 4 sizes use all 64 bits.
std::uint64_t units_for(std::uint64_t size, std::uint32_t unit) { return size / unit + (size % unit != 0); }

}  // namespace

// Reads and checks everything once, then hands the image its entries and extents.
class CompoundImage::Loader {
 public:
  Loader(CompoundImage& image, ILockBytes* bytes) : image_(image), bytes_(bytes) {}

  // The FAT comes before the directory and the mini FAT, whose chains run through it, and the
  // directory before the mini container, which entry 0 describes. build_tree is last because
  // placing small streams needs the mini FAT and the mini stream's size.
  HRESULT run() {
    HRESULT hr = read_header();
    if (SUCCEEDED(hr)) hr = read_fat();
    if (SUCCEEDED(hr)) hr = read_directory();
    if (SUCCEEDED(hr)) hr = read_mini_fat();
    if (SUCCEEDED(hr)) hr = read_mini_container();
    if (SUCCEEDED(hr)) hr = build_tree();
    return hr;
  }

 private:
  HRESULT read_header() {
    STATSTG info{};
    HRESULT hr = bytes_->Stat(&info, STATFLAG_NONAME);
    if (FAILED(hr)) return hr;
    file_size_ = info.cbSize.QuadPart;

    std::array<std::uint8_t, cfb::kHeaderSize> raw{};
    ULONG got = 0;
    hr = bytes_->ReadAt(ULARGE_INTEGER{.QuadPart = 0}, raw.data(), raw.size(), &got);
    if (FAILED(hr)) return hr;
    // Only the bytes actually read are looked at, not the zero fill behind them. A file that has
    // the signature but ends before 512 bytes is damaged rather than foreign, so the length is
    // checked second.
    if (!cfb::has_signature(std::span(raw.data(), got))) return STG_E_FILEALREADYEXISTS;
    if (got < raw.size()) return kCorrupt;
    header_ = cfb::decode_header(raw);

    const cfb::Header& h = header_;
    bool v3 = h.major_version == 3 && h.sector_shift == 9;
    bool v4 = h.major_version == 4 && h.sector_shift == 12;
    if (h.byte_order != 0xFFFE || !(v3 || v4) || h.mini_sector_shift != 6) return kCorrupt;
    sector_size_ = 1u << h.sector_shift;
    image_.major_version_ = h.major_version;
    // sector_offset() uses this shift, so it has to be set before the first sector is read.
    image_.sector_shift_ = h.sector_shift;

    // Sectors that begin inside the file; the header takes the first sector's room.
    std::uint64_t count = file_size_ > sector_size_ ? units_for(file_size_ - sector_size_, sector_size_) : 0;
    // A partial last sector counts too: a version 3 file of 1300 bytes has 788 after the header,
    // so 2 sectors, the second with 276 bytes. The cap keeps the highest sector number at
    // 0xFFFFFFFA, so the special marks never pass as sectors.
    sector_count_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, cfb::kMaxRegularSector + 1ull));
    claimed_.assign(sector_count_, 0);
    return S_OK;
  }

  // A whole sector of metadata, which must lie entirely inside the file.
  HRESULT read_sector(std::uint32_t sector, std::vector<std::uint8_t>* out) {
    // Being counted is not enough here, since the last sector may be cut short by the end of the
    // file.
    if (sector >= sector_count_ || image_.sector_offset(sector) + sector_size_ > file_size_) return kCorrupt;
    out->resize(sector_size_);
    ULONG got = 0;
    HRESULT hr = bytes_->ReadAt(ULARGE_INTEGER{.QuadPart = image_.sector_offset(sector)}, out->data(), sector_size_, &got);
    if (FAILED(hr)) return hr;
    return got == sector_size_ ? S_OK : kCorrupt;
  }

  // Whole sectors of metadata, in the order given, each handed to `each`: a run of consecutive
  // sectors (an allocation table or a directory written in one piece) is read with one call of
  // up to kLargestRead bytes rather than one call a sector. With `claiming`, each sector is
  // claimed as it is read, as read_sector's callers do.
  template <class Each>
  HRESULT read_sectors(std::span<const std::uint32_t> sectors, bool claiming, Each&& each) {
    const std::size_t most = std::max<std::size_t>(1, kLargestRead / sector_size_);
    std::vector<std::uint8_t> raw;
    for (std::size_t first = 0; first < sectors.size();) {
      std::size_t count = 1;
      // The sum is taken in 64 bits so that a run cannot wrap from 0xFFFFFFFF to 0. The list 5, 6,
      // 7, 20 gives one read for 5 to 7 and another for 20.
      while (first + count < sectors.size() && count < most &&
             std::uint64_t(sectors[first + count]) == std::uint64_t(sectors[first]) + count)
        ++count;
      // The whole run is checked before the buffer is sized for it. Without `claiming`, the
      // sectors come from walk(), which has claimed them already.
      for (std::size_t i = first; i < first + count; ++i) {
        if (claiming) {
          if (const HRESULT hr = claim(sectors[i]); FAILED(hr)) return hr;
        }
        if (sectors[i] >= sector_count_ || image_.sector_offset(sectors[i]) + sector_size_ > file_size_) return kCorrupt;
      }
      raw.resize(count * sector_size_);
      ULONG got = 0;
      const HRESULT hr = bytes_->ReadAt(ULARGE_INTEGER{.QuadPart = image_.sector_offset(sectors[first])}, raw.data(),
                                        static_cast<ULONG>(raw.size()), &got);
      if (FAILED(hr)) return hr;
      if (got != raw.size()) return kCorrupt;
      for (std::size_t i = 0; i < count; ++i) each(std::span<const std::uint8_t>(raw.data() + i * sector_size_, sector_size_));
      first += count;
    }
    return S_OK;
  }

  // The marks are shared by the DIFAT, FAT, directory, mini FAT, mini container and large streams,
  // so a sector that two of them want is damage.
  HRESULT claim(std::uint32_t sector) {
    if (sector >= sector_count_ || claimed_[sector]) return kCorrupt;
    claimed_[sector] = 1;
    return S_OK;
  }

  // Follows a chain through `table`. With `needed`, exactly that many units are taken (a chain
  // that ends sooner is damage); without, the chain runs to its end mark. Every unit may be
  // used once only, which also stops cycles.
  static HRESULT walk(std::span<const std::uint32_t> table, std::uint32_t limit, std::uint32_t start,
                      std::optional<std::uint64_t> needed, std::vector<std::uint8_t>& claimed,
                      std::vector<std::uint32_t>* out) {
    // Below this limit a unit has both a table slot and a claim mark, which keeps the two lookups
    // in the loop in range. Callers pass at least `limit` marks.
    limit = static_cast<std::uint32_t>(std::min<std::uint64_t>(limit, table.size()));
    if (needed && *needed > limit) return kCorrupt;
    std::uint32_t current = start;
    // `out` must start empty when `needed` is set, as its size is the count. The link of the last
    // unit taken is then not examined: 1000 bytes in 512-byte sectors stop after 2, whatever
    // follows. An end mark met sooner lies above the limit and fails the range check.
    while (!needed || out->size() < *needed) {
      if (current == cfb::kEndOfChain && !needed) break;
      if (current >= limit || claimed[current]) return kCorrupt;
      claimed[current] = 1;
      out->push_back(current);
      current = table[current];
    }
    return S_OK;
  }

  HRESULT read_fat() {
    const std::uint32_t per_sector = sector_size_ / 4;
    if (header_.fat_sectors > sector_count_) return kCorrupt;
    std::vector<std::uint32_t> fat_sectors;
    for (std::size_t i = 0; i < cfb::kHeaderDifatEntries && fat_sectors.size() < header_.fat_sectors; ++i)
      fat_sectors.push_back(header_.difat[i]);
    std::uint32_t difat = header_.first_difat_sector;
    std::vector<std::uint8_t> raw;
    // The header names the first 109 FAT sectors. Each DIFAT sector names up to 127 more (1023 in
    // version 4) and links to the next in its last slot, so 300 FAT sectors of 512 bytes take two
    // of them, for 127 and 64. Claiming stops a chain that loops.
    while (fat_sectors.size() < header_.fat_sectors) {
      HRESULT hr = claim(difat);
      if (SUCCEEDED(hr)) hr = read_sector(difat, &raw);
      if (FAILED(hr)) return hr;
      for (std::uint32_t i = 0; i + 1 < per_sector && fat_sectors.size() < header_.fat_sectors; ++i)
        fat_sectors.push_back(cfb::load32(raw.data() + 4 * i));
      difat = cfb::load32(raw.data() + 4 * (per_sector - 1));
    }
    fat_.reserve(std::size_t(fat_sectors.size()) * per_sector);
    // A slot's position in fat_ is the sector number it describes, so the sectors have to be
    // appended in list order.
    return read_sectors(fat_sectors, true, [&](std::span<const std::uint8_t> sector) {
      for (std::uint32_t i = 0; i < per_sector; ++i) fat_.push_back(cfb::load32(sector.data() + 4 * i));
    });
  }

  HRESULT read_directory() {
    std::vector<std::uint32_t> chain;
    // Version 3 headers carry no directory length, so the chain's end mark decides it.
    HRESULT hr = walk(fat_, sector_count_, header_.first_directory_sector, std::nullopt, claimed_, &chain);
    if (FAILED(hr)) return hr;
    // A start of kEndOfChain gives an empty chain. Past this check at least one sector of entries
    // is read, so directory_[0] exists.
    if (chain.empty()) return kCorrupt;
    hr = read_sectors(chain, false, [&](std::span<const std::uint8_t> sector) {
      for (std::size_t at = 0; at + cfb::kDirEntrySize <= sector.size(); at += cfb::kDirEntrySize)
        directory_.push_back(
            cfb::decode_entry(std::span<const std::uint8_t, cfb::kDirEntrySize>(sector.data() + at, cfb::kDirEntrySize)));
    });
    if (FAILED(hr)) return hr;
    if (directory_[0].type != cfb::EntryType::kRoot) return kCorrupt;
    return S_OK;
  }

  HRESULT read_mini_fat() {
    if (header_.first_mini_fat_sector == cfb::kEndOfChain) return S_OK;
    std::vector<std::uint32_t> chain;
    HRESULT hr = walk(fat_, sector_count_, header_.first_mini_fat_sector, std::nullopt, claimed_, &chain);
    if (FAILED(hr)) return hr;
    return read_sectors(chain, false, [&](std::span<const std::uint8_t> sector) {
      for (std::size_t at = 0; at < sector.size(); at += 4) mini_fat_.push_back(cfb::load32(sector.data() + at));
    });
  }

  std::uint64_t entry_size(const cfb::DirEntry& entry) const {
    // Version 3 files may leave garbage in the high half.
    return header_.major_version == 3 ? (entry.size & 0xFFFFFFFFu) : entry.size;
  }

  // Every byte of a stream of `size` bytes held in `sectors` must be inside the file.
  bool inside_file(const std::vector<std::uint32_t>& sectors, std::uint64_t size) const {
    // Only the last sector may be partly used: for 1000 bytes it counts 1000 - 512 = 488.
    // `sectors` may hold no more than `size` needs, or the subtraction would wrap below zero.
    for (std::size_t i = 0; i < sectors.size(); ++i) {
      std::uint64_t used = i + 1 < sectors.size() ? sector_size_ : size - std::uint64_t(i) * sector_size_;
      if (image_.sector_offset(sectors[i]) + used > file_size_) return false;
    }
    return true;
  }

  HRESULT read_mini_container() {
    // The root entry's size and start sector describe the mini stream, which lies in regular
    // sectors. Their list goes into the image because read() maps mini sectors through it.
    const cfb::DirEntry& root = directory_[0];
    mini_stream_size_ = entry_size(root);
    if (mini_stream_size_ == 0) return S_OK;
    HRESULT hr = walk(fat_, sector_count_, root.start_sector, units_for(mini_stream_size_, sector_size_), claimed_,
                      &image_.mini_container_);
    if (FAILED(hr)) return hr;
    return inside_file(image_.mini_container_, mini_stream_size_) ? S_OK : kCorrupt;
  }

  HRESULT locate_stream(const cfb::DirEntry& entry, ImageEntry* out) {
    out->size = entry_size(entry);
    if (out->size == 0) return S_OK;
    if (out->size < header_.mini_stream_cutoff) {
      out->extent.mini = true;
      // Only whole mini sectors count: a mini stream of 1000 bytes has 15. Each of them is then
      // covered by mini_container_, so the lookup in read() stays in range.
      auto mini_units = static_cast<std::uint32_t>(std::min<std::uint64_t>(mini_stream_size_ / cfb::kMiniSectorSize,
                                                                            cfb::kMaxRegularSector));
      // Sized for the first small stream only. Later ones find the size equal and keep the marks,
      // so two streams cannot share a mini sector.
      if (mini_claimed_.size() != mini_units) mini_claimed_.assign(mini_units, 0);
      return walk(mini_fat_, mini_units, entry.start_sector, units_for(out->size, cfb::kMiniSectorSize),
                  mini_claimed_, &out->extent.sectors);
    }
    HRESULT hr = walk(fat_, sector_count_, entry.start_sector, units_for(out->size, sector_size_), claimed_,
                      &out->extent.sectors);
    if (FAILED(hr)) return hr;
    return inside_file(out->extent.sectors, out->size) ? S_OK : kCorrupt;
  }

  HRESULT convert(const cfb::DirEntry& entry, ImageEntry* out) {
    // The terminator decides the length, not name_bytes. A name that is empty, or fills all 32
    // units without a terminator, is damage.
    auto end = std::find(entry.name.begin(), entry.name.end(), u'\0');
    if (end == entry.name.begin() || end == entry.name.end()) return kCorrupt;
    out->name.assign(entry.name.begin(), end);
    out->type = entry.type;
    out->clsid = entry.clsid;
    out->state_bits = entry.state_bits;
    out->created = entry.created;
    out->modified = entry.modified;
    if (entry.type == cfb::EntryType::kStream) return locate_stream(entry, out);
    return S_OK;
  }

  // Uses two explicit stacks instead of recursion, so a long sibling chain costs no call stack.
  // One storage's siblings are used up before the next storage is taken, which gives them all the
  // same parent. They come out in walk order, not sorted by name.
  HRESULT build_tree() {
    auto& entries = image_.entries_;
    std::vector<std::uint8_t> visited(directory_.size(), 0);
    visited[0] = 1;
    ImageEntry root;
    HRESULT hr = convert(directory_[0], &root);
    if (FAILED(hr)) return hr;
    entries.push_back(std::move(root));

    struct Pending {
      std::uint32_t index;
      std::size_t out_index;
      std::size_t depth;
    };
    std::vector<Pending> storages{{0, 0, 0}};
    std::vector<std::uint32_t> siblings;
    while (!storages.empty()) {
      Pending storage = storages.back();
      storages.pop_back();
      if (directory_[storage.index].child != cfb::kNoStream) siblings.push_back(directory_[storage.index].child);
      while (!siblings.empty()) {
        std::uint32_t index = siblings.back();
        siblings.pop_back();
        // The mark stops cycles through left, right and child links, as well as an entry shared by
        // two storages.
        if (index >= directory_.size() || visited[index]) return kCorrupt;
        visited[index] = 1;
        const cfb::DirEntry& entry = directory_[index];
        if (entry.type != cfb::EntryType::kStorage && entry.type != cfb::EntryType::kStream) return kCorrupt;
        if (entry.left != cfb::kNoStream) siblings.push_back(entry.left);
        if (entry.right != cfb::kNoStream) siblings.push_back(entry.right);
        ImageEntry converted;
        hr = convert(entry, &converted);
        if (FAILED(hr)) return hr;
        converted.parent = storage.out_index;
        entries.push_back(std::move(converted));
        if (entry.type == cfb::EntryType::kStorage) {
          // The root has depth 0, so a storage at depth 256 passes and one at 257 is refused.
          if (storage.depth + 1 > kMaxDepth) return kCorrupt;
          storages.push_back({index, entries.size() - 1, storage.depth + 1});
        }
      }
    }
    return S_OK;
  }

  CompoundImage& image_;
  ILockBytes* bytes_;
  cfb::Header header_;
  std::uint64_t file_size_ = 0;
  std::uint32_t sector_size_ = 512;
  std::uint32_t sector_count_ = 0;
  std::uint64_t mini_stream_size_ = 0;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> mini_fat_;
  std::vector<std::uint8_t> claimed_;
  std::vector<std::uint8_t> mini_claimed_;
  std::vector<cfb::DirEntry> directory_;
};

// On failure the half-filled image is dropped and *out is left as it was.
HRESULT CompoundImage::open(ComRef<ILockBytes> bytes, std::unique_ptr<CompoundImage>* out) {
  auto image = std::unique_ptr<CompoundImage>(new CompoundImage());
  Loader loader(*image, bytes.get());
  HRESULT hr = loader.run();
  if (FAILED(hr)) return hr;
  image->bytes_ = std::move(bytes);
  *out = std::move(image);
  return S_OK;
}

HRESULT CompoundImage::read_run(std::uint64_t file_offset, std::span<std::uint8_t> out) const {
  ULONG got = 0;
  HRESULT hr = bytes_->ReadAt(ULARGE_INTEGER{.QuadPart = file_offset}, out.data(), static_cast<ULONG>(out.size()), &got);
  if (FAILED(hr)) return hr;
  // The checks at open proved these bytes were there; the file changed under us.
  return got == out.size() ? S_OK : STG_E_READFAULT;
}

HRESULT CompoundImage::read(const Extent& extent, std::uint64_t size, std::uint64_t offset, std::span<std::uint8_t> out,
                            std::size_t* done) const {
  *done = 0;
  // Reading at or past the end succeeds with *done at 0.
  if (offset >= size) return S_OK;
  std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size - offset));
  const std::uint32_t unit = extent.mini ? cfb::kMiniSectorSize : (1u << sector_shift_);
  const std::uint64_t sector_mask = (1u << sector_shift_) - 1;
  // A mini sector is found through the container. In version 3, mini sector 19 starts at byte 1216
  // of the mini stream, which is byte 192 of the sector in mini_container_[2].
  auto file_offset = [&](std::size_t index) {
    if (!extent.mini) return sector_offset(extent.sectors[index]);
    std::uint64_t in_container = std::uint64_t(extent.sectors[index]) * cfb::kMiniSectorSize;
    return sector_offset(mini_container_[in_container >> sector_shift_]) + (in_container & sector_mask);
  };
  std::uint64_t position = offset;
  // For 100 bytes from offset 500 in 512-byte sectors, the first run is 12 bytes. If the next
  // sector follows in the file, the run grows to 100 and one read is enough; otherwise a second
  // run reads the other 88.
  while (*done < length) {
    std::size_t index = static_cast<std::size_t>(position / unit);
    std::uint32_t within = static_cast<std::uint32_t>(position % unit);
    std::uint64_t start = file_offset(index) + within;
    std::size_t run = std::min<std::size_t>(unit - within, length - *done);
    // Neighbouring units that are also neighbours in the file are read in one go.
    while (*done + run < length && index + 1 < extent.sectors.size() && file_offset(index + 1) == start + run) {
      ++index;
      run = std::min<std::size_t>(run + unit, length - *done);
    }
    HRESULT hr = read_run(start, out.subspan(*done, run));
    if (FAILED(hr)) return hr;
    *done += run;
    position += run;
  }
  return S_OK;
}

}  // namespace norv::platform::storage
