// The string table: lookups and changes, the stream form (round trip, truncation, damaged
// lengths) and the text-file form (skipped lines, round trip).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ctlkit/string_table.h"
#include "norv/test_support.h"

using ctlkit::NorvStringTable;

namespace {

// Owns one string table for a test: the constructor takes a reference and the destructor gives it
// back, so the object lives exactly as long as the scope. The arrow operator reaches the table's
// own methods.
struct Table {
  Table() {
    HRESULT hr = S_OK;
    object = static_cast<NorvStringTable*>(NorvStringTable::CreateObject(nullptr, &hr));
    object->NonDelegatingAddRef();
  }
  ~Table() { object->NonDelegatingRelease(); }
  NorvStringTable* operator->() const { return object; }
  // Copies the entries in table order, so a comparison checks ids, texts, order and repeated ids
  // all at once.
  std::vector<std::pair<DWORD, std::string>> contents() const {
    std::vector<std::pair<DWORD, std::string>> out;
    for (const auto& e : object->entries()) out.emplace_back(e.id, e.text);
    return out;
  }
  NorvStringTable* object;
};

// A memory stream for Save and Load. Passing TRUE makes the stream own its memory, so the Release
// in the destructor frees both.
struct Stream {
  Stream() { CreateStreamOnHGlobal(nullptr, TRUE, &stream); }
  explicit Stream(const std::vector<BYTE>& bytes) : Stream() {
    ULONG written = 0;
    stream->Write(bytes.data(), ULONG(bytes.size()), &written);
    // Write leaves the position at the end; without going back, Load would start there and find no
    // records.
    Rewind();
  }
  ~Stream() { stream->Release(); }
  void Rewind() { stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr); }
  ULONGLONG size() {
    STATSTG stat{};
    // STATFLAG_NONAME asks for no name, which the caller would otherwise have to free.
    stream->Stat(&stat, STATFLAG_NONAME);
    return stat.cbSize.QuadPart;
  }
  IStream* stream = nullptr;
};

using Contents = std::vector<std::pair<DWORD, std::string>>;

