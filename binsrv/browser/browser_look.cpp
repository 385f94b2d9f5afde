// The class pictures of the browser control, read from the look file at the picon size.
#include <cstring>
#include <vector>

#include "browser/browser_control.h"
#include "win/registry.h"

namespace binsrv {

namespace {

// Pictures of a look file are at most this large each way.
constexpr LONG kLargestPicture = 1024;

struct LookHeader {
  std::uint32_t type, width, height, unused;
};
static_assert(sizeof(LookHeader) == 16);

std::string look_file() {
  HKEY key = nullptr;
  char value[128] = {};
  DWORD size = sizeof value, type = 0;
  bool found = false;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\BinRoamer", 0, KEY_READ, &key) == ERROR_SUCCESS) {
    found = RegQueryValueExA(key, "DefaultLook", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
            size > 0;
    RegCloseKey(key);
  }
  value[sizeof value - 1] = '\0';
  return found && value[0] != '\0' ? std::string(value) : std::string("rvx.rjv");
}

}  // namespace

void BinBrowserControl::FreeClassPictures() {
  for (BinImageDescriptor& picture : classPictures_) {
    if (draw_ != nullptr) draw_->FreeBuffer(picture.bits);
    picture = {picture.type, 0, 0, nullptr, 0};
  }
}

HRESULT BinBrowserControl::LoadClassPicture(BinImageDescriptor* picture, const char* name, bool scale, LONG width,
                                            LONG height) {
  BinLookStream stream = nullptr;
  if (FAILED(look_->OpenStream(&stream, 1, name))) return BIN_E_LOOK_PICTURE;
  LookHeader header{};
  DWORD count = sizeof header;
  HRESULT result = BIN_E_LOOK_PICTURE;
  if (SUCCEEDED(look_->Read(stream, &header, &count)) && count == sizeof header && (header.type == 1 || header.type == 2) &&
      header.width >= 1 && header.height >= 1 && LONG(header.width) <= kLargestPicture &&
      LONG(header.height) <= kLargestPicture) {
    const LONG pixel = header.type == 1 ? 3 : 4;
    const LONG w = LONG(header.width), h = LONG(header.height);
    std::vector<BYTE> pixels(std::size_t(w) * std::size_t(h) * std::size_t(pixel));
    DWORD read = DWORD(pixels.size());
    if (SUCCEEDED(look_->Read(stream, pixels.data(), &read)) && read == pixels.size()) {
      const LONG outW = scale ? width : w, outH = scale ? height : h;
      BYTE* scaled = nullptr;
      const BYTE* source = pixels.data();
      if ((outW != w || outH != h) &&
          (header.type == 1 ? bitmap_->ResizeImage24(source, &scaled, w * pixel, w, h, outW, outH, 0)
                            : bitmap_->ResizeImage32(source, &scaled, w * pixel, w, h, outW, outH, 0)) == S_OK &&
          scaled != nullptr)
        source = scaled;
      const LONG finalW = source == pixels.data() ? w : outW, finalH = source == pixels.data() ? h : outH;
      LONG stride = 0;
      BYTE* bits = nullptr;
      if (draw_->CreateBuffer(finalW, finalH, pixel, &stride, &bits) == S_OK && bits != nullptr) {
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

void BinBrowserControl::LoadLook(LONG width, LONG height) {
  lookWidth_ = width;
  lookHeight_ = height;
  FreeClassPictures();
  if (look_ == nullptr || FAILED(look_->Open(1, look_file().c_str()))) return;
  if (SUCCEEDED(look_->SelectSize("64x48"))) {
    struct Entry {
      const char* name;
      ClassPicture picture;
    };
    const Entry scaled[] = {{"unknown", ClassPicture::unknown}, {"folder", ClassPicture::folder},
                            {"image", ClassPicture::image},     {"audio", ClassPicture::audio},
                            {"music", ClassPicture::music},     {"rjv", ClassPicture::rjv},
                            {"show", ClassPicture::show}};
    for (const Entry& entry : scaled)
      LoadClassPicture(&classPictures_[std::size_t(entry.picture)], entry.name, true, width, height);
    LoadClassPicture(&classPictures_[std::size_t(ClassPicture::link)], "link", false, 0, 0);
  }
  look_->Close();
}

}  // namespace binsrv
