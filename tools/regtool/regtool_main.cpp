// regtool: dumps, sets and deletes registry keys, and loads a text file of keys.
//
//   regtool dump [KEY]                   KEY and everything under it (default: all three roots)
//   regtool set KEY NAME TYPE [DATA...]  NAME "@" is the default value; TYPE is sz, expand_sz,
//                                        multi_sz (one DATA per string), dword or binary (hex)
//   regtool delete KEY [NAME]            the key with all its subkeys, or only the value NAME
//   regtool load FILE                    applies a key file (see reg_text.h); nothing is applied
//                                        when a line is bad
//
// Exit status: 0 done, 1 wrong arguments, 2 the registry or the file refused.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "norv/registry_key.h"
#include "reg_text.h"

using norv::regtool::Operation;
using norv::regtool::Value;

namespace {

// These are the exit statuses of the process, returned unchanged through main.
constexpr int kUsage = 1;
constexpr int kFailed = 2;

int usage() {
  std::cerr << "usage: regtool dump [KEY] | set KEY NAME TYPE [DATA...] | delete KEY [NAME] | load FILE\n";
  return kUsage;
}

// Errors go to stderr, which keeps them out of a dump redirected to a file.
int report(const std::string& what, LONG status) {
  std::cerr << "regtool: " << what << ": error " << status << "\n";
  return kFailed;
}

// Opens (or, with `create`, creates) the key a full path such as "HKEY_LOCAL_MACHINE\\Software" names.
LONG open_key(norv::RegistryKey& key, const std::string& path, bool create) {
  std::string_view rest;
  HKEY root = norv::regtool::split_root(path, rest);
  // An unknown root becomes an ordinary registry status, so callers handle it like any failed
  // open.
  if (!root) return ERROR_BAD_PATHNAME;
  // rest is a view without a terminator of its own, so it is copied to give the API a C string.
  const std::string sub(rest);
  return create ? key.Create(root, sub.c_str(), KEY_ALL_ACCESS) : key.Open(root, sub.c_str(), KEY_ALL_ACCESS);
}

// Collects the names before the caller acts on any of them. delete_tree depends on this: removing
// a subkey during an enumeration by index would shift the later ones and skip some.
std::vector<std::string> subkey_names(HKEY key) {
  std::vector<std::string> names;
  // Registry key names have at most 255 characters, which leaves room for the NUL.
  char name[256];
  for (DWORD i = 0; RegEnumKeyA(key, i, name, sizeof name) == ERROR_SUCCESS; ++i) names.emplace_back(name);
  return names;
}

// Writes the key's own values first, then a blank line, then each subkey as a block of its own, so
// a value always stands under its key line. The path is printed as the caller spelled it, and
// subkeys extend that spelling. On a failure, what was already written stays in out.
LONG dump(const std::string& path, std::ostream& out) {
  norv::RegistryKey key;
  if (LONG status = open_key(key, path, false); status != ERROR_SUCCESS) return status;
  out << "[" << path << "]\n";
  DWORD max_name = 0, max_data = 0;
  RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &max_name, &max_data,
                   nullptr, nullptr);
  // The reported longest name does not count the terminating NUL, hence the extra character.
  std::vector<char> name(max_name + 1);
  for (DWORD i = 0;; ++i) {
    Value value;
    value.data.resize(max_data);
    // Both sizes are in-out: they pass in the capacity and come back as the actual length, so they
    // must be set again for every value.
    DWORD name_chars = static_cast<DWORD>(name.size()), size = max_data;
    LONG status = RegEnumValueA(key.get(), i, name.data(), &name_chars, nullptr, &value.type, value.data.data(), &size);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) return status;
    value.name.assign(name.data(), name_chars);
    // Cuts the buffer from the largest size in the key to this value's size; otherwise
    // format_value would print the padding as data.
    value.data.resize(size);
    out << norv::regtool::format_value(value) << "\n";
  }
  out << "\n";
  for (const auto& child : subkey_names(key.get()))
    if (LONG status = dump(path + "\\" + child, out); status != ERROR_SUCCESS) return status;
  return ERROR_SUCCESS;
}

// Deletes the key's subkeys depth first, then the key.
LONG delete_tree(const std::string& path) {
  {
    // The enclosing block ends the life of this key object before RegDeleteKeyA is called on the
    // same path.
    norv::RegistryKey key;
    // A missing key returns its status from here, before anything is deleted. If a subkey fails
    // later, those deleted before it stay deleted.
    if (LONG status = open_key(key, path, false); status != ERROR_SUCCESS) return status;
    for (const auto& child : subkey_names(key.get()))
      if (LONG status = delete_tree(path + "\\" + child); status != ERROR_SUCCESS) return status;
  }
  std::string_view rest;
  // root cannot be null here, because open_key has already resolved the same path.
  HKEY root = norv::regtool::split_root(path, rest);
  // RegDeleteKeyA refuses a key that still has subkeys, which is why the children go first.
  return RegDeleteKeyA(root, std::string(rest).c_str());
}

// Opens with create set, so setting a value also makes a missing key. delete_value does not, and
// reports the missing key instead.
LONG set_value(const std::string& path, const Value& value) {
  norv::RegistryKey key;
  if (LONG status = open_key(key, path, true); status != ERROR_SUCCESS) return status;
  return RegSetValueExA(key.get(), value.name.c_str(), 0, value.type, value.data.data(),
                        static_cast<DWORD>(value.data.size()));
}

