/*
 * Builds and reads back whole compound files for the tests, using the public storage interfaces.
 * write_tree walks a list of elements and opens the parent of each from the root; read_tree
 * enumerates recursively and sorts the result, so that two trees can be compared as lists. Both
 * move stream contents through write_stream and read_stream, which work in pieces. Elements open
 * exclusively, so references are kept no longer than one step needs them. The raw file helpers go
 * past the storage code to the bytes on disk.
 */
#include "storage_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "norv/test_support.h"
#include "win/com.h"

namespace storage_test {

// Widens char by char without decoding UTF-8, so it is meant for ASCII text.
std::u16string wide(std::string_view text) { return std::u16string(text.begin(), text.end()); }

std::string narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// The counter gives every call a folder of its own, so equal leaf names do not meet and a test can
// count the files beside its own.
TestFile test_file(const std::string& leaf) {
  static int counter = 0;
  auto path = norv::test::fresh_dir("storage" + std::to_string(counter++)) / leaf;
  return {path, wide(path.string())};
}

// A xorshift generator. The + 1 gives seed 0 the state 1, since a state of zero would stay zero;
// its first step goes 1, 0x2001, 0x2001, 0x42021 and yields the byte 0x21. For one seed a shorter
// pattern is the beginning of a longer one.
std::vector<std::uint8_t> pattern(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t state = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    b = static_cast<std::uint8_t>(state);
  }
  return bytes;
}

