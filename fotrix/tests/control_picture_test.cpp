// The control's picture pipeline over the stand-in device on a 16-bit screen: the processed
// picture turned into the final picture, the bitmap the container gets at the screen's depth,
// a snap that only acquires, and preview frames drawn one
// at a time even when a container pumps messages inside its event handler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "control_snap_support.h"
#include "pipeline/rotation_engine.h"
#include "win/bitmap.h"
#include "win/gdi.h"
#include "win/memory.h"
#include "win/olectl.h"

namespace fotrix::test {
namespace {

// Chosen before the clock and the screen are first used.
const bool g_setting = [] {
  return setenv("NORV_CLOCK", "virtual", 1) == 0 && setenv("NORV_SCREEN_DEPTH", "16", 1) == 0;
}();

class ControlPicture : public SnapFixture {
 protected:
  // The bits per pixel of the bitmap the container's Picture holds; 0 without one.
  int PictureBits() {
    Value picture = site_.get("Picture");
    if (picture.type() != VT_DISPATCH || picture.variant().pdispVal == nullptr) return 0;
    norv::ComRef<IPicture> held;
    if (FAILED(picture.variant().pdispVal->QueryInterface(IID_IPicture, reinterpret_cast<void**>(held.put())))) return 0;
    OLE_HANDLE handle = 0;
    SHORT type = 0;
    held->get_Type(&type);
    if (type != PICTYPE_BITMAP || FAILED(held->get_Handle(&handle))) return 0;
    BITMAP bitmap{};
    if (GetObjectA(reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(handle)), sizeof bitmap, &bitmap) == 0) return 0;
    return bitmap.bmBitsPixel;
  }
  // What the delivered picture's pixels become under a turn of (rise, run).
  static std::vector<std::uint8_t> Turned(HGLOBAL picture, int rise, int run, int* width, int* height) {
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(picture));
    BITMAPINFOHEADER header{};
    std::memcpy(&header, bytes, sizeof header);
    RotationEngine engine;
    engine.Setup(rise, run, header.biWidth, header.biHeight);
    *width = engine.output_width();
    *height = engine.output_height();
    const std::size_t stride = (std::size_t(*width) * 3 + 3) & ~std::size_t(3);
    std::vector<std::uint8_t> pixels(stride * std::size_t(*height));
    engine.Apply(pixels, {bytes + sizeof header, header.biSizeImage});
    GlobalUnlock(picture);
    return pixels;
  }
};

TEST_F(ControlPicture, ATwentyFourBitPictureBecomesASixteenBitBitmapOnASixteenBitScreen) {
  ASSERT_TRUE(g_setting);
  CreateActive();
  ASSERT_EQ(site_.get("ImageBitDepth").as_long(), 24);
  HGLOBAL reference = MakeProcessedPicture(640, 480);
  int width = 0, height = 0;
  const std::vector<std::uint8_t> expected = Turned(reference, 0, 1, &width, &height);
  GlobalFree(reference);
  DeliverPicture();
  EXPECT_TRUE(Fired(kEventPictureAvailable));
  EXPECT_EQ(PictureBits(), 16);
  // The final picture keeps every bit of the processed one.
  const std::vector<std::uint8_t> final_picture = ReadFinalPicture(site_);
  ASSERT_EQ(final_picture.size(), sizeof(BITMAPINFOHEADER) + expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), final_picture.begin() + sizeof(BITMAPINFOHEADER)));
}

TEST_F(ControlPicture, TheFinalPictureIsTurnedAsTheRotationSays) {
  struct Case {
    SHORT mode, rise, run;
    int width, height;
  };
  for (const Case& c : {Case{1, 0, 0, 480, 640}, Case{2, 0, 0, 640, 480}, Case{3, 0, 0, 480, 640},
                        Case{4, 1, 1, 792, 792}}) {
    CreateActive();
    ASSERT_EQ(site_.put("RotateRise", c.rise), S_OK);
    ASSERT_EQ(site_.put("RotateRun", c.run), S_OK);
    ASSERT_EQ(site_.put("RotateMode", c.mode), S_OK);
    const int rise = c.mode == 1 ? 1 : c.mode == 3 ? -1 : c.rise;
    const int run = c.mode == 2 ? -1 : c.mode == 4 ? c.run : 0;
    HGLOBAL reference = MakeProcessedPicture(640, 480);
    int width = 0, height = 0;
    const std::vector<std::uint8_t> expected = Turned(reference, rise, run, &width, &height);
    GlobalFree(reference);
    ASSERT_EQ(width, c.width);
    ASSERT_EQ(height, c.height);
    DeliverPicture();
    EXPECT_EQ(site_.call("GetFinalImageWidth").as_long(), c.width) << c.mode;
    EXPECT_EQ(site_.call("GetFinalImageHeight").as_long(), c.height) << c.mode;
    const std::vector<std::uint8_t> final_picture = ReadFinalPicture(site_);
    ASSERT_EQ(final_picture.size(), sizeof(BITMAPINFOHEADER) + expected.size()) << c.mode;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), final_picture.begin() + sizeof(BITMAPINFOHEADER)))
        << c.mode;
    site_.close();
  }
}

