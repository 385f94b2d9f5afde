// binsrvpicon: binsrv2's picon records and picon store from the command line.
//
//   binsrvpicon encode IN.bmp OUT.rec     a 24-bit BMP (sides multiples of 8, at most 12288
//                                         pixels) coded into a record: 32-byte header, bytes 0-7
//                                         zero, then the data
//   binsrvpicon decode IN.rec OUT.bmp     a record (coded or raw) back into a 24-bit BMP
//   binsrvpicon get PATH... --size WxH --out DIR
//                                         each file's picon asked of a PiconStore (through a file
//                                         item of the path and its last-write time), written as
//                                         DIR/<name>.bmp (left alone when it already holds that
//                                         picture); one line "<result in hex> <path>" each;
//                                         the cache is closed at the end
//
// PATH is a Windows path ("C:\Pictures\a.jpg"). The servers register themselves from the program
// folder when they are not registered yet. A damaged record or picture is refused and nothing is
// written. Exit status: 0 done, 1 wrong arguments, 2 a library could not start, 3 the input was
// refused, 4 an output could not be written, 5 some picon could not be had.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "binsrv/namespace_leaf.h"
#include "foundation/picon_bitmap.h"
#include "binsrv/picon_store.h"
#include "com_object.h"
#include "com_session.h"
#include "frame/module_state.h"
#include "picon/icon_cache.h"
#include "picture_library.h"
#include "tool_files.h"
#include "win/file.h"

namespace {

enum Exit { kDone = 0, kUsage = 1, kNoLibrary = 2, kRefused = 3, kWriteFailed = 4, kSomeFailed = 5 };

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "binsrvpicon: %s\n", message.c_str());
  return status;
}

binsrv::PiconCodec codec() {
  binsrv::run_processor_test();
  return binsrv::PiconCodec(binsrv::mmx_flag() ? binsrv::PiconCodec::Decoder::mmx : binsrv::PiconCodec::Decoder::plain);
}

// A 24-bit BMP file of the picture, rows bottom first and padded to four bytes.
std::vector<std::uint8_t> bmp_file(const binsrv::Picon24& picture) {
  const std::size_t row = std::size_t(picture.width) * 3, stride = (row + 3) & ~std::size_t{3};
  std::vector<std::uint8_t> bytes(norv::foundation::kPiconBitmapHeaderBytes + stride * std::size_t(picture.height));
  auto put = [&](std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put(2, std::uint32_t(bytes.size()), 4);
  put(10, std::uint32_t(norv::foundation::kPiconBitmapHeaderBytes), 4);
  put(14, 40, 4);
  put(18, std::uint32_t(picture.width), 4);
  put(22, std::uint32_t(picture.height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, std::uint32_t(stride * std::size_t(picture.height)), 4);
  for (int y = 0; y < picture.height; ++y)
    std::memcpy(&bytes[norv::foundation::kPiconBitmapHeaderBytes + std::size_t(picture.height - 1 - y) * stride],
                &picture.pixels[std::size_t(y) * row], row);
  return bytes;
}

bool save(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  try {
    toolkit::SaveBytesUnlessSame(path, bytes);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

int encode(const std::filesystem::path& in, const std::filesystem::path& out) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = toolkit::ReadBytes(in);
  } catch (const std::exception& e) {
    return fail(kRefused, e.what());
  }
  const std::optional<norv::foundation::PiconBitmap> bitmap = norv::foundation::ParsePiconBitmap(bytes);
  if (!bitmap) return fail(kRefused, in.string() + " is no 24-bit bitmap of a picon's size");
  if (!binsrv::PiconCodable(bitmap->width, bitmap->height))
    return fail(kRefused, "the codec takes sides that are multiples of 8 and at most 12288 pixels");
  const binsrv::Picon24 picture{bitmap->width, bitmap->height, bitmap->pixels};
  if (!save(out, binsrv::FormatPiconRecord(codec(), 0, picture))) return fail(kWriteFailed, "cannot write " + out.string());
  return kDone;
}

int decode(const std::filesystem::path& in, const std::filesystem::path& out) {
  std::vector<std::uint8_t> record;
  try {
    record = toolkit::ReadBytes(in);
  } catch (const std::exception& e) {
    return fail(kRefused, e.what());
  }
  std::uint64_t stamp = 0;
  binsrv::Picon24 picture;
  if (record.size() > binsrv::kMostRecordBytes || !binsrv::ParsePiconRecord(codec(), record, &stamp, &picture))
    return fail(kRefused, "0x80004005 " + in.string() + " is no whole picon record");
  if (!save(out, bmp_file(picture))) return fail(kWriteFailed, "cannot write " + out.string());
  return kDone;
}

// A file item of the picon store: its Windows path and its last-write time, as the browser's
// file nodes give them.
class FileItem final : public binsrv::NamespaceLeaf, public INamespaceStorage {
 public:
  explicit FileItem(std::string path) : path_(std::move(path)) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_INamespaceNode) *out = static_cast<INamespaceNode*>(this);
    else if (iid == IID_INamespaceStorage) *out = static_cast<INamespaceStorage*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    return S_OK;
  }
  // Items live on the stack of one command.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetInfo(BinItemInfo* info) override {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if ((info->mask & ~BIN_INFO_TIMES) != 0 || !GetFileAttributesExA(path_.c_str(), GetFileExInfoStandard, &data))
      return E_FAIL;
    info->created = data.ftCreationTime;
    info->written = data.ftLastWriteTime;
    return S_OK;
  }
  HRESULT GetStorePath(char* path) override {
    if (path_.size() >= MAX_PATH) return E_FAIL;
    std::memcpy(path, path_.c_str(), path_.size() + 1);
    return S_OK;
  }
  HRESULT GetPath(char* path) override { return GetStorePath(path); }
  HRESULT Reserved5() override { return E_FAIL; }

 private:
  std::string path_;
};

