// The base of the preview and colour sub-panels: a panel of its own in the main panel, the
// options record it edits, its size and the strings it shows.
#pragma once

#include <string>

#include "controls/control_sink.h"
#include "pixvert/options.h"

namespace pixoptions {

class PixOptionsSubPanel : public SinkOwner {
 public:
  PixOptionsSubPanel(LONG width, LONG height);
  virtual ~PixOptionsSubPanel() = default;
  PixOptionsSubPanel(const PixOptionsSubPanel&) = delete;
  PixOptionsSubPanel& operator=(const PixOptionsSubPanel&) = delete;

  virtual void SetRecord(PixvertOptions* record);
  virtual void Init();
  virtual void AddControls() = 0;
  virtual void LoadStrings() {}
  virtual void ApplyStrings() {}
  virtual void OnRecordChanged(bool) {}

  // Loads the strings and adds the controls; the derived constructors run it.
  void Build();
  HRESULT SetSize(LONG width, LONG height);
  void Show(bool on) { holder_.Show(on); }
  HRESULT SetPanelPath(const std::string& path, int n) { return holder_.SetSubPanelPath(path, n); }

  PixOptionsPanelHolder& holder() { return holder_; }
  PixvertOptions* record() const { return record_; }
  bool loaded() const { return loaded_; }
  bool ready() const { return ready_; }
  LONG width() const { return width_; }
  LONG height() const { return height_; }

 protected:
  PixOptionsPanelHolder holder_;
  PixvertOptions* record_ = nullptr;
  LONG width_;
  LONG height_;
  bool ready_ = false;
  bool enabled_ = true;
  bool loaded_ = false;
};

}  // namespace pixoptions
