// The detail views: one row per item under a header bar with the column names and over tick
// lines, each row a strip of columns built by the view's sequence view. FileDetailView shows a
// file's picture, name, size, type, modification time and attributes; ClipDetailView a clip's
// picture, name, time codes, tape and comment from the clip file's property set.
#pragma once

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "binsrv/bin_sequence.h"
#include "views/bin_view_base.h"

namespace binsrv {

struct DetailColumn {
  const char* name;
  LONG length;  // pixels; the picon width is added to column 0's
  DWORD flags;
  LONG margin;
};

// A row's texts and the records of its columns, kept in the record's view word.
struct RowTexts {
  BinImageRecord picture{};
  std::array<std::string, 7> texts;
  std::array<BinTextRecord, 7> records{};
  BinClippedGroupRecord editor{};
  std::array<BinElementHeader, 7> elements{};
};

class DetailView : public BinViewBase {
 public:
  HRESULT Init(IDrawSurface* draw, IFlowLayout* layout, IBinViewHost* host) override;
  HRESULT SetViewParams(const BinViewParams* params) override;
  HRESULT BuildFirstRecord(IBinItem* item, BinCellRecord* record, LONG unused) override;
  HRESULT HitTest(IBinItem* item, const BinCellRecord* record, LONG* part, LONG x, LONG y) override;

 protected:
  DetailView(std::vector<DetailColumn> columns, LONG stripExtra, LONG spacingBeforeX, POINT dragOrigin);
  ~DetailView() override;

  HRESULT Build(IBinItem* item, BinCellRecord* record, LONG mode, bool editing) override;
  void FreeViewWord(BinCellRecord* record) override;
  // The item's child information, and the texts of columns 2 and following.
  virtual HRESULT ChildFacts(IBinItem* item, ItemFacts* facts) = 0;
  virtual void ColumnTexts(const ItemFacts& facts, RowTexts& row) = 0;
  // The part of a hit on column `column` at x (x inside the name's box for part 3).
  virtual LONG PartOf(std::size_t column, bool insideName) const = 0;
  virtual bool WholeCellHits() const = 0;
  // Editing from the comment column shows the row's editing look without an editor.
  bool commentEdit_ = false;

 private:
  HRESULT BuildDrag(IBinItem* item, BinCellRecord* record);
  LONG StripWidth() const;
  std::size_t ColumnOf(BinSequenceEntry* entry) const;

  std::vector<DetailColumn> columns_;
  LONG stripExtra_;
  LONG spacingBeforeX_;
  POINT dragOrigin_;
  IBinSequence* sequence_ = nullptr;
  std::vector<BinSequenceEntry*> entries_;
  std::mutex lock_;
  BinGradientRect selected_{}, dropTarget_{};
  BinGroupRecord header_{}, ticks_{};
};

class FileDetailView final : public DetailView {
 public:
  static IUnknown* Make();
  HRESULT GetTipText(IBinItem* item, char* text, LONG size) override;

 private:
  FileDetailView();
  HRESULT ChildFacts(IBinItem* item, ItemFacts* facts) override;
  void ColumnTexts(const ItemFacts& facts, RowTexts& row) override;
  LONG PartOf(std::size_t column, bool insideName) const override;
  bool WholeCellHits() const override { return false; }
};

class ClipDetailView final : public DetailView {
 public:
  static IUnknown* Make();
  HRESULT ClickPart(IBinItem* item, BinCellRecord* record, LONG part, LONG x, LONG y) override;

 private:
  ClipDetailView();
  HRESULT ChildFacts(IBinItem* item, ItemFacts* facts) override;
  void ColumnTexts(const ItemFacts& facts, RowTexts& row) override;
  LONG PartOf(std::size_t column, bool insideName) const override;
  bool WholeCellHits() const override { return true; }
  bool StartsEditing(LONG part) const override { return part == BIN_PART_CAPTION || part == BIN_PART_COMMENT; }

};

}  // namespace binsrv
