// Registry conformance: names, enumeration order, the NT delete rule, value types and sizes,
// error codes, several processes at once, a database that opening does not write and whose log
// of changes stays short, a start that waits for no other process's writing, and a damaged
// database.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "norv/registry_key.h"
#include "norv/registry_subkeys.h"
#include "norv/settings.h"
#include "norv/test_support.h"
#include "win/registry.h"

namespace {

// A key under HKEY_CURRENT_USER, closed at the end of the test.
class Key {
 public:
  // A failed create is recorded without stopping the test, because gtest's fatal assertions return
  // from the enclosing function and so cannot stand in a constructor. The create call makes the
  // missing levels of the path too, so "Tree\\Branch\\Leaf" needs no earlier calls.
  explicit Key(const char* path, HKEY root = HKEY_CURRENT_USER) {
    EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &key_, nullptr),
              ERROR_SUCCESS)
        << path;
  }
  // Closes the handle only; the key itself stays in the registry. A test can therefore create a
  // key in a block of its own, as in `{ Key leaf(...); }`, and find it afterwards with no handle
  // open on it.
  ~Key() { RegCloseKey(key_); }
  // A copy would close the same handle a second time, so each object is the one owner of its
  // handle.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // Lets a Key stand wherever a registry call takes an HKEY. Ownership stays here, so the handle
  // given out must not be closed by the caller or used after the Key has gone.
  operator HKEY() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Collects the names by asking for index 0, 1, 2 and so on until the call reports that there are
// no more. The order of the result is the registry's enumeration order, which the tests compare
// directly.
std::vector<std::string> subkeys(HKEY key) {
  std::vector<std::string> names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    // The call takes the room in the buffer and gives back the length of the name, so the count
    // must be set again on each pass; otherwise a short name would shrink the room for the next
    // one.
    DWORD chars = sizeof name;
    LONG status = RegEnumKeyExA(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    EXPECT_EQ(status, ERROR_SUCCESS);
    // Without this the loop would go on for ever, as a lasting error does not turn into
    // ERROR_NO_MORE_ITEMS.
    if (status != ERROR_SUCCESS) break;
    // The length given back leaves out the closing NUL: 4 for "Norv".
    EXPECT_EQ(chars, std::strlen(name));
    names.emplace_back(name);
  }
  return names;
}

// The same walk over a key's values. Any status but success ends it, and that status must be
// ERROR_NO_MORE_ITEMS. Types and data are not asked for, and a default value appears under an
// empty name.
std::vector<std::string> value_names(HKEY key) {
  std::vector<std::string> names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD chars = sizeof name;
    LONG status = RegEnumValueA(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) {
      EXPECT_EQ(status, ERROR_NO_MORE_ITEMS);
      break;
    }
    names.emplace_back(name);
  }
  return names;
}

// The stored size counts the closing NUL, so "x" takes 2 bytes. A null name sets the key's default
// value. The status goes back to the caller, because several tests expect a particular failure.
LONG set_string(HKEY key, const char* name, const char* text) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        static_cast<DWORD>(std::strlen(text) + 1));
}

