// The utility object: MMX support, colour-depth names and numbered file sequences.
#pragma once

#include "pixvert/ids.h"
#include "pixvert/options.h"
#include "win/unknown.h"

// One entry of the colour-depth table: a depth flag and its display name.
struct ColourDepthEntry {
  LONG flag;
  const char* name;
};

struct IPixvertUtility : IUnknown {
  virtual HRESULT HasMmx(LONG* flag) = 0;
  virtual HRESULT FindFiles(const char* name, LONG* count) = 0;
  virtual HRESULT GetFileCount(LONG* count) = 0;
  virtual HRESULT GetFileName(LONG index, const char** path) = 0;
  virtual HRESULT SetExtraBlock(SequenceOptions* block) = 0;
  virtual HRESULT GetDepthNames(const ColourDepthEntry** table, LONG* count, LONG* longest) = 0;
};
