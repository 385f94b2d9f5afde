// pnlview: shows a compiled panel file in a frameless window on the display NORV_DISPLAY chooses,
// skinned, dragged, resized and closed by the panel itself (its close area, or Escape). With
// --png it writes the window's picture once everything is painted and exits instead.
//
//   pnlview PANEL.pnl [--classes A,B,...] [--size WxH] [--look N] [--png OUT]

#include <cstdio>
#include <cstdlib>
#include <string>

#include "com_session.h"
#include "design_classes.h"
#include "picture_library.h"
#include "tool_files.h"
#include "viewer.h"

namespace {

// "WxH" with both at least 1.
bool ParseSize(const std::string& text, SIZE* size) {
  int width = 0, height = 0;
  char end = 0;
  if (std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &end) != 2 || width < 1 || height < 1) return false;
  *size = SIZE{width, height};
  return true;
}

bool ParseLook(const std::string& text, long* look) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != 0 || value < 0) return false;
  *look = value;
  return true;
}

int Usage() {
  std::fprintf(stderr, "usage: pnlview PANEL.pnl [--classes A,B,...] [--size WxH] [--look N] [--png OUT]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  return toolkit::Main("pnlview", [&] {
    pnlview::ViewOptions options;
    std::optional<std::string> png;
    for (int i = 1; i < argc; ++i) {
      const std::string argument = argv[i];
      if (argument.starts_with("--")) {
        if (i + 1 >= argc) return Usage();
        const std::string value = argv[++i];
        if (argument == "--classes") {
          options.classes = panelkit::ClassList(value);
        } else if (argument == "--size") {
          SIZE size{};
          if (!ParseSize(value, &size)) return Usage();
          options.size = size;
        } else if (argument == "--look") {
          long look = 0;
          if (!ParseLook(value, &look)) return Usage();
          options.look = look;
        } else if (argument == "--png") {
          png = value;
        } else {
          return Usage();
        }
      } else if (options.file.empty()) {
        options.file = argument;
      } else {
        return Usage();
      }
    }
    if (options.file.empty()) return Usage();
    const toolkit::ComSession com;
    toolkit::RegisterPictureLibrary();
    pnlview::PanelViewer viewer(options);
    if (png) {
      viewer.RunUntilIdle();
      pnlview::SavePicture(viewer.Picture(), *png);
    } else {
      viewer.RunUntilClosed();
    }
    return 0;
  });
}