// Creates a key and a value, then reaches both through other spellings. A key keeps the spelling
// it was created with, while a value takes the spelling of its latest write.
TEST(Registry, NamesAreCaseInsensitiveAndKeepTheirFirstSpelling) {
  HKEY created = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Pixvert", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &created, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  ASSERT_EQ(set_string(created, "Panel", "a"), ERROR_SUCCESS);
  ASSERT_EQ(set_string(created, "PANEL", "b"), ERROR_SUCCESS);  // the same value

  HKEY opened = nullptr;
  // Creating a key whose path differs only in case must open the existing one, which the
  // disposition shows; a second key would be reported as new.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\norv\\PIXVERT", 0, nullptr, 0, KEY_READ, nullptr,
                            &opened, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  char text[8] = {};
  DWORD size = sizeof text, type = 0;
  // A third spelling, "panel", finds the value, and the text is the one from the second write. Had
  // the two writes made two values, the list of names below would have two entries.
  ASSERT_EQ(RegQueryValueExA(opened, "panel", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, "b");
  EXPECT_EQ(value_names(opened), std::vector<std::string>{"PANEL"});  // the last writer's spelling
  HKEY software = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software", 0, KEY_READ, &software), ERROR_SUCCESS);
  EXPECT_EQ(subkeys(software), std::vector<std::string>{"Norv"});  // the creator's spelling
  RegCloseKey(software);
  RegCloseKey(opened);
  RegCloseKey(created);
}

// The names are created out of order and in mixed case, so neither creation order nor a plain byte
// comparison gives the expected list. Byte order would put "ALPHA2" before "Alpha", for instance.
TEST(Registry, SubkeysAndValuesEnumerateSortedCaseInsensitively) {
  Key parent("Sorted");
  for (const char* name : {"beta", "Alpha", "_under", "gamma", "ALPHA2", "Zeta", "a"}) {
    // The child's handle closes at the end of each pass while its key stays. The parent gets a
    // value of the same name, so one expected list serves for both subkeys and values.
    Key child((std::string("Sorted\\") + name).c_str());
    ASSERT_EQ(set_string(parent, name, "x"), ERROR_SUCCESS);
  }
  // Upper-case comparison, as NT: '_' (0x5F) sorts after the letters.
  std::vector<std::string> expected{"a", "Alpha", "ALPHA2", "beta", "gamma", "Zeta", "_under"};
  // "Alpha" comes before "ALPHA2" because it is the shorter of two names that agree so far.
  // Folding to lower case instead would put "_under" first, since '_' (0x5F) is below 'a' (0x61).
  EXPECT_EQ(subkeys(parent), expected);
  EXPECT_EQ(value_names(parent), expected);
}

// A key can be deleted only once its subkeys are gone, so the order of these calls matters: the
// branch is refused, the leaf goes, and then the same call on the branch succeeds.
TEST(Registry, KeyWithSubkeysCannotBeDeleted) {
  { Key leaf("Tree\\Branch\\Leaf"); }
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Tree\\Branch"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "tree\\branch\\LEAF"), ERROR_SUCCESS);
  // The leaf was deleted just above under another spelling, so its first spelling must be gone as
  // well.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Tree\\Branch\\Leaf"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Tree\\Branch"), ERROR_SUCCESS);
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Tree\\Branch", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  // The failed open must not leave a handle behind that a caller might then use or close.
  EXPECT_EQ(key, nullptr);
}

// The key is deleted by its path while a handle to it is still open. Calls through that handle
// must say that the key is deleted, which differs from the ERROR_FILE_NOT_FOUND that a missing
// value gives.
TEST(Registry, HandleOfADeletedKeyReportsKeyDeleted) {
  Key doomed("Doomed");
  ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Doomed"), ERROR_SUCCESS);
  EXPECT_EQ(set_string(doomed, "v", "x"), ERROR_KEY_DELETED);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(doomed, "v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
}

// Stores one value of each kind, then reads each back three ways: its size alone, its bytes into a
// buffer with room to spare, and its bytes into a buffer one byte too short.
TEST(Registry, ValueTypesKeepTheirBytesAndSizes) {
  Key key("Types");
  const BYTE dword[4] = {0x78, 0x56, 0x34, 0x12};
  const BYTE binary[5] = {0, 1, 2, 0, 255};
  // The array holds 9 bytes: "one" and "two" with a NUL each make 8, and the compiler adds the
  // last one. `sizeof multi` below therefore covers the whole list with its end.
  const char multi[] = "one\0two\0";  // two strings and the closing NUL
  struct Case {
    const char* name;
    DWORD type;
    const BYTE* data;
    DWORD size;
  } cases[] = {
      {"sz", REG_SZ, reinterpret_cast<const BYTE*>("text"), 5},
      {"expand", REG_EXPAND_SZ, reinterpret_cast<const BYTE*>("%TEMP%\\x"), 9},
      {"multi", REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi},
      {"dword", REG_DWORD, dword, 4},
      {"binary", REG_BINARY, binary, 5},
      {"empty", REG_BINARY, nullptr, 0},
      {nullptr, REG_SZ, reinterpret_cast<const BYTE*>("default"), 8},
  };
  // All the values are written before the first is read, so a write that disturbed another value
  // would show in the second loop.
  for (const auto& c : cases) ASSERT_EQ(RegSetValueExA(key, c.name, 0, c.type, c.data, c.size), ERROR_SUCCESS);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(default)");
    // 99 is none of the types stored here, so a call that left the type unset would be noticed.
    DWORD type = 99, size = 0;
    ASSERT_EQ(RegQueryValueExA(key, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);  // size only
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.size);
    // Four bytes more than the value needs, all 0xCC, so that a write past the end changes a byte
    // that can be checked. The empty value still gets a real buffer of 4 bytes.
    std::vector<BYTE> buffer(c.size + 4, 0xCC);
    size = static_cast<DWORD>(buffer.size());
    ASSERT_EQ(RegQueryValueExA(key, c.name, nullptr, nullptr, buffer.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, c.size);
    // The empty value has a null data pointer, which must not be passed to memcmp.
    if (c.size) {
      EXPECT_EQ(std::memcmp(buffer.data(), c.data, c.size), 0);
    }
    EXPECT_EQ(buffer[c.size], 0xCC);  // nothing written past the data
    if (c.size > 0) {
      // One byte too few must fail and still report the full size, so that a caller can get a
      // larger buffer and ask again. The empty value is left out because 0 - 1 would wrap round to
      // a huge size.
      size = c.size - 1;
      EXPECT_EQ(RegQueryValueExA(key, c.name, nullptr, nullptr, buffer.data(), &size), ERROR_MORE_DATA);
      EXPECT_EQ(size, c.size);
    }
  }
  // The empty name and null are the same default value.
  char text[16];
  DWORD size = sizeof text;
  ASSERT_EQ(RegQueryValueExA(key, "", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, "default");
  DWORD values = 0, max_name = 0, max_data = 0;
  ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, &max_name,
                             &max_data, nullptr, nullptr),
            ERROR_SUCCESS);
  // Six named values and the default one, which counts like the others.
  EXPECT_EQ(values, 7u);
  EXPECT_EQ(max_name, 6u);  // "expand", "binary"
  // The longest data is 9 bytes, reached twice: "%TEMP%\\x" is 8 characters and a NUL, and the
  // multi-string list is 9 bytes too.
  EXPECT_EQ(max_data, 9u);
}

// The calls run while the table is being filled, in the order of its rows, and the loop afterwards
// only compares the results. A new row must therefore allow for what the rows above it have done
// to the key and the shared variables.
TEST(Registry, ErrorCodes) {
  Key key("Errors");
  Key child("Errors\\Child");
  HKEY read_only = nullptr;
  // A second handle to the key that `key` holds with full access. What a call may do depends on
  // the rights of the handle it goes through, so this one is refused writes that the other would
  // be allowed.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Errors", 0, KEY_READ, &read_only), ERROR_SUCCESS);
  HKEY out = nullptr;
  DWORD size = 0;
  // Too small for "Child", which needs 6 characters with its NUL. "Child" is also the only subkey,
  // at index 0, so asking for index 1 is already past the end.
  char name[4];
  DWORD chars = sizeof name;
  const BYTE one = 1;
  struct Case {
    const char* what;
    LONG actual;
    LONG expected;
  } cases[] = {
      {"open missing", RegOpenKeyExA(key, "Missing", 0, KEY_READ, &out), ERROR_FILE_NOT_FOUND},
      {"query missing value", RegQueryValueExA(key, "none", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND},
      {"delete missing value", RegDeleteValueA(key, "none"), ERROR_FILE_NOT_FOUND},
      {"delete missing key", RegDeleteKeyA(key, "none"), ERROR_FILE_NOT_FOUND},
      {"write through read-only handle", RegSetValueExA(read_only, "v", 0, REG_BINARY, &one, 1), ERROR_ACCESS_DENIED},
      {"create under read-only handle",
       RegCreateKeyExA(read_only, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr), ERROR_ACCESS_DENIED},
      {"open existing under read-only handle", RegCreateKeyExA(read_only, "Child", 0, nullptr, 0, KEY_READ, nullptr, &out, nullptr),
       ERROR_SUCCESS},
      {"enumerate past the end", RegEnumKeyExA(key, 1, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS},
      {"short name buffer", RegEnumKeyA(key, 0, name, 3), ERROR_MORE_DATA},
      {"leading separator", RegCreateKeyExA(key, "\\x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr),
       ERROR_BAD_PATHNAME},
      {"bad handle", RegCloseKey(reinterpret_cast<HKEY>(0x1230)), ERROR_INVALID_HANDLE},
      {"delete a root", RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED},
      {"data without size", RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(name), nullptr),
       ERROR_INVALID_PARAMETER},
  };
  // A failed comparison does not stop the loop, so one run reports every wrong code along with its
  // row's text.
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
  if (out) RegCloseKey(out);
  EXPECT_EQ(RegCloseKey(read_only), ERROR_SUCCESS);
  // A closed handle is no longer a handle, so closing it again is reported as an error.
  EXPECT_EQ(RegCloseKey(read_only), ERROR_INVALID_HANDLE);
}

// The older calls work on a key's default value alone and name the key by its path. Setting the
// value creates the key if it is missing, as the first call does with ".shw".
TEST(Registry, OlderDefaultValueCalls) {
  // The size passed is 0, yet the whole text is stored: the query below gives back 15 bytes, the
  // 14 characters of "Tellarion.Show" and a NUL.
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".shw", REG_SZ, "Tellarion.Show", 0), ERROR_SUCCESS);
  char text[32];
  LONG size = sizeof text;
  ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".SHW", text, &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, "Tellarion.Show");
  EXPECT_EQ(size, 15);
  // The older call stores text only, so another type is refused even though the key exists.
  EXPECT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".shw", REG_DWORD, "x", 0), ERROR_INVALID_PARAMETER);
  // A key without a default value reads as empty text.
  { Key bare("Bare", HKEY_CLASSES_ROOT); }
  // The query before this one set the size to 15, so the room has to be given again.
  size = sizeof text;
  ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "Bare", text, &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(size, 1);
}

