// The preview sub-panel: stores the picture through a fresh translator of its format with the
// record's quality and compression, reads the stored picture back and shows it in a picture
// view, and reports the stored size and how long the first display took.
#pragma once

#include <memory>
#include <vector>

#include "pixvert/format.h"
#include "pixvert/stream.h"
#include "pixvertoptionsui/options_ui.h"
#include "preview/sub_panel.h"

namespace pixoptions {

class PictureView;
class PixPreviewSubPanel;

// The sub-panel's listener: counts no references and answers no interface.
class PixPreviewListener final : public PixOptionsListener {
 public:
  explicit PixPreviewListener(PixPreviewSubPanel& owner) : owner_(owner) {}
  HRESULT QueryInterface(REFIID, void** out) override;
  ULONG AddRef() override { return 0; }
  ULONG Release() override { return 0; }
  HRESULT OptionsChanged(PixvertOptions* record) override;
  HRESULT Reserved4() override { return E_NOTIMPL; }
  HRESULT Reserved5() override { return E_NOTIMPL; }
  HRESULT GetResult(LONG* size, LONG* milliseconds) override;

 private:
  PixPreviewSubPanel& owner_;
};

class PixPreviewSubPanel final : public PixOptionsSubPanel {
 public:
  PixPreviewSubPanel();
  ~PixPreviewSubPanel() override;

  void Init() override;
  void AddControls() override;
  void LoadStrings() override;
  HRESULT OnControlEvent(SinkEvent event, PixOptionsControlSink& holder, INorvControl* control) override;

  // The picture and the translator it is previewed through; E_INVALIDARG when either is missing.
  HRESULT SetSource(IPixvertImage* picture, IPixvertFormat* format);
  // Stores and reads back with the record's settings and shows the result.
  HRESULT UpdatePreview(PixvertOptions* record);
  void set_dialog_window(HWND window) { dialog_ = window; }
  void set_preview_enabled(bool on) { preview_enabled_ = on; }

  PixOptionsListener* listener() { return &listener_; }
  LONG staged_size() const { return staged_size_; }
  LONG first_display_ms() const { return first_display_ms_; }
  PictureView* view() const { return view_.get(); }

 private:
  HRESULT Stage(IPixvertFormatInfo* info, PixvertOptions* record, IPixvertImage2** read_back);
  HRESULT ReadBack(const char* name, IPixvertImage2** read_back);
  void ShowPicture(IPixvertImage* read_back);

  PixOptionsControlSink label_;
  PixOptionsControlSink zoom_actual_;
  PixOptionsControlSink zoom_fit_;
  std::string label_text_;
  PixPreviewListener listener_{*this};
  IPixvertMemoryStream* stream_ = nullptr;
  IPixvertFormat* fresh_format_ = nullptr;
  IPixvertImage* clone_ = nullptr;
  std::vector<BYTE> read_back_buffer_;
  BITMAPINFOHEADER read_back_header_{};
  std::unique_ptr<PictureView> view_;
  RECT panel_rect_{};
  HWND dialog_ = nullptr;
  bool created_ = false;
  bool preview_enabled_ = true;
  bool uses_stream_ = false;
  LONG staged_size_ = 0;
  LONG first_display_ms_ = 0;
};

}  // namespace pixoptions
