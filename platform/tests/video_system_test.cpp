// The simulated video device services through their public interfaces: the property set and its
// stream form, devices as folders, clip descriptions that are refused when damaged, and frames
// checked against the clip's layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "norv/settings.h"
#include "win/com.h"
#include "win/storage.h"
#include "win/video_system.h"

namespace {

namespace fs = std::filesystem;

// Drives the simulated video device services through COM: property sets go through streams, and
// clips are created, written, read and opened from damaged descriptions. Held owns one interface
// reference and releases it at the end of its scope, so a test's references are gone before
// TearDown closes COM. SetUp empties the device folder, and since a device is a folder, a test
// must create one before it calls first_device. That helper walks from the factory through the
// system and its device list to the clip store that the clip tests use.
template <class Interface>
struct Held {
  Interface* p = nullptr;
  Held() = default;
  // A copy would release the same reference a second time, so copying is ruled out.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() { reset(); }
  void reset() {
    // The pointer is cleared before Release runs, so this object never points at something it has
    // already given up.
    if (p != nullptr) std::exchange(p, nullptr)->Release();
  }
  // Gives out the address for a COM out parameter. What was held is released first, because the
  // callee overwrites the pointer and the old reference would be lost.
  void** put() {
    reset();
    return reinterpret_cast<void**>(&p);
  }
  Interface* operator->() const { return p; }
};

class VideoSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    // The environment lasts for the whole process, so a standard chosen by one test would
    // otherwise carry over into the next.
    unsetenv("NORV_VIDEO_STANDARD");
    fs::remove_all(devices());
  }
  void TearDown() override { CoUninitialize(); }

  static fs::path devices() { return norv::settings::root() / "VideoDevices"; }

  // The first device of the system, as its clip store.
  void first_device(Held<IClipStore>* store) {
    // The ASSERT macros need a function that returns void, so the store goes back through the
    // parameter.
    Held<IVideoSystemFactory> factory;
    ASSERT_EQ(CoCreateInstance(CLSID_VideoSystemFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IVideoSystemFactory,
                               factory.put()),
              S_OK);
    Held<IVideoSystem> system;
    ASSERT_EQ(factory->GetSystem(0, reinterpret_cast<IVideoSystem**>(system.put())), S_OK);
    Held<IDeviceList> list;
    ASSERT_EQ(system->CreateObject(CLSID_VideoDeviceList, nullptr, CLSCTX_INPROC_SERVER, IID_IDeviceList, list.put()),
              S_OK);
    Held<IEnumUnknown> all;
    ASSERT_EQ(list->EnumDevices(reinterpret_cast<IEnumUnknown**>(all.put())), S_OK);
    Held<IUnknown> device;
    ULONG fetched = 0;
    // Next gives S_OK only when it delivers all the items asked for. With no device folder present
    // this line fails.
    ASSERT_EQ(all->Next(1, reinterpret_cast<IUnknown**>(device.put()), &fetched), S_OK);
    // QueryInterface adds a reference for the caller, so the store stays alive when the other
    // objects here are released on return.
    ASSERT_EQ(device->QueryInterface(IID_IClipStore, store->put()), S_OK);
  }

  // Returns its own argument so that a call can create the stream and use it in one expression.
  // TRUE ties the memory block to the stream, which frees it on its last release.
  static Held<IStream>* new_stream(Held<IStream>* stream) {
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, reinterpret_cast<IStream**>(stream->put())), S_OK);
    return stream;
  }
  // Writing leaves the position at the end of the data; a load from there would find nothing to
  // read.
  static void rewind(IStream* stream) {
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
  }
};