// The older call reads a key's default value in one go, below a key or in it, with the rights
// and errors of opening the key and querying it.
TEST(Registry, OlderDefaultValueQueryAnswersAsOpeningAndQueryingDo) {
  // "a default" is 9 characters and a NUL, which is the size of 10 in the table below.
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Older\\Text", REG_SZ, "a default", 0), ERROR_SUCCESS);
  {
    // This default value is a number, which the older call cannot give back as text and must
    // report as invalid data.
    Key number("Older\\Number", HKEY_CLASSES_ROOT);
    const DWORD seven = 7;
    ASSERT_EQ(RegSetValueExA(number, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seven), sizeof seven),
              ERROR_SUCCESS);
  }
  HKEY no_query = nullptr, older = nullptr;
  // Lets its holder list subkeys but not read values. Through it "Text" can still be read, as that
  // key is opened with rights of its own, while reading the default value of "Older" itself is
  // denied.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Older", 0, KEY_ENUMERATE_SUB_KEYS, &no_query), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Older\\Text", 0, KEY_QUERY_VALUE, &older), ERROR_SUCCESS);
  struct Case {
    const char* what;
    HKEY key;
    const char* sub_key;
    // `room` is the size passed in and `size` the one expected afterwards. A failure leaves it at
    // 32, except for the short buffer: there 4 goes in and the 10 bytes needed come back.
    LONG room;
    LONG expected;
    LONG size;
    const char* text;
  } cases[] = {
      {"below a key", HKEY_CLASSES_ROOT, "Older\\Text", 32, ERROR_SUCCESS, 10, "a default"},
      {"in the key itself", older, nullptr, 32, ERROR_SUCCESS, 10, "a default"},
      {"an empty path is the key itself", older, "", 32, ERROR_SUCCESS, 10, "a default"},
      {"below a key opened without the right to query it", no_query, "Text", 32, ERROR_SUCCESS, 10, "a default"},
      {"in a key opened without the right to query it", no_query, nullptr, 32, ERROR_ACCESS_DENIED, 32, ""},
      {"a missing key", HKEY_CLASSES_ROOT, "Older\\Gone", 32, ERROR_FILE_NOT_FOUND, 32, ""},
      {"a short buffer", HKEY_CLASSES_ROOT, "Older\\Text", 4, ERROR_MORE_DATA, 10, ""},
      {"a value that is not text", HKEY_CLASSES_ROOT, "Older\\Number", 32, ERROR_INVALID_DATA, 32, ""},
      {"a bad path", HKEY_CLASSES_ROOT, "\\Older", 32, ERROR_BAD_PATHNAME, 32, ""},
  };
  for (const auto& c : cases) {
    char text[32] = "";
    LONG size = c.room;
    EXPECT_EQ(RegQueryValueA(c.key, c.sub_key, text, &size), c.expected) << c.what;
    EXPECT_EQ(size, c.size) << c.what;
    // On failure the contents of the buffer are not checked, so the empty texts in the failing
    // rows stand for nothing.
    if (c.expected == ERROR_SUCCESS) {
      EXPECT_STREQ(text, c.text) << c.what;
    }
  }
  EXPECT_EQ(RegCloseKey(no_query), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(older), ERROR_SUCCESS);
}

