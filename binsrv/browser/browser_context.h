// What a browser folder and its items ask of the control that owns them.
#pragma once

#include "binsrv/bin_browser.h"

namespace binsrv {

class BrowserContext {
 public:
  virtual IBinControlEvents* Receiver() = 0;
  virtual DWORD Options() const = 0;
  // The eight class pictures (image, folder, unknown, link, music, audio, rjv, show).
  virtual const BinImageDescriptor* ClassPictures() const = 0;
  // Milliseconds of the layer's clock since the control was made.
  virtual DWORD Now() const = 0;
  virtual IBinAskHost* AskHost() = 0;
  virtual IBinViewHost* ViewHost() = 0;

 protected:
  ~BrowserContext() = default;
};

}  // namespace binsrv
