// Picture files, the dressed panel and the descriptions of the panel file tests.
#include "panel_file_fixture.h"

#include <cstdio>
#include <sstream>

#include "ctlkit/classes.h"
#include "ctlkit/control_attributes.h"
#include "win/com.h"
#include "norv/picture_files.h"
#include "norv/test_support.h"
#include "pictures/picture_dib.h"

namespace panel_file_test {
namespace {

using panel_test::NorvPanel;

// A fixed path rather than a search through PATH; OlefileListing fails with an install hint when
// the interpreter or its modules are missing.
constexpr const char* kPython = "/usr/bin/python3";

// The looks of the dressed panel: look k differs from the background in one square.
constexpr RECT kLookSquare[] = {{0, 0, 0, 0}, {5, 5, 15, 15}, {30, 10, 40, 30}};

// Every pixel of a 60 by 40 picture gets its own colour (red 40 to 99, green 60 to 99), so a
// shifted or mirrored copy does not pass for the original.
COLORREF Background(LONG x, LONG y) { return RGB(40 + x, 60 + y, 90); }

IPixvertImage* LookPicture(panel_test::Pictures& pictures, int look) {
  // The right and bottom edges are exclusive. The square of look 0 is empty, so that look is the
  // plain background; only looks 0 to 2 have an entry.
  const RECT square = kLookSquare[look];
  return pictures.Make(60, 40, [&](LONG x, LONG y) {
    const bool inside = x >= square.left && x < square.right && y >= square.top && y < square.bottom;
    return inside ? RGB(250, 10 * look, 0) : Background(x, y);
  });
}

// Upper-case digits without leading zeros, so 0x0A becomes "A". Eight digits at most fit easily
// into the buffer.
std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

// A picture's size, format and a sum of its bytes.
std::string Summary(IPixvertImage* picture) {
  SNorvBitMap* map = nullptr;
  // A null picture, a failed call and a missing bitmap all give "none", so descriptions can be
  // compared without special cases.
  if (picture == nullptr || FAILED(picture->GetSNorvBitMap(&map)) || map == nullptr) return "none";
  const ctlkit::PictureDib view(*map);
  const Dib& dib = view.dib();
  // The sum depends on the order of the bytes: 1, 2 gives 33 but 2, 1 gives 63. It wraps at 32
  // bits. Only pixel bytes are counted, not the padding of a row: 18 of the 20 bytes for 6 pixels
  // of 24 bits.
  std::uint32_t sum = 0;
  for (int y = 0; y < dib.Rows(); ++y)
    for (int x = 0; x < dib.GetWidth() * dib.GetBitCount() / 8; ++x) sum = sum * 31 + dib.Row(y)[x];
  return std::to_string(dib.GetWidth()) + "x" + std::to_string(dib.Rows()) + " " + Hex(map->pixelFormat) + " " +
         Hex(sum);
}

std::string Summary(INorvBitmap* bitmap) {
  // GetPicture hands over a reference, which is released once the text is made.
  IPixvertImage* picture = nullptr;
  if (bitmap == nullptr || FAILED(bitmap->GetPicture(&picture))) return "none";
  const std::string text = Summary(picture);
  picture->Release();
  return text;
}

}  // namespace

// Green falls by 3 with each step, so nearby frames differ. RGB keeps only the low byte of a
// component: frame 13 has red 260 - 256 = 4 and green 216.
COLORREF ColourOfFrame(int n) { return RGB(20 * n, 255 - 3 * n, 100); }

std::string WriteBmp(const std::filesystem::path& path, LONG width, LONG height, int bits, const Colour& colour) {
  // An 8-bit picture holds the red of each colour, as an index into a table of greys.
  const auto value = [&](int x, int y) -> std::uint32_t {
    const COLORREF c = colour(x, y);
    if (bits == 8) return GetRValue(c);
    // COLORREF keeps red in the lowest byte, while the writer takes it in the highest of three, so
    // red and blue change places: RGB(250, 10, 0) becomes 0xFA0A00. At 32 bits the top byte is
    // filled with 0xFF.
    const std::uint32_t rgb = std::uint32_t(GetRValue(c)) << 16 | std::uint32_t(GetGValue(c)) << 8 | GetBValue(c);
    return bits == 32 ? rgb | 0xFF000000u : rgb;
  };
  EXPECT_TRUE(norv::test::write_bmp(path, int(width), int(height), value, {bits, {}})) << path;
  return path.string();
}

// The name is both the folder's literal name and the printf pattern of the files in it: the folder
// "spin%d.bmp" holds spin1.bmp to spin3.bmp. It must therefore contain exactly one integer
// conversion. Numbering starts at 1, and the seed shifts the colours so that two sequences share
// no frame.
std::string WriteSequence(const std::filesystem::path& parent, const std::string& name, int count, int seed) {
  const std::filesystem::path folder = parent / name;
  for (int n = 1; n <= count; ++n) {
    char file[64];
    std::snprintf(file, sizeof file, name.c_str(), n);
    const COLORREF colour = ColourOfFrame(seed + n);
    WriteBmp(folder / file, 4, 3, 32, [&](LONG, LONG) { return colour; });
  }
  return folder.string();
}

std::string WriteMask(const std::filesystem::path& path, LONG width, LONG height, const RECT& inside) {
  // Inside the rectangle, whose right and bottom edges are exclusive, the 8-bit file holds 255,
  // elsewhere 0.
  return WriteBmp(path, width, height, 8, [&](LONG x, LONG y) {
    return x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom ? RGB(255, 255, 255) : 0;
  });
}

DressedPanel MakeBarePanel(const std::string& child_file) {
  DressedPanel made{panel_test::MakePanel(), panel_test::MakePanel(), panel_test::MakeChild(30, 20),
                    panel_test::MakeChild(24, 16)};
  ctlkit::CopyLookText(made.first->look().text, ctlkit::kLookTextMax, "First");
  made.first->look().face_colour = 0x102030;
  // The nested panel stands between the two controls, and each child has a different layout flag,
  // so a lost order or a swapped entry shows in Describe.
  EXPECT_EQ(made.panel->AddControl(made.first.get(), 0x1), S_OK);
  EXPECT_EQ(made.panel->AddControl(made.child_panel.get(), 0x4), S_OK);
  EXPECT_EQ(made.panel->AddControl(made.second.get(), 0x8), S_OK);
  // With an empty name the child panel is left without a file of its own.
  if (!child_file.empty()) made.child_panel->set_panel_file(child_file.c_str());
  return made;
}

// Gives nearly every part of a panel a value that differs from its neighbours, so that Describe
// reveals a part lost or mixed up on the way through a file. The picture files are written into
// the folder first, because the panel is handed their paths.
DressedPanel MakeDressedPanel(const std::filesystem::path& folder, const std::string& child_file) {
  panel_test::Pictures pictures;
  DressedPanel made = MakeBarePanel(child_file);
  NorvPanel& panel = *made.panel;
  ctlkit::PanelProperties& properties = panel.properties();
  properties.faceColour = 0x445566;
  properties.stretchX = 7;
  properties.captionRect = {1, 2, 50, 12};
  properties.sizingBorder = 3;

  EXPECT_EQ(panel.SetBackground(pictures.Make(60, 40, Background)), S_OK);
  // The count travels by value in the pointer argument; nothing is dereferenced. The look index
  // below is passed the same way.
  EXPECT_EQ(panel.SetPanelValue(ctlkit::kPanelValueLookCount, 0, reinterpret_cast<void*>(3)), S_OK);
  for (long look = 1; look < 3; ++look) {
    // SetBackground works on the current look, so each look is selected before it gets its
    // picture.
    EXPECT_EQ(panel.SetPanelValue(ctlkit::kPanelValueLook, 0, reinterpret_cast<void*>(look)), S_OK);
    EXPECT_EQ(panel.SetBackground(LookPicture(pictures, int(look))), S_OK);
  }
  // A null pointer is index 0 here: it makes look 0 current again after the loop.
  EXPECT_EQ(panel.SetPanelValue(ctlkit::kPanelValueLook, 0, nullptr), S_OK);
  for (long look = 0; look < 3; ++look) {
    INorvRegion* region = nullptr;
    EXPECT_EQ(ctlkit::CreateObjectByClass(CLSID_NorvRegion, IID_INorvRegion, reinterpret_cast<void**>(&region)), S_OK);
    ctlkit::RegionData data;
    // The upper rectangle is 60, 50 and 40 wide for looks 0, 1 and 2, so the shapes can be told
    // apart.
    data.rectangles = {{0, 0, LONG(60 - 10 * look), 20}, {0, 20, 50, 40}};
    data.UpdateHeader();
    data.header.rcBound = {0, 0, LONG(60 - 10 * look), 40};
    EXPECT_EQ(region->SetData(reinterpret_cast<const RGNDATA*>(data.Block().data())), S_OK);
    panel.SetLookRegion(look, region);
    // Gives up only the local reference; Describe still reaches the region through the panel.
    region->Release();
  }
  // The two properties repeat the size of the Dib made next, so they have to be changed together
  // with it.
  properties.colourSourceWidth = 8;
  properties.colourSourceHeight = 6;
  auto source = std::make_unique<Dib>(8, 6);
  source->Clear(RGB(1, 2, 3));
  // The panel owns the picture from here on, and source is empty afterwards.
  panel.SetColourSource(std::move(source));

  INorvStringTable* strings = nullptr;
  panel.GetStringTable(&strings);
  // Describe asks for exactly the IDs 7 and 300; a string added here under another ID would not be
  // compared.
  strings->SetString(7, "Seven");
  strings->SetString(300, "Three hundred");

  // Named pictures of both kinds, and one nobody uses.
  const std::string face = WriteBmp(folder / "face.bmp", 6, 5, 24, [](LONG x, LONG y) { return RGB(x * 40, y * 50, 7); });
  const std::string glow = WriteBmp(folder / "glow.bmp", 5, 4, 32, [](LONG x, LONG) { return RGB(9, x * 60, 200); });
  const std::string unused = WriteBmp(folder / "unused.bmp", 2, 2, 24, [](LONG, LONG) { return RGB(1, 1, 1); });
  // Attaching puts face.bmp and glow.bmp to use through the first control, so Describe lists them
  // for a saved panel as well.
  EXPECT_EQ(made.first->pictures().Attach(ctlkit::kPictureUp, face.c_str(), made.panel->AsNonDelegatingUnknown()), S_OK);
  EXPECT_EQ(made.first->pictures().Attach(ctlkit::kPictureDown, glow.c_str(), made.panel->AsNonDelegatingUnknown()), S_OK);
  EXPECT_EQ(panel.GetPicture(unused.c_str(), nullptr, nullptr), S_OK);

  // Two sequences, the second in use.
  const std::string idle = WriteSequence(folder, "idle%d.bmp", 2, 0);
  const std::string spin = WriteSequence(folder, "spin%d.bmp", 3, 10);
  long frames = 0;
  EXPECT_EQ(panel.GetSequenceLength(idle.c_str(), &frames), S_OK);
  EXPECT_EQ(panel.GetSequenceLength(spin.c_str(), &frames), S_OK);
  // Only spin is taken into use. Describe therefore leaves idle out on the saved side.
  EXPECT_EQ(panel.AddRefSequence(spin.c_str()), S_OK);

  // The second control takes its text from the strings.
  EXPECT_EQ(made.second->SetAttribute(ctlkit::kAttrStringId, 300), S_OK);
  made.child_panel->properties().faceColour = 0x0A0B0C;
  // The child panel gets values of its own, so a load that handed it the parent's properties would
  // be noticed.
  made.child_panel->properties().insetX = 3;
  const SIZE child_size{44, 33};
  EXPECT_EQ(made.child_panel->SetSize(ctlkit::kSizePreferred, &child_size), S_OK);

  // Children at fixed places, one hidden.
  for (std::size_t i = 0; i < panel.children().size(); ++i) {
    ctlkit::PanelPositionInfo& place = panel.children()[i]->position;
    // The three places are (10, 5), (30, 6) and (50, 7).
    place.x = LONG(10 + 20 * i);
    place.y = LONG(5 + i);
    place.width = 20;
    place.height = 10;
    // Added with an or, so flags already set on the entry stay.
    place.entryFlags |= ctlkit::kEntryFixed;
  }
  INorvControl* hide[] = {made.second.get()};
  EXPECT_EQ(panel.SetControlsHidden(nullptr, 0, hide, 1), S_OK);
  return made;
}

// Turns a panel into text so that two panels can be compared as strings, with a difference
// readable in the test output. The side matters for pictures and sequences: for a panel about to
// be saved, entries without a use are left out, as they do not reach the file.
std::string Describe(NorvPanel& panel, Side side) {
  std::ostringstream out;
  const ctlkit::PanelProperties& p = panel.properties();
  out << "properties";
  // The structure is printed as raw bytes, so a property added later is compared without a change
  // here. The digits are not padded: the bytes 66 55 44 00 appear as "6655440".
  const auto* bytes = reinterpret_cast<const BYTE*>(&p);
  for (std::size_t i = 0; i < sizeof p; ++i) out << (i % 4 == 0 ? " " : "") << Hex(bytes[i]);
  out << "\n";
  // Runs over all possible looks, not just those in use, so a shape or cut-out left on a surplus
  // look is found as well.
  for (long look = 0; look < ctlkit::kMaxLooks; ++look) {
    if (INorvRegion* region = panel.look_region(look)) {
      RECT bounds{};
      region->GetBounds(&bounds);
      out << "look " << look << " shape " << bounds.left << "," << bounds.top << "," << bounds.right << ","
          << bounds.bottom << "\n";
    }
    if (const ctlkit::RectList* cutouts = panel.look_cutouts(look)) {
      out << "look " << look << " cut-outs " << cutouts->entries().size();
      for (const auto& entry : cutouts->entries())
        out << " " << entry.rect.left << "," << entry.rect.top << "," << entry.rect.right << "," << entry.rect.bottom;
      out << "\n";
    }
  }
  // The tests' source is filled with one colour, so its first pixel is enough besides the size.
  if (const Dib* source = panel.colour_source())
    out << "colour source " << source->GetWidth() << "x" << source->Rows() << " " << Hex(source->GetPixel(0, 0)) << "\n";
  out << "background picture " << Summary(panel.background_picture()) << "\n";
  out << "background bitmap " << Summary(panel.background_bitmap()) << "\n";
  // Only what is in use goes into a file; a load takes everything in unused.
  for (const auto& entry : panel.shared_pictures().pictures())
    if (side == Side::Loaded || entry->uses > 0)
      out << "picture " << std::filesystem::path(entry->name).filename().string() << " "
        << (entry->bitmap != nullptr ? "bitmap " + Summary(entry->bitmap) : "picture " + Summary(entry->picture)) << "\n";
  for (const auto& entry : panel.shared_pictures().sequences()) {
    if (side == Side::Saved && entry->uses == 0) continue;
    // Only the last part of the path is printed, so panels whose files lie in different folders
    // can still match. For a sequence that part is its pattern.
    out << "sequence " << std::filesystem::path(entry->sequence->name().value_or("")).filename().string() << " frames";
    for (long i = 0; i < entry->sequence->count(); ++i) {
      INorvBitmap* frame = nullptr;
      entry->sequence->GetAt(i, &frame);
      out << " " << Summary(frame);
      // GetAt gives out a reference for each frame, and it is released once the frame is summed.
      frame->Release();
    }
    out << "\n";
  }
  INorvStringTable* strings = nullptr;
  panel.GetStringTable(&strings);
  for (DWORD id : {7u, 300u}) {
    char text[80] = "";
    // Any result but S_OK leaves the line out, so a missing string shows as a missing line.
    if (strings->GetString(id, text, sizeof text) == S_OK) out << "string " << id << " " << text << "\n";
  }
  for (const auto& entry : panel.children()) {
    const ctlkit::PanelPositionInfo& place = entry->position;
    // Starts empty, so a control that writes no text is printed with ''.
    char text[84] = "";
    entry->control->GetAttribute(ctlkit::kAttrText, text);
    SIZE size{};
    entry->control->GetSize(ctlkit::kSizePreferred, &size);
    out << "child " << place.name << " layout " << place.layoutFlags << " at " << place.x << "," << place.y << " "
        << place.width << "x" << place.height << " flags " << place.entryFlags << " text '"
        << (entry->control->GetType() == ctlkit::kTypePanel ? "" : text) << "'";
    if (entry->control->GetType() == ctlkit::kTypePanel) {
      // The reported type justifies the cast: a child of type panel is taken to be a NorvPanel.
      auto* child = static_cast<NorvPanel*>(entry->control);
      out << " panel " << size.cx << "x" << size.cy << " face " << Hex(child->properties().faceColour);
    } else {
      // Every other child is cast to TestControl unchecked, so Describe may only be given panels
      // whose remaining children came from the fixture's MakeChild.
      auto* control = static_cast<panel_test::TestControl*>(entry->control);
      out << " face " << Hex(control->look().face_colour);
      for (const auto& picture : control->pictures().entries())
        out << " picture " << Hex(std::uint32_t(picture.kind)) << " "
            << std::filesystem::path(picture.name).filename().string();
    }
    out << "\n";
  }
  return out.str();
}

// Has the written file read by Python's olefile, so its layout is checked by a reader that shares
// no code with the library that wrote it.
std::string OlefileListing(const std::filesystem::path& file) {
  const auto script = norv::test::source_dir() / "ctlkit/tests/panel_file_read.py";
  std::string out;
  // A missing interpreter or module counts as a failure, not as a skipped test, and gives an empty
  // listing.
  if (!std::filesystem::exists(kPython) || norv::test::run_tool({kPython, "-c", "import olefile, PIL"}) != 0) {
    ADD_FAILURE() << "olefile and Pillow are not importable by " << kPython
                  << ": install the Debian packages python3-olefile and python3-pil";
    return {};
  }
  EXPECT_EQ(norv::test::run_tool({kPython, script.string(), file.string()}, &out), 0) << out;
  return out;
}

RawFile::RawFile(const std::filesystem::path& file) {
  const std::string name = file.string();
  // Widens character by character, which is right only for ASCII paths.
  const std::u16string wide(name.begin(), name.end());
  // The file is opened exclusively, so whoever wrote it must have closed it, and this object must
  // end before the file is opened elsewhere.
  EXPECT_EQ(StgOpenStorage(wide.c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root_), S_OK);
}

RawFile::~RawFile() {
  // root_ is null when the open failed.
  if (root_ != nullptr) root_->Release();
}

// Walks to the storage that holds the last part of a path: for "a/b/c" it opens a, then b inside
// it, and puts "c" into name. The caller must release the storage returned. When a step cannot be
// opened the result is null, a test failure is recorded and name stays as it was.
IStorage* RawFile::Parent(const std::string& path, std::u16string* name) {
  IStorage* storage = root_;
  // The extra reference makes the root like any storage opened below: the loop can release
  // whichever it holds, and so can the caller when the path has no slash.
  storage->AddRef();
  std::size_t start = 0;
  for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', start)) {
    const std::u16string part(path.begin() + std::ptrdiff_t(start), path.begin() + std::ptrdiff_t(slash));
    IStorage* inner = nullptr;
    EXPECT_EQ(storage->OpenStorage(part.c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &inner),
              S_OK)
        << path;
    // The outer storage is released before the result is checked, so the early return leaks
    // nothing.
    storage->Release();
    if (inner == nullptr) return nullptr;
    storage = inner;
    start = slash + 1;
  }
  *name = std::u16string(path.begin() + std::ptrdiff_t(start), path.end());
  return storage;
}

