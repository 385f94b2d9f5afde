// The library's objects, the recording sink and the link source stand-in.
#include "button_fixture.h"

#include <gtest/gtest.h>

#include "ctlkit/classes.h"

namespace button_test {

ControlPtr MakeControl(const CLSID& clsid) {
  INorvControl* control = nullptr;
  EXPECT_EQ(ctlkit::CreateObjectByClass(clsid, IID_INorvControl, reinterpret_cast<void**>(&control)), S_OK);
  return ControlPtr(control);
}

HRESULT EventSink::QueryInterface(REFIID iid, void** ppv) {
  if (iid != IID_IUnknown && iid != IID_INorvNotify && iid != IID_INorvNotify2) {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  *ppv = static_cast<INorvNotify2*>(this);
  AddRef();
  return S_OK;
}

HRESULT EventSink::OnHover(INorvControl*, WPARAM, LPARAM) {
  if (!hovers) {
    auto answer = answers.find("hover");
    return answer != answers.end() ? answer->second : E_NOTIMPL;
  }
  return Note("hover");
}

HRESULT EventSink::Note(const char* event) {
  events.emplace_back(event);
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

norv::desktop::Image ImageOf(const Dib& dib) {
  norv::desktop::Image image;
  image.width = dib.GetWidth();
  image.height = dib.Rows();
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* p = dib.Row(y);
    for (int x = 0; x < image.width; ++x, p += 3)
      image.pixels.push_back(std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
  }
  return image;
}

norv::desktop::Image FaceOver(INorvControl* control, int x, int y) {
  auto* base = static_cast<ctlkit::NorvControl*>(control);
  base->RecalcLayout();
  base->RecalcLayout();
  const SIZE size = base->size();
  Dib canvas(size.cx, size.cy);
  control_test::PaintBackdrop(canvas, x, y);
  const RECT area{0, 0, size.cx, size.cy};
  const POINT origin{0, 0};
  control->Paint(canvas.GetInfo(), canvas.GetBits(), &area, &origin);
  return ImageOf(canvas);
}

}  // namespace button_test