TEST_F(VideoSystemTest, PropertySetKeepsItsValuesThroughAStream) {
  Held<IClipPropertySet> set;
  ASSERT_EQ(CoCreateInstance(CLSID_ClipPropertySet, nullptr, CLSCTX_INPROC_SERVER, IID_IClipPropertySet, set.put()),
            S_OK);
  ASSERT_EQ(set->SetString("Name", "Take 1", 0), S_OK);
  ASSERT_EQ(set->SetLong("Length", -7, 0), S_OK);
  // The longest accepted value has 259 characters, which with its terminator fills the 260-byte
  // buffer used below. One more character is refused.
  ASSERT_EQ(set->SetString(std::string(255, 'n').c_str(), std::string(259, 'v').c_str(), 0), S_OK);
  EXPECT_EQ(set->SetString("Long", std::string(260, 'v').c_str(), 0), E_INVALIDARG);
  Held<IPersistStream> persist;
  ASSERT_EQ(set->QueryInterface(IID_IPersistStream, persist.put()), S_OK);
  Held<IStream> stream;
  // OleSaveToStream writes the class identifier before the object's own data. OleLoadFromStream
  // needs it to create the second set by itself.
  ASSERT_EQ(OleSaveToStream(persist.p, new_stream(&stream)->p), S_OK);
  rewind(stream.p);

  Held<IClipPropertySet> loaded;
  ASSERT_EQ(OleLoadFromStream(stream.p, IID_IClipPropertySet, loaded.put()), S_OK);
  char text[260] = {};
  LONG value = 0;
  EXPECT_EQ(loaded->GetString("Name", text, sizeof text), S_OK);
  EXPECT_STREQ(text, "Take 1");
  EXPECT_EQ(loaded->GetLong("Length", &value), S_OK);
  EXPECT_EQ(value, -7);
  EXPECT_EQ(loaded->GetString(std::string(255, 'n').c_str(), text, sizeof text), S_OK);
  EXPECT_EQ(std::string(text), std::string(259, 'v'));
  // Missing, of the other kind, or not fitting the buffer: nothing is cut short.
  EXPECT_EQ(loaded->GetLong("Missing", &value), E_FAIL);
  EXPECT_EQ(loaded->GetLong("Name", &value), E_INVALIDARG);
  // "Take 1" needs 7 bytes with its terminator, so a buffer of 6 is one short.
  EXPECT_EQ(loaded->GetString("Name", text, 6), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(VideoSystemTest, DamagedPropertyStreamsLoadNothing) {
  // Builds the 8-byte start of a stream: the version, then the number of entries, each copied as a
  // 4-byte integer.
  const auto header = [](std::uint32_t version, std::uint32_t count) {
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &version, 4);
    std::memcpy(bytes.data() + 4, &count, 4);
    return bytes;
  };
  // One well-formed entry of 7 bytes: a kind byte, the name's length, the name "L" and a 4-byte
  // value. The explicit lengths matter, since a plain C string would stop at the first zero byte.
  const std::string value = std::string("\x02\x01L", 3) + std::string("\x05\0\0\0", 4);
  struct Case {
    const char* name;
    std::string body;
  };
  // Each body breaks one rule. "short" stops after 2 of the 4 value bytes, and "long string"
  // declares 0x0104, or 260, characters, one more than SetString accepts.
  const Case cases[] = {
      {"short", header(1, 1) + value.substr(0, 5)},
      {"version", header(2, 1) + value},
      {"too many", header(1, 257)},
      {"same name twice", header(1, 2) + value + value},
      {"unknown kind", header(1, 1) + "\x03\x01L"},
      {"empty name", header(1, 1) + std::string("\x02\x00", 2) + std::string(4, '\0')},
      {"long string", header(1, 1) + std::string("\x01\x01S\x04\x01", 5) + std::string(260, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Held<IClipPropertySet> set;
    ASSERT_EQ(CoCreateInstance(CLSID_ClipPropertySet, nullptr, CLSCTX_INPROC_SERVER, IID_IClipPropertySet, set.put()),
              S_OK);
    // This value is in the set before the load. Finding it unchanged afterwards shows that a
    // failed load does not empty the set or leave it half filled.
    ASSERT_EQ(set->SetLong("Kept", 1, 0), S_OK);
    Held<IPersistStream> persist;
    ASSERT_EQ(set->QueryInterface(IID_IPersistStream, persist.put()), S_OK);
    Held<IStream> stream;
    ULONG written = 0;
    // The bytes go in without a class identifier, because Load is called directly on an existing
    // object and reads only that object's own data.
    new_stream(&stream)->p->Write(c.body.data(), static_cast<ULONG>(c.body.size()), &written);
    rewind(stream.p);
    EXPECT_TRUE(FAILED(persist->Load(stream.p)));
    LONG kept = 0;
    EXPECT_EQ(set->GetLong("Kept", &kept), S_OK);
    EXPECT_EQ(kept, 1);
  }
}

TEST_F(VideoSystemTest, ClipsKeepTheLayoutAndSizeOfTheirFrames) {
  setenv("NORV_VIDEO_STANDARD", "pal", 1);
  fs::create_directories(devices() / "Deck");
  Held<IClipStore> store;
  first_device(&store);
  const LONG value5 = 500;
  Held<IDeviceClip> clip;
  ASSERT_EQ(store->CreateClip(u"Take", 1, 0, 0, 20, &value5, IID_IDeviceClip, clip.put()), S_OK);
  ClipInfo info{};
  info.size = sizeof info;
  ASSERT_EQ(clip->GetClipInfo(&info), S_OK);
  EXPECT_EQ(info.pixelFormat, 0x20000u);  // the standard's layout until a frame is written
  EXPECT_EQ(info.fieldCount, 0u);

  BITMAPINFOHEADER header{};
  header.biWidth = 720;
  // Sized for the tallest frame tried, 576 lines, so the 486-line cases fit as well. The 0x33
  // filling is the mark looked for when the written frame is read back.
  std::vector<std::uint8_t> bits(720 * 3 * 576, 0x33);
  // The frame points at the header and the bits, so later changes to header.biHeight reach the
  // next call without rebuilding it.
  VideoFrameBitmap frame{&header, 0x8, bits.data()};
  struct Case {
    LONG lines;
    DWORD format;
    LONG number;
    HRESULT expected;
  };
  // The order matters: the first three refusals must not fix a layout, the fourth case fixes it,
  // and the last one is refused because it differs.
  const Case cases[] = {
      {480, 0x8, 0, E_INVALIDARG},     // not a frame's height
      {486, 0x400, 0, E_INVALIDARG},   // not a frame layout
      {486, 0x8, -1, E_INVALIDARG},    // no such frame
      {486, 0x8, 2, S_OK},             // the first frame sets the layout
      {576, 0x20000, 0, E_INVALIDARG}, // later frames keep it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines << " lines, layout " << std::hex << c.format);
    header.biHeight = c.lines;
    frame.pixelFormat = c.format;
    EXPECT_EQ(clip->WriteFrame(c.number, 0, 0, 0, &frame, 0), c.expected);
  }
  ASSERT_EQ(clip->GetClipInfo(&info), S_OK);
  EXPECT_EQ(info.pixelFormat, 0x8u);
  // Writing frame 2 makes the clip three frames long, 0 to 2, with two fields each.
  EXPECT_EQ(info.fieldCount, 6u);
  EXPECT_EQ(info.sourceSize, 720u * 3 * 486);

  // Frames never written read black and opaque; frames past the end are not there.
  header.biHeight = 486;
  // The loop's last case left another height and layout behind, so both are set back to those of
  // the clip.
  frame.pixelFormat = 0x8;
  ASSERT_EQ(clip->ReadFrame(1, 0, 0, 0, &frame, 0), S_OK);
  EXPECT_EQ(bits[0], 0x80);
  EXPECT_EQ(bits[1], 0x10);
  EXPECT_EQ(bits[2], 0xFF);
  ASSERT_EQ(clip->ReadFrame(2, 0, 0, 0, &frame, 0), S_OK);
  // The read of frame 1 has just overwritten the start of this buffer, so 0x33 can only come from
  // the stored frame.
  EXPECT_EQ(bits[0], 0x33);
  EXPECT_EQ(clip->ReadFrame(3, 0, 0, 0, &frame, 0), E_INVALIDARG);
}

TEST_F(VideoSystemTest, DamagedClipDescriptionsAreRefused) {
  fs::create_directories(devices() / "Deck");
  Held<IClipStore> store;
  first_device(&store);
  // In turn: a format number that is refused, a frame count far too large, a count that is no
  // number, and format 0 together with three frames.
  const char* descriptions[] = {"[Clip]\nFormat=7\nFrames=1\nComponents=1\n",
                                "[Clip]\nFormat=4\nFrames=999999999\nComponents=1\n",
                                "[Clip]\nFormat=4\nFrames=one\nComponents=1\n",
                                "[Clip]\nFormat=0\nFrames=3\nComponents=1\n"};
  for (const char* description : descriptions) {
    SCOPED_TRACE(description);
    fs::create_directories(devices() / "Deck" / "Bad");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // OpenClip reads it. Each round replaces the previous description.
    std::ofstream(devices() / "Deck" / "Bad" / "clip.ini") << description;
    Held<IDeviceClip> clip;
    EXPECT_EQ(store->OpenClip(u"Bad", 0, IID_IDeviceClip, clip.put()), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
  }
  Held<IDeviceClip> clip;
  EXPECT_EQ(store->OpenClip(u"Absent", 0, IID_IDeviceClip, clip.put()), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // The path leads back to a folder that exists, yet it is refused as an argument: a clip name
  // must not step out of its device.
  EXPECT_EQ(store->OpenClip(u"../Deck", 0, IID_IDeviceClip, clip.put()), E_INVALIDARG);
}

}  // namespace
