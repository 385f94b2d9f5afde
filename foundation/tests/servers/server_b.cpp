// Framework test server B: one class, no callbacks but the class init.
#include "probe_class.h"

namespace {
void InitB1(BOOL init, const CLSID*) { LogCallback("init", "B1", init); }
ComUtilsClassEntry s_b1(&CLSID_CuB1, ProbeObject::Create, InitB1, nullptr);
}  // namespace
