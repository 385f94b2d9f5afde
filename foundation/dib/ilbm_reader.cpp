// IFF ILBM reader: walks the FORM's chunks, keeps the bitmap header and colour map, unpacks the
// body into one buffer per bitplane and gathers the planes into chunky pixels. All state lives
// in one read; every size comes from the file and is checked before it is used.
#include "ilbm_reader.h"

#include <array>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "dib_internal.h"
#include "foundation/ilbm.h"

namespace norv::foundation::dib {
namespace {

// Turns an IFF ILBM picture into an 8-bit or 24-bit Dib. read_chunks walks the file and fills a
// ReadState, using parse_bmhd for the header and unpack_body for the pixels; build_dib then reads
// that state and creates the bitmap. The header must come before the body, because it gives the
// sizes the body is unpacked to. The walk ends at the first complete body, so a colour map placed
// after it is not used. The Dib methods at the end only open a source and pass it on.
constexpr std::uint8_t kMaskPlane = 1;  // BMHD masking: an extra plane follows every row
constexpr int kDirectColourPlanes = 24;

std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

bool is_id(const std::uint8_t* p, const char (&id)[5]) { return std::memcmp(p, id, 4) == 0; }

struct BitmapHeader {
  int width = 0;
  int height = 0;
  int planes = 0;
  int masking = 0;
  int compression = 0;
  // Bytes in one plane's row, rounded up to a word: width 17 gives (17 + 15) / 16 * 2 = 4.
  std::size_t row_bytes = 0;