bool parse_size(const char* text, int* width, int* height) {
  char* end = nullptr;
  const long w = std::strtol(text, &end, 10);
  if (end == text || *end != 'x') return false;
  const char* rest = end + 1;
  const long h = std::strtol(rest, &end, 10);
  if (end == rest || *end != '\0' || w < 1 || h < 1 || w > 1024 || h > 1024) return false;
  *width = int(w);
  *height = int(h);
  return true;
}

int get(const std::vector<std::string>& paths, int width, int height, const std::filesystem::path& out) {
  std::error_code error;
  if (!std::filesystem::is_directory(out, error)) return fail(kUsage, out.string() + " is no folder");
  toolkit::ComSession com;
  toolkit::RegisterPictureLibrary();
  toolkit::Held<IUnknown> look;
  toolkit::CreateRegistering(CLSID_BinLook, IID_IUnknown, "binlook.dll", look.out());
  toolkit::Held<IPiconStore> store;
  if (const HRESULT hr = toolkit::CreateRegistering(CLSID_PiconStore, IID_IPiconStore, "binsrv2.dll", store.out());
      FAILED(hr))
    return fail(kNoLibrary, "no picon store: " + std::to_string(unsigned(hr)));
  if (const HRESULT hr = store.p->Init(); FAILED(hr)) {
    std::printf("%08X Init\n", unsigned(hr));
    return kNoLibrary;
  }
  int status = kDone;
  for (const std::string& path : paths) {
    FileItem item(path);
    BinImageDescriptor picture{1, SHORT(width), SHORT(height), nullptr, 0};
    const HRESULT hr = store.p->GetPicon(static_cast<INamespaceNode*>(&item), &picture, nullptr);
    std::printf("%08X %s\n", unsigned(hr), path.c_str());
    if (SUCCEEDED(hr) && picture.bits != nullptr && picture.type == 1) {
      binsrv::Picon24 picon{picture.width, picture.height,
                            std::vector<std::uint8_t>(std::size_t(picture.width) * std::size_t(picture.height) * 3)};
      for (int y = 0; y < picture.height; ++y)
        std::memcpy(&picon.pixels[std::size_t(y) * std::size_t(picture.width) * 3],
                    picture.bits + std::ptrdiff_t(y) * picture.stride, std::size_t(picture.width) * 3);
      const std::string name = path.substr(path.find_last_of('\\') + 1);
      if (!save(out / (name + ".bmp"), bmp_file(picon))) status = kWriteFailed;
    } else if (status == kDone) {
      status = kSomeFailed;
    }
    // The store's buffers come from the C heap that every module of the process shares.
    std::free(picture.bits);
  }
  store.p->CloseCache();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "encode") return encode(args[1], args[2]);
  if (args.size() == 3 && args[0] == "decode") return decode(args[1], args[2]);
  if (!args.empty() && args[0] == "get") {
    std::vector<std::string> paths;
    int width = 0, height = 0;
    std::string out;
    for (std::size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "--size" && i + 1 < args.size()) {
        if (!parse_size(args[++i].c_str(), &width, &height)) return fail(kUsage, "--size takes WxH");
      } else if (args[i] == "--out" && i + 1 < args.size()) {
        out = args[++i];
      } else {
        paths.push_back(args[i]);
      }
    }
    if (paths.empty() || width == 0 || out.empty()) return fail(kUsage, "get PATH... --size WxH --out DIR");
    return get(paths, width, height, out);
  }
  return fail(kUsage, "encode IN.bmp OUT.rec | decode IN.rec OUT.bmp | get PATH... --size WxH --out DIR");
}
