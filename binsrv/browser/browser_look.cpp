// The class pictures of the browser control, read from the look file at the picon size.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "browser/browser_control.h"
#include "norv/registry_key.h"
#include "win/module.h"
#include "win/registry.h"
#include "zxr/server_frame.h"

namespace binsrv {

namespace {

// Pictures of a look file are at most this large each way.
constexpr LONG kLargestPicture = 1024;

// Read straight from the stream as bytes, so the layout must stay at four 32-bit values; the
// assertion below catches a change in size. Type 1 has 3 bytes per pixel and type 2 has 4.
struct LookHeader {
  std::uint32_t type, width, height, unused;
};
static_assert(sizeof(LookHeader) == 16);

constexpr char kLookName[] = "rvx.rjv";

// The machine's look file, as long as its name is ("" when none is named).
std::string default_look() {
  norv::RegistryKey key;
  // A missing key and a missing value both end as an empty string, which look_files leaves out.
  if (key.Open(HKEY_LOCAL_MACHINE, "Software\\Norv\\BinRoamer", KEY_READ) != ERROR_SUCCESS) return {};
  return key.String("DefaultLook").value_or(std::string());
}

// "rvx.rjv" in the folder of a module's file.
std::string look_beside(HMODULE module) {
  char path[MAX_PATH] = "";
  const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  // GetModuleFileNameA returns the full buffer size when it had to cut the path, so MAX_PATH is
  // treated as a failure and no cut path is used.
  if (length == 0 || length >= MAX_PATH) return {};
  const std::string file(path, length);
  const std::size_t separator = file.find_last_of("\\/");
  // The separator is kept, so the name can follow it directly. A null module means the program's
  // own file.
  return separator == std::string::npos ? std::string() : file.substr(0, separator + 1) + kLookName;
}

// The look files to try, in order: the one the machine names, "rvx.rjv" in the current folder,
// then beside the program and beside this server, where a look that comes with them lies.
std::vector<std::string> look_files() {
  // Equal paths are entered once, at their first place, so a server lying beside the program does
  // not make the same file be tried twice. The comparison is exact, so paths that differ in case
  // both stay.
  std::vector<std::string> files;
  for (std::string file : {default_look(), std::string(kLookName), look_beside(nullptr), look_beside(zxr::FrameModule)})
    if (!file.empty() && std::find(files.begin(), files.end(), file) == files.end()) files.push_back(std::move(file));
  return files;
}

}  // namespace

// Leaves the entries usable: the type stays, while size, bits and stride go to zero, so no entry
// points at a freed buffer.
void BinBrowserControl::FreeClassPictures() {
  for (BinImageDescriptor& picture : classPictures_) {
    if (draw_ != nullptr) draw_->FreeBuffer(picture.bits);
    picture = {picture.type, 0, 0, nullptr, 0};
  }
}

// Reads one named picture from the open look, resizes it when `scale` is set, and copies it into a
// buffer made by draw_. `picture` is written only on success, so after a failure it keeps what it
// held.
HRESULT BinBrowserControl::LoadClassPicture(BinImageDescriptor* picture, const char* name, bool scale, LONG width,
                                            LONG height) {
  BinLookStream stream = nullptr;
  if (FAILED(look_->OpenStream(&stream, 1, name))) return BIN_E_LOOK_PICTURE;
  LookHeader header{};
  // Read takes the number of bytes wanted here and gives back the number read; a short header is
  // refused.
  DWORD count = sizeof header;
  HRESULT result = BIN_E_LOOK_PICTURE;
  if (SUCCEEDED(look_->Read(stream, &header, &count)) && count == sizeof header && (header.type == 1 || header.type == 2) &&
      header.width >= 1 && header.height >= 1 && LONG(header.width) <= kLargestPicture &&
      LONG(header.height) <= kLargestPicture) {
    const LONG pixel = header.type == 1 ? 3 : 4;
    const LONG w = LONG(header.width), h = LONG(header.height);
    std::vector<BYTE> pixels(std::size_t(w) * std::size_t(h) * std::size_t(pixel));
    DWORD read = DWORD(pixels.size());
    // A picture with fewer pixel bytes than its header promises is refused rather than shown in
    // part.
    if (SUCCEEDED(look_->Read(stream, pixels.data(), &read)) && read == pixels.size()) {
      const LONG outW = scale ? width : w, outH = scale ? height : h;
      // Stays null when the size already fits; the delete at the end accepts null.
      BYTE* scaled = nullptr;
      const BYTE* source = pixels.data();
      if ((outW != w || outH != h) &&
          (header.type == 1 ? bitmap_->ResizeImage24(source, &scaled, w * pixel, w, h, outW, outH, 0)
                            : bitmap_->ResizeImage32(source, &scaled, w * pixel, w, h, outW, outH, 0)) == S_OK &&
          scaled != nullptr)
        source = scaled;
      // When resizing fails, `source` still points at the original pixels, and the picture is kept
      // at its own size. The final size must therefore follow the pixels in use and not the size
      // asked for.
      const LONG finalW = source == pixels.data() ? w : outW, finalH = source == pixels.data() ? h : outH;
      LONG stride = 0;
      BYTE* bits = nullptr;
      if (draw_->CreateBuffer(finalW, finalH, pixel, &stride, &bits) == S_OK && bits != nullptr) {
        // Copied row by row because the buffer's stride is its own and may be larger than a row:
        // 32 pixels of 3 bytes are 96 bytes packed, while the next row starts `stride` bytes on.
        for (LONG y = 0; y < finalH; ++y)
          std::memcpy(bits + std::ptrdiff_t(y) * stride, source + std::size_t(y) * std::size_t(finalW * pixel),
                      std::size_t(finalW * pixel));
        *picture = {LONG(header.type), SHORT(finalW), SHORT(finalH), bits, stride};
        result = S_OK;
      }
      ::operator delete(scaled);
    }
  }
  look_->CloseStream(stream);
  return result;
}

// Records the size and drops the old pictures before anything can fail, so when no look opens the
// entries are empty rather than left at the former size.
void BinBrowserControl::LoadLook(LONG width, LONG height) {
  lookWidth_ = width;
  lookHeight_ = height;
  FreeClassPictures();
  if (look_ == nullptr) return;
  const std::vector<std::string> files = look_files();
  // The search stops at the first file that opens and leaves it open for the reads below; Close
  // ends that. Later files are not tried, even if this one lacks a size or a picture.
  const auto opened = std::find_if(files.begin(), files.end(),
                                   [this](const std::string& file) { return SUCCEEDED(look_->Open(1, file.c_str())); });
  if (opened == files.end()) return;
  if (SUCCEEDED(look_->SelectSize("64x48"))) {
    struct Entry {
      const char* name;
      ClassPicture picture;
    };
    const Entry scaled[] = {{"unknown", ClassPicture::unknown}, {"folder", ClassPicture::folder},
                            {"image", ClassPicture::image},     {"audio", ClassPicture::audio},
                            {"music", ClassPicture::music},     {"rjv", ClassPicture::rjv},
                            {"show", ClassPicture::show}};
    // Results are ignored on purpose of the loop: one missing picture leaves its own entry empty
    // and the others still load.
    for (const Entry& entry : scaled)
      LoadClassPicture(&classPictures_[std::size_t(entry.picture)], entry.name, true, width, height);
    // The link picture is not scaled, so it keeps the size it has in the look, whatever the picon
    // size is.
    LoadClassPicture(&classPictures_[std::size_t(ClassPicture::link)], "link", false, 0, 0);
  }
  look_->Close();
}

}  // namespace binsrv
