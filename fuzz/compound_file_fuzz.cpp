// Fuzz target for the compound file reader: opens the input as a compound file, walks every
// storage and reads every stream; when it opens, also changes it, saves and reads it back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "win/com.h"
#include "win/storage.h"

namespace {

std::string scratch_folder;

void remove_scratch() { std::filesystem::remove_all(scratch_folder); }

// The first call makes the folder and registers its removal at exit; later inputs in the same
// process reuse it, and with it the same file name. mkdtemp writes the final name over the X
// characters, so the template has to be a writable array.
std::string scratch_file() {
  if (scratch_folder.empty()) {
    char folder[] = "/tmp/norv-fuzz-cfb-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    scratch_folder = folder;
    std::atexit(remove_scratch);
  }
  return scratch_folder + "/input.cfb";
}

// Goes depth first, one call deep per nested storage. The storage passed in stays the caller's to
// release; an element that fails to open is skipped and the walk goes on.
void walk(IStorage* storage) {
  IEnumSTATSTG* items = nullptr;
  if (FAILED(storage->EnumElements(0, nullptr, 0, &items))) return;
  STATSTG stat{};
  std::vector<std::uint8_t> buffer(4096);
  while (items->Next(1, &stat, nullptr) == S_OK) {
    if (stat.type == STGTY_STORAGE) {
      IStorage* child = nullptr;
      if (SUCCEEDED(storage->OpenStorage(stat.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &child))) {
        walk(child);
        child->Release();
      }
    } else {
      IStream* stream = nullptr;
      if (SUCCEEDED(storage->OpenStream(stat.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) {
        ULONG got = 0;
        // A successful read of zero bytes marks the end: a 10,000-byte stream gives 4096, 4096,
        // 1808, then 0.
        while (SUCCEEDED(stream->Read(buffer.data(), static_cast<ULONG>(buffer.size()), &got)) && got > 0) {
        }
        stream->Release();
      }
    }
    // Next allocates the name for its caller, so it is freed on each pass, whether or not the
    // element opened.
    CoTaskMemFree(stat.pwcsName);
  }
  items->Release();
}

// Widens char by char, which is right only for ASCII paths.
std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = scratch_file();
  // Truncates the file, dropping the previous input along with whatever was saved into it.
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, out);
  std::fclose(out);
  const std::u16string name = wide(path);

  StgIsStorageFile(name.c_str());
  IStorage* root = nullptr;
  if (FAILED(StgOpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &root))) return 0;
  walk(root);
  // The read-only open denies writers, so it has to be released before the exclusive read-write
  // open.
  root->Release();

  // A file that opens can be changed and saved, and what is saved opens again.
  if (FAILED(StgOpenStorage(name.c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root))) std::abort();
  IStream* stream = nullptr;
  if (SUCCEEDED(root->CreateStream(u"fuzz", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream))) {
    // Writes at most the first 10,000 bytes of the input, so a 25,000-byte input is cut and an
    // empty one adds an empty stream.
    stream->Write(data, static_cast<ULONG>(size < 10000 ? size : 10000), nullptr);
    stream->Release();
  }
  if (FAILED(root->Commit(STGC_DEFAULT))) std::abort();
  root->Release();
  if (FAILED(StgOpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root))) std::abort();
  walk(root);
  root->Release();
  return 0;
}
