/*
 * Translates the two fixed-size records of a compound file, the header and the directory entry,
 * between raw bytes and structs. Fields are moved one at a time at named offsets, so the structs'
 * own layout and padding never matter, and each decoder and its encoder share the same offsets.
 * Values are carried over as they stand: judging versions, shifts and sector numbers is left to
 * the caller, as is calling has_signature, which decode_header doesn't do. The functions keep no
 * state and can be called in any order.
 */
#include "storage/cfb_format.h"

#include <algorithm>

namespace norv::platform::cfb {

namespace {

// Header field offsets.
constexpr std::size_t kHdrMinor = 0x18;
constexpr std::size_t kHdrMajor = 0x1A;
constexpr std::size_t kHdrByteOrder = 0x1C;
constexpr std::size_t kHdrSectorShift = 0x1E;
constexpr std::size_t kHdrMiniShift = 0x20;
constexpr std::size_t kHdrDirSectors = 0x28;
constexpr std::size_t kHdrFatSectors = 0x2C;
constexpr std::size_t kHdrFirstDir = 0x30;
constexpr std::size_t kHdrTransaction = 0x34;
constexpr std::size_t kHdrMiniCutoff = 0x38;
constexpr std::size_t kHdrFirstMiniFat = 0x3C;
constexpr std::size_t kHdrMiniFatSectors = 0x40;
constexpr std::size_t kHdrFirstDifat = 0x44;
constexpr std::size_t kHdrDifatSectors = 0x48;
constexpr std::size_t kHdrDifat = 0x4C;
// The table must end exactly where the header does: it starts at byte 76, so a 512-byte header
// leaves 436 bytes, or 109 entries of 4 bytes. A wrong offset or count stops the build here.
static_assert(kHdrDifat + 4 * kHeaderDifatEntries == kHeaderSize);

// Directory entry field offsets.
constexpr std::size_t kEntName = 0x00;
constexpr std::size_t kEntNameBytes = 0x40;
constexpr std::size_t kEntType = 0x42;
constexpr std::size_t kEntColour = 0x43;
constexpr std::size_t kEntLeft = 0x44;
constexpr std::size_t kEntRight = 0x48;
constexpr std::size_t kEntChild = 0x4C;
constexpr std::size_t kEntClsid = 0x50;
constexpr std::size_t kEntStateBits = 0x60;
constexpr std::size_t kEntCreated = 0x64;
constexpr std::size_t kEntModified = 0x6C;
constexpr std::size_t kEntStart = 0x74;
constexpr std::size_t kEntSize = 0x78;
// The size is the last field: 0x78 is 120, and its 8 bytes bring the entry to 128.
static_assert(kEntSize + 8 == kDirEntrySize);
// The name takes 64 bytes, room for 32 UTF-16 units, and its length field follows directly.
static_assert(kEntNameBytes - kEntName == 2 * 32);

}  // namespace

// Reads 16 bytes at p, which the caller must have. The first three parts are integers and go
// through the load helpers; the last eight are plain bytes and keep their order.
GUID load_guid(const std::uint8_t* p) {
  GUID guid;
  guid.Data1 = load32(p);
  guid.Data2 = load16(p + 4);
  guid.Data3 = load16(p + 6);
  std::copy_n(p + 8, 8, guid.Data4);
  return guid;
}

void store_guid(std::uint8_t* p, const GUID& guid) {
  store32(p, guid.Data1);
  store16(p + 4, guid.Data2);
  store16(p + 6, guid.Data3);
  std::copy_n(guid.Data4, 8, p + 8);
}

// The size is tested first because std::equal reads as many bytes as the signature has. Input that
// is too short, or empty, is simply not a match.
bool has_signature(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kSignature.size() && std::equal(kSignature.begin(), kSignature.end(), bytes.begin());
}

// The span's fixed length guarantees a full header, so the reads need no bounds checks. A caller
// with a shorter buffer has to deal with that before calling.
Header decode_header(std::span<const std::uint8_t, kHeaderSize> bytes) {
  const std::uint8_t* p = bytes.data();
  Header h;
  h.minor_version = load16(p + kHdrMinor);
  h.major_version = load16(p + kHdrMajor);
  h.byte_order = load16(p + kHdrByteOrder);
  h.sector_shift = load16(p + kHdrSectorShift);
  h.mini_sector_shift = load16(p + kHdrMiniShift);
  h.directory_sectors = load32(p + kHdrDirSectors);
  h.fat_sectors = load32(p + kHdrFatSectors);
  h.first_directory_sector = load32(p + kHdrFirstDir);
  h.transaction_signature = load32(p + kHdrTransaction);
  h.mini_stream_cutoff = load32(p + kHdrMiniCutoff);
  h.first_mini_fat_sector = load32(p + kHdrFirstMiniFat);
  h.mini_fat_sectors = load32(p + kHdrMiniFatSectors);
  h.first_difat_sector = load32(p + kHdrFirstDifat);
  h.difat_sectors = load32(p + kHdrDifatSectors);
  // Entry i lies at 76 + 4 * i, so entry 1 is at 80 and, with 109 entries, the last is at 508 and
  // ends the header.
  for (std::size_t i = 0; i < kHeaderDifatEntries; ++i) h.difat[i] = load32(p + kHdrDifat + 4 * i);
  return h;
}

void encode_header(const Header& h, std::span<std::uint8_t, kHeaderSize> out) {
  std::uint8_t* p = out.data();
  // Some header bytes belong to no field in Header, such as 0x22 to 0x27 between the mini sector
  // shift and the directory sector count. Clearing first makes them zero instead of whatever the
  // buffer held; decoding drops them, so they don't survive a round trip.
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  std::copy(kSignature.begin(), kSignature.end(), p);
  store16(p + kHdrMinor, h.minor_version);
  store16(p + kHdrMajor, h.major_version);
  store16(p + kHdrByteOrder, h.byte_order);
  store16(p + kHdrSectorShift, h.sector_shift);
  store16(p + kHdrMiniShift, h.mini_sector_shift);
  store32(p + kHdrDirSectors, h.directory_sectors);
  store32(p + kHdrFatSectors, h.fat_sectors);
  store32(p + kHdrFirstDir, h.first_directory_sector);
  store32(p + kHdrTransaction, h.transaction_signature);
  store32(p + kHdrMiniCutoff, h.mini_stream_cutoff);
  store32(p + kHdrFirstMiniFat, h.first_mini_fat_sector);
  store32(p + kHdrMiniFatSectors, h.mini_fat_sectors);
  store32(p + kHdrFirstDifat, h.first_difat_sector);
  store32(p + kHdrDifatSectors, h.difat_sectors);
  for (std::size_t i = 0; i < kHeaderDifatEntries; ++i) store32(p + kHdrDifat + 4 * i, h.difat[i]);
}

DirEntry decode_entry(std::span<const std::uint8_t, kDirEntrySize> bytes) {
  const std::uint8_t* p = bytes.data();
  DirEntry e;
  // The whole name array is read, whatever the length field says; name_bytes tells how much of it
  // counts.
  for (std::size_t i = 0; i < e.name.size(); ++i) e.name[i] = static_cast<char16_t>(load16(p + kEntName + 2 * i));
  // A length in bytes, not characters, and in this format it includes the terminator: "Root Entry"
  // has 10 characters and is stored as 22.
  e.name_bytes = load16(p + kEntNameBytes);
  // The type and colour bytes are cast without comparing them with the named enumerators, so code
  // that switches on them needs a case for other values.
  e.type = static_cast<EntryType>(p[kEntType]);
  e.colour = static_cast<Colour>(p[kEntColour]);
  e.left = load32(p + kEntLeft);
  e.right = load32(p + kEntRight);
  e.child = load32(p + kEntChild);
  e.clsid = load_guid(p + kEntClsid);
  e.state_bits = load32(p + kEntStateBits);
  e.created = load64(p + kEntCreated);
  e.modified = load64(p + kEntModified);
  e.start_sector = load32(p + kEntStart);
  e.size = load64(p + kEntSize);
  return e;
}

// The fields cover the entry from 0x00 to its end with no gaps, so unlike the header it has no
// bytes that decoding would lose. A field added here needs its counterpart in decode_entry.
void encode_entry(const DirEntry& e, std::span<std::uint8_t, kDirEntrySize> out) {
  std::uint8_t* p = out.data();
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  // Units past name_bytes are written as well, so whatever the caller left in the tail of the name
  // ends up in the output.
  for (std::size_t i = 0; i < e.name.size(); ++i) store16(p + kEntName + 2 * i, e.name[i]);
  store16(p + kEntNameBytes, e.name_bytes);
  p[kEntType] = static_cast<std::uint8_t>(e.type);
  p[kEntColour] = static_cast<std::uint8_t>(e.colour);
  store32(p + kEntLeft, e.left);
  store32(p + kEntRight, e.right);
  store32(p + kEntChild, e.child);
  store_guid(p + kEntClsid, e.clsid);
  store32(p + kEntStateBits, e.state_bits);
  store64(p + kEntCreated, e.created);
  store64(p + kEntModified, e.modified);
  store32(p + kEntStart, e.start_sector);
  store64(p + kEntSize, e.size);
}

}  // namespace norv::platform::cfb
