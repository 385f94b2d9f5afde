// The look configuration the suite ships (content/config/XEng.cfg): every key the programs read
// is listed, and each listed value is the one they use without the file, so that the file
// changes nothing until a value in it is changed.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "ctlkit/look_block.h"
#include "ctlkit/look_config.h"
#include "ctlkit/xeng.h"
#include "norv/test_support.h"

namespace {

// EXPECT is used because the fatal ASSERT macros need a function returning void. A failed read is
// reported here and the calling test carries on with whatever text there is.
std::string ShippedText() {
  std::string text;
  EXPECT_TRUE(ctlkit::ReadWholeFile((norv::test::source_dir() / "content/config/XEng.cfg").string().c_str(), &text));
  return text;
}

// The keys of the file, each with the number of times it is given, and the keys of its
// commented-out lines.
struct Listing {
  std::map<std::string, int> keys;
  std::set<std::string> commented;
};

// Works in two passes. The configuration reader supplies the live entries, which are counted so
// that a duplicate shows. The reader skips comment lines, so the second pass searches the raw text
// for commented-out keys.
Listing ListKeys(const std::string& text) {
  Listing listing;
  ctlkit::VisitConfigLines(text, [&](std::string_view key, std::string_view) { ++listing.keys[std::string(key)]; });
  std::size_t start = 0;
  while (start < text.size()) {
    // A last line without a break gives npos, which the minimum turns into the text size. The next
    // start then lies past the end and stops the loop.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, end - start);
    // A commented-out entry is told from prose by having no blank before its equals sign.
    // ";popup.trans=1" counts: the sign is at index 12 and the 11 characters after the semicolon
    // are the key. "; set x=1" does not, as its blank comes first. With no blank at all, find
    // gives npos, which is greater than any index.
    if (line.size() > 1 && line[0] == ';' && line.find('=') != std::string::npos && line.find(' ') > line.find('='))
      listing.commented.insert(line.substr(1, line.find('=') - 1));
    start = end + 1;
  }
  return listing;
}

TEST(ShippedLookConfig, ListsEveryKeyOnce) {
  const Listing listing = ListKeys(ShippedText());
  const char* const prefixes[] = {"main", "edge", "workspace", "popup"};
  std::set<std::string> expected = {
      "lightpos.x", "lightpos.y", "lightpos.z", "border.x", "border.y", "font.name", "font.size", "font.style",
      "control.text.color", "control.text.color.high", "control.text.color.excited", "control.color",
      "control.color.high", "control.color.excited", "control.glow.color", "control.glow.color.excited",
      "control.track.width", "control.track.height", "control.handle.width", "control.handle.height",
      "control.excitement.timeout", "control.edge.size", "control.glow.spill", "control.glow.alpha",
      "control.glow.alpha.excited", "control.bulb.alpha", "popup.renderstyle", "popup.line.space", "popup.font.size",
      "popup.font.style", "popup.shadow.xofs", "popup.shadow.yofs", "popup.shadow.trans", "popup.trans",
      "popup.frame.trans", "popup.frame.size", "popup.option.popout", "popup.edge.rounding", "popup.font.name",
      "popup.slab.color", "popup.frame.color", "popup.color.text.normal", "popup.color.text.highlight",
      "popup.color.text.greyed", "stringbox.font.size", "stringbox.font.style", "stringbox.font.name",
      "stringbox.text.color", "stringbox.text.color.high", "stringbox.text.color.excited"};
  // Four prefixes with seven fields each add 28 texture keys to the set.
  for (const char* prefix : prefixes)
    for (const char* field : {"fractal.graininess", "fractal.topcolor", "fractal.midcolor", "fractal.botcolor",
                              "tile.width", "tile.height", "fractal.islit"})
      expected.insert(std::string(prefix) + "." + field);
  for (const std::string& key : expected) {
    // The listing is const, so the map's subscript, which would insert a missing key, cannot be
    // used.
    const int given = listing.keys.count(key) != 0 ? listing.keys.at(key) : 0;
    const bool commented = listing.commented.count(key) != 0;
    // A sum of 1 means given once or commented out, but not both. A key absent from the file gives
    // 0; one given twice, or given and also commented out, gives 2.
    EXPECT_EQ(given + (commented ? 1 : 0), 1) << key;
  }
  // The reverse check: the loop above cannot notice a key in the file that is not in the expected
  // set.
  for (const auto& [key, count] : listing.keys) EXPECT_EQ(expected.count(key), 1u) << "a key no program reads: " << key;
  // Keys whose missing value differs from reader to reader are shown, not set.
  EXPECT_EQ(listing.commented, (std::set<std::string>{"popup.slab.color", "popup.trans"}));
}

TEST(ShippedLookConfig, ChangesNoControlDefault) {
  LookConfig config;
  ASSERT_EQ(config.Parse(ShippedText()), S_OK);
  // Replaces the defaults shared by the process with those read from the shipped text, which
  // LookDefaults then hands back.
  ctlkit::ReadLookDefaults(&config);
  const ctlkit::LookBlock read = ctlkit::LookDefaults();
  const ctlkit::LookBlock built_in = ctlkit::BuiltInLookBlock();
  // Comparing bytes covers every field, including ones added later, and the reported index is the
  // offset of the differing field. Padding is compared too, so both blocks must fill it alike.
  const auto* a = reinterpret_cast<const BYTE*>(&read);
  const auto* b = reinterpret_cast<const BYTE*>(&built_in);
  for (std::size_t i = 0; i < sizeof read; ++i) EXPECT_EQ(a[i], b[i]) << "look block byte " << i;
  EXPECT_EQ(ctlkit::ExcitementPeriod(), ctlkit::kDefaultExcitementPeriod);
  // Reads the defaults again without the local configuration, so later tests do not keep values
  // taken from it.
  ctlkit::ReadLookDefaults();
}

TEST(ShippedLookConfig, ChangesNoTextureOrLight) {
  // The settings are shared state that ApplyTextureKey changes, so they must be copied before the
  // first key is applied.
  ctlkit::TextureSettings before[ctlkit::kTextureCount];
  for (int i = 0; i < ctlkit::kTextureCount; ++i) before[i] = ctlkit::GetTextureSettings(i);
  std::map<std::string, std::string> values;
  // Every entry is offered to ApplyTextureKey, whether or not it is a texture key. The map copies
  // key and value, since both arrive as views.
  ctlkit::VisitConfigLines(ShippedText(), [&](std::string_view key, std::string_view value) {
    values[std::string(key)] = std::string(value);
    ctlkit::ApplyTextureKey(key, value);
  });
  for (int i = 0; i < ctlkit::kTextureCount; ++i) {
    const ctlkit::TextureSettings after = ctlkit::GetTextureSettings(i);
    EXPECT_EQ(after.width, before[i].width) << "texture " << i;
    EXPECT_EQ(after.height, before[i].height) << "texture " << i;
    EXPECT_EQ(after.graininess, before[i].graininess) << "texture " << i;
    EXPECT_EQ(after.top, before[i].top) << "texture " << i;
    EXPECT_EQ(after.middle, before[i].middle) << "texture " << i;
    EXPECT_EQ(after.bottom, before[i].bottom) << "texture " << i;
    EXPECT_EQ(after.lit, before[i].lit) << "texture " << i;
  }
  // The light position is not among the texture settings, so its keys are compared as text with
  // the built-in position (-200, -200, 200). A missing key would give an empty string and fail.
  EXPECT_EQ(values["lightpos.x"], "-200");
  EXPECT_EQ(values["lightpos.y"], "-200");
  EXPECT_EQ(values["lightpos.z"], "200");
}

}  // namespace
