// A folder's picon loader thread and the window thread that queues items for it (also under
// ThreadSanitizer): an item queued while the thread ends its pass is still loaded.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "binsrv/binsrv_ids.h"
#include "browser/bin_item.h"
#include "browser/bin_picon_loader.h"
#include "frame/class_table.h"
#include "support/picon_stream_store.h"
#include "win/com.h"

namespace binsrv {
namespace {

struct QuietContext final : BrowserContext {
  IBinControlEvents* Receiver() override { return nullptr; }
  DWORD Options() const override { return 0; }
  const BinImageDescriptor* ClassPictures() const override { return nullptr; }
  DWORD Now() const override { return 0; }
  IBinAskHost* AskHost() override { return nullptr; }
  IBinViewHost* ViewHost() override { return nullptr; }
};

// Holds the first closing of the cache, which the loader does once its queue has run dry, until
// the test lets it go on.
class HeldCloseStore final : public test::StreamStore {
 public:
  HRESULT CloseCache() override {
    if (closes_++ == 0) {
      closing.set_value();
      proceed.get_future().wait();
    }
    return S_OK;
  }
  std::promise<void> closing;
  std::promise<void> proceed;

 private:
  int closes_ = 0;  // only the loader thread closes
};

template <class Interface>
Interface* make(REFCLSID clsid, REFIID iid) {
  Interface* made = nullptr;
  EXPECT_EQ(CreateObjectByClsid(clsid, iid, reinterpret_cast<void**>(&made)), S_OK);
  return made;
}

TEST(PiconLoaderThreads, AnItemQueuedWhileThePassEndsIsLoadedByIt) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  auto* display = make<IDisplayView>(CLSID_DisplayWindow, IID_IDisplayView);
  auto* draw = make<IDrawSurface>(CLSID_DrawSurface, IID_IDrawSurface);
  auto* node = make<INamespaceFolder>(CLSID_FolderNode, IID_INamespaceFolder);
  ASSERT_TRUE(display != nullptr && draw != nullptr && node != nullptr);
  QuietContext context;
  HeldCloseStore store;
  auto* loader = new BinPiconLoader(&context, nullptr, display, &store, draw, node);
  // Items without a child: the node finds none, so each load ends at once with no picon.
  auto queued_item = [&](const char* name) {
    auto* item = new BinItem(loader, name, BIN_NO_CHILD, 0);
    item->Set(kItemInView | kItemClassPicture | kItemPiconMayExist);
    return item;
  };
  BinItem* first = queued_item("first.bmp");
  BinItem* second = queued_item("second.bmp");
  auto closing = store.closing.get_future();

  ASSERT_EQ(loader->QueueItem(first), S_OK);
  closing.wait();
  ASSERT_EQ(loader->QueueItem(second), S_OK);
  EXPECT_TRUE(second->Has(kItemQueued));
  store.proceed.set_value();

  // Microseconds of work; the bound only keeps a lost item from hanging the test.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (second->Has(kItemQueued) && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(second->Has(kItemQueued));
  loader->StopLoading();
  EXPECT_FALSE(second->Has(kItemPiconMayExist));
  EXPECT_FALSE(first->Has(kItemPiconMayExist));

  first->Release();
  second->Release();
  loader->Release();
  for (IUnknown* held : std::initializer_list<IUnknown*>{display, draw, node}) held->Release();
  CoUninitialize();
}

}  // namespace
}  // namespace binsrv
