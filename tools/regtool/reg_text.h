// The text form of registry keys that regtool dumps and loads: the REGEDIT4 layout.
//
//   REGEDIT4
//
//   [HKEY_CLASSES_ROOT\CLSID\{C5006001-AB3B-11CE-8468-0000B468276B}\InprocServer32]
//   @="C:\\opt\\norv\\pixvert2.so"
//   "ThreadingModel"="Both"
//   "Count"=dword:0000000a
//   "Bytes"=hex:01,02,ff
//   "Path"=hex(2):25,54,45,4d,50,25,00
//   "Old"=-
//
//   [-HKEY_CURRENT_USER\Software\Gone]
//
// Text values are REG_SZ with their terminating NUL; hex(N) gives any other type byte for byte.
// A line ending in '\' continues on the next. Lines starting with ';' are comments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win/registry.h"

namespace norv::regtool {

struct Value {
  std::string name;  // empty: the default value
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

struct Operation {
  enum class Kind { create_key, delete_key, set_value, delete_value };
  Kind kind = Kind::create_key;
  std::string key;  // full path with its root, as written ("HKEY_CURRENT_USER\Software")
  Value value;
};

struct ParseError {
  int line = 0;
  std::string message;
};

// Parses a whole file; on the first bad line returns false and describes it.
bool parse_reg_text(std::string_view text, std::vector<Operation>& operations, ParseError& error);

// The value's line ("name"=data) in the form the parser reads back to the same bytes.
std::string format_value(const Value& value);

// The root key of a path ("HKEY_CLASSES_ROOT" or "HKCR", ...), with the rest of the path after
// the first separator. Null when the root is not one of the three.
HKEY split_root(std::string_view path, std::string_view& rest);

}  // namespace norv::regtool
