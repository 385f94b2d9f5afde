// A snap on the device's worker thread: whole video fields read from the camera through the
// transport and kept in the raw frame store, one pass per field. A one-field mode reads one field
// (and, in colour, the same field of the next frame); the two-field modes read both fields of a
// frame (in colour, of two frames; HQ35ns once more with the camera's shifted sampling). The
// passes that read a field a second time separate luma and chroma by the frame difference.
#pragma once

namespace fotrixp {

class FotrixDevice;
class FotrixRawFrame;
class FotrixTransport;

enum AcquireResult : int {
  kAcquired = 0,
  kAcquireNoField = 1,
  kAcquireNoMemory = 2,
  kAcquireStopped = 3,    // the client stopped it, or it was aborted
  kAcquireGaveUp = 4,     // no usable field after the retries
  kAcquireNoDump = 6,     // "snap.psr" asked for and not created
};

int AcquireRawFrame(FotrixDevice& device, FotrixRawFrame& store, FotrixTransport& transport);

}  // namespace fotrixp
