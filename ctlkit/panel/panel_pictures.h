// The pictures and picture sequences a panel lends its controls by name (the path of the picture
// file, or of a sequence's numbered folder), each with a count of its users, and their place in
// the panel file: the storage of named pictures and the storage of sequences. Names compare
// without regard to ASCII letter case; entries stay in order of arrival, and an entry whose
// users reach 0 stays until the next panel load replaces the tables.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ctlkit/bitmap.h"
#include "ctlkit/picture_sequence.h"
#include "pixvert/image.h"
#include "win/storage.h"

namespace ctlkit {

// Element names of the panel file's two picture storages.
inline constexpr const OLECHAR* kNamedPicturesStorage = u"Orion";
inline constexpr const OLECHAR* kSequencesStorage = u"Hercules";
inline constexpr const OLECHAR* kPictureIndexStream = u"AlphaCentauri";
// The kinds of a stored named picture.
inline constexpr std::uint32_t kStoredPictureBmp = 0;
inline constexpr std::uint32_t kStoredPictureBitmap = 1;

class PanelPictures {
 public:
  // Exactly one of `picture` and `bitmap` is set.
  struct NamedPicture {
    NamedPicture(std::string name, IPixvertImage* picture, INorvBitmap* bitmap);
    ~NamedPicture();
    NamedPicture(const NamedPicture&) = delete;
    NamedPicture& operator=(const NamedPicture&) = delete;
    // Takes the loaded picture in: a picture with alpha becomes a compact picture when it
    // converts, every other picture stays a picture object. Takes over the caller's reference.
    void Replace(IPixvertImage* loaded);

    std::string name;
    std::atomic<long> uses{0};
    IPixvertImage* picture = nullptr;
    INorvBitmap* bitmap = nullptr;
  };
  struct Sequence {
    explicit Sequence(std::unique_ptr<PictureSequence> frames) : sequence(std::move(frames)) {}
    std::unique_ptr<PictureSequence> sequence;
    std::atomic<long> uses{0};
  };

  PanelPictures() = default;
  PanelPictures(const PanelPictures&) = delete;
  PanelPictures& operator=(const PanelPictures&) = delete;

  NamedPicture* FindPicture(const char* name) const;
  // Loads `file` and appends it under `name` with no user; E_FAIL (and nothing added) when no
  // picture results.
  HRESULT AddPictureFromFile(const char* name, const char* file);
  // Gives the entry of `name` the picture in place of its own (its users stay), or appends one
  // with no user; the picture is kept as a loaded one is, with a reference of the table's own.
  HRESULT PutPicture(const char* name, IPixvertImage* picture);
  // Loads the entry's file again; the old picture stays (and E_FAIL answers) when none results.
  HRESULT Reload(NamedPicture& entry);

  Sequence* FindSequence(const char* name) const;
  // Loads the numbered folder `name` (or `folder`, stored under `name`) and appends it with no
  // user; the failure when it does not load (nothing added).
  HRESULT AddSequenceFromFolder(const char* name, const char* folder = nullptr);
  // Takes the entry out of the table, loads its folder afresh at the end, and puts the old one
  // back at the end when that fails (with the failure).
  HRESULT ReloadSequence(Sequence& entry);

  // The panel file's storages of named pictures and of sequences: only entries with users are
  // written, in table order. Both storages are written as far as they can be; the first failure
  // is answered. A storage with nothing to hold is removed.
  HRESULT SaveNamedPictures(IStorage* panel_storage) const;
  HRESULT SaveSequences(IStorage* panel_storage) const;
  // A panel load: the stored named pictures replace the table when the file has them; the
  // sequences are always replaced (none when the file has none). Every entry starts unused.
  void LoadNamedPictures(IStorage* panel_storage);
  void LoadSequences(IStorage* panel_storage);

  const std::vector<std::unique_ptr<NamedPicture>>& pictures() const { return pictures_; }
  const std::vector<std::unique_ptr<Sequence>>& sequences() const { return sequences_; }

 private:
  std::vector<std::unique_ptr<NamedPicture>> pictures_;
  std::vector<std::unique_ptr<Sequence>> sequences_;
};

}  // namespace ctlkit
