// The movie interface of the multi-frame translators: whole movies copied, recompressed and
// given a sound track, beside the picture interface that loads and saves single frames.
#pragma once

#include "pixvert/image.h"

struct IPixvertMovie : IUnknown {
  virtual HRESULT Reserved3() = 0;
  // Copies the movie `source` into a new movie `destination`.
  virtual HRESULT CopyMovie(const char* destination, const char* source) = 0;
  // Recompresses `source` into `destination`, as WriteMovieEx without sound.
  virtual HRESULT WriteMovie(const char* destination, const char* source, IFotrixProgress* progress) = 0;
  // Recompresses `source` into `destination` and, with `sound` given, adds that WAVE file as the
  // movie's sound track.
  virtual HRESULT WriteMovieEx(const char* destination, const char* source, const char* sound,
                               IFotrixProgress* progress) = 0;
};
