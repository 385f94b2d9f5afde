// A numbered series of pictures held as compact pictures: made from a folder whose name is the
// pattern of its file names ("frame%d"), or read from the stream form a panel saved before.
// A sequence does not change after it is made.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ctlkit/bitmap.h"
#include "win/storage.h"

namespace ctlkit {

// 1 when the path names an existing folder, else 0.
int IsDirectory(const char* path);

inline constexpr WORD kSequenceStreamVersion = 1;
inline constexpr WORD kSequenceHeaderSize = 6;
// A stored name, its terminator included, is shorter than this.
inline constexpr std::int32_t kSequenceNameLimit = 65536;

class PictureSequence {
 public:
  // `*result` gets the outcome; the sequence is empty when it is a failure. A folder path must
  // hold '%' and name a folder whose files are numbered without a gap. The sequence is named by
  // its folder, or by `name` when one is given.
  PictureSequence(const char* folder, HRESULT* result, const char* name = nullptr);
  PictureSequence(IStream* stream, HRESULT* result);
  PictureSequence(const PictureSequence&) = delete;
  PictureSequence& operator=(const PictureSequence&) = delete;
  virtual ~PictureSequence() = default;

  // E_FAIL for a sequence without frames.
  HRESULT Save(IStream* stream) const;
  // The frame with a reference added; E_INVALIDARG for an index outside the frames.
  HRESULT GetAt(long index, INorvBitmap** out) const;
  // 0 when the name equals the sequence's name without regard to case, else E_FAIL;
  // E_INVALIDARG for no name or an unnamed sequence.
  HRESULT NameIs(const char* name) const;

  long count() const { return long(frames_.size()); }
  const std::optional<std::string>& name() const { return name_; }

 private:
  struct ReleaseFrame {
    void operator()(INorvBitmap* frame) const { frame->Release(); }
  };
  using Frame = std::unique_ptr<INorvBitmap, ReleaseFrame>;

  static HRESULT NewFrame(Frame* out);
  HRESULT MakeFromFolder(const char* folder, const char* name);
  HRESULT Read(IStream* stream);

  std::optional<std::string> name_;
  std::vector<Frame> frames_;
};

}  // namespace ctlkit
