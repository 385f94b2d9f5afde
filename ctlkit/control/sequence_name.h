// The panel picture sequence a value control shows instead of its own face: its name, the use the
// control counts on it at the panel's picture site, and the control's "Sequence" stream (the
// name's length with its terminator, then the name scrambled and the terminator).
#pragma once

#include <string>

#include "ctlkit/bitmap.h"
#include "ctlkit/com_ref.h"
#include "ctlkit/control.h"

namespace ctlkit {

class SequenceName {
 public:
  bool empty() const { return name_.empty(); }
  const std::string& name() const { return name_; }

  // The sequence's frame count at the panel's site; 0 without a name, a panel or the sequence.
  long Length(IUnknown* panel) const;
  // A frame with a reference, or none.
  ComRef<INorvBitmap> Frame(IUnknown* panel, long index) const;
  // The size of frame 0; false when there is no such frame.
  bool FirstFrameSize(IUnknown* panel, SIZE* out) const;

  // Gives the name's use back to the site and forgets it; false when there was no name.
  bool Drop(IUnknown* panel);
  // Takes `name` as the sequence shown when the panel's site holds or can load it (the site then
  // counts a use; the name before gives its use back); false, and nothing changes, otherwise.
  bool Use(IUnknown* panel, const char* name);
  // Writes the stream while there is a name, else removes one left from before. A name holding
  // the byte 0x80 would be stored cut short: it is refused and nothing is written.
  HRESULT Save(IStorage* storage) const;
  // Reads the stream: a name the site knows replaces the present one (true: the control lays
  // out and repaints); no stream drops the present name (true when there was one). The name is
  // read within the stream's bytes and ends at its stated length.
  bool Load(IStorage* storage, IUnknown* panel);

 private:
  std::string name_;
};

}  // namespace ctlkit
