// A slider showing a panel picture sequence: the name read from its "Sequence" stream (within
// the stream's bytes) and counted at the panel's site, the whole control as the handle, the
// frame the value picks, the sizes of frame 0, and the stream written back or removed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "button_fixture.h"
#include "ctlkit/classes.h"
#include "sequence_site.h"
#include "slider/norv_slider.h"

namespace {

using button_test::ControlPtr;
using button_test::MakeControl;
using ctlkit::NorvSlider;
using sequence_test::PutInSite;
using sequence_test::Scrambled;
using sequence_test::SequenceSite;
using sequence_test::Storage;
using sequence_test::WriteSequenceStream;
using Calls = std::vector<std::string>;

// Three 30 x 30 frames of the sequence "meter%d".
struct Scene {
  Scene() {
    site.lengths["meter%d"] = 3;
    for (COLORREF colour : {RGB(200, 40, 40), RGB(40, 200, 40), RGB(40, 40, 200)}) {
      INorvBitmap* frame = nullptr;
      EXPECT_EQ(ctlkit::CreateObjectByClass(CLSID_NorvBitmap, IID_INorvBitmap, reinterpret_cast<void**>(&frame)), S_OK);
      EXPECT_EQ(frame->SetFromDib(button_test::Disc(pictures, 30, 30, colour)), S_OK);
      site.frames.push_back(frame);
    }
    WriteSequenceStream(named.get(), 8, Scrambled("meter%d") + '\0');
    slider = MakeControl(CLSID_NorvSlider);
    const SIZE size{100, 20};
    slider->SetSize(ctlkit::kSizeHandle, &size);
    PutInSite(slider.get(), site);
  }
  ~Scene() { slider->SetAttribute(ctlkit::kAttrPanel, 0); }

  panel_test::Pictures pictures;
  SequenceSite site;
  ctlkit::ComRef<IStorage> named = Storage("slider_sequence");
  ControlPtr slider;
};

TEST(SliderSequence, TheValuePicksTheFrameAndTheWholeControlIsTheHandle) {
  Scene scene;
  ASSERT_EQ(scene.slider->Load(scene.named.get()), S_OK);
  EXPECT_EQ(scene.site.uses(), (Calls{"length:meter%d", "addref:meter%d"}));
  auto& concrete = *button_test::As<NorvSlider>(scene.slider);
  // The face is the frame's size at least, and every point of the window is the knob.
  SIZE minimum{};
  ASSERT_EQ(scene.slider->GetSize(ctlkit::kSizeMinimum, &minimum), S_OK);
  EXPECT_EQ(minimum.cx, 100);
  EXPECT_EQ(minimum.cy, 30);
  EXPECT_EQ(concrete.HitTestPart(POINT{90, 25}), ctlkit::kPartKnob);
  EXPECT_EQ(concrete.HitTestPart(POINT{150, 25}), ctlkit::kPartOutside);
  struct Case {
    double fraction;
    long frame;
  };
  for (const Case& c : {Case{0.0, 0}, Case{0.2, 1}, Case{0.5, 2}, Case{1.0, 2}}) {
    scene.slider->SetDouble(c.fraction);
    button_test::FaceOver(scene.slider.get(), 0, 0);
    EXPECT_EQ(scene.site.last_frame_asked(), c.frame) << c.fraction;
  }
}

TEST(SliderSequence, TheStreamIsWrittenBackOrRemoved) {
  Scene scene;
  ASSERT_EQ(scene.slider->Load(scene.named.get()), S_OK);
  ctlkit::ComRef<IStorage> saved = Storage("slider_sequence_saved");
  ASSERT_EQ(scene.slider->Save(saved.get()), S_OK);
  ctlkit::ComRef<IStream> stream;
  ASSERT_EQ(ctlkit::OpenStreamIn(saved.get(), u"Sequence", &stream), S_OK);
  BYTE bytes[32] = {};
  EXPECT_EQ(ctlkit::ReadUpTo(stream.get(), bytes, sizeof bytes), 12u);
  EXPECT_EQ(ctlkit::FromLittleEndian32(bytes), 8u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 4)), Scrambled("meter%d"));
  stream.reset();
  ASSERT_EQ(ctlkit::OpenStreamIn(saved.get(), u"SliderData", &stream), S_OK);
  stream.reset();

  // Dropping the pictures gives the sequence up, and the next save removes the stream.
  scene.site.calls.clear();
  scene.slider->SetAttribute(ctlkit::kAttrDropPictures, 0);
  EXPECT_EQ(scene.site.uses(), (Calls{"release:meter%d"}));
  ASSERT_EQ(scene.slider->Save(saved.get()), S_OK);
  EXPECT_NE(ctlkit::OpenStreamIn(saved.get(), u"Sequence", &stream), S_OK);
  EXPECT_EQ(button_test::As<NorvSlider>(scene.slider)->HitTestPart(POINT{90, 10}), ctlkit::kPartIncrease);

  // A file without the stream gives a loaded sequence up.
  ASSERT_EQ(scene.slider->Load(scene.named.get()), S_OK);
  scene.site.calls.clear();
  ASSERT_EQ(scene.slider->Load(saved.get()), S_OK);
  EXPECT_EQ(scene.site.uses(), (Calls{"release:meter%d"}));
}

TEST(SliderSequence, ANameIsReadWithinTheStream) {
  struct Case {
    const char* name;
    std::uint32_t stated;
    std::string bytes;
    Calls uses;
  };
  const Case cases[] = {
      {"a length past the stream's end", 4096, Scrambled("meter%d"), {"length:meter%d", "addref:meter%d"}},
      {"no terminator within the length", 7, Scrambled("meter%dX") + '\0', {"length:meter%d", "addref:meter%d"}},
      {"a name the site cannot load is ignored", 6, Scrambled("gauge") + '\0', {"length:gauge"}},
  };
  for (const Case& c : cases) {
    Scene scene;
    ctlkit::ComRef<IStorage> storage = Storage("slider_sequence_damaged");
    WriteSequenceStream(storage.get(), c.stated, c.bytes);
    EXPECT_EQ(scene.slider->Load(storage.get()), S_OK) << c.name;
    EXPECT_EQ(scene.site.uses(), c.uses) << c.name;
  }
}

}  // namespace
