// What the views' tests share: pictures, a namespace folder whose children the test describes, an
// item of the browser over one child, and a view host that keeps the item's record as the
// browser does (freeing the old one through its view).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "binsrv/bin_view.h"
#include "binsrv/binsrv_ids.h"
#include "binsrv/namespace_leaf.h"
#include "frame/class_table.h"

namespace binsrv::test {

// A picture in a buffer of the C heap; type 2 pictures are transparent where `opaque` says no.
struct TestPicture {
  TestPicture(LONG type, LONG width, LONG height) : bytes(std::size_t(width * height * (type == 1 ? 3 : 4)), 0x80) {
    image = {type, SHORT(width), SHORT(height), bytes.data(), width * (type == 1 ? 3 : 4)};
  }
  void SetPixel32(LONG x, LONG y, std::uint32_t value) { std::memcpy(&bytes[std::size_t((y * image.width + x) * 4)], &value, 4); }
  std::vector<BYTE> bytes;
  BinImageDescriptor image;
};

// A child as the fake folder describes it.
struct ChildFacts {
  std::string name;
  DWORD supported = BIN_INFO_NAME | BIN_INFO_FLAGS;
  DWORD flags = 0;
  ULONGLONG size = 0;
  ULONGLONG total = 0;
  ULONGLONG free = 0;
  FILETIME written{};
  INamespaceFolder* node = nullptr;  // Locate's answer
};

class FakeFolder final : public NamespaceLeaf {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    *out = iid == IID_IUnknown || iid == IID_INamespaceFolder ? static_cast<INamespaceFolder*>(this) : nullptr;
    return *out != nullptr ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetInfo(BinItemInfo*) override { return E_FAIL; }
  HRESULT GetChildInfo(BinChildId id, BinItemInfo* info) override {
    const auto found = children.find(id);
    if (found == children.end()) return E_FAIL;
    const ChildFacts& c = found->second;
    if (info->mask == 0) {
      info->mask = c.supported;
      return S_OK;
    }
    if ((info->mask & ~c.supported) != 0) return E_FAIL;
    if ((info->mask & BIN_INFO_NAME) != 0) {
      if (info->name == nullptr) info->text = c.name.c_str();
      else std::snprintf(info->name, info->nameSize, "%s", c.name.c_str());
    }
    info->flags = c.flags;
    info->size = c.size;
    info->totalBytes = c.total;
    info->freeBytes = c.free;
    info->written = c.written;
    return S_OK;
  }
  HRESULT Locate(INamespaceFolder** node, BinChildId id) override {
    const auto found = children.find(id);
    *node = found != children.end() ? found->second.node : nullptr;
    if (*node == nullptr) return E_FAIL;
    (*node)->AddRef();
    return S_OK;
  }
  std::map<BinChildId, ChildFacts> children;
};

// An item over a child of a folder; Move goes to the folder's MoveChild.
class FakeItem final : public IBinItem {
 public:
  FakeItem(INamespaceFolder* folder, BinChildId child, const BinImageDescriptor& picture, LONG index = 1)
      : folder_(folder), child_(child), picture_(picture), index_(index) {}
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetInfo(BinItemRecord* record) override {
    if (fail) return E_FAIL;
    record->index = index_;
    record->picture = picture_;
    record->captionShown = captionShown;
    record->node = folder_;
    record->child = child_;
    return S_OK;
  }
  HRESULT GetPictureScaled(BinImageDescriptor*) override { return E_FAIL; }
  HRESULT Delete() override { return E_FAIL; }
  HRESULT Move(const char* target) override {
    moves.emplace_back(target);
    return folder_->MoveChild(child_, target);
  }
  HRESULT BeginRename() override { return E_FAIL; }
  HRESULT SetHidden(DWORD, DWORD) override { return E_FAIL; }
  HRESULT GetNext(IBinItem**) override { return E_FAIL; }
  HRESULT GetPrevious(IBinItem**) override { return E_FAIL; }
  HRESULT Refresh(BYTE) override { return S_OK; }
  HRESULT Select() override { return S_OK; }
  HRESULT Deselect() override { return S_OK; }
  HRESULT SetDropHighlight() override { return S_OK; }
  HRESULT ClearDropHighlight() override { return S_OK; }
  BOOL IsOutOfView() override { return FALSE; }
  HRESULT ScrollIntoView() override { return S_OK; }

  bool fail = false;
  LONG captionShown = 1;
  std::vector<std::string> moves;
  BinCellRecord record{};  // as the browser keeps it

 private:
  INamespaceFolder* folder_;
  BinChildId child_;
  BinImageDescriptor picture_;
  LONG index_;
};

class FakeHost final : public IBinViewHost {
 public:
  HRESULT UpdateItemRecord(IBinItem* item, const BinCellRecord* record, LONG) override {
    ++updates;
    if (record == nullptr) return S_OK;
    auto* fake = static_cast<FakeItem*>(item);
    const BinCellRecord old = fake->record;
    fake->record = *record;
    if (old.view != nullptr) {
      BinCellRecord freed = old;
      old.view->FreeRecord(&freed);
    }
    return S_OK;
  }
  HRESULT BeginEditing(IBinItem*) override {
    ++suppression;
    return S_OK;
  }
  HRESULT EndEditing(IBinItem*) override {
    --suppression;
    return S_OK;
  }
  int updates = 0;
  int suppression = 0;
};

// A view of the class made through the class table, set up on a flow layout.
class ViewUnderTest {
 public:
  ViewUnderTest(REFCLSID clsid, IDrawSurface* draw, IBinViewHost* host, const BinViewParams* params) {
    EXPECT_EQ(CreateObjectByClsid(CLSID_FlowLayout, IID_IFlowLayout, reinterpret_cast<void**>(&layout_)), S_OK);
    EXPECT_EQ(CreateObjectByClsid(clsid, IID_IBinView, reinterpret_cast<void**>(&view_)), S_OK);
    EXPECT_EQ(view_->Init(draw, layout_, host), S_OK);
    EXPECT_EQ(view_->SetViewParams(params), S_OK);
  }
  ~ViewUnderTest() {
    view_->Release();
    layout_->Release();
  }
  ViewUnderTest(const ViewUnderTest&) = delete;
  ViewUnderTest& operator=(const ViewUnderTest&) = delete;
  IBinView* operator->() const { return view_; }
  IBinView* get() const { return view_; }

 private:
  IFlowLayout* layout_ = nullptr;
  IBinView* view_ = nullptr;
};

// A record freed through its view at the end of the scope.
struct HeldRecord {
  BinCellRecord record{};
  ~HeldRecord() {
    if (record.view != nullptr) record.view->FreeRecord(&record);
  }
  template <class Record>
  const Record& Element(std::size_t index, std::size_t at = 0) const {
    return static_cast<const Record*>(record.content.elements[index].records)[at];
  }
  SHORT Kind(std::size_t index) const { return record.content.elements[index].kind; }
};

}  // namespace binsrv::test
