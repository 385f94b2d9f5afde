// The tools' class catalog and the stored control types.
#include "design_classes.h"

#include <array>
#include <cstring>
#include <deque>
#include <mutex>

#include "ctlkit/classes.h"
#include "ctlkit/control_attributes.h"
#include "ctlkit/panel_file.h"

namespace panelkit {
namespace {

// A box of the string boxes' type whose class stream keeps its alignment with bit 31 set is an
// edit string box.
constexpr std::uint32_t kEditStringBoxMark = 0x80000000u;
// The alignment is the last thing read, so 56 bytes of the stream are enough and what follows them
// is ignored. The byte indexes 52 to 55 in MarkedAsEditStringBox repeat this offset and must
// change with it.
constexpr ULONG kTextBoxAlignmentOffset = 52;

// False also when the stream is missing or shorter than 56 bytes; StoredClassOf then falls back to
// the type table, which answers the plain string box.
bool MarkedAsEditStringBox(IStorage* child_storage) {
  IStream* stream = nullptr;
  if (FAILED(child_storage->OpenStream(u"NorvStringBoxAttributes", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                       &stream)))
    return false;
  BYTE record[kTextBoxAlignmentOffset + 4] = {};
  ULONG total = 0;
  // Read may hand over fewer bytes than asked, so it is called until the record is full. `read`
  // starts at 1 just to enter the loop and is cleared before each call, so a call that brings
  // nothing ends it.
  for (ULONG read = 1; total < sizeof record && read > 0;) {
    read = 0;
    if (FAILED(stream->Read(record + total, ULONG(sizeof record) - total, &read))) break;
    total += read;
  }
  stream->Release();
  if (total < sizeof record) return false;
  // Put together byte by byte, lowest first, whatever the host's byte order: 02 00 00 80 gives
  // 0x80000002, where bit 31 is set and the box is an edit string box.
  const std::uint32_t alignment = std::uint32_t(record[52]) | std::uint32_t(record[53]) << 8 |
                                  std::uint32_t(record[54]) << 16 | std::uint32_t(record[55]) << 24;
  return (alignment & kEditStringBoxMark) != 0;
}

// Two types may share a class, as the push and toggle buttons do, so the class name alone does not
// give the type back; the dump keeps the stored type beside it.
struct StoredType {
  std::int32_t type;
  const char* name;
};

// The library's control type numbers (what GetType answers and the attribute stream stores).
constexpr std::array<StoredType, 13> kStoredTypes{{
    {ctlkit::kTypePushButton, "NorvButton"},
    {ctlkit::kTypeToggleButton, "NorvButton"},
    {ctlkit::kTypeSequenceScrollBar, "NorvSequenceScrollBar"},
    {ctlkit::kTypeSlider, "NorvSlider"},
    {ctlkit::kTypeStringBox, "NorvStringBox"},
    {ctlkit::kTypeTimeCodeBox, "NorvTimeCodeBox"},
    {ctlkit::kTypeNumberBox, "NorvNumberBox"},
    {ctlkit::kTypeListBox, "NorvListBox"},
    {ctlkit::kTypeLabel, "NorvLabel"},
    {ctlkit::kTypeDataScrollBar, "NorvDataScrollBar"},
    {ctlkit::kTypeDigitBox, "NorvDigitBox"},
    {ctlkit::kTypeScroomBar, "NorvScroomBar"},
    {ctlkit::kTypePanel, kPanelClass},
}};

// Deques, because FindDesignClass hands out pointers to their elements and push_back on a deque
// leaves those valid, where a vector would move them. The lock guards both lists.
struct Catalog {
  std::mutex lock;
  std::deque<DesignClass> added;
  std::deque<DesignClass> library;
};

Catalog& TheCatalog() {
  static Catalog catalog;
  return catalog;
}

// The library's class of that name when it makes controls.
std::optional<DesignClass> LibraryClass(std::string_view name) {
  // A row of the table need not make a control, so one object is made on trial and asked for the
  // control interface; a row that fails this counts as an unknown name.
  const ctlkit::LibraryClass* row = ctlkit::FindLibraryClass(name);
  if (row == nullptr) return std::nullopt;
  INorvControl* probe = nullptr;
  if (FAILED(ctlkit::CreateObjectByClass(*row->clsid, IID_INorvControl, reinterpret_cast<void**>(&probe))) ||
      probe == nullptr) {
    return std::nullopt;
  }
  probe->Release();
  // The maker below lives on in the catalog after this call, so it captures the pointer to the
  // table's CLSID and not the local `row`.
  const CLSID* clsid = row->clsid;
  DesignClass found{row->name, [clsid]() -> INorvControl* {
                      INorvControl* control = nullptr;
                      if (FAILED(ctlkit::CreateObjectByClass(*clsid, IID_INorvControl, reinterpret_cast<void**>(&control))))
                        return nullptr;
                      return control;
                    }, nullptr, {}, nullptr, nullptr};
  // The value controls that show a panel picture sequence in place of their face take one by
  // name; the compiler and the dump know the key.
  if (found.name == "NorvSlider" || found.name == "NorvSequenceScrollBar") found.keys = {"sequence"};
  return found;
}

}  // namespace

// A replaced entry is assigned in place, so pointers given out earlier stay valid but show the new
// class. The lock does not cover the use of such pointers: add classes before panels are read or
// made.
void AddDesignClass(DesignClass added) {
  Catalog& catalog = TheCatalog();
  std::lock_guard hold(catalog.lock);
  for (DesignClass& known : catalog.added) {
    if (known.name == added.name) {
      known = std::move(added);
      return;
    }
  }
  catalog.added.push_back(std::move(added));
}

// Added classes are searched first, so one with a library name hides the library's. A library
// class is probed once and then kept. The lock is held during the probe and is not recursive, so
// making a control must not come back to the catalog.
const DesignClass* FindDesignClass(std::string_view name) {
  Catalog& catalog = TheCatalog();
  std::lock_guard hold(catalog.lock);
  for (const DesignClass& known : catalog.added)
    if (known.name == name) return &known;
  for (const DesignClass& known : catalog.library)
    if (known.name == name) return &known;
  std::optional<DesignClass> found = LibraryClass(name);
  if (!found) return nullptr;
  catalog.library.push_back(std::move(*found));
  return &catalog.library.back();
}

namespace {

// The attribute stream's record: the control type, then the look block; nothing without one.
std::optional<std::vector<BYTE>> AttributeRecord(IStorage* child_storage) {
  IStream* stream = nullptr;
  if (FAILED(child_storage->OpenStream(ctlkit::kAttributesStream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                       &stream))) {
    return std::nullopt;
  }
  std::vector<BYTE> record(ctlkit::kAttributesStreamSize);
  ULONG total = 0;
  for (ULONG read = 1; total < record.size() && read > 0;) {
    read = 0;
    if (FAILED(stream->Read(record.data() + total, ULONG(record.size()) - total, &read))) break;
    total += read;
  }
  stream->Release();
  // Fewer than four bytes hold no type. A longer but incomplete stream is accepted, and the bytes
  // it lacks stay zero in the record.
  if (total < 4) return std::nullopt;
  return record;
}

}  // namespace

std::optional<std::int32_t> StoredControlType(IStorage* child_storage) {
  const std::optional<std::vector<BYTE>> record = AttributeRecord(child_storage);
  if (!record) return std::nullopt;
  std::int32_t type = 0;
  std::memcpy(&type, record->data(), 4);
  return type;
}

std::optional<ctlkit::LookBlock> StoredLook(IStorage* child_storage) {
  const std::optional<std::vector<BYTE>> record = AttributeRecord(child_storage);
  if (!record || record->size() < 4 + sizeof(ctlkit::LookBlock)) return std::nullopt;
  ctlkit::LookBlock look{};
  std::memcpy(&look, record->data() + 4, sizeof look);
  // A stored text that fills its whole field has no terminator; giving up its last byte keeps
  // later string reads inside the block.
  look.text[sizeof look.text - 1] = '\0';
  return look;
}

// Goes from the surest sign to the weakest: the child panel's stream, the added classes, the edit
// string box mark, then the type table. An empty answer makes ReadPlan ask for --classes.
std::string StoredClassOf(IStorage* child_storage) {
  IStream* stream = nullptr;
  if (SUCCEEDED(child_storage->OpenStream(ctlkit::kChildPanelPropertiesStream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                          0, &stream))) {
    stream->Release();
    return kPanelClass;
  }
  if (FAILED(child_storage->OpenStream(ctlkit::kAttributesStream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                       &stream))) {
    return {};
  }
  BYTE record[ctlkit::kAttributesStreamSize] = {};
  ULONG total = 0;
  for (ULONG read = 1; total < sizeof record && read > 0;) {
    read = 0;
    if (FAILED(stream->Read(record + total, ULONG(sizeof record) - total, &read))) break;
    total += read;
  }
  stream->Release();
  if (total < 4) return {};
  std::int32_t type = 0;
  std::memcpy(&type, record, 4);
  ctlkit::LookBlock look{};
  std::memcpy(&look, record + 4, sizeof look);
  {
    // The `stored_as` tests run under this lock, so they must not call AddDesignClass or
    // FindDesignClass. The block ends before the child's storage is read again.
    Catalog& catalog = TheCatalog();
    std::lock_guard hold(catalog.lock);
    for (const DesignClass& known : catalog.added)
      if (known.stored_as && known.stored_as(type, look)) return known.name;
  }
  // An edit string box is stored with the string box's type number, so it must be told apart
  // before the table answers "NorvStringBox".
  if (type == ctlkit::kTypeStringBox && MarkedAsEditStringBox(child_storage)) return "NorvEditStringBox";
  for (const StoredType& stored : kStoredTypes)
    if (stored.type == type) return stored.name;
  return {};
}

// Names are neither trimmed nor dropped when empty: "A,,B" gives "A", "" and "B", and an empty
// list gives one empty name. Position counts, since ReadPlan matches name i to child i.
std::vector<std::string> ClassList(const std::string& list) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (std::size_t comma = list.find(',');; comma = list.find(',', start)) {
    names.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return names;
}

}  // namespace panelkit
