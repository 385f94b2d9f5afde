// binsrv2's module-wide state beside the frame's object count: the MMX flag, set by the
// processor test that every call of the module entry runs and never cleared.
#pragma once

namespace binsrv {

// Reads CPUID leaf 1 and sets the flag when the processor reports MMX (EDX bit 23); a
// processor without the leaf leaves it as it is.
void run_processor_test();
bool mmx_flag();

}  // namespace binsrv
