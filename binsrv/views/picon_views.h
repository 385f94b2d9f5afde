// The picture views: PiconViewA shows each item's picon in a square cell with a caption band,
// index numbers, link marks and a drive's free-space bar, in rows; PiconViewB shows the picon
// with its caption beside it (small picons) or below it (large ones), in columns. Both answer hit
// tests by the caption's box and the picture's opaque pixels.
#pragma once

#include <array>

#include "views/bin_view_base.h"

namespace binsrv {

// The picture and caption elements' indices, as the picon views keep them in the view word.
inline std::uintptr_t picon_view_word(std::size_t picture, std::size_t caption) { return picture | caption << 8; }
HRESULT picon_hit_test(const BinCellRecord* record, LONG* part, LONG x, LONG y);

class PiconViewA final : public BinViewBase {
 public:
  static IUnknown* Make();

  HRESULT SetViewParams(const BinViewParams* params) override;
  HRESULT BuildFirstRecord(IBinItem* item, BinCellRecord* record, LONG unused) override;
  HRESULT HitTest(IBinItem* item, const BinCellRecord* record, LONG* part, LONG x, LONG y) override;

 private:
  HRESULT Build(IBinItem* item, BinCellRecord* record, LONG mode, bool editing) override;

  LONG frame_ = 1;
  LONG shadow_ = 4;
  std::array<BinGradientRect, 5> exactShadow_{};
};

class PiconViewB final : public BinViewBase {
 public:
  static IUnknown* Make();

  HRESULT SetViewParams(const BinViewParams* params) override;
  HRESULT BuildFirstRecord(IBinItem* item, BinCellRecord* record, LONG unused) override;
  HRESULT HitTest(IBinItem* item, const BinCellRecord* record, LONG* part, LONG x, LONG y) override;

 private:
  HRESULT Build(IBinItem* item, BinCellRecord* record, LONG mode, bool editing) override;
  bool EndEditingFirst() const override { return true; }

  LONG shadow_ = 4;
};

}  // namespace binsrv
