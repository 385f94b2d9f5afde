// The library's objects, the recording sink and the link source stand-in.
#include "button_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ctlkit/classes.h"

namespace button_test {

// The caller owns the returned reference. A failure is reported but does not stop the test, so the
// result may then be null.
ControlPtr MakeControl(const CLSID& clsid) {
  INorvControl* control = nullptr;
  EXPECT_EQ(ctlkit::CreateObjectByClass(clsid, IID_INorvControl, reinterpret_cast<void**>(&control)), S_OK);
  return ControlPtr(control);
}

// One pointer serves all three interfaces, as INorvNotify2 extends INorvNotify. References are
// counted but reaching 0 deletes nothing: the test owns the sink.
HRESULT EventSink::QueryInterface(REFIID iid, void** ppv) {
  if (iid != IID_IUnknown && iid != IID_INorvNotify && iid != IID_INorvNotify2) {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  *ppv = static_cast<INorvNotify2*>(this);
  AddRef();
  return S_OK;
}

// Unless `hovers` is set, a hover is answered but not recorded, so pointer moves don't clutter the
// traces of tests that are not about hovering.
HRESULT EventSink::OnHover(INorvControl*, WPARAM, LPARAM) {
  if (!hovers) {
    auto answer = answers.find("hover");
    return answer != answers.end() ? answer->second : E_NOTIMPL;
  }
  return Note("hover");
}

HRESULT EventSink::Note(const char* event) {
  events.emplace_back(event);
  // Looked up with find because operator[] would insert a missing event with the value 0, which is
  // S_OK and would tell the button that the host handled it.
  auto answer = answers.find(event);
  return answer != answers.end() ? answer->second : E_NOTIMPL;
}

namespace {
HRESULT g_source_made = S_OK;
}  // namespace

ValueSource::ValueSource() : NorvControl(nullptr, &g_source_made) {}

ValueSource* ValueSource::Make(long type, double value) {
  auto* source = new ValueSource();
  source->set_type(type);
  source->value = value;
  source->AddRef();
  return source;
}

HRESULT ValueSource::GetPreferredSize(SIZE* out) {
  *out = SIZE{10, 10};
  return S_OK;
}

HRESULT ValueSource::GetDouble(double* out) {
  if (out == nullptr) return E_POINTER;
  *out = value;
  return S_OK;
}

namespace {

// How far (x, y) lies inside an ellipse filling width x height, 0 at its rim, in pixels.
int Inside(LONG x, LONG y, LONG width, LONG height) {
  // Measures from the pixel's centre, scaled to run from -1 to 1: at width 30, x = 0 gives -29/30
  // and x = 29 gives 29/30, so the shape is symmetric.
  const double dx = (2.0 * x + 1 - width) / width, dy = (2.0 * y + 1 - height) / height;
  const double r = 1.0 - std::sqrt(dx * dx + dy * dy);
  // Half the shorter side turns the ratio into pixels, a factor of 10 for 30 x 20. Outside the
  // ellipse the result is negative or, just past the rim, cut to 0.
  return int(r * std::min(width, height) / 2);
}

}  // namespace

IPixvertImage* Disc(panel_test::Pictures& pictures, LONG width, LONG height, COLORREF colour) {
  IPixvertImage* picture =
      pictures.Make(width, height, [&](LONG, LONG) { return colour; }, ctlkit::kBitmapAlpha32);
  if (picture == nullptr) return nullptr;
  SNorvBitMap* map = nullptr;
  picture->GetSNorvBitMap(&map);
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x) {
      // Rows are stored bottom up, four bytes to a pixel. In a 30 x 20 picture the top row, y = 0,
      // starts at byte 19 * 30 * 4 = 2280.
      BYTE* p = static_cast<BYTE*>(map->bits) + (std::size_t(height - 1 - y) * std::size_t(width) + std::size_t(x)) * 4;
      // Depths 0, 1, 2 and 3 give alpha 0, 64, 128 and 192; from 4 on it is 255. The clamp keeps
      // negative depths from wrapping round in the BYTE.
      p[3] = BYTE(std::clamp(Inside(x, y, width, height) * 64, 0, 255));
    }
  return picture;
}

IPixvertImage* Ring(panel_test::Pictures& pictures, LONG width, LONG height) {
  IPixvertImage* picture = pictures.Blank(width, height, 1);
  if (picture == nullptr) return nullptr;
  SNorvBitMap* map = nullptr;
  picture->GetSNorvBitMap(&map);
  // Rows of the 8-bit mask are padded to a multiple of four bytes: width 30 takes 32.
  const std::size_t stride = (std::size_t(width) + 3) & ~std::size_t(3);
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x) {
      const int depth = Inside(x, y, width, height);
      static_cast<BYTE*>(map->bits)[std::size_t(height - 1 - y) * stride + std::size_t(x)] =
          depth >= 1 && depth <= 3 ? 255 : 0;
    }
  return picture;
}

norv::desktop::Image SideBySide(const std::vector<norv::desktop::Image>& images) {
  norv::desktop::Image sheet;
  for (const auto& image : images) {
    sheet.width += image.width;
    sheet.height = std::max(sheet.height, image.height);
  }
  // Filled with 0 first, so the space below a shorter image stays black. An empty list gives an
  // empty sheet.
  sheet.pixels.assign(std::size_t(sheet.width) * std::size_t(sheet.height), 0);
  int left = 0;
  for (const auto& image : images) {
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        sheet.pixels[std::size_t(y) * std::size_t(sheet.width) + std::size_t(left + x)] = image.at(x, y);
    left += image.width;
  }
  return sheet;
}

norv::desktop::Image FaceOver(INorvControl* control, int x, int y) {
  auto* base = static_cast<ctlkit::NorvControl*>(control);
  base->RecalcLayout();
  base->RecalcLayout();
  // Read after the layout, which may change it; the canvas is made to this size.
  const SIZE size = base->size();
  Dib canvas(size.cx, size.cy);
  control_test::PaintBackdrop(canvas, x, y);
  const RECT area{0, 0, size.cx, size.cy};
  const POINT origin{0, 0};
  control->Paint(canvas.GetInfo(), canvas.GetBits(), &area, &origin);
  return ImageOf(canvas);
}

Dib OnBlack(INorvControl* control) {
  auto* base = static_cast<ctlkit::NorvControl*>(control);
  base->RecalcLayout();
  const SIZE size = base->size();
  // An empty control still gets a canvas of at least 1 x 1, while the area passed to Paint keeps
  // the true size.
  Dib canvas(std::max<LONG>(size.cx, 1), std::max<LONG>(size.cy, 1));
  canvas.Clear(0);
  const RECT area{0, 0, size.cx, size.cy};
  const POINT origin{0, 0};
  control->Paint(canvas.GetInfo(), canvas.GetBits(), &area, &origin);
  return canvas;
}

}  // namespace button_test
