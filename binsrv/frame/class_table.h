// binsrv2's class table (the order of registration and of the first match) and the creation of
// its objects (zxr::CreateThenQuery).
#pragma once

#include <span>

#include "win/unknown.h"
#include "zxr/server_frame.h"

namespace binsrv {

// The 17 classes in table order. A class not built into this server yet answers
// CLASS_E_CLASSNOTAVAILABLE when an object of it is asked for.
std::span<const zxr::ClassEntry> class_table();

// Creates an object of binsrv2 without the registry; a class outside the table is asked of COM
// (CoCreateInstance, in-process).
HRESULT CreateObjectByClsid(REFCLSID clsid, REFIID iid, void** out);

}  // namespace binsrv
