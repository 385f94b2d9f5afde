// BinBrowserControl: the browser control object (IBinBrowserControl) with its partners' call
// tables: the folder events its node reports through, the question site, the view host and the
// display owner. Folders come and go in a history; the current one's items are cells of the flow
// layout drawn by the folder's view.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "binsrv/bin_browser.h"
#include "binsrv/picon_store.h"
#include "browser/bin_picon_loader.h"
#include "browser/browser_context.h"
#include "browser/item_types.h"
#include "rvx/ibin_look.h"

namespace binsrv {

class BinBrowserControl final : public IBinBrowserControl, private BrowserContext {
 public:
  static IUnknown* Make();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT Init(IDisplayView* display, const RECT* rect, IBinControlEvents* receiver) override;
  HRESULT SetSettings(const BinBrowserSettings* settings) override;
  HRESULT SetFlags(DWORD set, DWORD clear) override;
  HRESULT GetState(BinBrowserState* state) override;
  HRESULT Close() override;
  HRESULT CreateFolder(const char* name) override;
  HRESULT RefreshItems() override;
  HRESULT HandleMouse(LONG x, LONG y, DWORD bits) override;
  HRESULT Tick() override;
  HRESULT OpenFolder(IBinPiconLoader* folder) override;
  HRESULT OpenChild(INamespaceFolder* node) override;
  HRESULT OpenRoot(LONG kind) override;
  HRESULT Rescan() override;
  HRESULT GoUp() override;
  HRESULT GoBack() override;
  HRESULT GoForward() override;
  HRESULT ClearHistory() override;
  HRESULT GetHistory(IBinPiconLoader** folders, LONG* count) override;
  HRESULT GetForward(IBinPiconLoader** folders, LONG* count) override;
  HRESULT GetBack(IBinPiconLoader** folders, LONG* count) override;
  HRESULT ScrollTo(LONG x, LONG y) override;
  HRESULT SetRect(const RECT* rect) override;
  HRESULT GetInfo(BinFlowInfo* info) override;
  HRESULT SetDisplaySize(LONG width, LONG height) override;
  HRESULT BeginExternalDrag(const char** handle, const char* data, LONG length) override;
  HRESULT ExternalDragOver(LONG unused, LONG x, LONG y) override;
  HRESULT ExternalDrop(LONG unused, LONG mode) override;
  HRESULT EndExternalDrag() override;
  HRESULT Reserved31() override;
  HRESULT Reserved32() override;
  HRESULT SetEventSink(IBinControlEvents* receiver) override;
  HRESULT GetDropTargetNode(LONG unused, INamespaceFolder** node) override;
  HRESULT GetCurrentFolder(IBinPiconLoader** folder) override;

 private:
  BinBrowserControl();
  ~BinBrowserControl();

  // BrowserContext
  IBinControlEvents* Receiver() override { return receiver_; }
  DWORD Options() const override { return options_.load(); }
  const BinImageDescriptor* ClassPictures() const override { return classPictures_.data(); }
  DWORD Now() const override;
  IBinAskHost* AskHost() override { return &ask_; }
  IBinViewHost* ViewHost() override { return &viewHost_; }

  // Class pictures from the look at the picon size.
  void LoadLook(LONG width, LONG height);
  void FreeClassPictures();
  HRESULT LoadClassPicture(BinImageDescriptor* picture, const char* name, bool scale, LONG width, LONG height);
  IBinView* MakeView(const CLSID& viewClass);
  void GiveViewParams(BinPiconLoader* folder);
  void Watch(BinPiconLoader* folder);
  void Unwatch();
  // Cells that came into view since the last call get their records and picons.
  void HandleShown();
  void ShowTip(IFlowCell* cell);
  void HideTip();
  HRESULT GetFolders(BinPiconLoader* from, BinPiconLoader* to, bool backwards, IBinPiconLoader** folders, LONG* count);
  void LayoutFlags(DWORD set, DWORD clear);
  // The item under the point and the view's part there (0 without an item).
  BinItem* HitItem(LONG x, LONG y, LONG* part);
  void LeftPress(LONG x, LONG y, DWORD bits);
  void LeftRelease(LONG x, LONG y, DWORD bits);
  void RightPress(LONG x, LONG y, DWORD bits);
  HRESULT DoubleClick(LONG x, LONG y);
  void BeginDrag();
  void DragMove(LONG x, LONG y);
  HRESULT Drop();
  void EndDrag();
  HRESULT Reorder();
  HRESULT MoveIntoFolder(BinItem* target);
  HRESULT ReplaceFile(BinItem* target);
  void SetDropTarget(BinItem* item);
  void UpdateBand(LONG x, LONG y, bool toggle);
  void EndBand();
  // A node's paths: the child's node of an item, its store path, a folder's path ending in "\".
  INamespaceFolder* ChildNode(BinItem* item);
  bool ItemPath(BinItem* item, std::string* path);
  bool FolderPath(INamespaceFolder* node, std::string* path);
  void SelectRange(BinItem* item);
  void Move(LONG x, LONG y);
  void ForgetPointer();