TEST(StringTable, LookupsAndChanges) {
  Table table;
  EXPECT_FALSE(table->modified());
  EXPECT_EQ(table->SetString(7, "ten chars!"), 0);
  EXPECT_EQ(table->SetString(9, "nine"), 0);
  EXPECT_TRUE(table->modified());
  char buffer[16] = "untouched";
  // A size of 4 leaves room for three characters and the terminating zero, so "ten chars!" comes
  // back as "ten" and the call still succeeds.
  EXPECT_EQ(table->GetString(7, buffer, 4), 0);
  EXPECT_STREQ(buffer, "ten");
  std::strcpy(buffer, "untouched");
  // An unknown id gives 1, not a failure code, and the caller's buffer keeps its old content.
  EXPECT_EQ(table->GetString(8, buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_EQ(table->GetString(7, nullptr, 4), E_INVALIDARG);
  EXPECT_EQ(table->GetString(7, buffer, 0), E_INVALIDARG);
  // Replacing keeps the entry's place; a new id goes last.
  EXPECT_EQ(table->SetString(7, "seven"), 0);
  EXPECT_EQ(table->SetString(3, "three"), 0);
  EXPECT_EQ(table.contents(), (Contents{{7, "seven"}, {9, "nine"}, {3, "three"}}));
  EXPECT_EQ(table->RemoveString(7), 0);
  EXPECT_EQ(table->RemoveString(7), 1);
  EXPECT_EQ(table.contents(), (Contents{{9, "nine"}, {3, "three"}}));
  EXPECT_EQ(table->SetString(1, nullptr), E_INVALIDARG);
}

TEST(StringTable, StreamRoundTrip) {
  Table table;
  table->SetString(0x01020304, "ab");
  table->SetString(5, "");
  Stream stream;
  EXPECT_EQ(table->Save(stream.stream), S_OK);
  // A record is a 4-byte id, a 4-byte length and the text without a terminator: 8 + 2 bytes for
  // "ab" and 8 for the empty text.
  EXPECT_EQ(stream.size(), 8u + 2 + 8);
  stream.Rewind();
  Table loaded;
  EXPECT_EQ(loaded->Load(stream.stream), S_OK);
  EXPECT_EQ(loaded.contents(), (Contents{{0x01020304, "ab"}, {5, ""}}));
  EXPECT_FALSE(loaded->modified());

  Table empty;
  Stream nothing;
  EXPECT_EQ(empty->Save(nothing.stream), S_OK);
  // The stream has no header or record count, so an empty table writes nothing.
  EXPECT_EQ(nothing.size(), 0u);
  EXPECT_EQ(empty->Save(nullptr), E_INVALIDARG);
  EXPECT_EQ(empty->Load(nullptr), E_INVALIDARG);
}

TEST(StringTable, StreamRecords) {
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    HRESULT result;
    Contents contents;
  };
  // Numbers are stored low byte first. Repeated ids both stay, unlike with SetString. A record cut
  // short ends the load with S_OK, while the length 0xFFFFFFFF gives E_FAIL; both keep the records
  // read before.
  const std::vector<Case> cases = {
      {"two records", {1, 0, 0, 0, 2, 0, 0, 0, 'h', 'i', 2, 0, 0, 0, 1, 0, 0, 0, 'x'}, S_OK, {{1, "hi"}, {2, "x"}}},
      {"repeated id", {1, 0, 0, 0, 1, 0, 0, 0, 'a', 1, 0, 0, 0, 1, 0, 0, 0, 'b'}, S_OK, {{1, "a"}, {1, "b"}}},
      {"text ends at zero", {4, 0, 0, 0, 3, 0, 0, 0, 'a', 0, 'b'}, S_OK, {{4, "a"}}},
      {"truncated text", {1, 0, 0, 0, 1, 0, 0, 0, 'a', 2, 0, 0, 0, 9, 0, 0, 0, 'b'}, S_OK, {{1, "a"}}},
      {"truncated length", {1, 0, 0, 0, 1, 0, 0, 0, 'a', 2, 0, 0, 0, 9, 0}, S_OK, {{1, "a"}}},
      {"huge length", {1, 0, 0, 0, 1, 0, 0, 0, 'a', 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, E_FAIL, {{1, "a"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stream stream(c.bytes);
    Table table;
    // This entry must be gone after each load, including the failing one, which shows that Load
    // replaces the old contents.
    table->SetString(99, "replaced");
    EXPECT_EQ(table->Load(stream.stream), c.result);
    EXPECT_EQ(table.contents(), c.contents);
  }
}

TEST(StringTable, TextFile) {
  const auto folder = norv::test::fresh_dir("string_table");
  const std::string path = (folder / "strings.txt").string();
  {
    std::ofstream out(path, std::ios::binary);
    // The id ends at the first comma, so "hello, world" stays whole. Lines with id 0 or no comma
    // are skipped, -1 wraps to 4294967295, and the carriage return and leading space are dropped.
    out << "12,hello, world\n0,zero id\nno comma\n7 without comma\n4294967295,top\n-1,minus\r\n 3,spaced";
  }
  Table table;
  EXPECT_EQ(table->LoadText(path.c_str()), S_OK);
  const Contents expected{{12, "hello, world"}, {4294967295u, "top"}, {4294967295u, "minus"}, {3, "spaced"}};
  EXPECT_EQ(table.contents(), expected);
  EXPECT_FALSE(table->modified());

  const std::string saved = (folder / "saved.txt").string();
  EXPECT_EQ(table->SaveText(saved.c_str()), S_OK);
  std::ifstream in(saved, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // Saving writes the normalised form: -1 appears as 4294967295, and the last line gains a
  // newline.
  EXPECT_EQ(text.str(), "12,hello, world\n4294967295,top\n4294967295,minus\n3,spaced\n");
  Table again;
  EXPECT_EQ(again->LoadText(saved.c_str()), S_OK);
  EXPECT_EQ(again.contents(), expected);

  // A file that cannot be opened leaves the table as it was.
  EXPECT_EQ(again->LoadText((folder / "missing.txt").string().c_str()), E_ACCESSDENIED);
  EXPECT_EQ(again.contents(), expected);
  EXPECT_EQ(again->SaveText((folder / "no_folder" / "x.txt").string().c_str()), E_ACCESSDENIED);
}

}  // namespace
