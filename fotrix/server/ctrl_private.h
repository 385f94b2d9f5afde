// The control's private interface, reached through the objects it lends out. Apart from the
// sinks' header, so that a test asking for it does not see the sinks, whose code lives only in
// the control's library.
#pragma once

#include "win/types.h"
#include "win/unknown.h"

namespace fotrix {

// {E9703EE4-DB39-11CF-B908-0000B4681EAD}: one method taking a 32-bit value, which does nothing.
struct IFotrixCtrlPrivate : IUnknown {
  virtual HRESULT Signal(LONG value) = 0;
};

}  // namespace fotrix
