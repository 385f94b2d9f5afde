// The depth flags a save format is offered in order, and the compression limited to the format's
// maximum, on stand-in formats and on the picture library's own.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "ctlkit/com_ref.h"
#include "norv/test_support.h"
#include "pixvert/ids.h"
#include "saving/file_type_catalog.h"
#include "saving/format_settings.h"
#include "win/com.h"
#include "win/module.h"

namespace {

// A format that takes only some depth flags (answering 1 for the others), with a compression maximum.
class StandInFormat final : public IPixvertFormatInfo {
 public:
  StandInFormat(std::vector<LONG> taken, WORD maximum) : taken_(std::move(taken)), maximum_(maximum) {}
  // The flags in the order they were offered, including refused ones; the tests compare the whole
  // sequence.
  std::vector<LONG> offered;
  WORD compression = 0;

  // Gives out the one interface that the functions under test ask for. No reference is added,
  // because the object lives on the stack and its counts are fixed.
  HRESULT QueryInterface(REFIID iid, void** ppv) override {
    *ppv = iid == IID_IPixvertFormatInfo2 ? this : nullptr;
    return *ppv != nullptr ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetDepthMask(LONG*) override { return E_NOTIMPL; }
  HRESULT SetDepth(LONG flag) override {
    offered.push_back(flag);
    // The refusal is 1, which SUCCEEDED would accept as success, so the caller has to compare with
    // S_OK to notice it.
    return std::find(taken_.begin(), taken_.end(), flag) != taken_.end() ? S_OK : 1;
  }
  HRESULT GetInfoValue5(LONG*) override { return E_NOTIMPL; }
  HRESULT SetInfoValue6(LONG) override { return E_NOTIMPL; }
  HRESULT GetInfoValue7() override { return E_NOTIMPL; }
  HRESULT GetPaletteDepthMask(LONG*) override { return E_NOTIMPL; }
  HRESULT GetInfoValue9() override { return E_NOTIMPL; }
  HRESULT GetInfoValue10() override { return E_NOTIMPL; }
  HRESULT GetCompressionMax(WORD* value) override {
    *value = maximum_;
    return S_OK;
  }
  HRESULT SetCompressionValue(WORD value) override {
    compression = value;
    return S_OK;
  }
  HRESULT GetCompressionValue(WORD* value) override {
    *value = compression;
    return S_OK;
  }
  HRESULT CountChoices() override { return 0; }

 private:
  std::vector<LONG> taken_;
  WORD maximum_;
};

// The picture's own depth is offered first, then deeper ones, then shallower ones, and the first
// flag taken ends the search. For depth 8 with only flag 1 taken, all seven flags are offered.
// When none is taken, the format's last refusal, 1, is the result.
TEST(ApplyDepth, OffersTheNearestDepthsFirst) {
  const struct {
    int depth;
    std::vector<LONG> taken, offered;
    HRESULT result;
  } cases[] = {
      {24, {0x20, 8}, {0x20}, S_OK},
      {24, {8}, {0x20, 0x40, 0x10, 8}, S_OK},
      {16, {0x20}, {0x10, 0x20}, S_OK},
      {8, {1}, {8, 0x10, 0x20, 0x40, 4, 2, 1}, S_OK},
      {4, {8, 0x20}, {4, 8}, S_OK},  // a format writing 8 and 24 bits saves a 4-bit picture at 8
      {4, {}, {4, 8, 0x10, 0x20, 0x40, 2, 1}, 1},
  };
  for (const auto& c : cases) {
    StandInFormat format(c.taken, 0);
    EXPECT_EQ(fotrix::ApplyDepth(&format, c.depth), c.result) << c.depth;
    EXPECT_EQ(format.offered, c.offered) << c.depth;
  }
  EXPECT_EQ(fotrix::ApplyDepth(nullptr, 8), E_INVALIDARG);
}

// `kept` is what the caller gets back and `handed` is what the format receives. They differ when
// the maximum is 0: the caller keeps 120 while the format is given 0. Otherwise both are the
// smaller of value and maximum, so 120 against 100 gives 100.
TEST(ApplyCompression, LimitsTheValueToTheFormatsMaximum) {
  const struct {
    WORD maximum;
    int value, kept;
    WORD handed;
  } cases[] = {{100, 120, 100, 100}, {100, 75, 75, 75}, {0, 120, 120, 0}, {255, 256, 255, 255}};
  for (const auto& c : cases) {
    StandInFormat format({}, c.maximum);
    EXPECT_EQ(fotrix::ApplyCompression(&format, c.value), c.kept) << c.maximum << " " << c.value;
    EXPECT_EQ(format.compression, c.handed) << c.maximum << " " << c.value;
  }
  // Without a format there is no maximum, so the value comes back unchanged.
  EXPECT_EQ(fotrix::ApplyCompression(nullptr, 120), 120);
}

TEST(ApplyCompression, UsesTheLibrarysMaximum) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  HMODULE library = LoadLibraryA((norv::test::bin_dir() / "pixvert2.so").string().c_str());
  ASSERT_NE(library, nullptr);
  using RegisterServer = HRESULT (*)();
  auto entry = reinterpret_cast<RegisterServer>(GetProcAddress(library, "DllRegisterServer"));
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry(), S_OK);
  {
    // The inner block makes the catalogue and both references go away before CoUninitialize, while
    // the library's objects can still be released.
    fotrix::FileTypeCatalog catalogue;
    catalogue.Build("");
    std::uint32_t index = 0;
    ASSERT_EQ(catalogue.FindByExt("JPG", &index), 0);
    ctlkit::ComRef<IPixvertFormat4> jpeg(catalogue.GetFormat(index));
    ASSERT_TRUE(jpeg);
    ctlkit::ComRef<IPixvertFormatInfo2> info;
    ASSERT_EQ(jpeg->QueryInterface(IID_IPixvertFormatInfo2, info.put_void()), S_OK);
    WORD maximum = 0;
    ASSERT_EQ(info->GetCompressionMax(&maximum), S_OK);
    // A maximum of 0 would take the branch that returns the value unlimited, and the check below
    // would then prove nothing about the limit.
    ASSERT_GT(maximum, 0);
    EXPECT_EQ(fotrix::ApplyCompression(jpeg.get(), maximum + 20), maximum);
    WORD stored = 0;
    // Read back from the format itself, to show that the limited value was stored and not just
    // returned.
    ASSERT_EQ(info->GetCompressionValue(&stored), S_OK);
    EXPECT_EQ(stored, maximum);
    EXPECT_EQ(fotrix::ApplyDepth(jpeg.get(), 24), S_OK);
  }
  CoUninitialize();
}

}  // namespace