  // A mask plane has to be unpacked to keep the place in the body, though build_dib never reads
  // it.
  int stored_planes() const { return planes + (masking == kMaskPlane ? 1 : 0); }
};

// Filled by read_chunks. An empty colour_map means that no colours were given, and build_dib then
// makes a grey ramp.
struct ReadState {
  std::optional<BitmapHeader> header;
  std::vector<std::uint8_t> colour_map;  // red, green, blue triplets
  std::vector<std::uint8_t> planes;      // plane after plane, row_bytes x height each
  bool have_body = false;
};

int parse_bmhd(std::span<const std::uint8_t> data, ReadState& state) {
  if (data.size() < 20) return kIlbmNotIlbm;
  BitmapHeader h;
  h.width = be16(&data[0]);
  h.height = be16(&data[2]);
  h.planes = data[8];
  h.masking = data[9];
  h.compression = data[10];
  // Plane rows are whole 16-bit words.
  h.row_bytes = (static_cast<std::size_t>(h.width) + 15) / 16 * 2;
  if (h.width == 0 || h.height == 0) return kIlbmNotIlbm;
  if (!((h.planes >= 1 && h.planes <= 8) || h.planes == kDirectColourPlanes)) return kIlbmUnsupportedPlanes;
  // Stored only once it has passed every check, so later steps can rely on non-zero sizes and a
  // supported plane count.
  state.header = h;
  return 0;
}

}  // namespace

// Advances *offset only on success, so the next row starts where this one ended.
bool unpack_byterun1(std::span<const std::uint8_t> data, std::size_t* offset, std::span<std::uint8_t> out) {
  std::size_t pos = *offset;
  std::size_t filled = 0;
  while (filled < out.size()) {
    if (pos >= data.size()) return false;
    // The control byte is signed: 0 to 127 copies the next n + 1 bytes, -1 to -127 repeats one
    // byte 1 - n times, and -128 does nothing. So 0x02 copies three bytes and 0xFE, which is -2,
    // repeats one three times.
    int n = static_cast<std::int8_t>(data[pos++]);
    if (n >= 0) {
      std::size_t count = static_cast<std::size_t>(n) + 1;
      // Compared by subtraction, which cannot wrap because filled and pos never pass their sizes.
      if (count > out.size() - filled || count > data.size() - pos) return false;
      std::memcpy(out.data() + filled, data.data() + pos, count);
      pos += count;
      filled += count;
    } else if (n != -128) {
      std::size_t count = static_cast<std::size_t>(1 - n);
      if (count > out.size() - filled || pos >= data.size()) return false;
      std::memset(out.data() + filled, data[pos++], count);
      filled += count;
    }
  }
  *offset = pos;
  return true;
}

namespace {

// Needs state.header to be set. May throw bad_alloc, which read_chunks catches.
int unpack_body(std::span<const std::uint8_t> data, ReadState& state) {
  const BitmapHeader& h = *state.header;
  const std::size_t plane_bytes = h.row_bytes * static_cast<std::size_t>(h.height);
  const std::size_t total = plane_bytes * static_cast<std::size_t>(h.stored_planes());
  // ByteRun1 turns two bytes into at most 128, so a body this short cannot fill the planes.
  if (h.compression == 0 ? data.size() < total : data.size() < total / 64) return kIlbmNotIlbm;
  state.planes.assign(total, 0);
  std::size_t offset = 0;
  for (int row = 0; row < h.height; ++row) {
    for (int plane = 0; plane < h.stored_planes(); ++plane) {
      // The body stores all planes of row 0, then all planes of row 1, while the buffer keeps each
      // plane together. With 320 by 200 and 4 planes, row 2 of plane 3 goes to 3 * 8000 + 2 * 40 =
      // 24080.
      std::span<std::uint8_t> out(state.planes.data() + plane * plane_bytes + row * h.row_bytes, h.row_bytes);
      if (h.compression == 0) {
        // The size test above already covers every uncompressed row, so no check is needed here.
        std::memcpy(out.data(), data.data() + offset, h.row_bytes);
        offset += h.row_bytes;
      } else if (!unpack_byterun1(data, &offset, out)) {
        return kIlbmNotIlbm;
      }
    }
  }
  state.have_body = true;
  return 0;
}

int read_chunks(ByteSource& source, ReadState& state) {
  std::array<std::uint8_t, 12> form{};
  if (!source.read_exact(form) || !is_id(&form[0], "FORM") || !is_id(&form[8], "ILBM")) return kIlbmNotIlbm;
  const std::uint64_t form_size = be32(&form[4]);
  std::uint64_t walked = 4;  // the type
  // A single byte left over cannot start a chunk and ends the walk. The count is 64-bit, so a
  // chunk size near 4 GB cannot wrap it.
  while (walked + 1 < form_size) {
    std::array<std::uint8_t, 8> chunk{};
    // A file that stops early is judged by what was gathered so far, at the end of the function.
    if (!source.read_exact(chunk)) break;
    const std::uint64_t size = be32(&chunk[4]);
    // Odd chunks are followed by a pad byte that their size leaves out: size 13 takes 14 bytes
    // plus the 8 of its header.
    const std::uint64_t padded = size + (size & 1);
    walked += padded + 8;
    const bool wanted = is_id(&chunk[0], "BMHD") || is_id(&chunk[0], "CMAP") || is_id(&chunk[0], "BODY");
    if (!wanted) {
      // The source may not know how much is left; the test then falls away and the skip decides.
      if (auto left = source.remaining(); left && *left < size) return kIlbmNotIlbm;
      if (!source.skip(padded)) return kIlbmNotIlbm;
      continue;
    }
    // Chunk data is read whole, so it must be there.
    if (auto left = source.remaining(); left && *left < size) return kIlbmNotIlbm;
    std::vector<std::uint8_t> data;
    try {
      data.resize(size);
    } catch (const std::bad_alloc&) {
      return kIlbmNotIlbm;
    }
    if (!source.read_exact(data)) return kIlbmNotIlbm;
    // The result is ignored, so a last chunk without its pad byte is still accepted.
    if (size & 1) source.skip(1);
    int result = 0;
    if (is_id(&chunk[0], "BMHD")) {
      result = parse_bmhd(data, state);
    } else if (is_id(&chunk[0], "CMAP")) {
      state.colour_map = std::move(data);
    } else {
      if (!state.header) return kIlbmNotIlbm;
      try {
        result = unpack_body(data, state);
      } catch (const std::bad_alloc&) {
        return kIlbmCannotAllocateBitplanes;
      }
      if (result == 0) break;  // the picture is complete
    }
    if (result != 0) return result;
  }
  // A header alone is not a picture; the body must have been unpacked too.
  return state.header && state.have_body ? 0 : kIlbmNotIlbm;
}

// The leftmost pixel is the high bit: x = 10 reads byte 1, shifted right by 5.
int bit_of(const std::uint8_t* plane_row, int x) { return (plane_row[x >> 3] >> (7 - (x & 7))) & 1; }

int build_dib(const ReadState& state, Dib& dib) {
  const BitmapHeader& h = *state.header;
  const bool direct = h.planes == kDirectColourPlanes;
  if (!dib.Create(h.width, h.height, direct ? 24 : 8)) return kIlbmCannotAllocateDib;
  const std::size_t plane_bytes = h.row_bytes * static_cast<std::size_t>(h.height);
  auto plane_row = [&](int plane, int row) { return state.planes.data() + plane * plane_bytes + row * h.row_bytes; };

  if (!direct) {
    RGBQUAD* table = dib.GetColourTable();
    // An incomplete last triplet and colours past 256 are dropped.
    std::size_t entries = std::min<std::size_t>(state.colour_map.size() / 3, 256);
    if (state.colour_map.empty()) {
      // Without a colour map the values are grey levels over the plane count's range.
      int top = (1 << h.planes) - 1;
      // With 4 planes top is 15, so value 5 becomes grey 85.
      for (int i = 0; i <= top; ++i) {
        BYTE grey = static_cast<BYTE>(i * 255 / top);
        table[i] = {grey, grey, grey, 0};
      }
    }
    for (std::size_t i = 0; i < entries; ++i) {
      const std::uint8_t* rgb = &state.colour_map[3 * i];
      table[i].rgbBlue = rgb[2];
      table[i].rgbGreen = rgb[1];
      table[i].rgbRed = rgb[0];
    }
  }

  for (int row = 0; row < h.height; ++row) {
    std::uint8_t* out = dib.Row(row);
    for (int x = 0; x < h.width; ++x) {
      if (direct) {
        int channel[3] = {0, 0, 0};  // red, green, blue
        // Planes 0 to 7 hold red, 8 to 15 green and 16 to 23 blue, lowest bit first: plane 13 is
        // bit 5 of green.
        for (int plane = 0; plane < kDirectColourPlanes; ++plane)
          channel[plane / 8] |= bit_of(plane_row(plane, row), x) << (plane % 8);
        out[3 * x] = static_cast<std::uint8_t>(channel[2]);
        out[3 * x + 1] = static_cast<std::uint8_t>(channel[1]);
        out[3 * x + 2] = static_cast<std::uint8_t>(channel[0]);
      } else {
        int index = 0;
        // Plane 0 is the lowest bit, so a pixel set in planes 0 and 2 has index 5.
        for (int plane = 0; plane < h.planes; ++plane) index |= bit_of(plane_row(plane, row), x) << plane;
        out[x] = static_cast<std::uint8_t>(index);
      }
    }
  }
  return 0;
}

}  // namespace

int read_ilbm(ByteSource& source, Dib& dib) {
  dib.Free();
  ReadState state;
  int result = read_chunks(source, state);
  if (result != 0) return result;
  result = build_dib(state, dib);
  // Keeps the promise that a failed read leaves the Dib empty.
  if (result != 0) dib.Free();
  return result;
}

}  // namespace norv::foundation::dib

