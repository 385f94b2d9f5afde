// Persistent objects in streams: OleSaveToStream writes the class identifier and the object's
// stream form; OleLoadFromStream creates the class through COM and loads it.
#include <gtest/gtest.h>

#include <cstring>

#include "fixtures/com_probe.h"
#include "fixtures/persist_probe.h"
#include "norv/test_support.h"
#include "storage/cfb_format.h"
#include "storage_support.h"
#include "win/com.h"
#include "win/module.h"
#include "win/registry.h"

using namespace storage_test;

namespace {

// The probe text and the stream that holds it are written with these flags. STGM_CREATE replaces
// an element of the same name instead of answering that it already exists.
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

// Turns the host path of a probe library into the Windows form that goes into the registry: "C:"
// in front and every slash made a backslash, so /x/tests/com_probe.so becomes
// C:\x\tests\com_probe.so. The libraries are expected in the "tests" folder next to the binary
// folder.
std::string test_library(const char* file) {
  std::string path = "C:" + (norv::test::bin_dir().parent_path() / "tests" / file).string();
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

// Sets the default value of the class's InprocServer32 key, which is where COM looks for an
// in-process server. A failed assertion leaves only this helper; SetUp goes on with its next line.
void register_class(REFCLSID clsid, const char* library) {
  std::string key = "CLSID\\" + norv::guid_to_string(clsid) + "\\InprocServer32";
  std::string path = test_library(library);
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, path.c_str(), 0), ERROR_SUCCESS);
}

// Gives each test an initialised COM and two registered classes. One can be saved and loaded; the
// other is there for the load that must fail because its object has no IPersistStream.
class PersistInStreams : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    register_class(CLSID_PersistProbe, "persist_probe.so");
    register_class(CLSID_ComProbe, "com_probe.so");
  }
  // The references a test holds are locals of its body, so they are released before this runs and
  // no object outlives COM.
  void TearDown() override { CoUninitialize(); }

  // Reports a failed creation with EXPECT, because ASSERT cannot be used in a function that
  // returns a value. The caller then gets an empty reference.
  ComRef<IPersistProbe> new_probe(const char* text) {
    ComRef<IPersistProbe> probe;
    EXPECT_EQ(CoCreateInstance(CLSID_PersistProbe, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistProbe,
                               reinterpret_cast<void**>(probe.put())),
              S_OK);
    if (probe) probe->SetText(text);
    return probe;
  }
};

TEST_F(PersistInStreams, SavedObjectLoadsBackFromACompoundFile) {
  TestFile file = test_file("clip.cfb");
  {
    // The inner block matters: all references must go before the file is opened again, because the
    // root is held exclusively and the contents are saved on release.
    ComRef<IStorage> root;
    ASSERT_EQ(create_file(file, &root), S_OK);
    ComRef<IStorage> ui;
    ASSERT_EQ(root->CreateStorage(u"NorvUI", kCreate, 0, 0, ui.put()), S_OK);
    ComRef<IStream> stream;
    ASSERT_EQ(ui->CreateStream(u"Properties", kCreate, 0, 0, stream.put()), S_OK);
    ComRef<IPersistProbe> probe = new_probe("clip properties");
    ComRef<IPersistStream> persist;
    ASSERT_EQ(probe->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(persist.put())), S_OK);
    // S_OK means there are unsaved changes and S_FALSE that there are none. Both are success
    // codes, so the exact value has to be compared.
    ASSERT_EQ(persist->IsDirty(), S_OK);
    ASSERT_EQ(OleSaveToStream(persist.get(), stream.get()), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
  }
  ComRef<IStorage> root;
  ASSERT_EQ(open_file(file, &root), S_OK);
  ComRef<IStorage> ui;
  ASSERT_EQ(root->OpenStorage(u"NorvUI", nullptr, kRead, nullptr, 0, ui.put()), S_OK);
  std::vector<std::uint8_t> bytes;
  ASSERT_EQ(read_stream(ui.get(), u"Properties", &bytes), S_OK);
  // The class identifier in its stored byte order, then the object's own form.
  ASSERT_EQ(bytes.size(), 16u + 4u + 15u);
  EXPECT_EQ(norv::platform::cfb::load_guid(bytes.data()), CLSID_PersistProbe);
  // The low byte of the four-byte length at offset 16. The 15 characters follow from offset 20
  // without a terminator, which makes 16 + 4 + 15 = 35 bytes.
  EXPECT_EQ(bytes[16], 15);
  EXPECT_EQ(std::string(bytes.begin() + 20, bytes.end()), "clip properties");

  ComRef<IStream> stream;
  ASSERT_EQ(ui->OpenStream(u"Properties", nullptr, kRead, 0, stream.put()), S_OK);
  ComRef<IPersistProbe> loaded;
  ASSERT_EQ(OleLoadFromStream(stream.get(), IID_IPersistProbe, reinterpret_cast<void**>(loaded.put())), S_OK);
  char text[64];
  loaded->GetText(text, sizeof text);
  EXPECT_STREQ(text, "clip properties");
  ULARGE_INTEGER position{};
  // A seek by 0 from the current position only reports it. Loading must stop exactly at byte 35,
  // so that a caller could read whatever follows in the same stream.
  ASSERT_EQ(stream->Seek(LARGE_INTEGER{.QuadPart = 0}, STREAM_SEEK_CUR, &position), S_OK);
  EXPECT_EQ(position.QuadPart, bytes.size());
}

