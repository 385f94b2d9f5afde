// Fuzz target for look files: the input is opened by the look object as a look file, a size is
// selected, every class picture is read as the browser reads it, and the root picon stream is
// read whole.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "look/class_pictures.h"
#include "look/look_object.h"
#include "rvx/ibin_look.h"

namespace {

// Empty until the first input; after that the same folder and file name serve every input of the
// process.
std::string scratch_folder;

void remove_scratch() { std::filesystem::remove_all(scratch_folder); }

std::string scratch_file() {
  if (scratch_folder.empty()) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char folder[] = "/tmp/norv-fuzz-look-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    scratch_folder = folder;
    std::atexit(remove_scratch);
  }
  return scratch_folder + "/input.rjv";
}

constexpr const char* kClasses[] = {"unknown", "folder", "image", "link", "audio", "music", "rjv", "show"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = scratch_file();
  // Mode "wb" truncates the file, so a shorter input keeps no bytes of the one before it.
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  } else {
    return 0;
  }
  IBinLook* look = nullptr;
  IUnknown* made = rvx::BinLookObject::Make();
  if (made == nullptr || made->QueryInterface(IID_IBinLook, reinterpret_cast<void**>(&look)) != S_OK) return 0;
  const std::string windows = "C:" + path;
  if (look->Open(1, windows.c_str()) >= 0) {
    // Kind 1 gets 3 bytes a pixel and other kinds 4: 64x48 takes 9216 or 12288 bytes. Widening to
    // size_t first keeps the product out of LONG arithmetic.
    const rvx::PictureBuffers buffers{
        [](LONG kind, LONG width, LONG height) {
          return static_cast<BYTE*>(std::malloc(std::size_t(width) * height * (kind == 1 ? 3 : 4)));
        },
        [](BYTE* bits) { std::free(bits); }};
    for (const char* level : {"64x48", "8x8"}) {
      if (look->SelectSize(level) < 0) continue;
      for (const char* name : kClasses) {
        ZxrSurface picture{};
        if (rvx::ReadClassPicture(*look, name, buffers, picture)) {
          // Touches the last byte the surface claims, stride * height - 1, so a memory checker
          // reports a buffer smaller than its stated size. The volatile keeps the read from being
          // optimised away.
          volatile BYTE last = picture.bits[std::size_t(picture.stride) * picture.height - 1];
          (void)last;
          // After a successful read the picture's bits belong to the caller; free matches the
          // malloc in buffers.
          std::free(picture.bits);
        }
      }
    }
    BinLookStream stream = nullptr;
    if (look->OpenStream(&stream, 1, "_picon.bmp") >= 0) {
      std::vector<std::uint8_t> block(4096);
      // count carries the room in the block into Read and the bytes read out of it, so it is reset
      // before each further call. A failure or a count of 0 ends the loop.
      DWORD count = DWORD(block.size());
      while (look->Read(stream, block.data(), &count) >= 0 && count > 0) count = DWORD(block.size());
      look->CloseStream(stream);
    }
    look->Close();
  }
  look->Release();
  return 0;
}