// Checks the counts that a caller uses to size its buffers before it enumerates a key.
TEST(Registry, KeyInfoCountsSubkeysAndLongestName) {
  Key key("Info");
  { Key a("Info\\abc"); }
  { Key b("Info\\abcdefg"); }
  DWORD sub_keys = 0, longest = 0;
  FILETIME written{};
  ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &sub_keys, &longest, nullptr, nullptr, nullptr,
                             nullptr, nullptr, &written),
            ERROR_SUCCESS);
  EXPECT_EQ(sub_keys, 2u);
  // The longest name is "abcdefg", counted without its NUL, so a buffer for it needs one more.
  EXPECT_EQ(longest, 7u);
  EXPECT_GT(written.dwHighDateTime, 0x01D00000u);  // after 2014
  EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
}

// One call reads all the subkeys of a key along with their values. Its result is compared with
// what the separate enumeration calls give, so the two ways of reading cannot drift apart
// unnoticed.
TEST(Registry, SubkeysWithValuesComeInEnumerationOrderAsTheSeparateCallsGiveThem) {
  Key list("Software\\NorvTest\\List");
  // Created in the order beta, ALPHA, gamma, so a result in creation order would fail. In
  // enumeration order ALPHA is index 0, beta 1 and gamma 2, which the checks below rely on.
  Key second("Software\\NorvTest\\List\\beta");
  Key first("Software\\NorvTest\\List\\ALPHA");
  Key third("Software\\NorvTest\\List\\gamma");
  Key below("Software\\NorvTest\\List\\beta\\below");  // a grandchild is not a subkey of the list
  const DWORD number = 7;
  ASSERT_EQ(RegSetValueExA(second, "Zed", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number),
            ERROR_SUCCESS);
  ASSERT_EQ(set_string(second, "ext", "ABC"), ERROR_SUCCESS);
  ASSERT_EQ(set_string(second, nullptr, "default"), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(third, "Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  // A value of the list key itself, which must not turn up among the values of its subkeys.
  ASSERT_EQ(set_string(list, "Own", "not a subkey's"), ERROR_SUCCESS);

  std::vector<norv::RegistrySubkey> read;
  ASSERT_EQ(norv::RegistrySubkeysWithValues(list, read), ERROR_SUCCESS);
  std::vector<std::string> names;
  for (const norv::RegistrySubkey& key : read) names.push_back(key.name);
  EXPECT_EQ(names, subkeys(list));
  ASSERT_EQ(read.size(), 3u);
  // ALPHA has no values yet and must be listed all the same, with an empty set of values.
  EXPECT_TRUE(read[0].values.empty());
  std::vector<std::string> beta;
  for (const norv::RegistryValue& value : read[1].values) beta.push_back(value.name);
  // The values come in enumeration order as well: the default value with its empty name, then
  // "ext", then "Zed", although they were written the other way round.
  EXPECT_EQ(beta, value_names(second));
  // Find ignores case, as the registry does: the value was written as "Zed".
  const norv::RegistryValue* zed = read[1].Find("ZED");
  ASSERT_NE(zed, nullptr);
  EXPECT_EQ(zed->type, DWORD(REG_DWORD));
  const auto* bytes = reinterpret_cast<const BYTE*>(&number);
  EXPECT_EQ(zed->data, std::vector<BYTE>(bytes, bytes + sizeof number));
  ASSERT_NE(read[1].Find("Ext"), nullptr);
  // Text keeps its closing NUL in the data, so "ABC" is 4 bytes.
  EXPECT_EQ(read[1].Find("Ext")->data, (std::vector<BYTE>{'A', 'B', 'C', 0}));
  // The default value was set with a null name and is found under the empty one.
  EXPECT_NE(read[1].Find(""), nullptr);
  EXPECT_EQ(read[1].Find("Missing"), nullptr);
  // A value with no data still counts as a value; it has its type and an empty vector.
  ASSERT_EQ(read[2].values.size(), 1u);
  EXPECT_EQ(read[2].values[0].type, DWORD(REG_BINARY));
  EXPECT_TRUE(read[2].values[0].data.empty());

  // A change made after a read is in the next one.
  ASSERT_EQ(set_string(first, "Late", "x"), ERROR_SUCCESS);
  // The same vector is passed again and must be replaced, not added to: the size stays 3 and does
  // not become 6.
  ASSERT_EQ(norv::RegistrySubkeysWithValues(list, read), ERROR_SUCCESS);
  ASSERT_EQ(read.size(), 3u);
  EXPECT_NE(read[0].Find("late"), nullptr);

  // The key's handle must allow listing its subkeys, and be a handle.
  HKEY valuesOnly = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\NorvTest\\List", 0, KEY_QUERY_VALUE, &valuesOnly),
            ERROR_SUCCESS);
  EXPECT_EQ(norv::RegistrySubkeysWithValues(valuesOnly, read), ERROR_ACCESS_DENIED);
  // The vector still held the three subkeys of the last read. A failure empties it, so a caller
  // cannot take old entries for the answer.
  EXPECT_TRUE(read.empty());
  RegCloseKey(valuesOnly);
  EXPECT_EQ(norv::RegistrySubkeysWithValues(reinterpret_cast<HKEY>(0x1230), read),
            ERROR_INVALID_HANDLE);
}

// Two processes write values and subkeys into one key at the same time. Every write must succeed
// and nothing may be lost, so the parent checks both exit codes first and then counts what is
// there.
TEST(Registry, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kValues = 150;
  // Runs in a child and does not return. It leaves by _exit, which skips the exit handlers copied
  // from the parent, and its exit code tells which step failed: 1 for opening the shared key, 2
  // for a value, 3 for a subkey.
  auto writer = [](char tag) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      _exit(1);
    for (int i = 0; i < kValues; ++i) {
      // Names run from "a0" to "a149" in one process and "b0" to "b149" in the other. They do not
      // overlap, so the totals can be worked out exactly.
      std::string name(1, tag);
      name += std::to_string(i);
      DWORD data = static_cast<DWORD>(i);
      if (RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&data), 4) != ERROR_SUCCESS)
        _exit(2);
      HKEY sub = nullptr;  // keys too, in the same parent
      if (RegCreateKeyExA(key, name.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &sub, nullptr) != ERROR_SUCCESS)
        _exit(3);
      RegCloseKey(sub);
    }
    _exit(0);
  };
  // Neither child inherits an open database: this process has not touched the registry yet.
  pid_t first = fork();
  // The first child exits inside the call, so it does not reach the second fork.
  if (first == 0) writer('a');
  pid_t second = fork();
  if (second == 0) writer('b');
  for (pid_t child : {first, second}) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code, so this has to hold before the code is looked
    // at.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  HKEY key = nullptr;
  // The parent opens the registry only now, after both children have ended, so the counts are
  // final.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Shared", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD sub_keys = 0, values = 0;
  ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &sub_keys, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // Two processes with 150 names each make 300 subkeys, and the same number of values.
  EXPECT_EQ(sub_keys, 2u * kValues);
  EXPECT_EQ(values, 2u * kValues);
  RegCloseKey(key);
}