TEST_F(ControlPicture, ASnapOnlyAcquiresAndKeepsTheRawFrame) {
  CreateActive();
  ASSERT_TRUE(site_.call("SnapOnly").as_bool());
  // Only the acquisition: the device is not asked to process.
  EXPECT_EQ(Count("Snap"), 1u);
  EXPECT_EQ(Count("SnapInto"), 0u);
  device_->Sink()->DataAvailable();
  EXPECT_TRUE(Fired(kEventDataAvailable));
  EXPECT_EQ(Count("GetRawData"), 1u);
  EXPECT_NE(site_.get("UnprocessedFotrixData").as_long(), 0);
  // The control is free again for the next snap.
  EXPECT_TRUE(site_.call("SnapOnly").as_bool());
}

TEST_F(ControlPicture, APictureShownAndWaitingGoesAtTheNextKey) {
  CreateActive();
  EXPECT_FALSE(site_.call("ShowPictureAndWait").as_bool());
  DeliverPicture();
  ASSERT_TRUE(site_.call("ShowPictureAndWait").as_bool());
  HWND shown = FindWindowA("FotrixFullScreen", nullptr);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(IsWindowVisible(shown));
  // The key only hides the picture: V does not change the termination now.
  SendMessageA(site_.control_window(), WM_KEYDOWN, 'V', 0);
  EXPECT_FALSE(IsWindowVisible(shown));
  EXPECT_EQ(site_.get("Termination").as_long(), 0);
}

// A container whose PreviewAvailable handler pumps messages: while it does, the device's next
// frame arrives on the same thread.
class PumpingContainer final : public IDispatch {
 public:
  explicit PumpingContainer(IFotrixNotify* sink) : sink_(sink) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID__DFotrixEvents) {
      *ppv = static_cast<IDispatch*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    if (member != kEventPreviewAvailable) return S_OK;
    ++handled;
    if (handled == 1) {
      HGLOBAL frame = MakeProcessedPicture(120, 90);
      nested_result = sink_->PreviewAvailable(frame, source);
      GlobalFree(frame);
      nested_returned = true;
    }
    return S_OK;
  }

  IFotrixNotify* sink_;
  IFotrixPreview* source = nullptr;
  int handled = 0;
  bool nested_returned = false;
  HRESULT nested_result = E_FAIL;
};

TEST_F(ControlPicture, APreviewFrameArrivingWhileOneRendersOnTheSameThreadIsDropped) {
  CreateActive();
  ASSERT_TRUE(site_.call("Preview").as_bool());
  norv::ComRef<IFotrixPreview> source;
  ASSERT_EQ(device_->QueryInterface(IID_IFotrixPreview, reinterpret_cast<void**>(source.put())), S_OK);
  PumpingContainer container(device_->Sink());
  container.source = source.get();
  norv::ComRef<IConnectionPointContainer> points;
  ASSERT_EQ(site_.control()->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(points.put())),
            S_OK);
  norv::ComRef<IConnectionPoint> point;
  ASSERT_EQ(points->FindConnectionPoint(DIID__DFotrixEvents, point.put()), S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(&container, &cookie), S_OK);
  device_->ClearCalls();

  HGLOBAL frame = MakeProcessedPicture(120, 90);
  EXPECT_EQ(device_->Sink()->PreviewAvailable(frame, source.get()), S_OK);
  GlobalFree(frame);
  // The nested frame went back to the device at once and was not drawn; the first was drawn.
  EXPECT_TRUE(container.nested_returned);
  EXPECT_EQ(container.nested_result, S_OK);
  EXPECT_EQ(container.handled, 1);
  EXPECT_EQ(Count("ReleasePreviewFrame"), 2u);
  EXPECT_EQ(PictureBits(), 16);
  // The next frame renders again.
  frame = MakeProcessedPicture(120, 90);
  device_->Sink()->PreviewAvailable(frame, source.get());
  GlobalFree(frame);
  EXPECT_EQ(container.handled, 2);
  point->Unadvise(cookie);
}

}  // namespace
}  // namespace fotrix::test
