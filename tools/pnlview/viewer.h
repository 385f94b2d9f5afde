#pragma once
// The panel viewer: a compiled panel file shown the way a program shows its panel. The panel and
// its children are made as the dump tool makes them, the panel goes into a frameless top-level
// window and loads its file there, so the window is skinned, dragged, resized and closed by the
// panel itself.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ctlkit/com_ref.h"
#include "ctlkit/control.h"
#include "foundation/dib.h"
#include "win/user.h"

namespace pnlview {

struct ViewOptions {
  std::filesystem::path file;
  // The classes of the first children, in order, in place of what their storages tell.
  std::vector<std::string> classes;
  // The window's size; none: the background's.
  std::optional<SIZE> size;
  // The look to show; none: the one the file gives.
  std::optional<long> look;
};

class PanelViewer {
 public:
  // Throws std::runtime_error when the file gives no panel, the window cannot be made or the
  // look is not one of the panel's.
  explicit PanelViewer(const ViewOptions& options);
  ~PanelViewer();
  PanelViewer(const PanelViewer&) = delete;
  PanelViewer& operator=(const PanelViewer&) = delete;

  // Null once the window was closed.
  HWND window() const;
  INorvPanel* panel() const { return panel_.get(); }
  // Handles messages until the window is closed (its close area, Escape, or the system).
  void RunUntilClosed();
  // Handles what is waiting, paints included, until nothing is left.
  void RunUntilIdle();
  // The window's picture as it stands, 24 bits.
  Dib Picture() const;

 private:
  ctlkit::ComRef<INorvPanel> panel_;
  HWND window_ = nullptr;
};

// Writes the picture as a PNG file (through a temporary file); throws when it cannot.
void SavePicture(const Dib& picture, const std::filesystem::path& file);

}  // namespace pnlview
