// The full-screen picture view the program opens on a picture: it takes the view's option bits
// and gives them back as the view leaves them. While it runs, the three callbacks fill a 260-byte
// path with the next, the previous and the following (not selected) picture, or an empty text.
#pragma once

#include <functional>

#include "win/types.h"

namespace imageroamer {

using PathCallback = std::function<void(char* path /* 260 bytes */)>;

struct PictureViewCallbacks {
  PathCallback next;
  PathCallback previous;
  PathCallback peek;
};

// `callbacks` is null when the program shows only this picture (started with a file path).
using PictureViewRunner = std::function<DWORD(const char* path, DWORD options, const PictureViewCallbacks* callbacks)>;

DWORD RunPictureView(const char* path, DWORD options, const PictureViewCallbacks* callbacks);

}  // namespace imageroamer
