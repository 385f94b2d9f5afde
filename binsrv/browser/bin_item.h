// An entry of a browser folder: its name and child id, its picture (a class picture, later its
// picon), its cell in the flow layout and the cell record its folder's view builds, its selection
// and its place in the sort.
#pragma once

#include <atomic>

#include "binsrv/bin_browser.h"
#include "browser/item_order.h"

namespace binsrv {

class BinPiconLoader;

inline constexpr DWORD kItemHidden = 0x001;
inline constexpr DWORD kItemInView = 0x002;
inline constexpr DWORD kItemPictureType = 0x004;
inline constexpr DWORD kItemClassPicture = 0x008;
inline constexpr DWORD kItemPiconMayExist = 0x010;
inline constexpr DWORD kItemFolder = 0x020;
inline constexpr DWORD kItemUnderscore = 0x040;
inline constexpr DWORD kItemQueued = 0x080;
inline constexpr DWORD kItemSelected = 0x100;
inline constexpr DWORD kItemDropTarget = 0x200;

class BinItem final : public IBinItem, public OrderedItem {
 public:
  BinItem(BinPiconLoader* folder, const char* itemName, BinChildId id, DWORD serialNumber);

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetInfo(BinItemRecord* record) override;
  HRESULT GetPictureScaled(BinImageDescriptor* destination) override;
  HRESULT Delete() override;
  HRESULT Move(const char* target) override;
  HRESULT BeginRename() override;
  HRESULT SetHidden(DWORD set, DWORD clear) override;
  HRESULT GetNext(IBinItem** item) override;
  HRESULT GetPrevious(IBinItem** item) override;
  HRESULT Refresh(BYTE reclassify) override;
  HRESULT Select() override;
  HRESULT Deselect() override;
  HRESULT SetDropHighlight() override;
  HRESULT ClearDropHighlight() override;
  BOOL IsOutOfView() override;
  HRESULT ScrollIntoView() override;

  bool Has(DWORD flag) const { return (flags.load() & flag) != 0; }
  void Set(DWORD flag) { flags.fetch_or(flag); }
  void Clear(DWORD flag) { flags.fetch_and(~flag); }
  // Class picture, picture type, underscore mark and hiding by the name and the options.
  void Type();
  // The owned picon freed; the item shows its class picture again.
  void DropPicon();
  // Gives the cell back to the layout.
  void RemoveCell();

  BinItem* previous = nullptr;
  BinItem* next = nullptr;
  IFlowCell* cell = nullptr;  // the layout holds it
  LONG index = 0;
  std::atomic<DWORD> expiry{0};
  std::atomic<DWORD> flags{0};
  BinImageDescriptor picture{};
  BinCellRecord record{};
  const DWORD serial;

 private:
  ~BinItem();

  std::atomic<ULONG> refs_{1};
  BinPiconLoader* folder_;
};

}  // namespace binsrv
