// The AVI movie translator: loads the current frame of a movie and saves a frame into one
// (appended, or an uncompressed frame overwritten in place), optionally through a video
// compressor; as a movie format it copies and recompresses movies and adds a WAVE sound track.
// It also reads and patches a movie's frame rate and reports its frame count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pixvert/core/format_base/translator_base.h"
#include "pixvert/core/format_base/translator_table.h"
#include "win/vfw.h"

namespace pixvert {

inline constexpr CLSID CLSID_AviFormat = class_id(0x14);
inline constexpr DWORD kAviFormatKey = 0x4D287C64;
inline constexpr LONG kAviDepthMask = 0x68;
inline constexpr LONG kAviPaletteDepthMask = 0x20;
inline constexpr DWORD kAviDefaultQuality = 8000;

class AviFormat final : public TranslatorBase, public IPixvertMovie {
 public:
  AviFormat(IUnknown* outer, HRESULT* result);
  ~AviFormat() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* result);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  // ---- IPixvertFormat ----
  HRESULT Open(const char* name) override;
  HRESULT GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) override;
  HRESULT GetFrameCount(const char* name, LONG* count) override;
  // The movie's scale into the second argument and its rate into the third.
  HRESULT GetFrameRate(const char* name, LONG* scale, LONG* rate) override;
  HRESULT SetFileFrameRate(const char* name, LONG scale, LONG rate) override;
  HRESULT SetCompression(LONG handler) override;
  HRESULT GetCompression(LONG* handler) override;
  HRESULT Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) override;
  HRESULT CreateOptionList(IUnknown** list) override;
  HRESULT GetCapabilities(LONG* bits) override;

  // ---- hooks ----
  HRESULT ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image, IFotrixProgress* progress,
                   BITMAPINFOHEADER* targetInfo, void* targetBits, DWORD* targetSize, BOOL sizeGiven) override;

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
  // The open movie (avi_movie_reader.cpp).
  HRESULT open_movie(const char* name);
  HRESULT fetch_current_frame(const char* name);  // `name` only names the file in a refusal
  void close_movie();
  bool is_open_as(const char* name) const { return movieOpen_ && movieName_ == name; }
  // The first video stream's information: E_INVALIDARG when the file cannot be opened, S_FALSE
  // (and an empty record) when it holds no readable video stream.
  HRESULT video_information(const char* name, AVISTREAMINFOA& info);

  // Saving one frame (avi_frame_save.cpp).
  HRESULT save_uncompressed(const char* name, IPixvertImage2* image);
  HRESULT save_compressed(const char* name, IPixvertImage2* image);
  HRESULT overwrite_frame(const char* name, std::uint32_t frame, const void* bits, std::uint32_t size);
  void fix_index_of_last_written();

  // Movies (avi_movie_writer.cpp).
  HRESULT add_sound_track(const char* movie, const char* sound);

  PAVIFILE file_ = nullptr;
  PAVISTREAM video_ = nullptr;
  PGETFRAME frames_ = nullptr;
  const BITMAPINFOHEADER* frame_ = nullptr;  // the frame last fetched, owned by the reader
  std::string movieName_;
  bool movieOpen_ = false;
  DWORD producedFormat_ = 0x400;
  DWORD bytesPerPixel_ = 0;
  DWORD colourTableSize_ = 0;
  DWORD frameSize_ = 0;

  DWORD compressor_ = 0;  // handler code, 0 = uncompressed
  DWORD quality_ = kAviDefaultQuality;
  bool framesWritten_ = false;
  std::string lastWritten_;
};

TranslatorRow avi_translator_row();

}  // namespace pixvert