TEST_F(PersistInStreams, LoadFailuresLeaveNothingBehind) {
  TestFile file = test_file("bad.cfb");
  ComRef<IStorage> root;
  ASSERT_EQ(create_file(file, &root), S_OK);
  // Puts the stored form of a class identifier in front of the object's data: four data bytes give
  // a stream of 20 bytes.
  auto with_class = [](const GUID& clsid, std::vector<std::uint8_t> rest) {
    std::vector<std::uint8_t> bytes(16);
    norv::platform::cfb::store_guid(bytes.data(), clsid);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
  };
  // This identifier is never passed to register_class, so the lookup of its server must fail.
  const GUID unregistered{0x6E6F7276, 0x00FF, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0xFF}};
  // Each row breaks a different stage of loading. The fourth has a valid empty text, so that only
  // the requested interface is wrong. In the last two the length is at fault: 0x88 0x13 is 5000 in
  // little-endian order, and 9 announces nine bytes where one follows.
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    IID iid;
    HRESULT expected;
  } cases[] = {
      {"shorter than a class identifier", {1, 2, 3, 4, 5}, IID_IUnknown, STG_E_READFAULT},
      {"class not registered", with_class(unregistered, {0, 0, 0, 0}), IID_IUnknown, REGDB_E_CLASSNOTREG},
      {"object without IPersistStream", with_class(CLSID_ComProbe, {}), IID_IUnknown, E_NOINTERFACE},
      {"interface the class lacks", with_class(CLSID_PersistProbe, {0, 0, 0, 0}), IID_IStorage, E_NOINTERFACE},
      {"object refuses its data", with_class(CLSID_PersistProbe, {0x88, 0x13, 0, 0}), IID_IPersistProbe, E_FAIL},
      {"object's data cut short", with_class(CLSID_PersistProbe, {9, 0, 0, 0, 'a'}), IID_IPersistProbe, E_FAIL},
  };
  for (const Case& c : cases) {
    // Each pass replaces the stream "s". That works because the previous pass released its
    // reference at the end of the loop body; an open element cannot be replaced.
    ASSERT_EQ(write_stream(root.get(), u"s", c.bytes), S_OK);
    ComRef<IStream> stream;
    ASSERT_EQ(root->OpenStream(u"s", nullptr, kRead, 0, stream.put()), S_OK);
    // A value that is not null, so that the check below proves the failing call cleared the
    // output.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(OleLoadFromStream(stream.get(), c.iid, &object), c.expected) << c.what;
    EXPECT_EQ(object, nullptr) << c.what;
  }
  // No object of the probe server outlived its failed load.
  HMODULE server = LoadLibraryA(test_library("persist_probe.so").c_str());
  ASSERT_NE(server, nullptr);
  // DllCanUnloadNow answers S_OK when the server has no live objects or locks and S_FALSE
  // otherwise, so an object leaked by a failed load shows here.
  auto can_unload = reinterpret_cast<DllCanUnloadNowFunction>(GetProcAddress(server, "DllCanUnloadNow"));
  ASSERT_NE(can_unload, nullptr);
  EXPECT_EQ(can_unload(), S_OK);
  FreeLibrary(server);
}

TEST_F(PersistInStreams, ArgumentChecks) {
  TestFile file = test_file("args.cfb");
  ComRef<IStorage> root;
  ASSERT_EQ(create_file(file, &root), S_OK);
  ComRef<IStream> stream;
  ASSERT_EQ(root->CreateStream(u"s", kCreate, 0, 0, stream.put()), S_OK);
  EXPECT_EQ(OleSaveToStream(nullptr, stream.get()), OLE_E_BLANK);
  // The stream is still empty, so reading it first would give STG_E_READFAULT. E_POINTER shows
  // that the output pointer is checked before that.
  EXPECT_EQ(OleLoadFromStream(stream.get(), IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(WriteClassStm(nullptr, CLSID_PersistProbe), E_INVALIDARG);
  CLSID clsid;
  EXPECT_EQ(ReadClassStm(nullptr, &clsid), E_INVALIDARG);
  EXPECT_EQ(ReadClassStg(nullptr, &clsid), E_INVALIDARG);
}

}  // namespace
