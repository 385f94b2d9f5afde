// The layered-document translator's layers: documents made by GIMP agree with psd-tools on
// every layer's name, rectangle, blend key, opacity and pixels; our layered saves open alike in
// psd-tools and ImageMagick; hand-made files cover the corners and the damage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norv/test_support.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/formats/psd/psd_format.h"
#include "support/picture_pixels.h"
#include "support/psd_files.h"
#include "support/raster_compare.h"
#include "support/server_registration.h"
#include "support/translator_fixture.h"

namespace {

using namespace pixvert;
namespace t = pixvert::test;
using t::Bytes;
using t::numbers;
using t::operator+;
using t::words;

// The property helpers below take no layer index: they ask about the translator's current layer,
// which GetLayerInfo4 selects. Call that first, or they report on another layer or fail. hand()
// reuses one file name, so each call replaces the previous document.
class PhotoshopLayersTest : public t::TranslatorFixture {
 protected:
  PhotoshopLayersTest() : TranslatorFixture(CLSID_PhotoshopFormat, "psd_layers") {}

  std::string hand(const std::string& bytes) { return t::write_file(folder_, "layers.psd", bytes); }

  std::string name_property() {
    // Room for the longest name kept, 255 characters, and its end.
    char name[300] = {};
    EXPECT_EQ(format_->GetLayerProperty(kPsdPropertyName, sizeof(name), 0, name), S_OK);
    return name;
  }
  LONG number_property(LONG property) {
    LONG value = -1;
    // The size must be that of a LONG; a shorter one is refused with E_INVALIDARG. Opacity is a
    // WORD, which is why it has a helper of its own.
    EXPECT_EQ(format_->GetLayerProperty(property, sizeof(value), 0, &value), S_OK);
    return value;
  }
  WORD opacity_property() {
    WORD value = 0;
    EXPECT_EQ(format_->GetLayerProperty(kPsdPropertyOpacity, sizeof(value), 0, &value), S_OK);
    return value;
  }

