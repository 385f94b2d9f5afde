// The format list: rows written at registration, read back once per process.
#include <gtest/gtest.h>

#include <sys/syscall.h>

#include <cstring>
#include <string>

#include "pixvert/core/format_base/format_list.h"
#include "pixvert/core/format_base/format_registration.h"
#include "norv/system_call_counts.h"
#include "support/server_registration.h"
#include "support/test_translators.h"
#include "win/com.h"
#include "win/registry.h"

namespace {

using pixvert::FormatList;
using pixvert::FormatListEntry;
namespace t = pixvert::test;

// The same path is used when a test reads a row that registration wrote and when it changes one,
// so both sides must join the list key and the class id alike.
std::string row_key(const CLSID& clsid) {
  return std::string(pixvert::kFormatListKey) + "\\" + norv::guid_to_string(clsid);
}

// RegCreateKeyExA opens a key that exists and creates one that does not, so this serves both to
// alter a registered row and to make up a new one. The caller closes the key; after a failure the
// test is marked failed and null is returned.
HKEY open_row(const std::string& path) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  return key;
}

void set_text(HKEY key, const char* name, const char* text) {
  // A REG_SZ length counts the ending null, hence the one added to strlen.
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                 static_cast<DWORD>(std::strlen(text) + 1));
}

void set_number(HKEY key, const char* name, DWORD value) {
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Returns false when either the row or the value is missing, so a caller can assert on presence
// before it compares the number. The key is closed on both outcomes of the query.
bool read_number(const std::string& path, const char* name, DWORD* value) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  // The size goes in as the room available, four bytes; a longer value makes the query fail
  // instead of writing past `value`.
  DWORD size = sizeof *value, type = 0;
  const bool ok = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
                  ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

bool row_exists(const CLSID& clsid) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, row_key(clsid).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

class FormatListTest : public testing::Test {
 protected:
  // The order matters: the list is cleared after the main library is registered and before the
  // test library is, so that the rows the tests count are those of the test translators. Clearing
  // last would remove these as well.
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_EQ(t::register_library("pixvert2.so"), S_OK);
    t::clear_format_list();
    ASSERT_EQ(t::register_library("pixvert_test_formats.so"), S_OK);
  }
  void TearDown() override { CoUninitialize(); }
};

// The values are read straight from the registry and not through FormatList, so a mistake shared
// by the writer and the reader of rows would still show here.
TEST_F(FormatListTest, RegistrationWritesTheRow) {
  const std::string path = row_key(t::alpha_format().clsid);
  DWORD value = 0;
  ASSERT_TRUE(read_number(path, "ID", &value));
  EXPECT_EQ(value, 41u);  // string id + 1
  ASSERT_TRUE(read_number(path, "Priority", &value));
  EXPECT_EQ(value, 50u);
  ASSERT_TRUE(read_number(row_key(t::beta_format().clsid), "Saves", &value));
  EXPECT_EQ(value, 0u);
  ASSERT_TRUE(read_number(row_key(t::beta_format().clsid), "ID", &value));
  EXPECT_EQ(value, 0u);  // string id -1
}

