#pragma once
// The engine's span program writer under the names the tests use.

#include "vireo/span_program_writer.h"

namespace vireo::test {

using fx::SpanEncoder;
using fx::SpanRow;

}  // namespace vireo::test
