// The stand-in colour model's conversions: a table of colours through each space and back (hue on
// 0-255 has steps of about six levels of a full colour, so the table holds hues it can keep).
#include <gtest/gtest.h>

#include <cstdlib>

#include "colour_model.h"

namespace {

TEST(ColourModel, ColoursRoundTripWithinOneInEverySpace) {
  const LONG colours[][3] = {{0, 0, 0},     {255, 255, 255}, {255, 0, 0},   {0, 255, 0},    {0, 0, 255},
                             {10, 20, 30},  {128, 128, 128}, {200, 100, 50}, {17, 250, 133}, {1, 2, 254},
                             {90, 0, 200}};
  for (LONG space : {kColourSpaceRgb, kColourSpaceHsv, kColourSpaceYCbCr}) {
    colourmodel::ColourModel model(nullptr, nullptr);
    for (const auto& rgb : colours) {
      model.SelectSpace(kColourSpaceRgb);
      model.SetComponents(0, rgb[0], rgb[1], rgb[2]);
      model.SelectSpace(space);
      LONG c[3] = {};
      model.GetComponents(0, &c[0], &c[1], &c[2]);
      model.SetComponents(0, c[0], c[1], c[2]);
      LONG back[3] = {};
      model.GetRgb(0, &back[0], &back[1], &back[2]);
      for (int i = 0; i < 3; ++i)
        EXPECT_LE(std::abs(back[i] - rgb[i]), 1) << "space " << space << " colour " << rgb[0] << "," << rgb[1] << ","
                                                 << rgb[2];
    }
  }
}

TEST(ColourModel, StudioRangesAndHsvScale) {
  colourmodel::ColourModel model(nullptr, nullptr);
  model.SetComponents(0, 255, 255, 255);
  model.SelectSpace(kColourSpaceYCbCr);
  LONG y = 0, cb = 0, cr = 0;
  model.GetComponents(0, &y, &cb, &cr);
  EXPECT_EQ(y, 235);
  EXPECT_EQ(cb, 128);
  EXPECT_EQ(cr, 128);
  model.SelectSpace(kColourSpaceRgb);
  model.SetComponents(0, 0, 0, 255);
  model.SelectSpace(kColourSpaceHsv);
  LONG h = 0, s = 0, v = 0;
  model.GetComponents(0, &h, &s, &v);
  EXPECT_EQ(h, 170);  // two thirds of the circle on 0-255
  EXPECT_EQ(s, 255);
  EXPECT_EQ(v, 255);
  EXPECT_EQ(model.SelectSpace(7), E_INVALIDARG);
}

}  // namespace