  // Every layer of `file` as psd-tools reads it: count, name, rectangle, blend key, opacity
  // and, unless `pixels` is false, the pixels.
  void expect_layers_as_psd_tools(const std::string& file, bool pixels) {
    bool ok = false;
    const t::ToolDocument tool = t::psd_tools_read(file, &ok);
    // The ASSERT macros leave only this helper, not the test that called it, so a caller carries
    // on with its next file.
    ASSERT_TRUE(ok) << file;
    LONG count = 0;
    ASSERT_EQ(format_->GetLayerCount4(file.c_str(), &count), S_OK);
    // Equal counts are required before the loop, because k indexes the layers psd-tools found.
    ASSERT_EQ(static_cast<std::size_t>(count), tool.layers.size());
    for (LONG k = 0; k < count; ++k) {
      SCOPED_TRACE(k);
      const t::ToolLayer& expected = tool.layers[static_cast<std::size_t>(k)];
      BITMAPINFOHEADER header{};
      DWORD format = 0;
      // Besides filling the header, this makes layer k the current one for the property calls that
      // follow, so it has to stay ahead of them.
      ASSERT_EQ(format_->GetLayerInfo4(file.c_str(), k, &header, &format), S_OK);
      // Right and bottom lie one past the last pixel, so the plain difference is the size: 3 to 8
      // is five columns.
      EXPECT_EQ(header.biWidth, expected.right - expected.left);
      EXPECT_EQ(header.biHeight, expected.bottom - expected.top);
      EXPECT_EQ(name_property(), expected.name);
      EXPECT_EQ(number_property(kPsdPropertyTop), expected.top);
      EXPECT_EQ(number_property(kPsdPropertyLeft), expected.left);
      const LONG blend = number_property(kPsdPropertyBlendMode);
      // The blend mode is an index into kPsdBlendKeys, so its range is checked before the lookup.
      // Comparing keys instead of numbers ties our numbering to what the file really says.
      ASSERT_TRUE(blend >= 0 && blend < static_cast<LONG>(kPsdBlendKeyCount));
      const PsdKey& key = kPsdBlendKeys[static_cast<std::size_t>(blend)];
      EXPECT_EQ(std::string(key.begin(), key.end()), expected.key);
      // The file holds opacity in one byte and the property in sixteen bits. Multiplying by 257
      // repeats the byte: 255 becomes 0xFFFF and 0x80 becomes 0x8080.
      EXPECT_EQ(opacity_property(), expected.opacity * 257);
      if (!pixels) continue;
      ComPtr<IPixvertImage2> image;
      // The layer is asked for in the format GetLayerInfo4 just reported, so no conversion stands
      // between the file and the comparison.
      ASSERT_EQ(format_->LoadLayer4(file.c_str(), k, format, image.put(), nullptr), S_OK);
      EXPECT_TRUE(t::rgba_agree(t::picture_rgba(bitmap(image)), expected.rgba, header.biWidth, 0));
    }
  }
};

// A record for a layer at (left, top) of `width` x `height` with channels `ids`, each stored
// raw in `channelBytes` bytes (2 of them the compression word).
Bytes record(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
             const std::vector<std::pair<std::int16_t, std::uint32_t>>& channels, const std::string& name,
             const char* key = "norm", std::uint8_t opacity = 255) {
  // The translator's own writer lays out the record, so a hand-made layer takes the usual form and
  // is odd only in the values passed in. Nothing checks here that the lengths match the pixel
  // data; the damage cases depend on that.
  PsdLayerRecord layer;
  layer.left = left;
  layer.top = top;
  layer.right = left + width;
  layer.bottom = top + height;
  for (const auto& [id, length] : channels) layer.channels.push_back({id, length});
  // Exactly four characters are copied, so shorter keys must be padded with spaces, as in "mul ".
  std::copy(key, key + 4, layer.blendKey.begin());
  layer.opacity = opacity;
  layer.name = name;
  Bytes out;
  psd_write_layer_record(layer, out);
  return out;
}

// A grey document of 4 x 2 whose layer section is `section`.
std::string grey_document(const Bytes& section) {
  // The merged picture is eight raw pixels of 9. It stays whole whatever the section holds, so a
  // failure can only come from the layers.
  return t::psd_file(t::psd_header(kPsdGrey, 1, 4, 2), {}, section, words({0}) + Bytes(8, 9));
}

TEST_F(PhotoshopLayersTest, GimpDocumentsLoadAsImageMagickAndPsdToolsReadThem) {
  if (!norv::test::have_tool("gimp-console") || !t::have_psd_tools()) GTEST_SKIP() << "needs gimp and psd-tools";
  make("base.png", {"convert", "@source.ppm"}, false);
  // A 5 x 4 layer whose opacity runs from 0 in the first corner to 7/8 in the last, and whose red
  // grows from 0.3 to 0.7 across the columns. No pixel is fully opaque, so a lost transparency
  // channel shows everywhere.
  make("alpha.png", {"convert", "-size", "5x4", "xc:red", "-alpha", "set", "-channel", "A", "-fx", "(i+j)/8",
                     "+channel", "-fx", "u*(0.3+i/10)"},
       false);
  make("small.png", {"convert", "-size", "4x3", "gradient:green-white", "-depth", "8"}, false);
  // Three layers (an offset one with transparency in screen mode, one at half opacity), saved
  // packed and raw, then as grey and as indexed documents.
  const std::string script =
      "(let* ((img (car (gimp-image-new 13 7 RGB)))"
      "       (a (car (gimp-file-load-layer RUN-NONINTERACTIVE img \"" + path("base.png") + "\")))"
      "       (b (car (gimp-file-load-layer RUN-NONINTERACTIVE img \"" + path("alpha.png") + "\")))"
      "       (c (car (gimp-file-load-layer RUN-NONINTERACTIVE img \"" + path("small.png") + "\"))))"
      "  (gimp-image-insert-layer img a 0 -1) (gimp-image-insert-layer img b 0 -1) (gimp-image-insert-layer img c 0 -1)"
      "  (gimp-item-set-name a \"Base\") (gimp-item-set-name b \"Second layer\") (gimp-item-set-name c \"Third\")"
      "  (gimp-layer-set-offsets b 3 2) (gimp-layer-set-offsets c 6 1)"
      "  (gimp-layer-set-opacity c 50) (gimp-layer-set-mode b LAYER-MODE-SCREEN-LEGACY)"
      "  (file-psd-save RUN-NONINTERACTIVE img c \"" + path("packed.psd") + "\" \"x\" 1 0)"
      "  (file-psd-save RUN-NONINTERACTIVE img c \"" + path("raw.psd") + "\" \"x\" 0 0)"
      "  (let ((grey (car (gimp-image-duplicate img))))"
      "    (gimp-image-convert-grayscale grey)"
      "    (file-psd-save RUN-NONINTERACTIVE grey (car (gimp-image-get-active-layer grey)) \"" + path("grey.psd") + "\" \"x\" 1 0))"
      "  (gimp-image-convert-indexed img CONVERT-DITHER-NONE CONVERT-PALETTE-GENERATE 16 FALSE FALSE \"\")"
      "  (file-psd-save RUN-NONINTERACTIVE img c \"" + path("indexed.psd") + "\" \"x\" 1 0))";
  // The closing gimp-quit is needed, as GIMP would otherwise stay up after the script and the run
  // would not end. Within the script the indexed conversion comes last because it changes img
  // itself, while the grey document is made from a duplicate.
  ASSERT_EQ(norv::test::run_tool({"gimp-console", "-i", "-d", "-f", "-b", script, "-b", "(gimp-quit 0)"}), 0);
  struct Case {
    const char* name;
    DWORD merged;
    bool layerPixels;  // layers of indexed documents are not loaded
  };
  const Case cases[] = {
      {"packed.psd", PF_RGB24, true},
      {"raw.psd", PF_RGB24, true},
      {"grey.psd", PF_RGB24, true},
      {"indexed.psd", PF_PAL8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path(c.name);
    BITMAPINFOHEADER header{};
    DWORD format = 0;
    ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &format), S_OK);
    EXPECT_EQ(format, c.merged);
    ComPtr<IPixvertImage> merged = load(file, format);
    ASSERT_TRUE(merged);
    bool ok = false;
    EXPECT_TRUE(t::rgba_agree(t::picture_rgba(bitmap(merged)), t::psd_tools_read(file, &ok).composite, header.biWidth, 0));
    // The indexed document is compared with psd-tools only, as ImageMagick does not read those
    // back correctly.
    if (c.merged != PF_PAL8) {
      EXPECT_TRUE(t::rgba_agree(t::picture_rgba(bitmap(merged)), t::magick_rgba(file + "[0]"), header.biWidth, 0));
    }
    // For the indexed document this still checks names, rectangles, blend keys and opacities, and
    // leaves out only the pixels.
    expect_layers_as_psd_tools(file, c.layerPixels);
  }
}

