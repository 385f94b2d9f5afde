// What the four views share: IBinView's life (Init, the parameters' pointer, the font), records
// rebuilt and freed, and renaming in place: a caption click opens the caption editor in a
// rebuilt record, its redraws and its end go back to the browser through the view host.
#pragma once

#include <atomic>
#include <string>

#include "binsrv/bin_view.h"
#include "views/caption_editor.h"

namespace binsrv {

// The font of a view.
struct ViewFont {
  const char* face;
  LONG height;
  DWORD colour;
};

class BinViewBase : public IBinView, public CaptionEditorOwner {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT Init(IDrawSurface* draw, IFlowLayout* layout, IBinViewHost* host) override;
  HRESULT BuildRecord(IBinItem* item, BinCellRecord* record, LONG mode) override;
  HRESULT RebuildRecord(IBinItem* item, BinCellRecord* record, LONG mode) override;
  HRESULT FreeRecord(BinCellRecord* record) override;
  HRESULT ClickPart(IBinItem* item, BinCellRecord* record, LONG part, LONG x, LONG y) override;
  HRESULT GetTipText(IBinItem* item, char* text, LONG size) override;

  void RedrawEdit(const RECT& rect, BYTE flag) override;
  void EndEdit(const std::string* text) override;
  IUnknown* OwnerUnknown() override { return static_cast<IBinView*>(this); }

  bool editing() const { return editRecord_.content.elements != nullptr; }
  const CaptionEditor& editor() const { return editor_; }

 protected:
  BinViewBase();
  virtual ~BinViewBase();

  // A record of the item in the mode; with `editing` the caption is the caption editor.
  virtual HRESULT Build(IBinItem* item, BinCellRecord* record, LONG mode, bool editing) = 0;
  // Frees what the view word holds (the detail views' text block).
  virtual void FreeViewWord(BinCellRecord*) {}
  // Whether EndEditing comes before the editor closes.
  virtual bool EndEditingFirst() const { return false; }
  // The part that starts editing.
  virtual bool StartsEditing(LONG part) const { return part == BIN_PART_CAPTION; }
  // The view's font, made once: "Verdana" at the height and colour given.
  HRESULT MakeFont(const ViewFont& font);
  // The record named by this view (a reference added).
  void NameView(BinCellRecord* record);
  // The caption editor's element over the box, in the view's font.
  void OpenEditor(BinClippedGroupRecord* out, const char* text, LONG x, LONG y, LONG right, LONG bottom, DWORD box,
                  DWORD selection);

  IDrawSurface* draw_ = nullptr;
  IFlowLayout* layout_ = nullptr;
  IBinViewHost* host_ = nullptr;
  const BinViewParams* params_ = nullptr;
  BinGlyphFont* font_ = nullptr;
  LONG fontHeight_ = 0;

 private:
  std::atomic<ULONG> refs_{0};
  CaptionEditor editor_{*this};
  IBinItem* editItem_ = nullptr;
  BinCellRecord editRecord_{};
};

// What the views ask an item and its node.
struct ItemFacts {
  BinItemRecord item{};
  BinItemInfo child{};
  const char* name = nullptr;
};
// Item information with `itemMask`; child information asked first with mask 0 when `childMask`
// is a filter (answered & filter), else with `childMask` as it is.
HRESULT item_facts(IBinItem* item, DWORD itemMask, DWORD childMask, bool filterBySupported, ItemFacts* facts);

}  // namespace binsrv
