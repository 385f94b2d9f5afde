// norv_editcaret: draws the shape of the edit text's caret, a 2 x 18 bitmap all white at 24 bits
// (so that the caret inverts what lies under it), and writes the resource text (tools/rc) that
// links it into the controls library as its bitmap 141.
//
//   norv_editcaret OUTPUT_FOLDER
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "foundation/dib.h"

namespace {

constexpr int kWidth = 2, kHeight = 18;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: norv_editcaret OUTPUT_FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  Dib caret;
  if (!caret.Create(kWidth, kHeight, 24)) return 1;
  caret.Clear(RGB(255, 255, 255));
  const std::filesystem::path picture = folder / "editcaret.bmp";
  if (caret.WriteBMPFile(picture.string().c_str()) != 0) {
    std::fprintf(stderr, "norv_editcaret: cannot write %s\n", picture.string().c_str());
    return 1;
  }
  std::ofstream text(folder / "editcaret.rc");
  text << "# The edit text's caret, drawn by norv_editcaret.\n"
       << "bitmap 141 \"editcaret.bmp\"\n";
  return text.good() ? 0 : 1;
}