// Runs `work` in a child process, which opens the registry afresh as a program's start does.
template <class Work>
bool InChild(Work work) {
  pid_t child = fork();
  // The answer travels as the exit code. _exit runs no exit handlers, so the child ends without
  // the work a program does at its normal end; the test of programs that die depends on this.
  if (child == 0) _exit(work() ? 0 : 1);
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Reads the whole file unchanged. A file that cannot be opened gives an empty string, so a caller
// that cares must check that it exists.
std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every program's start opens the registry and reads its whole log of changes: many changes
// over time keep that log short, and a start that changes nothing adds nothing to it.
TEST(Registry, OpeningWritesNothingAndTheLogOfChangesStaysShort) {
  // Neither child inherits an open database: this process has not touched the registry yet.
  ASSERT_TRUE(InChild([] {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Busy", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      return false;
    // Each value takes 201 bytes with its NUL, and each is written by a call of its own, so the
    // log gets 2000 separate changes.
    const std::string text(200, 'x');
    for (int i = 0; i < 2000; ++i) {
      std::string name = "v";
      name += std::to_string(i);
      if (set_string(key, name.c_str(), text.c_str()) != ERROR_SUCCESS) return false;
    }
    return RegCloseKey(key) == ERROR_SUCCESS;
  }));
  // SQLite keeps its write-ahead log beside the database under the same name with "-wal" added.
  const auto log = norv::settings::root() / "registry.db-wal";
  ASSERT_TRUE(std::filesystem::exists(log));
  // A page of 4096 bytes and its 24-byte frame header make 4120, so the limit is 527,360 bytes.
  // With at least one page logged for each of the 2000 changes, a log that was not reused would
  // pass 8 million bytes.
  EXPECT_LE(std::filesystem::file_size(log), 128u * 4120u);  // pages with their frame headers
  // The bytes are kept, not just the size, so that a start which rewrites part of the log in place
  // is noticed too.
  const std::string before = FileBytes(log);
  for (int start = 0; start < 5; ++start)
    ASSERT_TRUE(InChild([] {
      // Reads the last value written, so the start has to see the end of the log and not only what
      // has reached the database.
      HKEY key = nullptr;
      char text[256];
      DWORD size = sizeof text;
      return RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Busy", 0, KEY_READ, &key) == ERROR_SUCCESS &&
             RegQueryValueExA(key, "v1999", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS &&
             size == 201 && RegCloseKey(key) == ERROR_SUCCESS;
    }));
  // Compared as a plain condition, so that a failure does not print two copies of a log that may
  // be half a million bytes long.
  EXPECT_TRUE(FileBytes(log) == before);
}

// A program that ends normally copies its changes into the database, so that the next start has
// no log to replay; one that dies leaves its log, which the next start replays.
// A program's start only reads the registry once it has been set up: it does not wait while
// another process holds the registry's write lock (an installer registering its servers, here
// held for longer than the registry's own wait for it).
TEST(Registry, AStartDoesNotWaitForAnotherProcesssWriting) {
  // What a program's start does with the registry: open a key for reading and close it. The test
  // creates no "Software" key, so setting the registry up has to provide it.
  auto start = [] {
    HKEY key = nullptr;
    const bool read_it = RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key) == ERROR_SUCCESS;
    return read_it && RegCloseKey(key) == ERROR_SUCCESS;
  };
  ASSERT_TRUE(InChild(start));  // the first start sets the registry up
  // The writer is a process of its own: a database connection must not be carried across a fork.
  int ready[2];
  // The pipe carries one byte from the writer once it has tried for the lock. Without it the start
  // could run before the lock is held, and the test would pass without testing anything.
  ASSERT_EQ(pipe(ready), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    sqlite3* db = nullptr;
    // BEGIN IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first write.
    // The file is opened through SQLite itself, without the registry's own code.
    const bool holding = sqlite3_open((norv::settings::root() / "registry.db").c_str(), &db) == SQLITE_OK &&
                         sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    const char said = holding ? 'y' : 'n';
    // The answer is sent when the lock was not obtained as well, so the parent's read returns
    // either way.
    if (write(ready[1], &said, 1) != 1 || !holding) _exit(1);
    pause();  // holds the write lock until it is killed
    _exit(0);
  }
  ASSERT_GT(writer, 0);
  char said = 0;
  ASSERT_EQ(read(ready[0], &said, 1), 1);
  close(ready[0]);
  close(ready[1]);
  // No start is tried if the writer has no lock. The -1 then skips the waiting and killing below,
  // which ask for a child above 0.
  const pid_t child = said == 'y' ? fork() : -1;
  if (child == 0) _exit(start() ? 0 : 1);
  int status = 0;
  pid_t ended = 0;
  // The registry waits 30 s for a write lock; a start that only reads ends long before this.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  // Polls without blocking so that the deadline can end the wait. `ended` stays 0 while the child
  // runs and becomes its process id once it has finished.
  while (child > 0 && (ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (child > 0 && ended == 0) {
    // A start that is still waiting at the deadline is killed and then collected, so it does not
    // outlive the test. `ended` stays 0, which the check below reports.
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  // The writer sleeps until it is killed, so this comes before the final checks; a fatal one of
  // them would return and leave it running with the lock held.
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  ASSERT_EQ(said, 'y') << "the writer could not take the write lock";
  ASSERT_EQ(ended, child) << "the start waited for the other process's write lock";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(Registry, AProgramThatEndsLeavesNoLogAndOneThatDiesLeavesItsChangesInTheLog) {
  const auto log = norv::settings::root() / "registry.db-wal";
  // A missing log and an empty one both count as 0, since neither leaves the next start anything
  // to replay.
  auto log_size = [&] { return std::filesystem::exists(log) ? std::filesystem::file_size(log) : 0u; };
  // A separate program does this write because it ends in the normal way, which the children of
  // InChild do not.
  ASSERT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "regtool").string(), "set",
                                  "HKEY_CURRENT_USER\\Software\\Ended", "name", "sz", "kept"}),
            0);
  EXPECT_EQ(log_size(), 0u);
  // The temporary Key lives until the end of the full expression, so its handle is open while the
  // value is set. The child then leaves by _exit and stands for a program that dies.
  ASSERT_TRUE(InChild([] { return set_string(Key("Software\\Died"), "name", "logged") == ERROR_SUCCESS; }));
  EXPECT_GT(log_size(), 0u);
  // A fresh process must find both values: "kept", which is in the database, and "logged", which
  // is still in the log alone.
  ASSERT_TRUE(InChild([] {
    // Gives an empty string when the key or the value cannot be read, which matches neither
    // expected text.
    auto read = [](const char* path) {
      HKEY key = nullptr;
      char text[16] = {};
      DWORD size = sizeof text;
      const bool found = RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) == ERROR_SUCCESS &&
                         RegQueryValueExA(key, "name", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) ==
                             ERROR_SUCCESS;
      if (key != nullptr) RegCloseKey(key);
      return found ? std::string(text) : std::string();
    };
    return read("Software\\Ended") == "kept" && read("Software\\Died") == "logged";
  }));
}