// Returns the whole stream. One that cannot be opened records a failure and gives an empty vector,
// which by itself looks like an empty stream.
std::vector<BYTE> RawFile::Read(const std::string& path) {
  std::u16string name;
  IStorage* parent = Parent(path, &name);
  std::vector<BYTE> bytes;
  IStream* stream = nullptr;
  if (parent != nullptr && SUCCEEDED(parent->OpenStream(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) {
    // Reads piece by piece until a read gives no bytes, so the size need not be known.
    BYTE piece[4096];
    ULONG read = 0;
    while (SUCCEEDED(stream->Read(piece, sizeof piece, &read)) && read > 0) bytes.insert(bytes.end(), piece, piece + read);
    stream->Release();
  } else {
    ADD_FAILURE() << "no stream " << path;
  }
  if (parent != nullptr) parent->Release();
  return bytes;
}

void RawFile::Write(const std::string& path, const std::vector<BYTE>& bytes) {
  std::u16string name;
  IStorage* parent = Parent(path, &name);
  ASSERT_NE(parent, nullptr);
  IStream* stream = nullptr;
  // STGM_CREATE replaces a stream of the same name, so nothing of a longer old content remains
  // behind the new bytes.
  ASSERT_EQ(parent->CreateStream(name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream), S_OK);
  ULONG written = 0;
  // With no bytes the stream is still created and stays empty.
  if (!bytes.empty()) {
    EXPECT_EQ(stream->Write(bytes.data(), ULONG(bytes.size()), &written), S_OK);
  }
  stream->Release();
  parent->Release();
}

void RawFile::Destroy(const std::string& path) {
  std::u16string name;
  IStorage* parent = Parent(path, &name);
  ASSERT_NE(parent, nullptr);
  // DestroyElement takes streams and storages alike, so a path may name either.
  EXPECT_EQ(parent->DestroyElement(name.c_str()), S_OK) << path;
  parent->Release();
}

// Looks the name up among the parent's elements, so it finds streams and storages without opening
// them. Storages on the way must exist: Parent records a test failure for a missing one, even
// though the answer here is just false.
bool RawFile::Has(const std::string& path) {
  std::u16string name;
  IStorage* parent = Parent(path, &name);
  if (parent == nullptr) return false;
  STATSTG stat{};
  IEnumSTATSTG* elements = nullptr;
  bool found = false;
  if (SUCCEEDED(parent->EnumElements(0, nullptr, 0, &elements))) {
    while (!found && elements->Next(1, &stat, nullptr) == S_OK) {
      found = std::u16string(stat.pwcsName) == name;
      // The enumerator allocates each name and leaves it to the caller, so it is freed once
      // compared, also for the element that ends the loop.
      CoTaskMemFree(stat.pwcsName);
    }
    elements->Release();
  }
  parent->Release();
  return found;
}

HRESULT RefusingStorage::CreateStream(const OLECHAR* name, DWORD mode, DWORD r1, DWORD r2, IStream** out) {
  // Only the one chosen name is refused. Other streams are created in the real storage, so a save
  // fails at a known point with the rest working.
  if (name != nullptr && refused_ == name) {
    *out = nullptr;
    return STG_E_ACCESSDENIED;
  }
  return inner_->CreateStream(name, mode, r1, r2, out);
}

HRESULT RefusingControl::QueryInterface(REFIID iid, void** ppv) {
  // The two interfaces answered here return the wrapper, so a panel holding it calls the refusing
  // Save. Any other interface comes from the inner control and bypasses the wrapper.
  if (iid != IID_IUnknown && iid != IID_INorvControl) return inner_->QueryInterface(iid, ppv);
  *ppv = static_cast<INorvControl*>(this);
  AddRef();
  return S_OK;
}

HRESULT RefusingControl::Save(IStorage* storage) {
  // The wrapper lives on the stack and is valid only during this call. The inner control runs its
  // real Save and meets the refusal when it creates its attributes stream.
  RefusingStorage refusing(storage, ctlkit::kAttributesStream);
  return inner_->Save(&refusing);
}

}  // namespace panel_file_test
