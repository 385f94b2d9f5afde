// What the capture control keeps: its properties through streams and property bags (versions
// 2.x, 3.x and 4.0, the raw frame's blob), and the machine's default settings in the registry.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "control_host.h"
#include "norv/com_ref.h"
#include "olecontrol/property_bag.h"
#include "win/storage.h"

namespace fotrix::test {
namespace {

using norv::ComRef;

// TRUE hands the memory block to the stream, which frees it on its last release.
ComRef<IStream> MemoryStream() {
  ComRef<IStream> stream;
  CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
  return stream;
}

// Saving leaves the position behind the last byte written, and a load reads from the current
// position, so a saved stream must be rewound first.
void Rewind(IStream* stream) {
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
}

VARIANT Short(SHORT value) {
  VARIANT v{};
  v.vt = VT_I2;
  v.iVal = value;
  return v;
}

VARIANT Long(LONG value) {
  VARIANT v{};
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

// An absent key or value comes back as 0xDEADBEEF, so it fails a comparison and cannot pass for a
// stored 0.
DWORD MachineDword(const std::string& key, const char* name) {
  HKEY opened = nullptr;
  DWORD value = 0xDEADBEEF, size = sizeof value, type = 0;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return value;
  RegQueryValueExA(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(opened);
  return value;
}

// The stored bytes of a REG_SZ value, as many as the value holds.
std::string MachineBytes(const std::string& key, const char* name) {
  HKEY opened = nullptr;
  char text[256] = {};
  DWORD size = sizeof text, type = 0;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return {};
  RegQueryValueExA(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(opened);
  // The length is the stored size, not the distance to the first zero, so a stored terminator
  // would show up as an extra character.
  return std::string(text, size);
}

// The assertion needs a void function, and its failure leaves only this helper: the calling test
// runs on.
void SetMachineDword(const std::string& key, const char* name, DWORD value) {
  HKEY opened = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(opened, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(opened);
}

class ControlPersistence : public ControlHost {};

TEST_F(ControlPersistence, PropertiesRoundTripThroughAStreamAndAPropertyBag) {
  struct Setting {
    const char* name;
    Value value;
  };
  // Where the versions test below shows a default, the value here differs from it: a
  // PreviewTimeOut that was not stored would return as 20, not 45.
  const std::vector<Setting> settings = {
      {"Tint", SHORT(-20)},         {"Gamma", SHORT(12)},          {"CropLeft", SHORT(8)},
      {"ImageAspectCorrect", false}, {"ImageWidth", SHORT(320)},    {"ImageHeight", SHORT(200)},
      {"ImageBitDepth", SHORT(8)},   {"SaveFileName", "Holiday"},   {"SaveFileCompression", SHORT(40)},
      {"AutoShow", false},           {"DelaySnapTime", SHORT(3)},   {"PreviewTimeOut", SHORT(45)},
      {"PreviewType", SHORT(0)},     {"ProcessFilter", SHORT(2)},   {"RotateMode", SHORT(4)},
      {"RotateRise", SHORT(-100)},   {"RotateRun", SHORT(150)},     {"ColorSource", false},
  };
  Create();
  for (const Setting& s : settings) ASSERT_EQ(site_.put(s.name, s.value), S_OK) << s.name;
  ComRef<IStream> stream = MemoryStream();
  ASSERT_EQ(site_.save(stream.get()), S_OK);
  ComRef<PropertyBag> bag = ComRef<PropertyBag>::adopt(PropertyBag::Create());
  ASSERT_EQ(site_.save(bag.get()), S_OK);
  site_.close();

  // Each pass loads into a new control, so the values can come only from the stream or the bag.
  for (int form = 0; form < 2; ++form) {
    ASSERT_EQ(site_.create(CLSID_Fotrix), S_OK);
    if (form == 0) {
      Rewind(stream.get());
      ASSERT_EQ(site_.load(stream.get()), S_OK);
    } else {
      ASSERT_EQ(site_.load(bag.get()), S_OK);
    }
    // Both sides are compared as text, so the variant type that a property comes back in does not
    // matter.
    for (const Setting& s : settings)
      EXPECT_EQ(site_.get(s.name).as_string(), s.value.as_string()) << s.name << (form == 0 ? " stream" : " bag");
    site_.close();
  }
}

TEST_F(ControlPersistence, OlderVersionsTakeTheDefaultsOfWhatTheyLacked) {
  struct Case {
    LONG version;
    LONG preview_type, process_filter, rotate_mode;
  };
  // Every version stores the same values; only 4.0 has the rotation and the type key, and 2.x
  // not even the preview type and filter.
  const Case cases[] = {
      {0x00020000, 1, 1, 0},
      {0x00030000, 0, 2, 0},
      {0x00040000, 0, 2, 3},
  };
  // The high word of the version is its major number. From the same bag, 2.x ignores the stored
  // preview type 0 and filter 2 and shows 1 and 1; 3.x takes both but leaves the rotation at 0;
  // 4.0 takes the rotation 3 and the rise 9 as well.
  for (const Case& c : cases) {
    ComRef<PropertyBag> bag = ComRef<PropertyBag>::adopt(PropertyBag::Create());
    bag->set("_Version", Long(c.version));
    bag->set("Tint", Short(7));
    bag->set("PreviewType", Short(0));
    bag->set("ProcessFilter", Short(2));
    bag->set("RotateMode", Short(3));
    bag->set("RotateRise", Short(9));
    ASSERT_EQ(site_.create(CLSID_Fotrix), S_OK);
    ASSERT_EQ(site_.load(bag.get()), S_OK);
    // Tint is the control case: it is taken from the bag under each of the three versions.
    EXPECT_EQ(site_.get("Tint").as_long(), 7) << std::hex << c.version;
    EXPECT_EQ(site_.get("PreviewType").as_long(), c.preview_type) << std::hex << c.version;
    EXPECT_EQ(site_.get("ProcessFilter").as_long(), c.process_filter) << std::hex << c.version;
    EXPECT_EQ(site_.get("RotateMode").as_long(), c.rotate_mode) << std::hex << c.version;
    EXPECT_EQ(site_.get("RotateRise").as_long(), c.version >= 0x00040000 ? 9 : 0) << std::hex << c.version;
    // Defaults of what no version stored.
    EXPECT_EQ(site_.get("PreviewTimeOut").as_long(), 20);
    EXPECT_EQ(site_.get("DelaySnapTime").as_long(), 10);
    EXPECT_EQ(site_.get("SaveFileCompression").as_long(), 75);
    site_.close();
  }
}

TEST_F(ControlPersistence, ARawFrameNoDeviceTookIsNotPresentAndSavingWritesAnEmptyBlob) {
  Create();
  ComRef<PropertyBag> bag = ComRef<PropertyBag>::adopt(PropertyBag::Create());
  ASSERT_EQ(site_.save(bag.get()), S_OK);
  VARIANT saved = bag->value("UnprocessedFotrixData");
  // Fatal, because parray may be read only when the type says that the variant holds an array.
  ASSERT_EQ(saved.vt, VT_ARRAY | VT_UI1);
  LONG high = -1;
  SafeArrayGetUBound(saved.parray, 1, &high);
  EXPECT_EQ(high + 1, 0);  // a bag holds the blob's bytes: none
  VariantClear(&saved);
  site_.close();

  // A frame in the blob that no device takes leaves the control without raw data.
  SAFEARRAY* frame = SafeArrayCreateVector(VT_UI1, 0, 40);
  auto* bytes = static_cast<std::uint8_t*>(frame->pvData);
  bytes[0] = 36;  // the block's own size
  VARIANT blob{};
  blob.vt = VT_ARRAY | VT_UI1;
  blob.parray = frame;
  bag->set("UnprocessedFotrixData", blob);
  // The variant owns the array since parray was set, so this destroys it too; frame and bytes must
  // not be used afterwards.
  VariantClear(&blob);
  ASSERT_EQ(site_.create(CLSID_Fotrix), S_OK);
  ASSERT_EQ(site_.load(bag.get()), S_OK);
  // The load itself succeeds; the refused frame shows only in these two properties.
  EXPECT_FALSE(site_.call("CanProcess").as_bool());
  EXPECT_EQ(site_.get("UnprocessedFotrixData").as_long(), 0);
}

TEST_F(ControlPersistence, DefaultSettingsGoToTheRegistryAndComeBack) {
  const std::string acquire = std::string(kRootKey) + "\\AcquireOptions";
  const std::string process = std::string(kRootKey) + "\\ProcessOptions";
  // BitDepth starts at 24, so the 16 read after saving must have been written by the save.
  SetMachineDword(acquire, "LPT", 1);
  SetMachineDword(process, "BitDepth", 24);
  Create();
  site_.put("PreviewTimeOut", SHORT(33));
  site_.put("RotateRise", SHORT(-100));
  site_.put("ImageBitDepth", SHORT(16));
  site_.put("SaveFileName", "C:\\pictures\\summer\\holiday.bmp");
  site_.put("NewWndOpt", false);
  ASSERT_TRUE(site_.call("SaveSettingsAsDefault").as_bool());

  EXPECT_EQ(MachineDword(acquire, "PreviewTimeout"), 33u);
  // -100 is 0xFF9C in 16 bits and 0xFFFFFF9C once widened with its sign. The load further down
  // must turn it back into -100.
  EXPECT_EQ(MachineDword(process, "RotateRise"), 0xFFFFFF9Cu);  // sign-extended
  EXPECT_EQ(MachineDword(process, "BitDepth"), 16u);
  EXPECT_EQ(MachineDword(process, "NewWndOpt"), 0u);
  // Texts without their terminating zero; the picture's bare name.
  EXPECT_EQ(MachineBytes(process, "SaveFileName"), "holiday");
  EXPECT_EQ(MachineBytes(process, "SaveFileType"), site_.get("SaveFileType").as_string());

  // Back from the registry, with values changed there meanwhile.
  SetMachineDword(acquire, "PreviewTimeout", 90);
  SetMachineDword(process, "NewWndOpt", 2);
  // SetMachineText stores the terminating zero, which the control's own save leaves out, so
  // loading has to cope with both forms.
  SetMachineText(process, "SaveFileName", "winter");
  SetMachineText(process, "SaveFileType", "JPEG");  // over three characters: not taken
  // The control moves away from the stored values first. Afterwards 90 can come only from the
  // registry edit above and 16 only from the earlier save.
  site_.put("PreviewTimeOut", SHORT(5));
  site_.put("ImageBitDepth", SHORT(24));
  // The puts above may have raised events; cleared here, the list holds just what the load raises.
  site_.events().clear();
  ASSERT_TRUE(site_.call("UseDefaultSettings").as_bool());
  EXPECT_EQ(site_.get("PreviewTimeOut").as_long(), 90);
  EXPECT_EQ(site_.get("ImageBitDepth").as_long(), 16);
  // The stored 2 reads as true: any nonzero value would, not only 1.
  EXPECT_TRUE(site_.get("NewWndOpt").as_bool());
  EXPECT_EQ(site_.get("RotateRise").as_long(), -100);
  EXPECT_EQ(site_.get("SaveFileName").as_string(), "winter");
  EXPECT_NE(site_.get("SaveFileType").as_string(), "JPEG");
  EXPECT_EQ(site_.events().ids(), (std::vector<DISPID>{12}));
}

// Opened under HKEY_CURRENT_USER, unlike the acquire and process options, which are kept for the
// machine.
constexpr char kFormatsKey[] = "Software\\Norv\\FotrixVideoSnapshot\\ImageFormatSettings";

void SetUserDword(const std::string& key, const char* name, DWORD value) {
  HKEY opened = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(opened, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(opened);
}

// The per-user twin of MachineDword, with the same 0xDEADBEEF for what is absent.
DWORD UserDword(const std::string& key, const char* name) {
  HKEY opened = nullptr;
  DWORD value = 0xDEADBEEF, size = sizeof value, type = 0;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return value;
  RegQueryValueExA(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(opened);
  return value;
}

// Collects all names before returning, so a caller can delete the keys afterwards without shifting
// the indexes of a running enumeration. A key that cannot be opened gives an empty list.
std::vector<std::string> UserSubkeys(const char* key) {
  std::vector<std::string> names;
  HKEY opened = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return names;
  char name[64];
  for (DWORD index = 0; RegEnumKeyA(opened, index, name, sizeof name) == ERROR_SUCCESS; ++index) names.push_back(name);
  RegCloseKey(opened);
  return names;
}

TEST_F(ControlPersistence, SaveTypesComeFromThePictureLibraryAndTheirOptionsRoundTrip) {
  Create();
  // The type is matched without regard to case and reads back in upper case.
  EXPECT_EQ(site_.put("SaveFileType", "jpg"), S_OK);
  EXPECT_EQ(site_.get("SaveFileType").as_string(), "JPG");
  // An unknown type is no error to the caller: the put returns S_OK and the old type stays.
  EXPECT_EQ(site_.put("SaveFileType", "XYZ"), S_OK);
  EXPECT_EQ(site_.get("SaveFileType").as_string(), "JPG");
  ASSERT_TRUE(site_.call("SaveSettingsAsDefault").as_bool());
  // One subkey per type, named by its format key in upper-case hexadecimal.
  const std::vector<std::string> types = UserSubkeys(kFormatsKey);
  // Fatal, since types.front() is used below.
  ASSERT_FALSE(types.empty());
  for (const std::string& name : types) EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF"), std::string::npos) << name;

  // Back from names in lower case; names that are no key, or no type's key, are passed over.
  std::string lower = types.front();
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  const std::string base = std::string(kFormatsKey) + "\\";
  // Registry key names ignore case, so writing to the lower-case name would reopen the existing
  // upper-case key. Deleting first makes the key anew with the lower-case name, and leaves no
  // options but those written here.
  for (const std::string& name : types) ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, (base + name).c_str()), ERROR_SUCCESS);
  SetUserDword(base + lower, "Quality", 33);
  SetUserDword(base + lower, "Codec", 2);
  // The first name is not hexadecimal at all; the second is well formed but expected to match no
  // type.
  SetUserDword(base + "not-a-key", "Quality", 5);
  SetUserDword(base + "1234ABCD", "Quality", 5);
  ASSERT_TRUE(site_.call("UseDefaultSettings").as_bool());
  // Removed before saving again, or these leftovers would be counted among the types.
  for (const char* name : {"not-a-key", "1234ABCD"}) RegDeleteKeyA(HKEY_CURRENT_USER, (base + name).c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, (base + lower).c_str());

  // The second save writes the options that the control now holds, so 33 and 2 under the first
  // type prove that they were read from the lower-case key. The unchanged number of subkeys shows
  // that the two odd names added no type.
  ASSERT_TRUE(site_.call("SaveSettingsAsDefault").as_bool());
  EXPECT_EQ(UserSubkeys(kFormatsKey).size(), types.size());
  EXPECT_EQ(UserDword(base + types.front(), "Quality"), 33u);
  EXPECT_EQ(UserDword(base + types.front(), "Codec"), 2u);
}

}  // namespace
}  // namespace fotrix::test