// The damaged file must be kept under another name with its contents unchanged, the user told
// where it is, and a new database put in its place that works.
TEST(Registry, DamagedDatabaseIsMovedAsideNotEmptied) {
  auto file = norv::settings::root() / "registry.db";
  // 8192 bytes of 'X' lack the header that a SQLite file begins with, so the file cannot be opened
  // as a database.
  const std::string garbage(8192, 'X');
  { std::ofstream(file, std::ios::binary) << garbage; }
  // The capture must begin before the first use of the registry, because that is when the message
  // is written.
  testing::internal::CaptureStderr();
  Key key("AfterDamage");  // first use: finds the damage
  std::string message = testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("damaged"), std::string::npos) << message;
  ASSERT_EQ(set_string(key, "v", "works"), ERROR_SUCCESS);
  int moved = 0;
  for (const auto& entry : std::filesystem::directory_iterator(norv::settings::root())) {
    // Only the beginning of the new name is fixed, so the file is looked for by its prefix.
    if (entry.path().filename().string().starts_with("registry.db.damaged-")) {
      ++moved;
      std::ifstream in(entry.path(), std::ios::binary);
      // The extra parentheses round the first argument keep this from being read as the
      // declaration of a function.
      std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(kept, garbage);
      // The message has to name the very file the old contents went to, or a user could not find
      // them.
      EXPECT_NE(message.find(entry.path().filename().string()), std::string::npos) << message;
    }
  }
  // Exactly one: none would mean that the damaged contents are lost, and two that the fresh
  // database was moved aside as well.
  EXPECT_EQ(moved, 1);
}