// Both pointers are required, and each is left out in turn while the other is valid, so that
// neither refusal can be due to the other argument.
TEST_F(FormatListTest, RegisterFormatArguments) {
  pixvert::FormatRegistration row;
  EXPECT_EQ(pixvert::RegisterFormat(TRUE, nullptr, &row), E_INVALIDARG);
  const CLSID clsid{0x7E5700F0, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  EXPECT_EQ(pixvert::RegisterFormat(TRUE, &clsid, nullptr), E_INVALIDARG);
  row.stringId = 60;  // a string the resource library does not hold: the default text stands
  row.longText = "Some Still";
  ASSERT_EQ(pixvert::RegisterFormat(TRUE, &clsid, &row), S_OK);
  DWORD id = 0;
  ASSERT_TRUE(read_number(row_key(clsid), "ID", &id));
  EXPECT_EQ(id, 61u);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, row_key(clsid).c_str(), 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
  DWORD size = 0;
  // The ID is stored even though its string cannot be found, but no internal text is written, so a
  // reader of this row has only the default text to use.
  EXPECT_EQ(RegQueryValueExA(key, "Int Long Text", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

// Every change to the rows is made before load() is called, because the list is one shared
// instance that does not follow later edits of the registry.
TEST_F(FormatListTest, ReadsValidRowsInRegistryOrderAndSkipsTheRest) {
  // Beta's row without "UseBruteForce" still loads, with probing allowed.
  HKEY beta = open_row(row_key(t::beta_format().clsid));
  RegDeleteValueA(beta, "UseBruteForce");
  RegCloseKey(beta);
  // Both long texts: the internal one wins.
  HKEY alpha = open_row(row_key(t::alpha_format().clsid));
  set_text(alpha, "Int Long Text", "Alpha Still (resource)");
  RegCloseKey(alpha);
  // Rows that are not taken.
  const auto write_row = [](const std::string& path, bool priorityAsText, bool withPriority) {
    HKEY key = open_row(path);
    set_text(key, "Ext", "XYZ");
    set_text(key, "Default Long Text", "Broken");
    for (const char* name : {"Loads", "Saves", "Movie", "Cache"}) set_number(key, name, 1);
    // The priority is the only value that varies between these rows. The rest is filled in the
    // same way, so a row that is dropped is dropped for its priority, its class or its key name.
    if (withPriority) {
      if (priorityAsText) set_text(key, "Priority", "50");
      else set_number(key, "Priority", 50);
    }
    RegCloseKey(key);
  };
  const std::string base = std::string(pixvert::kFormatListKey) + "\\";
  write_row(base + "{7E570010-1234-5678-0102-030405060708}", false, false);  // no priority
  write_row(base + "{7E570011-1234-5678-0102-030405060708}", true, true);    // priority as text
  write_row(base + "{7E570012-1234-5678-0102-030405060708}", false, true);   // not creatable
  write_row(base + "NotAClassId", false, true);
  HKEY longExt = open_row(base + "{7E570013-1234-5678-0102-030405060708}");
  // With its ending null the text takes 301 bytes. The temporary string lives until the call
  // returns, so the pointer stays valid for it.
  set_text(longExt, "Ext", std::string(300, 'E').c_str());  // longer than 262 bytes
  RegCloseKey(longExt);

  FormatList& list = FormatList::instance();
  ASSERT_EQ(list.load(), S_OK);
  // The five rows added above must leave no trace: a row that is refused neither ends the reading
  // nor takes an index, so the entries below keep their places.
  ASSERT_EQ(list.count(), 4u);  // Alpha, Beta, Gamma, Delta
  const FormatListEntry& a = list.entry(0);
  const FormatListEntry& b = list.entry(1);
  const FormatListEntry& g = list.entry(2);
  EXPECT_EQ(a.clsid, t::alpha_format().clsid);
  EXPECT_EQ(b.clsid, t::beta_format().clsid);
  EXPECT_EQ(g.clsid, t::gamma_format().clsid);
  // The length is given because the text holds nulls; without it the string would end after "ALP".
  // Three extensions of three letters with a null each make 12, and the null that closes the block
  // makes 13.
  EXPECT_EQ(std::string(a.extensionBlock.begin(), a.extensionBlock.end()),
            std::string("ALP\0AL2\0SHR\0\0", 13));
  EXPECT_EQ(a.blockSize, 13);
  EXPECT_EQ(a.longText, "Alpha Still (resource)");
  // Loading counts 1 and saving 2, so Alpha, which does both, has 3, and Beta, whose "Saves" is 0,
  // has 1.
  EXPECT_EQ(a.mode, 3);
  EXPECT_EQ(b.mode, 1);
  // The value was deleted above, so this 1 is the default and not something read from the row.
  EXPECT_EQ(b.useBruteForce, 1);
  EXPECT_EQ(g.movie, 1);
  EXPECT_EQ(g.useBruteForce, 0);
  EXPECT_EQ(a.id, 41);
  EXPECT_EQ(static_cast<DWORD>(a.formatKey), t::alpha_format().key);
  EXPECT_EQ(static_cast<DWORD>(g.formatKey), t::gamma_format().key);
}

// The lock calls on the registry's database made while the list is read, in a child that reads it.
long lock_calls_reading_the_list() {
  const auto counts = norv::test::count_system_calls([] { return FormatList::instance().load() == S_OK; });
  // No counts means that the calls could not be traced. The -1 keeps this apart from a true count
  // of zero, and the caller skips the test on it.
  if (!counts) return -1;
  EXPECT_TRUE(counts->succeeded);
  // This counts fcntl calls of whatever kind, so the figure is useful for comparing two readings
  // and not as an exact number of locks.
  const auto found = counts->by_number.find(SYS_fcntl);
  return found == counts->by_number.end() ? 0 : found->second;
}

// Each measurement is made in a child process, so the second one reads the registry again instead
// of finding a list already loaded by the first.
TEST_F(FormatListTest, TheWholeListIsReadWithOneLockOfTheRegistry) {
  const long fourRows = lock_calls_reading_the_list();
  if (fourRows < 0) GTEST_SKIP() << "tracing is not permitted here";
  // Rows that are read but not taken (no priority): each brings its key and eight values.
  const std::string base = std::string(pixvert::kFormatListKey) + "\\";
  for (int row = 0; row < 8; ++row) {
    // The row number supplies the eighth digit of the first group, so the name stays a well-formed
    // class id only while there are at most ten rows.
    HKEY key = open_row(base + "{7E5700A" + std::to_string(row) + "-1234-5678-0102-030405060708}");
    set_text(key, "Ext", "XYZ");
    set_text(key, "Default Long Text", "Unfinished");
    for (const char* name : {"Loads", "Saves", "Movie", "Cache", "ID"}) set_number(key, name, 1);
    RegCloseKey(key);
  }
  // One read of the registry for the whole list: the added rows add no lock call of their own
  // (only the database's own bookkeeping after the writes above may add one or two).
  EXPECT_LT(lock_calls_reading_the_list(), fourRows + 8) << "with eight more rows of eight values";
}

TEST(FormatListEntries, ExtensionBlock) {
  const std::vector<char> block = pixvert::make_extension_block("TIF|TIFF");
  // Three letters and a null, four letters and a null, then the closing null: 4 + 5 + 1 = 10
  // bytes.
  EXPECT_EQ(std::string(block.begin(), block.end()), std::string("TIF\0TIFF\0\0", 10));
}

TEST(FormatListEntries, Duplicates) {
  const auto entry = [](const char* extensions, const char* text, std::int32_t id) {
    FormatListEntry e;
    e.extensionBlock = pixvert::make_extension_block(extensions);
    e.longText = text;
    e.id = id;
    return e;
  };
  // An equal id other than 0 settles it, though extensions and texts differ. With id 0, as in the
  // next three, the texts and the first extensions must both match: "PIC" and "PIC|X" agree in the
  // first, while "pic" and "PIC" differ because case counts.
  EXPECT_TRUE(pixvert::is_duplicate_entry(entry("A", "One", 3), entry("B", "Two", 3)));
  EXPECT_FALSE(pixvert::is_duplicate_entry(entry("PIC", "Pictor", 0), entry("PIC|PICT", "SoftImage", 0)));
  EXPECT_TRUE(pixvert::is_duplicate_entry(entry("PIC", "Same", 0), entry("PIC|X", "Same", 0)));
  EXPECT_FALSE(pixvert::is_duplicate_entry(entry("pic", "Same", 0), entry("PIC", "Same", 0)));
}

TEST_F(FormatListTest, UnregisteringRemovesTheRows) {
  // The row must be there beforehand, or its absence after unregistering would prove nothing.
  ASSERT_TRUE(row_exists(t::alpha_format().clsid));
  ASSERT_EQ(t::register_library("pixvert_test_formats.so", false), S_OK);
  EXPECT_FALSE(row_exists(t::alpha_format().clsid));
  EXPECT_FALSE(row_exists(t::beta_format().clsid));
  EXPECT_FALSE(row_exists(t::gamma_format().clsid));
  EXPECT_FALSE(row_exists(t::delta_format().clsid));
}

}  // namespace
