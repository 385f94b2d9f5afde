// The sink an object gives the controls inside it: a separate object with its own reference
// count, so a control that releases it late (or outlives its owner) neither frees the owner twice
// nor calls it after it went; the owner clears its back-pointer when it ends. It is the library's
// base sink; the name stays for the sinks that say which interface they mean to answer.
#pragma once

#include "ctlkit/notify_sink.h"

namespace ctlkit {

template <class Interface>
using OwnedSink = NorvNotifySink;

}  // namespace ctlkit
