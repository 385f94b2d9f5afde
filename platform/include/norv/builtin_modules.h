// The built-in system modules: DDRAW, DSOUND, DINPUT, MAPI32, TAPI32, VERSION, MSVCRT, KERNEL32,
// USER32, GDI32, SHELL32 and VIDEOSYS (the video product's device services) are not files but tables of exports inside the layer. LoadLibraryA("ddraw.dll") (any case, with
// or without a folder) gives the module, GetProcAddress looks in its table.
//
// Each area adds its exports from a static initialiser:
//   static const norv::builtin::Exports ddraw_exports("DDRAW", {
//       {"DirectDrawCreate", reinterpret_cast<FARPROC>(&DirectDrawCreate)}});
// Tests hide exports one by one to exercise the paths where a function is missing.
#pragma once

#include <initializer_list>
#include <string_view>

#include <string>

#include "win/guid.h"
#include "win/types.h"

namespace norv::builtin {

struct Export {
  const char* name;
  FARPROC proc;
};

// Adds exports to a built-in module (the module must be one of the twelve).
void add_exports(std::string_view module, std::initializer_list<Export> exports);

// A static registrar: adds the exports when constructed.
struct Exports {
  Exports(std::string_view module, std::initializer_list<Export> exports) { add_exports(module, exports); }
};

// Whether a built-in module that stands for an optional part of the system can be loaded now
// (a module without a rule always can). LoadLibraryA of an absent one fails with
// ERROR_MOD_NOT_FOUND; one already loaded stays usable.
void set_presence(std::string_view module, bool (*present)());
struct Presence {
  Presence(std::string_view module, bool (*present)()) { set_presence(module, present); }
};

// Classes that a built-in module serves (through its DllGetClassObject export): creation by class
// identifier finds them when the registry names no library for them, as the system's own
// registration would.
void add_classes(std::string_view module, std::initializer_list<CLSID> classes);
struct Classes {
  Classes(std::string_view module, std::initializer_list<CLSID> classes) { add_classes(module, classes); }
};
// The file name of the built-in module serving a class ("DSOUND.DLL"), or empty.
std::string module_of_class(const CLSID& clsid);

// Makes GetProcAddress fail (ERROR_PROC_NOT_FOUND) for one export, or succeed again.
void set_export_hidden(std::string_view module, std::string_view name, bool hidden);
// Shows every hidden export again.
void show_all_exports();

}  // namespace norv::builtin
