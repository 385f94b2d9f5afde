// The look configuration: the XEng.cfg file of key=value lines, read once per process into a
// table that the controls look their keys up in; the process-wide render engine and cursor
// provider that every control shares; and the functions that read or rewrite one key of any
// file in that line format.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ctlkit/render_engine.h"
#include "win/types.h"
#include "win/unknown.h"

// The outside cursor provider the controls ask for their cursors (kind 0: the control cursor,
// 2 the four-way arrow, 3 and 4 the sizing cursors). Init sets the cursor of a kind (also 1
// busy, 7 link) and gives back, when asked, the kind set before.
struct INorvCursors : IUnknown {
  virtual HCURSOR GetCursor(LONG kind) = 0;
  virtual HRESULT Init(LONG kind, LONG* previous) = 0;
};

// The table of one look configuration file, entries in file order.
class LookConfig {
 public:
  LookConfig() = default;
  virtual ~LookConfig() = default;
  LookConfig(const LookConfig&) = delete;
  LookConfig& operator=(const LookConfig&) = delete;

  // Reads a file (S_OK with at least one entry, else E_FAIL and no entries).
  HRESULT Read(const char* path);
  // The same over text already in memory.
  HRESULT Parse(std::string_view text);
  // The value of the first entry whose key matches without regard to case, or null.
  const char* Find(const char* key) const;
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string key;
    std::string value;
  };
  std::vector<Entry> entries_;
};

// Value types of the file: "r,g,b" as a COLORREF (each part modulo 256, missing parts 0).
COLORREF ParseLookColour(const char* value);

// Process-wide accessors. LoadLookConfig reads "Config\XEng.cfg", "..\Config\XEng.CFG" or
// "XEng.cfg" (from the current folder, the first with an entry) once per process; it always
// answers 1. ReleaseLookConfig answers 0 when a configuration had been loaded, else 1.
BOOL LoadLookConfig();
int ReleaseLookConfig();
// The loaded table, or null (no file, or not loaded): every key then keeps its default.
const LookConfig* CurrentLookConfig();
// The light position the shared engine is built with: (-200, -200, 200) unless the file says
// otherwise.
void GetLookLightPosition(LONG light[3]);

// The shared render engine and cursor provider, with one reference for the caller; null when
// they cannot be made (the next call tries again). The Release functions give one reference
// back and answer the count left.
INorvRenderEngine* GetRenderEngine();
ULONG ReleaseRenderEngine();
INorvCursors* GetCursorProvider();
ULONG ReleaseCursorProvider();

// Key=value files. GetConfigValue copies the first matching value (lines of at most 119
// characters, so at most 118 characters and a terminator) into `value` and answers 1; 0 and
// an empty string when the file or the key is missing. The Int and Colour forms answer -1 for
// a missing key.
int GetConfigValue(const char* path, const char* key, char* value);
long GetConfigInt(const char* path, const char* key);
COLORREF GetConfigColour(const char* path, const char* key);
// Rewrites the file with the key set (appended when no entry has it), through a temporary file
// beside it and a rename, so a failed write leaves the old file whole. False when nothing could
// be written.
bool SetConfigValue(const char* path, const char* key, const char* value);
bool SetConfigInt(const char* path, const char* key, long value);
bool SetConfigColour(const char* path, const char* key, COLORREF value);

namespace ctlkit {

// The line reader shared by GetConfigValue and the texture engine: calls visit(key, value)
// for each entry line of the text in order, lines read in pieces of at most 119 characters,
// ";" comments and lines without "=" skipped, values cut at the line end.
void VisitConfigLines(std::string_view text,
                      const std::function<void(std::string_view key, std::string_view value)>& visit);
// Keys compare without regard to case.
bool KeysEqual(std::string_view a, std::string_view b);
// A whole file's bytes through the platform's files; false when it cannot be opened or read.
bool ReadWholeFile(const char* path, std::string* text);

}  // namespace ctlkit