namespace {

// Opens the storage at `path` below root (root itself for "").
ComRef<IStorage> open_path(IStorage* root, const std::string& path, DWORD mode) {
  // An empty path skips the loop and gives back root. "Sub/Deeper" opens "Sub", continues at index
  // 4 with "Deeper", and ends with at = 11, past the length of 10.
  ComRef<IStorage> current = ComRef<IStorage>::share(root);
  std::size_t at = 0;
  while (at < path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    ComRef<IStorage> next;
    HRESULT hr = current->OpenStorage(wide(path.substr(at, slash - at)).c_str(), nullptr, mode, nullptr, 0, next.put());
    EXPECT_EQ(hr, S_OK) << path;
    if (FAILED(hr)) return {};
    current = next;
    at = slash + 1;
  }
  return current;
}

// "Sub/Deeper/leaf" gives "Sub/Deeper" and "leaf"; a name without a slash gets the empty parent,
// which open_path takes as the root.
void split(const std::string& path, std::string* parent, std::string* leaf) {
  std::size_t slash = path.rfind('/');
  *parent = slash == std::string::npos ? "" : path.substr(0, slash);
  *leaf = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Adds a storage before its contents and goes down with the longer prefix. The child reference
// ends with each pass, so nothing stays open behind the walk.
void read_into(IStorage* storage, const std::string& prefix, std::vector<Element>* out) {
  ComRef<IEnumSTATSTG> items;
  ASSERT_EQ(storage->EnumElements(0, nullptr, 0, items.put()), S_OK);
  STATSTG stat{};
  while (items->Next(1, &stat, nullptr) == S_OK) {
    std::string name = narrow(stat.pwcsName);
    std::string path = prefix.empty() ? name : prefix + "/" + name;
    Element element;
    element.path = path;
    if (stat.type == STGTY_STORAGE) {
      ComRef<IStorage> child;
      EXPECT_EQ(storage->OpenStorage(stat.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, child.put()), S_OK);
      element.storage = true;
      element.clsid = stat.clsid;
      element.state_bits = stat.grfStateBits;
      out->push_back(element);
      if (child) read_into(child.get(), path, out);
    } else {
      EXPECT_EQ(read_stream(storage, stat.pwcsName, &element.bytes), S_OK) << path;
      // The size in the enumeration record must agree with the number of bytes that could really
      // be read.
      EXPECT_EQ(element.bytes.size(), stat.cbSize.QuadPart) << path;
      out->push_back(element);
    }
    // The enumerator hands the name over to the caller. It is used until here, so it cannot be
    // freed earlier.
    CoTaskMemFree(stat.pwcsName);
  }
}

}  // namespace

// Parents must come before their contents, because a parent is opened and not created on demand.
// The empty path sets the class and state of the root itself; the full mask replaces all state
// bits.
void write_tree(IStorage* root, const std::vector<Element>& elements) {
  for (const Element& element : elements) {
    if (element.path.empty()) {
      EXPECT_EQ(WriteClassStg(root, element.clsid), S_OK);
      EXPECT_EQ(root->SetStateBits(element.state_bits, 0xFFFFFFFF), S_OK);
      continue;
    }
    std::string parent_path;
    std::string leaf;
    split(element.path, &parent_path, &leaf);
    // Opened anew for each element and released at the end of the pass. A reference kept longer
    // would make the next exclusive open fail.
    ComRef<IStorage> parent = open_path(root, parent_path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
    ASSERT_TRUE(parent) << element.path;
    if (element.storage) {
      ComRef<IStorage> created;
      ASSERT_EQ(parent->CreateStorage(wide(leaf).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                      created.put()), S_OK) << element.path;
      EXPECT_EQ(created->SetClass(element.clsid), S_OK);
      EXPECT_EQ(created->SetStateBits(element.state_bits, 0xFFFFFFFF), S_OK);
    } else {
      ASSERT_EQ(write_stream(parent.get(), wide(leaf), element.bytes), S_OK) << element.path;
    }
  }
}

std::vector<Element> read_tree(IStorage* root) {
  std::vector<Element> out;
  STATSTG stat{};
  EXPECT_EQ(root->Stat(&stat, STATFLAG_NONAME), S_OK);
  Element top;
  top.storage = true;
  top.clsid = stat.clsid;
  top.state_bits = stat.grfStateBits;
  out.push_back(top);
  read_into(root, "", &out);
  // Plain byte order, not the directory's order: "C" comes before "a". The root has the empty path
  // and so comes first.
  std::sort(out.begin(), out.end(), [](const Element& a, const Element& b) { return a.path < b.path; });
  return out;
}

HRESULT create_file(const TestFile& file, ComRef<IStorage>* out, DWORD mode) {
  return StgCreateDocfile(file.name.c_str(), mode, 0, out->put());
}

HRESULT open_file(const TestFile& file, ComRef<IStorage>* out, DWORD mode) {
  return StgOpenStorage(file.name.c_str(), nullptr, mode, nullptr, 0, out->put());
}

// Replaces a stream of that name. No bytes still create an empty stream, and a short write counts
// as a failure. 200000 bytes go out in two writes.
HRESULT write_stream(IStorage* storage, std::u16string_view name, const std::vector<std::uint8_t>& bytes) {
  ComRef<IStream> stream;
  std::u16string key(name);
  HRESULT hr = storage->CreateStream(key.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, stream.put());
  if (FAILED(hr)) return hr;
  // Several writes, so that streams grow the way real callers grow them.
  std::size_t at = 0;
  while (at < bytes.size()) {
    ULONG piece = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - at, 100000));
    ULONG written = 0;
    hr = stream->Write(bytes.data() + at, piece, &written);
    if (FAILED(hr)) return hr;
    if (written != piece) return E_FAIL;
    at += piece;
  }
  return S_OK;
}

// The output is cleared only after the open succeeds, so a failed open leaves the old contents. A
// read of zero bytes marks the end: 200000 bytes arrive as 70000, 70000, 60000 and 0.
HRESULT read_stream(IStorage* storage, std::u16string_view name, std::vector<std::uint8_t>* bytes) {
  ComRef<IStream> stream;
  std::u16string key(name);
  HRESULT hr = storage->OpenStream(key.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put());
  if (FAILED(hr)) return hr;
  bytes->clear();
  std::vector<std::uint8_t> chunk(70000);
  for (;;) {
    ULONG got = 0;
    hr = stream->Read(chunk.data(), static_cast<ULONG>(chunk.size()), &got);
    if (FAILED(hr)) return hr;
    if (got == 0) return S_OK;
    bytes->insert(bytes->end(), chunk.begin(), chunk.begin() + got);
  }
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void put_file_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string guid_text(const GUID& guid) { return norv::guid_to_string(guid); }

}  // namespace storage_test
