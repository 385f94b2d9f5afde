// The layered-document translator: loads the merged picture of grey, indexed, RGB and CMYK
// documents of 8 or 16 bits a channel (with their transparency plane when there is one), reports
// and loads single layers, and saves flat documents (indexed or RGB) and layered ones, one layer
// per call.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pixvert/core/format_base/translator_base.h"
#include "pixvert/core/format_base/translator_table.h"
#include "pixvert/formats/psd/psd_layers.h"
#include "pixvert/formats/psd/psd_layout.h"
#include "pixvert/formats/psd/psd_planes.h"

namespace pixvert {

inline constexpr CLSID CLSID_PhotoshopFormat = class_id(0x25);
inline constexpr DWORD kPhotoshopFormatKey = 0x1258A816;
inline constexpr LONG kPsdDepthMask = 0x68;

// The layer properties of GetLayerProperty and SetLayerProperty.
enum PsdLayerProperty : LONG {
  kPsdPropertyName = 1,
  kPsdPropertyTop = 2,
  kPsdPropertyLeft = 3,
  kPsdPropertyBlendMode = 4,
  kPsdPropertyOpacity = 5,
};

// A document read whole: its header and the sections the operations need, inside `bytes`.
struct PsdDocument {
  std::vector<std::uint8_t> bytes;
  PsdHeader header{};
  std::span<const std::uint8_t> palette;
  std::span<const std::uint8_t> layerSection;
  std::span<const std::uint8_t> imageData;
};

class PhotoshopFormat final : public TranslatorBase {
 public:
  PhotoshopFormat(IUnknown* outer, HRESULT* result);
  ~PhotoshopFormat() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* result);

  // ---- IPixvertFormat ----
  HRESULT Open(const char* name) override;
  HRESULT GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) override;
  HRESULT Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) override;
  HRESULT CreateOptionList(IUnknown** list) override;
  HRESULT SetCompression(LONG choice) override;
  HRESULT GetCompression(LONG* choice) override;

  // ---- layers ----
  // (property, length of `buffer`, unused, buffer) and (property, unused, buffer).
  HRESULT GetLayerProperty(LONG property, LONG length, LONG reserved, void* buffer) override;
  HRESULT SetLayerProperty(LONG property, LONG reserved, const void* buffer) override;
  HRESULT GetLayerCount4(const char* name, LONG* count) override;
  HRESULT GetLayerInfo4(const char* name, LONG layer, BITMAPINFOHEADER* header, DWORD* pixelFormat) override;
  HRESULT LoadLayer4(const char* name, LONG layer, DWORD pixelFormat, IPixvertImage2** image,
                     IFotrixProgress* progress) override;
  // (file name, layer count, unused); (layer picture, unused); (merged picture, unused).
  HRESULT BeginLayerSave4(const char* name, LONG count, LONG reserved) override;
  HRESULT SaveLayer4(IPixvertImage2* image, LONG reserved) override;
  HRESULT EndLayerSave4(IPixvertImage2* image, LONG reserved) override;

  // ---- hooks ----
  HRESULT ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image, IFotrixProgress* progress,
                   BITMAPINFOHEADER* targetInfo, void* targetBits, DWORD* targetSize, BOOL sizeGiven) override;

  // ---- IPixvertFormatInfo ----
  HRESULT SetDepth(LONG flag) override;
  HRESULT SetCompressionValue(WORD value) override;
  HRESULT GetCompressionValue(WORD* value) override;
  HRESULT CountChoices() override;

 private:
  // The properties that the next saved layer takes, or that the last layer read had.
  struct LayerProperties {
    std::int32_t top = 0, left = 0;
    PsdKey blendKey = kPsdBlendKeys[0];
    std::uint8_t opacity = 255;
    std::string name;
  };

  std::optional<PsdHeader> probe(const char* name);
  // Reads the whole file and finds its sections; E_FAIL when it is not a document this
  // translator reads or a section runs past the file.
  HRESULT read_document(const char* name, PsdDocument& document);
  // The document and its layers; clears the current layer.
  HRESULT read_layers(const char* name, PsdDocument& document, std::vector<PsdLayerRecord>& layers);
  HRESULT save_flat(IPixvertImage2* image, IFotrixProgress* progress);
  // A whole file of `picture` (palette, 24- or 32-bit) with `layerSection` as its
  // layer-and-mask section.
  HRESULT write_document(const SNorvBitMap& picture, std::span<const std::uint8_t> layerSection,
                         std::vector<std::uint8_t>& file, const PsdRowProgress& progress);
  HRESULT load_layer(const PsdDocument& document, const PsdLayerRecord& layer, DWORD pixelFormat,
                     IPixvertImage2** image, IFotrixProgress* progress);
  void take_layer(const PsdLayerRecord& layer);
  void drop_layered_save();

  // Chosen with SetDepth and SetCompressionValue only: what a file read says never carries
  // over into the next save. A depth of 0 follows the picture.
  int saveDepth_ = 0;
  WORD compression_ = kPsdPackBits;

  LayerProperties current_;
  bool layerCurrent_ = false;

  // The layered save in progress: layer records and channel data gathered in memory; the file
  // is written whole when the merged picture comes.
  bool layeredSave_ = false;
  LONG announcedLayers_ = 0;
  LONG savedLayers_ = 0;
  std::vector<std::uint8_t> layerRecords_;
  std::vector<std::uint8_t> layerChannels_;
};

// The pixel format a load of the merged picture produces.
DWORD psd_produced_format(const PsdHeader& header);

TranslatorRow psd_translator_row();

}  // namespace pixvert
