// What the text box tests share: a box's text, and a box in a window of the headless desktop
// with a recording sink, driven by clicks, keys and typing.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "button_fixture.h"
#include "norv/desktop_test.h"
#include "stringbox/norv_string_box.h"
#include "win/user.h"

namespace text_box_test {

inline std::string TextOf(INorvControl* box) {
  char text[ctlkit::kStringBoxBuffer] = {};
  EXPECT_EQ(box->GetText(text, sizeof text), S_OK);
  return text;
}

// A box of the class at (20, 20) of a backdrop at (100, 100); the backdrop holds the focus
// first. `area`, when positive, is the width of the box's text area.
struct Scene {
  explicit Scene(const CLSID& clsid, LONG area = 0) : backdrop(100, 100, 300, 100) {
    box = button_test::MakeControl(clsid);
    if (area > 0) {
      const SIZE size{area + 14, -1};
      box->SetSize(ctlkit::kSizeHandle, &size);
    }
    box->SetNotify(&sink);
    EXPECT_EQ(box->CreateWindow(backdrop.hwnd, 20, 20), S_OK);
    SetFocus(backdrop.hwnd);
    norv::desktop::run_until_idle();
    sink.events.clear();
    norv::desktop::clear_beep_log();
  }
  ~Scene() {
    box->SetNotify(nullptr);
    box->DestroyWindow();
    norv::desktop::run_until_idle();
  }
  // A screen point at client (x, y) of the box.
  static POINT At(int x, int y = 10) { return POINT{120 + x, 120 + y}; }
  // Clicks into the text area at client x.
  void ClickAt(int x) {
    norv::desktop::mouse_down(At(x).x, At(x).y);
    norv::desktop::run_until_idle();
    norv::desktop::mouse_up(At(x).x, At(x).y);
    norv::desktop::run_until_idle();
  }
  void Key(int vk) {
    norv::desktop::key_press(vk);
    norv::desktop::run_until_idle();
  }
  void Type(const std::string& text) {
    norv::desktop::type_text(text);
    norv::desktop::run_until_idle();
  }
  template <class Concrete = ctlkit::NorvStringBox>
  Concrete* concrete() {
    return button_test::As<Concrete>(box);
  }

  control_test::Backdrop backdrop;
  button_test::EventSink sink;
  button_test::ControlPtr box;
};

}  // namespace text_box_test
