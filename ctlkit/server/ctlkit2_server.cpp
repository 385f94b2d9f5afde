// The ctlkit2 in-process server. The framework brings the four entry points; they work on the
// module's class entries, which the library's class table makes.
#include "ctlkit/classes.h"

namespace {

// Reaching the table links it, and with it every class of the library.
[[maybe_unused]] const std::span<const ctlkit::LibraryClass> g_classes = ctlkit::LibraryClasses();

}  // namespace
