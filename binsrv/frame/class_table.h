// binsrv2's class table (the order of registration and of the first match) and the creation of
// its objects. A class's creator makes one object with reference count 0; creation then runs
// AddRef, QueryInterface and Release, so an object whose interface is refused is gone again.
#pragma once

#include <span>

#include "win/unknown.h"
#include "zxr/server_frame.h"

namespace binsrv {

// The 17 classes in table order. A class not built into this server yet answers
// CLASS_E_CLASSNOTAVAILABLE when an object of it is asked for.
std::span<const zxr::ClassEntry> class_table();

// Makes an object with `make` (null: out of memory) the way the class factory does.
HRESULT create_then_query(IUnknown* (*make)(), REFIID iid, void** out);

// Creates an object of binsrv2 without the registry; a class outside the table is asked of COM
// (CoCreateInstance, in-process).
HRESULT CreateObjectByClsid(REFCLSID clsid, REFIID iid, void** out);

}  // namespace binsrv