TEST(Registry, MissingDatabaseIsCreated) {
  // Guards the test itself: with a database already there, the check at the end would prove
  // nothing.
  ASSERT_FALSE(std::filesystem::exists(norv::settings::root() / "registry.db"));
  Key key("Fresh");
  EXPECT_TRUE(std::filesystem::exists(norv::settings::root() / "registry.db"));
}

}  // namespace

// Reads text through the key-holding class, which returns an optional string. The values cover a
// long text, an empty one, one that is not text, a missing one and two whose stored bytes do not
// end in the usual way.
TEST(Registry, AKeyHolderReadsTextValuesOfAnyLength) {
  Key key("HolderText");
  // Long enough not to fit a small buffer of fixed size, so the whole length has to be read.
  const std::string long_text(700, 'x');
  ASSERT_EQ(set_string(key, "short", "C:\\look.rjv"), ERROR_SUCCESS);
  ASSERT_EQ(set_string(key, "long", long_text.c_str()), ERROR_SUCCESS);
  ASSERT_EQ(set_string(key, "empty", ""), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "expand", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>("%TEMP%\\x"), 9),
            ERROR_SUCCESS);
  const DWORD number = 7;
  ASSERT_EQ(RegSetValueExA(key, "number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);
  // Stored without its closing NUL, and with text after an inner NUL: both end where the text does.
  ASSERT_EQ(RegSetValueExA(key, "unended", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3), ERROR_SUCCESS);
  // The 6 bytes are 'a', 'b', NUL, 'c', 'd' and the literal's own NUL; the result is "ab". The
  // value before it has 3 bytes and no NUL at all and must still give "abc".
  ASSERT_EQ(RegSetValueExA(key, "inner", 0, REG_SZ, reinterpret_cast<const BYTE*>("ab\0cd"), 6), ERROR_SUCCESS);

  norv::RegistryKey holder;
  // Asking before a key is open gives no text and is not an error the caller must guard against.
  EXPECT_EQ(holder.String("short"), std::nullopt) << "a holder with no key open";
  ASSERT_EQ(holder.Open(HKEY_CURRENT_USER, "HolderText", KEY_READ), ERROR_SUCCESS);
  // No text and empty text are different answers: a number or a missing value gives nullopt, while
  // a stored "" gives an empty string. "%TEMP%\\x" comes back as stored, with the variable not
  // expanded.
  const struct {
    const char* name;
    std::optional<std::string> text;
  } cases[] = {
      {"short", "C:\\look.rjv"}, {"long", long_text}, {"empty", ""},    {"expand", "%TEMP%\\x"},
      {"number", std::nullopt},    {"missing", std::nullopt},        {"unended", "abc"}, {"inner", "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(holder.String(c.name), c.text) << c.name;
}
