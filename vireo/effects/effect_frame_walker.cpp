/*
 * Decodes one frame's nested records and reports them to a FrameVisitor in stored order. WalkFrame
 * finds the frame item and passes blit lists and span jobs to their own walkers, which turn each
 * header into an entry, resolve its source and call the visitor. Calls are made while reading, so
 * a visitor may have received entries before a later record proves malformed. A source that cannot
 * be resolved is passed on as kInvalid, and refusing it is left to the visitor.
 */
#include "effects/effect_frame_walker.h"

#include <optional>

#include "base/diagnostics.h"
#include "vireo/vireo_codes.h"

namespace vireo::fx {
namespace {

constexpr const char* kModule = "CVideoFX";

// A bounded reader over one item's value.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // `at_` never passes the end, so the subtraction cannot wrap, whereas `at_ + n` could overflow
  // for a huge `n`.
  bool Has(std::size_t n) const { return bytes_.size() - at_ >= n; }
  std::optional<std::uint16_t> U16() {
    if (!Has(2)) return std::nullopt;
    const std::uint16_t v = LoadU16(&bytes_[at_]);
    at_ += 2;
    return v;
  }
  std::span<const std::uint8_t> Rest() const { return bytes_.subspan(at_); }
  bool Skip(std::size_t n) {
    if (!Has(n)) return false;
    at_ += n;
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

HRESULT Bad(int line) { return Report(VIREO_E_FILE_FORMAT, kModule, line); }

// Reads `count` u16 operands.
template <std::size_t N>
bool ReadOperands(Reader& reader, std::array<int, N>& values) {
  for (int& v : values) {
    const auto word = reader.U16();
    if (!word) return false;
    v = *word;
  }
  return true;
}

// The list ends with a zero header; bytes that run out before it are a format error. `previous`
// starts empty on each call, so an entry cannot repeat one from another record.
HRESULT WalkBlitEntries(std::span<const std::uint8_t> bytes, const SourceTables& tables, FrameVisitor& visitor) {
  Reader reader(bytes);
  std::optional<BlitEntry> previous;
  for (;;) {
    const auto header = reader.U16();
    if (!header) return Bad(__LINE__);
    if (*header == 0) return 0;
    const unsigned form = *header & 0xFF00;
    BlitEntry entry;
    if (form == kBlitColourRect || form == kBlitSourceInPlace) {
      std::array<int, 4> v{};
      if (!ReadOperands(reader, v)) return Bad(__LINE__);
      entry.rect = {v[0], v[1], v[2], v[3]};
      entry.x = v[0];
      entry.y = v[1];
      // In the source form a low byte of 0x23 names source entry 3 (its low four bits) and colour
      // entry 0x23, which matters only if the source entry stands for a colour.
      entry.source = form == kBlitColourRect ? ResolveColourEntry(tables, *header & 0xFF)
                                             : ResolveSourceEntry(tables, *header & 0x0F, *header & 0xFF);
    } else if (form == kBlitSourceMoved) {
      std::array<int, 6> v{};
      if (!ReadOperands(reader, v)) return Bad(__LINE__);
      entry.rect = {v[0], v[1], v[2], v[3]};
      entry.x = v[4];
      entry.y = v[5];
      entry.source = ResolveSourceEntry(tables, *header & 0x0F, *header & 0xFF);
    } else {
      // Other headers have no operands and repeat the previous entry whole, ignoring their low
      // byte, so the first entry cannot take this form.
      if (!previous) return Bad(__LINE__);
      entry = *previous;
    }
    if (HRESULT hr = visitor.Blit(entry); hr < 0) return hr;
    previous = entry;
  }
}

// After an error EndBlitList is not called, so a visitor must not rely on it for cleanup.
HRESULT WalkBlitList(std::span<const std::uint8_t> bytes, const SourceTables& tables, FrameVisitor& visitor) {
  if (HRESULT hr = visitor.BeginBlitList(); hr < 0) return hr;
  std::size_t at = 0;
  for (;;) {
    if (bytes.size() - at < 2) return Bad(__LINE__);
    const std::uint16_t tag = LoadU16(&bytes[at]);
    if (tag == kTagEnd) break;
    const auto item = MeasureItem(bytes.subspan(at));
    if (!item) return Bad(__LINE__);
    const auto value = bytes.subspan(at + item->valueOffset, std::size_t(item->length));
    if (tag == kTagHardwareCount) {
      visitor.SetHardwareCount(LoadU32(value.data()));
    } else if (tag == kTagBlitEntries) {
      if (HRESULT hr = WalkBlitEntries(value, tables, visitor); hr < 0) return hr;
    }
    at += item->total;
  }
  return visitor.EndBlitList();
}

// A job is a header, its operands and a program whose length this walker does not know. The
// visitor has to work it out, because the next header starts right after the program.
HRESULT WalkSpanJobs(std::span<const std::uint8_t> bytes, const SourceTables& tables, FrameVisitor& visitor) {
  Reader reader(bytes);
  std::optional<SpanJob> previous;
  for (;;) {
    const auto header = reader.U16();
    if (!header) return Bad(__LINE__);
    if (*header == 0) return 0;
    // The halves are the other way round from blit headers: 0x0312 has form 0x12 and index 3.
    const unsigned form = *header & 0xFF;
    const unsigned index = *header >> 8;
    SpanJob job;
    if (form == kSpanColour || form == kSpanSourceInPlace) {
      std::array<int, 2> v{};
      if (!ReadOperands(reader, v)) return Bad(__LINE__);
      job.x = job.sourceX = v[0];
      job.y = job.sourceY = v[1];
      job.source = form == kSpanColour ? ResolveColourEntry(tables, index) : ResolveSourceEntry(tables, index, index);
    } else if (form == kSpanSourceMoved) {
      std::array<int, 4> v{};
      if (!ReadOperands(reader, v)) return Bad(__LINE__);
      // The source position comes first, then the destination.
      job.sourceX = v[0];
      job.sourceY = v[1];
      job.x = v[2];
      job.y = v[3];
      job.source = ResolveSourceEntry(tables, index, index);
    } else {
      if (!previous) return Bad(__LINE__);
      job = *previous;
    }
    job.program = reader.Rest();
    std::size_t length = 0;
    if (HRESULT hr = visitor.Span(job, length); hr < 0) return hr;
    // A length beyond the remaining bytes is refused, so the next header is read inside the
    // record.
    if (!reader.Skip(length)) return Bad(__LINE__);
    // Only the source and positions carry over; a repeating job brings its own program.
    job.program = {};
    previous = job;
  }
}

}  // namespace

SourceRef ResolveColourEntry(const SourceTables& tables, unsigned index) {
  SourceRef ref;
  if (index >= kColourTableSize) return ref;
  // 0x07RRGGBB has kind 7 and gives aux source 2, ignoring the colour bits. Kinds 0 to 2 keep the
  // index, not the colour itself.
  const unsigned kind = tables.colour[index] >> 24;
  if (kind <= 2) ref = {SourceKind::kColour, 0, std::uint8_t(index)};
  else if (kind == 3) ref.kind = SourceKind::kA;
  else if (kind == 4) ref.kind = SourceKind::kB;
  else if (kind - 5 < unsigned(kMaxAux)) ref = {SourceKind::kAux, int(kind - 5), 0};
  return ref;  // kinds 105..255 name no source
}

SourceRef ResolveSourceEntry(const SourceTables& tables, unsigned index, unsigned colourIndex) {
  SourceRef ref;
  // Both indices are checked, even when the value found needs no colour.
  if (index >= kSourceTableSize || colourIndex >= kColourTableSize) return ref;
  // Value 7 gives aux source 2. Values 0 to 4 are handled before 5 is subtracted, so that cannot
  // wrap.
  const std::uint32_t value = tables.source[index];
  if (value == 1) ref.kind = SourceKind::kA;
  else if (value == 2) ref.kind = SourceKind::kB;
  else if (value == 0 || value == 3 || value == 4) ref = {SourceKind::kColour, 0, std::uint8_t(colourIndex)};
  else if (value - 5 < std::uint32_t(kMaxAux)) ref = {SourceKind::kAux, int(value - 5), 0};
  return ref;
}

HRESULT WalkFrame(std::span<const std::uint8_t> image, std::uint32_t offset, const SourceTables& tables,
                  FrameVisitor& visitor) {
  // The frame header is a 2-byte tag, not checked here, and a 4-byte length. Testing `offset`
  // first keeps the subtraction from wrapping.
  if (offset > image.size() || image.size() - offset < 6) return Bad(__LINE__);
  const std::uint64_t length = LoadU32(&image[offset + 2]);
  // With a 100-byte image and offset 90, ten bytes are left, so the content may have four at most.
  if (length > image.size() - offset - 6) return Bad(__LINE__);
  const auto content = image.subspan(offset + 6, std::size_t(length));
  std::size_t at = 0;
  for (;;) {
    // A frame must close with an end tag: running out of bytes is an error, not an end.
    if (content.size() - at < 2) return Bad(__LINE__);
    const std::uint16_t tag = LoadU16(&content[at]);
    if (tag == kTagEnd) return 0;
    const auto item = MeasureItem(content.subspan(at));
    if (!item) return Bad(__LINE__);
    const auto value = content.subspan(at + item->valueOffset, std::size_t(item->length));
    if (tag == kTagBlitList) {
      if (HRESULT hr = WalkBlitList(value, tables, visitor); hr < 0) return hr;
    } else if (tag == kTagSpanJobs) {
      if (HRESULT hr = WalkSpanJobs(value, tables, visitor); hr < 0) return hr;
    }
    // Old alpha data (kTagOldAlpha) and unknown records are skipped by their size.
    at += item->total;
  }
}

}  // namespace vireo::fx