  struct AskSite final : IBinAskHost {
    BinBrowserControl* control;
    HRESULT Ask(BinQuestion* question) override { return control->receiver_->Ask(question); }
  };
  struct ViewHostSide final : IBinViewHost {
    BinBrowserControl* control;
    HRESULT UpdateItemRecord(IBinItem* item, const BinCellRecord* record, LONG unused) override;
    HRESULT BeginEditing(IBinItem* item) override;
    HRESULT EndEditing(IBinItem* item) override;
  };
  struct FolderEvents final : IBinFolderEvents {
    BinBrowserControl* control;
    HRESULT FolderChanged(INamespaceFolder* node) override;
    HRESULT ItemsAdded(INamespaceFolder* node, const BinChildId* ids, LONG count) override;
    HRESULT ItemsRemoved(INamespaceFolder* node, const BinChildId* ids, LONG count) override;
    HRESULT ItemsUpdated(INamespaceFolder* node, const BinChildId* ids, LONG count) override;
  };
  struct Owner final : IDisplayOwner {
    BinBrowserControl* control;
    void SpriteShown(IDisplaySprite* sprite) override;
    void SpriteHidden(IDisplaySprite* sprite) override;
  };
  struct SilentReceiver final : IBinControlEvents {
    LONG ItemsAdded(IBinItem**, LONG) override { return 0; }
    LONG Reserved1(LONG, LONG) override { return 0; }
    LONG ItemsSelected(IBinItem**, LONG) override { return 0; }
    LONG ItemsDeselected(IBinItem**, LONG) override { return 0; }
    LONG DragOver(IBinItem**, LONG) override { return 0; }
    LONG ItemsOpened(IBinItem**, LONG) override { return 0; }
    LONG DragOutside(IBinItem**, LONG) override { return 0; }
    LONG FolderOpened(IBinPiconLoader*) override { return 0; }
    LONG Scrolled() override { return 0; }
    LONG Changed() override { return 0; }
    LONG Ask(BinQuestion*) override { return 0; }
  };

  std::atomic<ULONG> refs_{0};
  IDisplayView* display_ = nullptr;
  IFlowLayout* layout_ = nullptr;
  IPiconStore* store_ = nullptr;
  IDrawSurface* draw_ = nullptr;
  IBitmapSurface* bitmap_ = nullptr;
  IBinLook* look_ = nullptr;
  INamespaceFolder* root_ = nullptr;
  IDeviceTreeRoot* tree_ = nullptr;
  SilentReceiver silent_;
  IBinControlEvents* receiver_ = &silent_;
  AskSite ask_;
  ViewHostSide viewHost_;
  FolderEvents folderEvents_;
  Owner owner_;
  BinPiconLoader* first_ = nullptr;
  BinPiconLoader* current_ = nullptr;
  BinPiconLoader* last_ = nullptr;
  INamespaceWatch* watch_ = nullptr;
  CLSID defaultViewClass_;
  LONG viewKind_ = 0;
  SortKey sortKey_ = SortKey::name;
  LONG piconWidth_ = 64, piconHeight_ = 48;
  LONG lookWidth_ = 0, lookHeight_ = 0;
  LONG firstIndex_ = 1;
  BinItemFilter filter_ = nullptr;
  void* filterContext_ = nullptr;
  std::atomic<DWORD> options_{0};
  std::array<BinImageDescriptor, 8> classPictures_{};
  DWORD origin_ = 0;
  DWORD now_ = 0;
  int expiryCountdown_ = 0;
  POINT pointer_{}, lastPointer_{}, pressed_{};
  bool leftHeld_ = false, rightHeld_ = false;
  BinItem* anchor_ = nullptr;
  BinItem* lastItem_ = nullptr;
  LONG lastPart_ = 0;
  int clicks_ = 0;
  BinCellRect clickedRect_{};
  // The drag of items inside the control.
  IBinItem** dragged_ = nullptr;
  LONG draggedCount_ = 0;
  std::vector<BinCellRecord> dragRecords_;
  std::vector<BinElementHeader> dragHeaders_;
  BinGroupRecord dragGroup_{};
  std::array<BinElementHeader, 2> dragList_{};
  IDisplaySprite* dragSprite_ = nullptr;
  POINT dragOrigin_{};
  bool outside_ = false;
  bool expirySuspended_ = false;
  IFlowCell* insertCell_ = nullptr;
  BYTE insertAfter_ = 0;
  BinItem* dropTarget_ = nullptr;
  // The rubber band: its start, the last band (layout coordinates, inset), its picture.
  POINT bandStart_{};
  RECT bandPrevious_{};
  IDisplaySprite* bandSprite_ = nullptr;
  BinRectRecord bandFill_{};
  BinRuleRecord bandRows_{}, bandColumns_{};
  std::array<BinGradientRect, 8> bandFrame_{};
  std::array<BinGradientRect, 5> bandShadow_{};
  std::array<BinElementHeader, 6> bandElements_{};
  BinGroupRecord bandGroup_{};
  std::array<BinElementHeader, 2> bandList_{};
  DWORD heldBits_ = 0;
  int autoScrollCountdown_ = 0;
  int verticalDelay_ = 1, horizontalDelay_ = 1;
  void AutoScroll();
  // A drag from outside: the source paths, each ending with a NUL.
  std::string external_;
  bool externalActive_ = false;
  int hover_ = 10;
  BinFlowInfo info_{};
  // Cells that came into view (true) or left it, by their items' serial numbers: the display
  // tells under its own lock, and they are handled on the window thread.
  std::mutex shownLock_;
  std::vector<std::pair<DWORD, bool>> shown_;
  // The info tip.
  IDisplaySprite* tip_ = nullptr;
  BinGlyphFont* tipFont_ = nullptr;
  std::string tipText_;
  std::array<BinGradientRect, 5> tipShadow_{};
  std::array<BinRectRecord, 2> tipBoxes_{};
  BinTextRecord tipTextRecord_{};
  std::array<BinElementHeader, 4> tipElements_{};
  BinGroupRecord tipGroup_{};
  std::array<BinElementHeader, 2> tipList_{};
  int tipSuppression_ = 0;
};

}  // namespace binsrv
