// The translator for movies the layer's movie toolbox opens: QuickTime movies, MPEG files and
// animated GIF files. It loads the base's current frame as a picture, builds a movie frame by
// frame from saved pictures, and recompresses a whole movie. It counts frames itself, from the
// GIF blocks or the movie's atoms.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "norv/qt_movie.h"
#include "pixvert/core/format_base/option_list.h"
#include "pixvert/core/format_base/translator_base.h"
#include "pixvert/core/format_base/translator_table.h"

namespace pixvert {

inline constexpr CLSID CLSID_QuickTimeFormat = class_id(0x13);
inline constexpr DWORD kQuickTimeFormatKey = 0xB0D18411;
inline constexpr LONG kQuickTimeDepthMask = 0x70;
inline constexpr WORD kQuickTimeQualityMax = 100;
// Every frame the translator adds lasts this many units of the media's time scale.
inline constexpr int kMediaTimeScale = 600;
inline constexpr int kFrameDuration = 30;

// The failure values of the load and the header report.
inline constexpr HRESULT kLoadNoPicture = -105;
inline constexpr HRESULT kLoadNoBitmap = -106;
inline constexpr HRESULT kLoadUnsupportedBits = -108;
inline constexpr HRESULT kInfoNoPicture = -110;
inline constexpr HRESULT kInfoNoBitmap = -111;

class QuickTimeFormat final : public TranslatorBase, public IPixvertMovie {
 public:
  QuickTimeFormat(IUnknown* outer, HRESULT* result);
  ~QuickTimeFormat() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* result);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  // ---- IPixvertFormat ----
  HRESULT Open(const char* name) override;
  HRESULT CanLoad() override;
  HRESULT CanSave() override;
  HRESULT GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) override;
  HRESULT GetFrameCount(const char* name, LONG* count) override;
  HRESULT GetFrameRate(const char* name, LONG* rate, LONG* scale) override;
  HRESULT SetCompression(LONG choice) override;
  HRESULT GetCompression(LONG* choice) override;
  HRESULT Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) override;
  HRESULT CreateOptionList(IUnknown** list) override;
  HRESULT GetCapabilities(LONG* bits) override;

  // ---- hooks ----
  HRESULT ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                   IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
                   DWORD* targetSize, BOOL sizeGiven) override;

  // ---- IPixvertFormatInfo ----
  HRESULT SetDepth(LONG flag) override;
  HRESULT SetInfoValue6(LONG value) override;
  HRESULT SetCompressionValue(WORD value) override;
  HRESULT GetCompressionValue(WORD* value) override;
  HRESULT CountChoices() override;

  // ---- IPixvertMovie ----
  HRESULT Reserved3() override;
  HRESULT CopyMovie(const char* destination, const char* source) override;
  HRESULT WriteMovie(const char* destination, const char* source, IFotrixProgress* progress) override;
  HRESULT WriteMovieEx(const char* destination, const char* source, const char* sound,
                       IFotrixProgress* progress) override;

 private:
  // The movie toolbox made ready once per process; false when there is none.
  bool toolbox_available();
  // Opens the movie of `name` for reading (closing the one open before), with its time scale,
  // duration and frame count; false when it cannot be opened.
  bool open_movie(const char* name);
  void close_movie();
  // The counting rules for `name` through the translator's stream: GIF blocks for ".GIF"
  // files, the first track's time-to-sample table for the others; 0 when nothing is found.
  // A GIF also sets the base's frame rate, and its rate in `gifRate` when given.
  LONG count_frames(const char* name, LONG* gifRate = nullptr);
  // The open movie's picture at the current frame as a packed bitmap, or the failure value.
  HRESULT current_picture(std::vector<std::uint8_t>& packed, HRESULT noPicture);

  // Adds `image` as the next frame of the movie built under `name`.
  HRESULT add_frame(const char* name, IPixvertImage2* image);
  // Completes the movie being built under its name, if any; false when it could not be written.
  bool finish_building();

  struct OpenMovie {
    std::unique_ptr<norv::qt::Movie> movie;
    std::int64_t timeScale = 0;
    std::int64_t duration = 0;
    LONG frameCount = 0;
    LONG gifRate = 0;  // frames a second for GIF files, 0 for the others
    std::string name;
  };
  struct MovieBuild {
    std::unique_ptr<norv::qt::MovieWriter> writer;
    std::string name;
    LONG width = 320;
    LONG height = 240;
    DWORD pixelFormat = PF_RGB24;
  };

  OpenMovie open_;
  MovieBuild build_;
  std::uint32_t codecType_ = norv::qt::four_cc("rpza");
  LONG saveDepth_ = 0;
  WORD quality_ = 80;
  const std::vector<norv::qt::CodecInfo>* codecs_ = nullptr;  // the codec list, once fetched
  bool triedToolbox_ = false;
};

TranslatorRow quicktime_translator_row();

}  // namespace pixvert
