// The effect compiler's choices and its refusals: whole rectangles go into blit lists, irregular
// shapes into span jobs, and a description it cannot honour is refused with its line.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <variant>

#include "frame_encoder.h"
#include "transition.h"

namespace fxmake {
namespace {

TEST(FxMake, RectanglesBecomeBlitListsAndShapesSpanJobs) {
  struct Case {
    const char* text;
    bool blits;  // the middle frame has a blit list
    bool spans;  // the middle frame has span jobs
  };
  const Case cases[] = {
      {"name=a\nkind=wipe\ndirection=up-left\nframes=6\n", false, true},
      {"name=b\nkind=wipe\ndirection=right\nframes=6\n", true, false},
      {"name=c\nkind=push\ndirection=up\nframes=6\n", true, false},
      {"name=d\nkind=checker\nband=40\nframes=6\n", true, false},
      {"name=e\nkind=iris-box\ndirection=in\nframes=6\n", true, false},
      {"name=f\nkind=iris-circle\ndirection=out\nframes=6\n", false, true},
      {"name=g\nkind=dissolve\nband=2\nframes=4\n", false, true},
      {"name=h\nkind=wipe\ndirection=down\nsoft=32\nframes=6\n", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Description d = ParseDescription(c.text);
    const auto spec = EncodeEffect(d);
    ASSERT_EQ(spec.frames.size(), std::size_t(d.frames));
    bool blits = false, spans = false;
    for (const auto& record : spec.frames[std::size_t(d.frames / 2)].records) {
      blits |= std::holds_alternative<vireo::fx::BlitListSpec>(record);
      spans |= std::holds_alternative<vireo::fx::SpanJobList>(record);
    }
    EXPECT_EQ(blits, c.blits);
    EXPECT_EQ(spans, c.spans);
  }
}

TEST(FxMake, FirstFrameIsAllAAndLastAllB) {
  for (const char* text : {"name=a\nkind=clock\ndirection=anticlockwise\nframes=5\n",
                           "name=b\nkind=slide\ndirection=vertical\nframes=5\n",
                           "name=c\nkind=blinds\ndirection=horizontal\nthrough=aux\nframes=5\n",
                           "name=d\nkind=uncover\ndirection=left\nframes=5\n"}) {
    SCOPED_TRACE(text);
    const Description d = ParseDescription(text);
    for (int k : {0, d.frames - 1}) {
      const FrameMap map = MakeFrame(d, k);
      const Picture expected = k == 0 ? Picture::kA : Picture::kB;
      bool whole = true;
      for (std::uint8_t index : map.pixels) whole &= map.layers[index] == Layer{expected, 0, 0};
      EXPECT_TRUE(whole) << "frame " << k;
    }
  }
}

TEST(FxMake, RefusesWhatItCannotMake) {
  const char* const cases[] = {
      "kind=wipe\n",                                          // no name
      "name=a\nkind=spiral\n",                                // unknown kind
      "name=a\nframes=1\n",                                   // too few frames
      "name=a\nframes=12x\n",                                 // not a number
      "name=a\nthrough=colour 300 0 0\n",                     // colour out of range
      "name=a\ncolour=red\n",                                 // unknown key
      "name=a\nkind\n",                                       // no '='
  };
  for (const char* text : cases) EXPECT_THROW(ParseDescription(text), std::runtime_error) << text;
  // A direction that does not fit the kind is refused when the frames are made.
  EXPECT_THROW(MakeFrame(ParseDescription("name=a\nkind=push\ndirection=up-left\n"), 1), std::runtime_error);
  EXPECT_THROW(MakeFrame(ParseDescription("name=a\nkind=cover\ndirection=up\nthrough=aux\n"), 1), std::runtime_error);
}

}  // namespace
}  // namespace fxmake
