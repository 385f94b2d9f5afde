// lookmake: writes a look file of the bin browsers: a compound file with one storage per tile
// size ("64x48") holding the eight class pictures, and the look's own picon as "_picon.bmp" in
// its root.
//
//   lookmake OUT.rjv [--size WxH]...     (64x48 when no size is given)
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "com_session.h"
#include "ctlkit/com_ref.h"
#include "look_pictures.h"
#include "norv/host_temporary_file.h"
#include "norv/utf16.h"
#include "tool_files.h"
#include "win/storage.h"

namespace {

constexpr const char* kClasses[] = {"image", "folder", "unknown", "link", "music", "audio", "rjv", "show"};
// Compound files require elements inside a storage to be opened with exclusive sharing, so the
// same mode serves the root file, the storages and the streams.
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

std::u16string Wide(const std::string& text) { return norv::platform::utf16_from_utf8(text); }

void WriteStream(IStorage& storage, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  ctlkit::ComRef<IStream> stream;
  if (FAILED(storage.CreateStream(Wide(name).c_str(), kCreate, 0, 0, stream.put())) || !stream)
    throw std::runtime_error("cannot make the stream " + name);
  ULONG written = 0;
  // A short write counts as a failure too, even when the call itself reports success.
  if (FAILED(stream->Write(bytes.data(), ULONG(bytes.size()), &written)) || written != bytes.size())
    throw std::runtime_error("cannot write the stream " + name);
}

struct Size {
  int width;
  int height;
};

Size ParseSize(const std::string& text) {
  int width = 0, height = 0;
  char end = 0;
  // The extra %c catches trailing text: "64x48" converts 2 fields and passes, "64x48x2" converts 3
  // and is refused, and "64" converts only 1.
  if (std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &end) != 2 || width < 8 || height < 8 || width > 1024 ||
      height > 1024)
    throw std::runtime_error("a size is WxH, 8 to 1024 each: " + text);
  return {width, height};
}

}  // namespace

int main(int argc, char** argv) {
  // Failures inside are thrown as exceptions rather than returned, so the staging file and the COM
  // references are cleaned up by their destructors on the way out.
  return toolkit::Main("lookmake", [&] {
    if (argc < 2) throw std::runtime_error("usage: lookmake OUT.rjv [--size WxH]...");
    const std::filesystem::path out = argv[1];
    // The sizes are all parsed before anything is created, so a bad one stops the tool with no
    // output started.
    std::vector<Size> sizes;
    for (int i = 2; i < argc; ++i) {
      const std::string argument = argv[i];
      // A --size at the very end, with no value after it, is refused here as well.
      if (argument != "--size" || i + 1 >= argc) throw std::runtime_error("unknown argument " + argument);
      sizes.push_back(ParseSize(argv[++i]));
    }
    if (sizes.empty()) sizes.push_back({64, 48});

    // Declared before the storage references, so it is destroyed after they are released.
    toolkit::ComSession com;
    norv::HostTemporaryFile staging(out);
    if (staging.path().empty()) throw std::runtime_error("cannot write beside " + out.string());
    const std::filesystem::path& temporary = staging.path();
    {
      // The root lives only in this block. Its reference is released at the closing brace, before
      // the staging file is moved over the output; the file is open for exclusive use until then.
      ctlkit::ComRef<IStorage> root;
      if (FAILED(StgCreateDocfile(Wide(toolkit::WindowsPath(temporary)).c_str(), kCreate, 0, root.put())) || !root)
        throw std::runtime_error("cannot make " + temporary.string());
      for (const Size& size : sizes) {
        const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        ctlkit::ComRef<IStorage> storage;
        if (FAILED(root->CreateStorage(Wide(name).c_str(), kCreate, 0, 0, storage.put())) || !storage)
          throw std::runtime_error("cannot make the storage " + name);
        for (const char* picture : kClasses) {
          // The storage is named after the tile size, but the link picture inside it has its own
          // smaller size, which its stream header gives.
          WriteStream(*storage.get(), picture,
                      lookmake::ClassPictureStream(lookmake::DrawClassPicture(picture, size.width, size.height)));
        }
      }
      // The picon is the "rjv" picture in the first size only, so the order of the --size
      // arguments matters.
      WriteStream(*root.get(), "_picon.bmp",
                  lookmake::BitmapFile(lookmake::DrawClassPicture("rjv", sizes[0].width, sizes[0].height)));
      // A failed commit throws before replace() is reached, so an incomplete file does not take
      // the place of an existing output.
      if (FAILED(root->Commit(0))) throw std::runtime_error("cannot write " + temporary.string());
    }
    if (!staging.replace(out)) throw std::runtime_error("cannot replace " + out.string());
    return 0;
  });
}
