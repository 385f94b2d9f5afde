#include "ddraw/capture.h"

#include <atomic>
#include <cstdio>
#include <filesystem>

#include "norv/settings.h"

namespace norv::ddraw {

void capture_frame(const desktop::Image& frame, std::int64_t time_ns) {
  std::string folder = settings::get("CAPTURE");
  if (folder.empty()) return;
  static std::atomic<unsigned> sequence{0};
  char name[64];
  std::snprintf(name, sizeof name, "flip-%06u-%012lld.png", sequence++, static_cast<long long>(time_ns / 1000));
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  desktop::save_png(frame, std::filesystem::path(folder) / name);
}

}  // namespace norv::ddraw
