/*
 * Packs picture files, byte for byte, into the streams of one compound file. The pictures are all
 * read into memory first, so an unreadable one ends the run before a temporary file is made. The
 * storage is then built under the temporary name, committed and released, and only after that
 * moved over the target.
 */
#include "billboards.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "norv/temporary_file.h"
#include "norv/utf16.h"
#include "tool_files.h"
#include "win/errors.h"
#include "win/storage.h"

namespace trnmake {
namespace {

// STGM_CREATE replaces a file or stream that already has the name; compound file streams must be
// opened with exclusive sharing.
constexpr DWORD kCreateMode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr std::size_t kMostPictures = 100;

struct Releaser {
  void operator()(IUnknown* object) const { object->Release(); }
};
template <class T>
using Held = std::unique_ptr<T, Releaser>;

bool WriteStream(IStorage& storage, const std::u16string& name, const std::vector<std::uint8_t>& bytes) {
  IStream* raw = nullptr;
  if (FAILED(storage.CreateStream(reinterpret_cast<const OLECHAR*>(name.c_str()), kCreateMode, 0, 0, &raw)) ||
      raw == nullptr)
    return false;
  Held<IStream> stream(raw);
  ULONG written = 0;
  // A success code alone is not enough: a write that stored fewer bytes than asked also counts as
  // failed.
  return SUCCEEDED(stream->Write(bytes.data(), ULONG(bytes.size()), &written)) && written == bytes.size();
}

}  // namespace

bool WriteBillboards(const std::string& out, const std::vector<std::string>& pictures, std::string& error) {
  if (pictures.size() > kMostPictures) {
    error = "at most 100 billboards";
    return false;
  }
  std::vector<std::vector<std::uint8_t>> contents;
  for (const std::string& picture : pictures) {
    try {
      contents.push_back(toolkit::ReadBytes(picture));
    } catch (const std::exception& e) {
      error = e.what();
      return false;
    }
  }
  const std::string target = toolkit::WindowsPath(out);
  norv::TemporaryFile temporary(target, "bil");
  if (temporary.name().empty()) {
    error = "cannot make a temporary file beside " + out;
    return false;
  }
  {
    IStorage* raw = nullptr;
    const std::u16string name = norv::platform::utf16_from_utf8(temporary.name());
    if (FAILED(StgCreateDocfile(reinterpret_cast<const WCHAR*>(name.c_str()), kCreateMode, 0, &raw)) || raw == nullptr) {
      error = "cannot create " + out;
      return false;
    }
    // Released at the end of this block, so the file is no longer held open for exclusive use when
    // it is renamed below.
    Held<IStorage> storage(raw);
    for (std::size_t k = 0; k < contents.size(); ++k) {
      // "Data99", the longest name, takes seven bytes with its terminator.
      char stream[8];
      std::snprintf(stream, sizeof stream, "Data%02u", unsigned(k));
      if (!WriteStream(*storage, norv::platform::utf16_from_utf8(stream), contents[k])) {
        error = std::string("cannot write the stream ") + stream;
        return false;
      }
    }
    // Commit flushes the storage's buffers here, where a failure can still be reported; the
    // release that follows drops its result.
    if (FAILED(storage->Commit(0))) {
      error = "cannot write " + out;
      return false;
    }
  }
  if (FAILED(temporary.replace(target))) {
    error = "cannot put " + out + " in place";
    return false;
  }
  return true;
}

}  // namespace trnmake
