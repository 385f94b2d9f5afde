// SequenceView: IBinSequence over a list of entries (binsrv/bin_sequence.h).
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "binsrv/bin_sequence.h"

// One column of the strip. The view owns it, and callers use its address as a handle.
struct BinSequenceEntry {
  char name[BIN_SEQUENCE_NAME];
  // In the units of the view's maximum, not in pixels; Width converts it.
  float length;
  DWORD flags;
  BinElementHeader element;
  LONG leftMargin, top, rightMargin, bottom;
  // Position in the list when added. It stays true because entries are only appended or cleared
  // all together.
  LONG index;
};

namespace binsrv {

class SequenceView final : public IBinSequence {
 public:
  static IUnknown* Make();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT SetSettings(const BinSequenceSettings* settings) override;
  HRESULT Clear() override;
  HRESULT AddEntry(BinSequenceEntry** entry) override;
  HRESULT Reserved6() override;
  HRESULT Reserved7() override;
  HRESULT Reserved8() override;
  HRESULT SetEntry(BinSequenceEntry* entry, const BinSequenceEntryInfo* info) override;
  HRESULT EntryFromX(BinSequenceEntry** entry, LONG x) override;
  HRESULT GetEntryInfo(BinSequenceEntry* entry, BinSequenceEntryInfo* info) override;
  HRESULT BuildRow(BinGroupRecord* out) override;
  HRESULT BuildHeader(BinGroupRecord* out, IDrawSurface* measurer, const BinGlyphFont* font, LONG height) override;
  HRESULT BuildTicks(BinGroupRecord* out, LONG spacing) override;

 private:
  // Private, as is the destructor, so that a view is made through Make and ends through Release.
  SequenceView();
  ~SequenceView();

  LONG Width(const BinSequenceEntry& entry) const;
  // Where entry i's box starts, and where the strip continues after it (margins and gap).
  LONG Left(std::size_t i) const;
  LONG RightEnd(std::size_t i) const;
  bool Owns(const BinSequenceEntry* entry) const;
  static void Finish(const class ElementBlock& block, BinGroupRecord* out);

  std::atomic<ULONG> refs_{0};
  std::vector<std::unique_ptr<BinSequenceEntry>> entries_;
  BinElementHeader leading_{};
  // The view's own copy of the leading element's record, which BuildRow copies on into each row.
  // The clipped groups follow it in that block, so its size must keep them aligned.
  unsigned char leadingRecord_[32] = {};
  LONG originX_ = 0, originY_ = 0;
  float maximum_ = 100.0f;
  // Sum of the lengths SetEntry has accepted since the last Clear.
  float total_ = 0.0f;
  LONG stripWidth_ = 100;
  LONG rowHeight_ = 10;
  LONG gap_ = 0;
};

}  // namespace binsrv
