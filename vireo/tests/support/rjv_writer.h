#pragma once
// The engine's container writer under the names the tests use.

#include "vireo/rjv_writer.h"

namespace vireo::test {

using rjv::RjvImage;
using rjv::RjvWriter;
using rjv::WriterStorage;
using rjv::WriterStream;

}  // namespace vireo::test