TEST_F(PhotoshopLayersTest, LayeredSavesOpenAlikeInPsdToolsAndImageMagick) {
  if (!norv::test::have_tool("convert") || !t::have_psd_tools()) GTEST_SKIP() << "needs imagemagick and psd-tools";
  // A small layer with alpha goes over a full-size one without, so one file holds both a layer
  // with a transparency channel and a layer with none.
  ComPtr<IPixvertImage> front = t::alpha_pattern_picture(5, 4);
  ComPtr<IPixvertImage> back;
  ASSERT_EQ(t::alpha_pattern_picture(t::kPatternWidth, t::kPatternHeight)->ConvertSimple(PF_RGB24, back.put(), nullptr), S_OK);
  for (const WORD compression : {kPsdRaw, kPsdPackBits}) {
    SCOPED_TRACE(compression);
    ComPtr<IPixvertFormatInfo> info;
    ASSERT_EQ(format_->QueryInterface(IID_IPixvertFormatInfo, info.put_void()), S_OK);
    // BeginLayerSave4 has no argument for the compression, so it is chosen on the translator
    // beforehand. Choosing it in each round keeps the second from using the first one's.
    ASSERT_EQ(info->SetCompressionValue(compression), S_OK);
    const std::string file = path("ours_layered.psd");
    // The number of layers is announced here, and exactly that many SaveLayer4 calls must come
    // before EndLayerSave4.
    ASSERT_EQ(format_->BeginLayerSave4(file.c_str(), 2, 0), S_OK);
    // Properties set now belong to the layer the next SaveLayer4 stores. This one gets only a
    // name, so the normal mode and full opacity expected below are the defaults.
    ASSERT_EQ(format_->SetLayerProperty(kPsdPropertyName, 0, "Back"), S_OK);
    ASSERT_EQ(format_->SaveLayer4(back.get(), 0), S_OK);
    const LONG top = 2, left = 3, screen = 8;
    // Only the high byte fits the file: 0x8000 is stored as 0x80 and read back as 0x8080, not as
    // the value that was set.
    const WORD opacity = 0x8000;
    ASSERT_EQ(format_->SetLayerProperty(kPsdPropertyName, 0, "Front"), S_OK);
    ASSERT_EQ(format_->SetLayerProperty(kPsdPropertyTop, 0, &top), S_OK);
    ASSERT_EQ(format_->SetLayerProperty(kPsdPropertyLeft, 0, &left), S_OK);
    ASSERT_EQ(format_->SetLayerProperty(kPsdPropertyBlendMode, 0, &screen), S_OK);
    ASSERT_EQ(format_->SetLayerProperty(kPsdPropertyOpacity, 0, &opacity), S_OK);
    ASSERT_EQ(format_->SaveLayer4(front.get(), 0), S_OK);
    // The picture given here becomes the merged one as it is. The layers are not blended, which is
    // why the composite below must equal the back picture alone.
    ASSERT_EQ(format_->EndLayerSave4(back.get(), 0), S_OK);

    bool ok = false;
    const t::ToolDocument tool = t::psd_tools_read(file, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(tool.layers.size(), 2u);
    EXPECT_EQ(tool.layers[0].name, "Back");
    EXPECT_EQ(tool.layers[0].key, "norm");
    EXPECT_EQ(tool.layers[0].opacity, 255);
    EXPECT_EQ(tool.layers[1].name, "Front");
    EXPECT_EQ(tool.layers[1].key, "scrn");
    EXPECT_EQ(tool.layers[1].opacity, 0x80);
    EXPECT_EQ(tool.layers[1].left, 3);
    EXPECT_EQ(tool.layers[1].top, 2);
    // Left 3 plus a width of 5 gives 8, and top 2 plus a height of 4 gives 6.
    EXPECT_EQ(tool.layers[1].right, 8);
    EXPECT_EQ(tool.layers[1].bottom, 6);
    EXPECT_TRUE(t::rgba_agree(tool.layers[0].rgba, t::picture_rgba(bitmap(back)), t::kPatternWidth, 0));
    EXPECT_TRUE(t::rgba_agree(tool.layers[1].rgba, t::picture_rgba(bitmap(front)), 5, 0));
    EXPECT_TRUE(t::rgba_agree(tool.composite, t::picture_rgba(bitmap(back)), t::kPatternWidth, 0));
    // ImageMagick: the merged picture and each layer.
    EXPECT_TRUE(t::rgba_agree(t::magick_rgba(file + "[0]"), t::picture_rgba(bitmap(back)), t::kPatternWidth, 0));
    // Image 0 is the merged picture, so the layers start at 1, the bottom one first.
    EXPECT_TRUE(t::rgba_agree(t::magick_rgba(file + "[1]"), t::picture_rgba(bitmap(back)), t::kPatternWidth, 0));
    // Only the size is compared for the front layer: 5 x 4 pixels of four bytes.
    EXPECT_EQ(t::magick_rgba(file + "[2]").size(), 5u * 4 * 4);
    // And ourselves: the second layer's properties come back.
    expect_layers_as_psd_tools(file, true);
    BITMAPINFOHEADER header{};
    DWORD format = 0;
    // Selects the front layer again, so the two checks below do not depend on where the helper's
    // loop stopped.
    ASSERT_EQ(format_->GetLayerInfo4(file.c_str(), 1, &header, &format), S_OK);
    EXPECT_EQ(number_property(kPsdPropertyBlendMode), 8);
    EXPECT_EQ(opacity_property(), 0x8080);
  }
}

TEST_F(PhotoshopLayersTest, PropertiesAndTheOrderOfALayeredSave) {
  ComPtr<IPixvertImage> picture = t::alpha_pattern_picture(3, 2);
  char name[8] = {};
  LONG value = 0;
  // No current layer yet.
  EXPECT_EQ(format_->GetLayerProperty(kPsdPropertyName, sizeof(name), 0, name), E_FAIL);
  const std::string file = path("order.psd");
  // Outside a layered save neither call has anything to work on, so both fail before a
  // BeginLayerSave4.
  EXPECT_EQ(format_->SaveLayer4(picture.get(), 0), E_FAIL);
  EXPECT_EQ(format_->EndLayerSave4(picture.get(), 0), E_FAIL);
  EXPECT_EQ(format_->BeginLayerSave4(file.c_str(), 0, 0), E_INVALIDARG);
  EXPECT_EQ(format_->SetLayerProperty(kPsdPropertyName, 0, nullptr), E_POINTER);
  const LONG fourteen = 14;
  // A bad mode is turned down when it is set, so the caller does not find out only when the layer
  // is saved.
  EXPECT_EQ(format_->SetLayerProperty(kPsdPropertyBlendMode, 0, &fourteen), E_INVALIDARG);
  // Here it is the property number, not the value, that is unknown, hence a different error.
  EXPECT_EQ(format_->SetLayerProperty(6, 0, &fourteen), E_NOTIMPL);
  // A fourth layer after announcing three drops the save; so does ending after two.
  ASSERT_EQ(format_->BeginLayerSave4(file.c_str(), 3, 0), S_OK);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(format_->SaveLayer4(picture.get(), 0), S_OK);
  // The extra layer costs the whole save: although three good layers were stored, the
  // EndLayerSave4 after it fails as well.
  EXPECT_EQ(format_->SaveLayer4(picture.get(), 0), E_FAIL);
  EXPECT_EQ(format_->EndLayerSave4(picture.get(), 0), E_FAIL);
  ASSERT_EQ(format_->BeginLayerSave4(file.c_str(), 3, 0), S_OK);
  EXPECT_EQ(format_->SaveLayer4(picture.get(), 0), S_OK);
  // One layer of the announced three was saved. The refused end also closes the save, so the
  // SaveLayer4 after it is back to having none under way.
  EXPECT_EQ(format_->EndLayerSave4(picture.get(), 0), E_FAIL);
  EXPECT_EQ(format_->SaveLayer4(picture.get(), 0), E_FAIL);
  // Neither dropped save may leave bytes under the target name.
  EXPECT_TRUE(t::read_bytes(file).empty());
  // A layer that would reach past the largest position.
  ASSERT_EQ(format_->BeginLayerSave4(file.c_str(), 1, 0), S_OK);
  // With a width of 3 the right edge would be INT32_MAX + 2, which does not fit 32 bits. Setting
  // the property still succeeds, because the width is known only once SaveLayer4 gets the picture.
  const LONG farLeft = INT32_MAX - 1;
  ASSERT_EQ(format_->SetLayerProperty(kPsdPropertyLeft, 0, &farLeft), S_OK);
  EXPECT_EQ(format_->SaveLayer4(picture.get(), 0), E_INVALIDARG);
  // The refused layer ended the save, so there is nothing left to finish.
  EXPECT_EQ(format_->EndLayerSave4(picture.get(), 0), E_FAIL);
  // A name of 300 characters is kept to 255.
  ASSERT_EQ(format_->BeginLayerSave4(file.c_str(), 1, 0), S_OK);
  const std::string longName(300, 'n');
  // The long name is accepted here and shortened, not refused: the file gives a name's length one
  // byte, and 255 is the most it can say.
  ASSERT_EQ(format_->SetLayerProperty(kPsdPropertyName, 0, longName.c_str()), S_OK);
  ASSERT_EQ(format_->SaveLayer4(picture.get(), 0), S_OK);
  ASSERT_EQ(format_->EndLayerSave4(picture.get(), 0), S_OK);
  BITMAPINFOHEADER header{};
  DWORD format = 0;
  // Reads the saved file back and makes its layer current, which the name checks below need.
  ASSERT_EQ(format_->GetLayerInfo4(file.c_str(), 0, &header, &format), S_OK);
  EXPECT_EQ(format, PF_RGBA32);
  EXPECT_EQ(name_property(), std::string(255, 'n'));
  // A short buffer takes what fits and its end.
  EXPECT_EQ(format_->GetLayerProperty(kPsdPropertyName, sizeof(name), 0, name), S_OK);
  EXPECT_EQ(std::string(name), "nnnnnnn");
  // A number is not cut the way a name is: two bytes for a LONG are an error.
  EXPECT_EQ(format_->GetLayerProperty(kPsdPropertyTop, 2, 0, &value), E_INVALIDARG);
  EXPECT_EQ(format_->GetLayerProperty(kPsdPropertyTop, sizeof(value), 0, nullptr), E_POINTER);
  EXPECT_EQ(format_->GetLayerProperty(9, sizeof(value), 0, &value), E_NOTIMPL);
}

TEST_F(PhotoshopLayersTest, HandMadeLayers) {
  // Three layers stored with a count of -3; the second 16-bit-free grey layer with transparency
  // and a user mask of its own size (skipped); the third empty.
  const Bytes first = record(0, 0, 2, 1, {{0, 4}}, "one");
  // A channel's length counts its compression word, so two pixels take 4 bytes. Transparency (-1)
  // comes before grey (0), which shows that channels are found by id and not by place. The mask's
  // 5 bytes leave 3 samples, which a 2 x 1 layer would not give.
  const Bytes second = record(1, 1, 2, 1, {{-1, 4}, {0, 4}, {-2, 5}}, "two", "mul ", 0x40);
  const Bytes third = record(3, 0, 0, 0, {{0, 2}}, "three");
  // Channel data follows in the order of the records: layer one's grey, then layer two's
  // transparency, grey and mask, then the bare compression word of the empty layer. A wrong step
  // over one channel would shift those behind it.
  const Bytes data = words({0}) + Bytes{10, 20} + words({0}) + Bytes{128, 255} + words({0}) + Bytes{30, 40} +
                     words({0}) + Bytes{1, 2, 3} + words({0});
  const std::string file = hand(grey_document(t::layer_section(-3, first + second + third, data)));
  LONG count = 0;
  ASSERT_EQ(format_->GetLayerCount4(file.c_str(), &count), S_OK);
  EXPECT_EQ(count, 3);
  struct Case {
    LONG layer;
    DWORD format;
    std::vector<std::uint8_t> rgba;
    LONG blend;
    WORD opacity;
  };
  // Layer 1 takes its colours from channel 0 and its alpha from channel -1: grey 30 with 128, grey
  // 40 with 255. The mask's 1, 2, 3 must not show. Its opacity byte 0x40 reads as 0x4040.
  const Case cases[] = {
      {0, PF_RGB24, {10, 10, 10, 255, 20, 20, 20, 255}, 0, 0xFFFF},
      {1, PF_RGBA32, {30, 30, 30, 128, 40, 40, 40, 255}, 7, 0x4040},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    BITMAPINFOHEADER header{};
    DWORD format = 0;
    ASSERT_EQ(format_->GetLayerInfo4(file.c_str(), c.layer, &header, &format), S_OK);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(number_property(kPsdPropertyBlendMode), c.blend);
    EXPECT_EQ(opacity_property(), c.opacity);
    ComPtr<IPixvertImage2> image;
    ASSERT_EQ(format_->LoadLayer4(file.c_str(), c.layer, format, image.put(), nullptr), S_OK);
    EXPECT_TRUE(t::rgba_agree(t::picture_rgba(bitmap(image)), c.rgba, 2, 0));
  }
  // The empty layer: reported as 0 x 0, not loaded.
  BITMAPINFOHEADER header{};
  DWORD format = 0;
  ASSERT_EQ(format_->GetLayerInfo4(file.c_str(), 2, &header, &format), S_OK);
  EXPECT_EQ(header.biWidth, 0);
  EXPECT_EQ(name_property(), "three");
  ComPtr<IPixvertImage2> image;
  EXPECT_EQ(format_->LoadLayer4(file.c_str(), 2, PF_RGB24, image.put(), nullptr), E_FAIL);
  // Layers count from 0, so 3 is the first index past the end.
  EXPECT_EQ(format_->GetLayerInfo4(file.c_str(), 3, &header, &format), E_FAIL);
  // A document without layers has none.
  ASSERT_EQ(format_->GetLayerCount4(hand(grey_document({})).c_str(), &count), S_OK);
  EXPECT_EQ(count, 0);
}

TEST_F(PhotoshopLayersTest, DamagedLayersFailCleanly) {
  // One layer of two grey pixels, with 4 bytes of channel data: the compression word and the
  // samples. Most cases below spoil this record or its data.
  const Bytes good = record(0, 0, 2, 1, {{0, 4}}, "one");
  const Bytes pixels = words({0}) + Bytes{1, 2};
  Bytes nameTooLong = good;
  // The name closes the record as a length byte and three letters, which puts the length four
  // bytes from the end. A name of another size would need another offset here.
  nameTooLong[good.size() - 4] = 200;  // the name's length byte, past the extra data
  struct Case {
    const char* name;
    Bytes section;
    // Counting reads the records and checks that their lengths fit the section; it does not look
    // into channel data. So the first five cases fail both calls, and the others count well and
    // fail only when the layer is loaded.
    HRESULT count, load;
  };
  // In the packed row, 0xFD repeats its byte four times (257 - 253) where the layer is two wide;
  // the channel's 6 bytes are compression, one row count and the packet. A channel of 3 bytes has
  // room for half a row count only. The huge layer claims 900 million pixels and brings two, so
  // its size cannot be believed before the data is measured.
  const Case cases[] = {
      {"a count of 0", t::layer_section(0, good, pixels), E_FAIL, E_FAIL},
      {"more layers than records", t::layer_section(2000, good, pixels), E_FAIL, E_FAIL},
      {"channel data past the section", t::layer_section(1, record(0, 0, 2, 1, {{0, 400}}, "one"), pixels), E_FAIL, E_FAIL},
      {"a name past the extra data", t::layer_section(1, nameTooLong, pixels), E_FAIL, E_FAIL},
      {"information past the section", numbers({4000}) + Bytes(8), E_FAIL, E_FAIL},
      {"a channel id the mode has not", t::layer_section(1, record(0, 0, 2, 1, {{5, 4}}, "one"), pixels), S_OK, E_FAIL},
      {"compression 3", t::layer_section(1, good, words({3}) + Bytes{1, 2}), S_OK, E_FAIL},
      {"a raw channel cut short", t::layer_section(1, record(0, 0, 2, 1, {{0, 3}}, "one"), words({0}) + Bytes{1}), S_OK, E_FAIL},
      {"a packed row too long", t::layer_section(1, record(0, 0, 2, 1, {{0, 6}}, "one"), words({1, 2}) + Bytes{0xFD, 1}), S_OK, E_FAIL},
      {"a packed table past the channel", t::layer_section(1, record(0, 0, 2, 1, {{0, 3}}, "one"), words({1}) + Bytes{0}), S_OK, E_FAIL},
      {"a huge layer, tiny data", t::layer_section(1, record(0, 0, 30000, 30000, {{0, 4}}, "one"), pixels), S_OK, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = hand(grey_document(c.section));
    LONG count = 0;
    EXPECT_EQ(format_->GetLayerCount4(file.c_str(), &count), c.count);
    ComPtr<IPixvertImage2> image;
    // Loading is tried even where counting failed, since it has to check the records by itself.
    EXPECT_EQ(format_->LoadLayer4(file.c_str(), 0, PF_RGB24, image.put(), nullptr), c.load);
    EXPECT_FALSE(image);
    // The merged picture does not depend on the layers.
    EXPECT_TRUE(load(file, PF_RGB24));
  }
}

}  // namespace