int Dib::ReadILBMFile(const char* path) {
  // Freed before the path is looked at, so even a null path empties the Dib.
  Free();
  if (path == nullptr) return kIlbmNullParameter;
  auto source = norv::foundation::dib::open_file_source(path);
  if (!source) return kIlbmCannotOpen;
  return norv::foundation::dib::read_ilbm(*source, *this);
}

int Dib::ReadILBMStream(IStream* stream) {
  Free();
  auto source = norv::foundation::dib::make_stream_source(stream);
  if (!source) return kIlbmNotIlbm;
  return norv::foundation::dib::read_ilbm(*source, *this);
}

// Known codes return constant strings; other codes are formatted into a buffer.
const char* GetILBMErrorText(int code) {
  switch (code) {
    case kIlbmNullParameter:
      return "GetBODY() received NULL parameter.";
    case kIlbmCannotAllocateBitplanes:
      return "Cannot allocate bitplanes.";
    case kIlbmNotIlbm:
      return "Not an IFF ILBM file.";
    case kIlbmCannotOpen:
      return "Cannot open file.";
    case kIlbmUnsupportedPlanes:
      return "IFF file must be 24-bit.";
    case kIlbmCannotAllocateDib:
      return "Cannot allocate DIB memory.";
    case kIlbmCannotLockCmap:
      return "Cannot lock CMAP memory.";
    case kIlbmCannotAllocateCmap:
      return "Cannot allocate CMAP memory.";
    default:
      break;
  }
  // One buffer per thread: the text stays valid until the same thread asks about another unknown
  // code.
  thread_local char text[48];
  std::snprintf(text, sizeof text, "Undefined error code : %d", code);
  return text;
}
