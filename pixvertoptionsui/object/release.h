// Lets go of a COM reference the holder keeps and forgets it.
#pragma once

namespace pixoptions {

template <class T>
void ReleaseAndClear(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

}  // namespace pixoptions
