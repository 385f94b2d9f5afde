// The library's classes, in one table. The table makes the module's class entries, so it is what
// the server's class objects, its registration and the classes' start-up and shut-down run from;
// tools and tests that link the library create its objects through it without the registry. A
// class joins the library by joining the table.
#pragma once

#include <span>
#include <string_view>

#include "foundation/comutils.h"

namespace ctlkit {

struct LibraryClass {
  const char* name;           // the class's name, as panel descriptions give it
  const CLSID* clsid;
  const CLSID* older_clsid;   // the first-generation build's identifier (not registered), or null
  ComUtilsCreateFunction create;
  // Runs, in table order, before the module's first object is made (TRUE) and when the module
  // ends (FALSE); null when the class needs no start-up.
  ComUtilsClassInitFunction class_init;
};

std::span<const LibraryClass> LibraryClasses();
const LibraryClass* FindLibraryClass(std::string_view name);
const LibraryClass* FindLibraryClass(REFCLSID clsid);

// An object of a class of this module (made through its class entry, so the classes have
// started and the object is counted), else of a registered in-process server.
HRESULT CreateObjectByClass(REFCLSID clsid, REFIID iid, void** out);

}  // namespace ctlkit