LONG delete_value(const std::string& path, const std::string& name) {
  norv::RegistryKey key;
  if (LONG status = open_key(key, path, false); status != ERROR_SUCCESS) return status;
  return RegDeleteValueA(key.get(), name.c_str());
}

// Looser than the hex of a key file: commas and spaces are dropped first, so "01,02,ff" and
// "0102ff" give the same three bytes. Bytes are appended to out, which lets several DATA arguments
// build one value.
bool parse_hex_bytes(const std::string& text, std::vector<BYTE>& out) {
  std::string digits;
  for (char c : text)
    if (c != ',' && c != ' ') digits += c;
  // Digits are taken in pairs, so an odd count would leave half a byte.
  if (digits.size() % 2) return false;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    char* end = nullptr;
    std::string pair = digits.substr(i, 2);
    long byte = std::strtol(pair.c_str(), &end, 16);
    if (*end) return false;
    out.push_back(static_cast<BYTE>(byte));
  }
  return true;
}

// Builds the value of `set` from its type and data arguments.
bool value_from_arguments(const std::string& name, const std::string& type, const std::vector<std::string>& data,
                          Value& value) {
  value.name = name == "@" ? "" : name;
  // Appends the text with its NUL instead of replacing the data, so multi_sz can call it once per
  // string.
  auto text_bytes = [&](const std::string& text) {
    value.data.insert(value.data.end(), text.begin(), text.end());
    value.data.push_back(0);
  };
  if (type == "sz" || type == "expand_sz") {
    if (data.size() != 1) return false;
    value.type = type == "sz" ? REG_SZ : REG_EXPAND_SZ;
    text_bytes(data[0]);
  } else if (type == "multi_sz") {
    value.type = REG_MULTI_SZ;
    for (const auto& item : data) text_bytes(item);
    // An extra NUL ends the list: "one" "two" is stored as 6f 6e 65 00 74 77 6f 00 00. With no
    // DATA, this single NUL is the whole value.
    value.data.push_back(0);
  } else if (type == "dword") {
    if (data.size() != 1) return false;
    char* end = nullptr;
    // Base 0 takes the base from the prefix: "32" and "0x20" are both 32, and "040" is octal for
    // the same number. For "12z" end stops at the z and the value is refused.
    unsigned long number = std::strtoul(data[0].c_str(), &end, 0);
    if (*end || data[0].empty() || number > 0xFFFFFFFFul) return false;
    value.type = REG_DWORD;
    for (int shift = 0; shift < 32; shift += 8) value.data.push_back(static_cast<BYTE>(number >> shift));
  } else if (type == "binary") {
    value.type = REG_BINARY;
    for (const auto& item : data)
      if (!parse_hex_bytes(item, value.data)) return false;
  } else {
    return false;
  }
  return true;
}

int load(const std::string& file) {
  // Binary mode passes the bytes through unchanged; the parser strips the '\r' of CRLF lines
  // itself.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::cerr << "regtool: cannot read " << file << "\n";
    return kFailed;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<Operation> operations;
  norv::regtool::ParseError error;
  // The whole file is parsed before the first operation runs. The operations own their strings, so
  // they outlive the temporary that text.str() returns.
  if (!norv::regtool::parse_reg_text(text.str(), operations, error)) {
    std::cerr << "regtool: " << file << ": line " << error.line << ": " << error.message << "\n";
    return kFailed;
  }
  // Applied in file order, stopping at the first failure; operations already applied are not
  // undone.
  for (const auto& op : operations) {
    LONG status = ERROR_SUCCESS;
    switch (op.kind) {
      case Operation::Kind::create_key: {
        norv::RegistryKey key;
        status = open_key(key, op.key, true);
        break;
      }
      case Operation::Kind::delete_key:
        status = delete_tree(op.key);
        // A file describes the wanted end state, so a key that is absent already counts as
        // success. The delete command reports the same status as an error.
        if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;  // already gone
        break;
      case Operation::Kind::set_value: status = set_value(op.key, op.value); break;
      case Operation::Kind::delete_value:
        status = delete_value(op.key, op.value.name);
        if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
        break;
    }
    if (status != ERROR_SUCCESS) return report(op.key, status);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  const std::string& command = args[0];
  if (command == "dump" && args.size() <= 2) {
    // The header makes the output a key file that load accepts.
    std::cout << "REGEDIT4\n\n";
    std::vector<std::string> keys = args.size() == 2 ? std::vector<std::string>{args[1]}
                                                     : std::vector<std::string>{"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                                                                "HKEY_LOCAL_MACHINE"};
    for (const auto& key : keys)
      if (LONG status = dump(key, std::cout); status != ERROR_SUCCESS) return report(key, status);
    return 0;
  }
  if (command == "set" && args.size() >= 4) {
    Value value;
    // DATA may be empty here: multi_sz and binary accept that, while sz, expand_sz and dword need
    // exactly one argument. A bad type or bad data exits with 1 before the registry is touched.
    if (!value_from_arguments(args[2], args[3], {args.begin() + 4, args.end()}, value)) return usage();
    if (LONG status = set_value(args[1], value); status != ERROR_SUCCESS) return report(args[1], status);
    return 0;
  }
  if (command == "delete" && (args.size() == 2 || args.size() == 3)) {
    // "@" is translated here as well, because value_from_arguments runs for set alone.
    LONG status = args.size() == 2 ? delete_tree(args[1]) : delete_value(args[1], args[2] == "@" ? "" : args[2]);
    return status == ERROR_SUCCESS ? 0 : report(args[1], status);
  }
  if (command == "load" && args.size() == 2) return load(args[1]);
  return usage();
}
