// The translator contract: what every translator inherits from the format base, checked
// through a small test translator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pixvert/core/image/pix_image.h"
#include "norv/test_support.h"
#include "support/memory_istream.h"
#include "support/server_registration.h"
#include "support/test_translators.h"
#include "win/com.h"
#include "win/storage.h"

namespace {

using pixvert::ComPtr;
using pixvert::test::TestTranslator;

// Holds one test translator in two ways: format_ is the interface that owns a reference, and
// translator_ is a plain pointer to the same object for reaching members outside the interface,
// such as extra_value. translator_ is valid just as long as format_ keeps the object alive.
class FormatBaseTest : public testing::Test {
 protected:
  // COM is started before the library is registered and the translator made. The translator is
  // created directly and not through CoCreateInstance, and the query for IPixvertFormat4 gives the
  // fixture its reference.
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_EQ(pixvert::test::register_library("pixvert2.so"), S_OK);
    HRESULT hr = S_OK;
    translator_ = static_cast<TestTranslator*>(
        TestTranslator::Create(pixvert::test::alpha_format(), nullptr, &hr));
    ASSERT_EQ(translator_->NonDelegatingQueryInterface(IID_IPixvertFormat4, format_.put_void()), S_OK);
    folder_ = norv::test::fresh_dir("pictures").string();
  }

  void TearDown() override {
    // The interface must be released while COM is still running, so this comes before
    // CoUninitialize.
    format_.reset();
    CoUninitialize();
  }

  // Writes a picture file of the kind the test translator reads and returns its full path. Tests
  // give their files different sizes or fill characters, so the loaded picture tells which file it
  // came from.
  std::string picture(const std::string& name, int width, int height, char fill = 'x') {
    return pixvert::test::write_file(folder_, name,
                                     pixvert::test::test_format_file("ALPH", width, height, fill));
  }

  ComPtr<IStream> memory_stream() { return pixvert::test::new_memory_istream(); }

  static ULONGLONG position(IStream* stream) {
    LARGE_INTEGER zero{};
    ULARGE_INTEGER at{};
    // Seeking by zero from the current place reports the position without moving it.
    stream->Seek(zero, STREAM_SEEK_CUR, &at);
    return at.QuadPart;
  }
  static void rewind(IStream* stream) {
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  }

  TestTranslator* translator_ = nullptr;
  ComPtr<IPixvertFormat4> format_;
  std::string folder_;
};

TEST_F(FormatBaseTest, FreshObjectDefaults) {
  // The odd starting values show whether a method really wrote its result: -1 can't be mistaken
  // for frame 0, nor 0 for a rate of 1.
  LONG value = -1, rate = 0, scale = 0;
  EXPECT_EQ(format_->GetFrame(&value), S_OK);
  EXPECT_EQ(value, 0);
  // The test writes no such file, so the default count of 1 is given without reading one.
  EXPECT_EQ(format_->GetFrameCount("anything.alp", &value), S_OK);
  EXPECT_EQ(value, 1);
  // S_FALSE is a success code, so a caller using SUCCEEDED alone would take the 1/1 default for a
  // real rate.
  EXPECT_EQ(format_->GetFrameRate("anything.alp", &rate, &scale), S_FALSE);
  EXPECT_EQ(rate, 1);
  EXPECT_EQ(scale, 1);
  EXPECT_EQ(format_->HasLayers(), S_FALSE);
  EXPECT_EQ(format_->GetLayerCount4("anything.alp", &value), S_OK);
  EXPECT_EQ(value, 1);
  BITMAPINFOHEADER header{};
  DWORD code = 0;
  // The default is one layer, so index 1 is already out of range.
  EXPECT_EQ(format_->GetLayerInfo4("anything.alp", 1, &header, &code), E_FAIL);
  EXPECT_EQ(format_->GetCapabilities(&value), S_OK);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(format_->GetExtensionFlag(&value), S_OK);
  EXPECT_EQ(value, 1);
  char text[8] = {};
  EXPECT_EQ(format_->GetExtensionText(sizeof text, text), S_OK);
  EXPECT_STREQ(text, "ALP");
  // The null pointer is checked before the missing feature is reported: the same call with a valid
  // pointer gives E_NOTIMPL.
  EXPECT_EQ(format_->GetLayerProperty(0, 0, 0, nullptr), E_INVALIDARG);
  EXPECT_EQ(format_->GetLayerProperty(0, 0, 0, &value), E_NOTIMPL);
  EXPECT_EQ(format_->SetLayerProperty(0, 0, nullptr), E_INVALIDARG);
  EXPECT_EQ(format_->BeginLayerSave4("x.alp", 0, 0), E_NOTIMPL);
  EXPECT_EQ(format_->CreateOptionList(nullptr), E_INVALIDARG);
  IPixvertOptionList* list = nullptr;
  EXPECT_EQ(format_->GetOptionList(&list), E_NOTIMPL);
  DWORD stored = 0;
  EXPECT_EQ(format_->Load(nullptr, 0x400, nullptr, nullptr), E_INVALIDARG);
  (void)stored;
}

TEST_F(FormatBaseTest, FramesAreClampedToTheFrameCount) {
  LONG frame = -1;
  // A frame out of range is not an error. With the default count of 1, SetFrame(5) succeeds and
  // selects 1: the limit is the count itself and not the last index, which leaves room to select
  // the place after the last frame.
  ASSERT_EQ(format_->SetFrame(5), S_OK);
  format_->GetFrame(&frame);
  EXPECT_EQ(frame, 1);
  ASSERT_EQ(format_->SetFrame(0), S_OK);
  format_->GetFrame(&frame);
  EXPECT_EQ(frame, 0);
}

TEST_F(FormatBaseTest, OptionsRecordSizes) {
  PixvertOptions record;
  // The 0xEE filler marks bytes that GetOptions leaves alone. It also overwrites the size field,
  // so the size has to be set afterwards.
  std::memset(&record, 0xEE, sizeof record);
  // The caller states its record size in the first field, and a size between the short and the
  // full record is refused.
  record.size = 86;
  EXPECT_EQ(format_->GetOptions(&record), E_FAIL);
  EXPECT_EQ(format_->GetOptions(nullptr), E_INVALIDARG);

  std::memset(&record, 0xEE, sizeof record);
  record.size = kOptionsShortSize;
  ASSERT_EQ(format_->GetOptions(&record), S_OK);
  // The unary plus hands the macro a copy of the field, so no reference into the record is bound.
  EXPECT_EQ(+record.compressionValue, 75);
  EXPECT_EQ(+record.sequence.size, 28);
  const auto* bytes = reinterpret_cast<const BYTE*>(&record);
  for (int i = 74; i < 90; ++i) EXPECT_EQ(bytes[i], 0xEE) << i;  // not written

  // With the full size set, the fields beyond the short record, such as the format key, are filled
  // in too.
  pixvert::InitOptionsRecord(&record);
  ASSERT_EQ(format_->GetOptions(&record), S_OK);
  EXPECT_EQ(static_cast<DWORD>(record.formatKey), pixvert::test::alpha_format().key);
  EXPECT_EQ(+record.category, 1);
}

TEST_F(FormatBaseTest, OptionsSurviveAStreamRoundTrip) {
  format_->SetColour1(1, 2, 3);
  format_->SetColour2(4, 5, 6);
  format_->SetLoadScale(1, 4);
  format_->SetCompression(2);
  PixvertOptions record;
  // The record starts from initial values and not from the translator's current options.
  // SetOptions replaces the whole record, so values set through the single setters have to be
  // repeated here or they would be lost.
  pixvert::InitOptionsRecord(&record);
  record.compressionValue = 33;
  record.sequence.compareSuffixLength = 1;
  record.colour1[0] = 1;  // keep the colours set above
  record.colour1[1] = 2;
  record.colour1[2] = 3;
  record.colour2[0] = 4;
  record.colour2[1] = 5;
  record.colour2[2] = 6;
  record.loadScaleDenominator = 4;
  record.compressionChoice = 2;
  ASSERT_EQ(format_->SetOptions(&record), S_OK);
  // This value lies outside the options record. The translator writes it after the record as its
  // own 4 bytes, which brings the total to 102.
  translator_->extra_value = 99;

  auto stream = memory_stream();
  ASSERT_EQ(format_->SaveOptions(stream.get()), S_OK);
  EXPECT_EQ(position(stream.get()), 4u + 4u + 90u + 4u);  // tag, size, record, extra options

  // A fresh translator takes everything back.
  HRESULT hr = S_OK;
  // `other` is a plain pointer like translator_; `restored` keeps the object alive until the end
  // of the test.
  auto* other = static_cast<TestTranslator*>(TestTranslator::Create(pixvert::test::alpha_format(), nullptr, &hr));
  ComPtr<IPixvertFormat4> restored;
  ASSERT_EQ(other->NonDelegatingQueryInterface(IID_IPixvertFormat4, restored.put_void()), S_OK);
  // Saving left the position at the end, and LoadOptions reads from the current position.
  rewind(stream.get());
  ASSERT_EQ(restored->LoadOptions(stream.get()), S_OK);
  PixvertOptions back;
  pixvert::InitOptionsRecord(&back);
  ASSERT_EQ(restored->GetOptions(&back), S_OK);
  EXPECT_EQ(+back.compressionValue, 33);
  EXPECT_EQ(+back.loadScaleDenominator, 4);
  EXPECT_EQ(+back.colour1[2], 3);
  EXPECT_EQ(+back.colour2[0], 4);
  EXPECT_EQ(+back.sequence.compareSuffixLength, 1);
  EXPECT_EQ(+back.compressionChoice, 2);
  EXPECT_EQ(other->extra_value, 99);
}

TEST_F(FormatBaseTest, LoadOptionsRefusesAndSeeksBack) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"other tag", std::string("Nope") + std::string(94, '\0')},
      {"size 1000", std::string("Norv") + std::string("\xE8\x03\0\0", 4) + std::string(90, '\0')},
      {"negative size", std::string("Norv") + std::string("\xFF\xFF\xFF\xFF", 4) + std::string(90, '\0')},
      {"short record", std::string("Norv") + std::string("\x5A\0\0\0", 4) + std::string(40, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto stream = memory_stream();
    ULONG written = 0;
    // Starting at 2 tells a return to where the options began from a return to the start of the
    // stream.
    stream->Write("xy", 2, &written);  // the options start at 2
    stream->Write(c.bytes.data(), static_cast<ULONG>(c.bytes.size()), &written);
    LARGE_INTEGER at{};
    at.QuadPart = 2;
    stream->Seek(at, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(format_->LoadOptions(stream.get()), E_FAIL);
    // The position is restored on failure, so a caller can try to read the same bytes as something
    // else.
    EXPECT_EQ(position(stream.get()), 2u);
  }
  EXPECT_EQ(format_->LoadOptions(nullptr), E_INVALIDARG);
}

TEST_F(FormatBaseTest, StoredRecordSizesOtherThan90KeepTheStreamAligned) {
  // A record stored with 200 bytes: 90 are read, the rest skipped, then the extra options.
  PixvertOptions record;
  pixvert::InitOptionsRecord(&record);
  record.compressionValue = 12;
  std::string bytes = "Norv";
  const std::int32_t size = 200;
  bytes.append(reinterpret_cast<const char*>(&size), 4);
  bytes.append(reinterpret_cast<const char*>(&record), 90);
  // The 110 filler bytes complete the stated 200. If they weren't skipped, the extra options would
  // be read from them as 0x55555555 and not as 4242.
  bytes.append(110, '\x55');
  const std::int32_t extra = 4242;
  bytes.append(reinterpret_cast<const char*>(&extra), 4);
  auto stream = memory_stream();
  ULONG written = 0;
  stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  rewind(stream.get());
  ASSERT_EQ(format_->LoadOptions(stream.get()), S_OK);
  EXPECT_EQ(translator_->extra_value, 4242);
  PixvertOptions back;
  pixvert::InitOptionsRecord(&back);
  format_->GetOptions(&back);
  EXPECT_EQ(+back.compressionValue, 12);

  // A record stored with 6 bytes replaces only the compression value.
  format_->SetLoadScale(3, 5);
  bytes = "Norv";
  const std::int32_t shortSize = 6;
  bytes.append(reinterpret_cast<const char*>(&shortSize), 4);
  // Four bytes of record size and two of compression value: 0x2A is 42.
  bytes.append(std::string("\x06\0\0\0\x2A\0", 6));
  bytes.append(reinterpret_cast<const char*>(&extra), 4);
  stream = memory_stream();
  stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  rewind(stream.get());
  ASSERT_EQ(format_->LoadOptions(stream.get()), S_OK);
  format_->GetOptions(&back);
  EXPECT_EQ(+back.compressionValue, 42);
  // The numerator is not among the stored bytes, so the 3 set above must survive.
  EXPECT_EQ(+back.loadScaleNumerator, 3);
}

TEST_F(FormatBaseTest, SequenceBlockCopies) {
  // The block is seven fields of 4 bytes, 28 in total, with its size first. Sizes of 9 and 51 are
  // refused.
  SequenceOptions block{9, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(format_->SetExtraBlock(&block), E_FAIL);
  block.size = 51;
  EXPECT_EQ(format_->SetExtraBlock(&block), E_FAIL);
  block = SequenceOptions{20, 0, 0, 1, 0, 0, 1};  // the last field lies beyond 20 bytes
  ASSERT_EQ(format_->SetExtraBlock(&block), S_OK);
  // The -1 values show which fields GetExtraBlock writes. Twenty bytes cover the first five
  // fields, so the last two keep their -1.
  SequenceOptions out{28, -1, -1, -1, -1, -1, -1};
  ASSERT_EQ(format_->GetExtraBlock(&out), S_OK);
  EXPECT_EQ(+out.size, 20);
  EXPECT_EQ(+out.compareExtensions, 0);
  EXPECT_EQ(+out.compareSuffixLength, 1);
  EXPECT_EQ(+out.sequencesOn, -1);  // only the 20 stored bytes are copied
  block = SequenceOptions{28, 1, 1, 1, 1, 1, 1};
  // The length copied is the size held from the block before, 20. The size field is itself among
  // those bytes, so the translator holds 28 afterwards and a later copy takes in the whole block.
  ASSERT_EQ(format_->SetExtraBlock(&block), S_OK);  // copies only 20 now
  out = SequenceOptions{28, 0, 0, 0, 0, 0, 0};
  format_->GetExtraBlock(&out);
  EXPECT_EQ(+out.size, 28);
  EXPECT_EQ(+out.compareExtensions, 1);
  EXPECT_EQ(format_->SetExtraBlock(nullptr), E_INVALIDARG);
}

TEST_F(FormatBaseTest, LoadsThroughReadStepAndIntoCallersMemory) {
  // A row of 5 pixels is 15 bytes, padded to 16. Three rows make 48 bytes, and with the 12-byte
  // header the file has 60.
  const std::string file = picture("one.alp", 5, 3, 'q');
  ComPtr<IPixvertImage> image;
  ASSERT_EQ(format_->Load(file.c_str(), 0x400, image.put(), nullptr), S_OK);
  SNorvBitMap* bitmap = nullptr;
  image->GetSNorvBitMap(&bitmap);
  EXPECT_EQ(bitmap->header->biWidth, 5);
  EXPECT_EQ(static_cast<const char*>(bitmap->bits)[0], 'q');
  char* name = nullptr;
  format_->GetFileName(&name);
  EXPECT_EQ(std::string(name), file);
  ULARGE_INTEGER size{};
  EXPECT_EQ(image->GetProperty(PROP_SOURCE_SIZE, &size), S_OK);
  EXPECT_EQ(size.QuadPart, 12u + 16u * 3u);

  // Too small a target: the size needed comes back and nothing is loaded.
  BITMAPINFOHEADER header{};
  std::string bits(64, '\0');
  // bitsSize goes in as the room available and comes back as the room needed: 8 in, 48 out.
  DWORD bitsSize = 8;
  ComPtr<IPixvertImage2> target;
  EXPECT_EQ(format_->LoadEx(file.c_str(), 0x400, target.put(), nullptr, &header, bits.data(), &bitsSize),
            PIXVERT_E_BUFFER_TOO_SMALL);
  EXPECT_EQ(bitsSize, 48u);
  bitsSize = 0xFFFF;  // without target bits the size is reset and then reported
  EXPECT_EQ(format_->LoadEx(file.c_str(), 0x400, target.put(), nullptr, &header, nullptr, &bitsSize),
            PIXVERT_E_BUFFER_TOO_SMALL);
  EXPECT_EQ(bitsSize, 48u);
  // 64 bytes is more than the 48 needed, so this load fills the caller's header and bits.
  bitsSize = 64;
  ASSERT_EQ(format_->LoadEx(file.c_str(), 0x400, target.put(), nullptr, &header, bits.data(), &bitsSize), S_OK);
  EXPECT_EQ(bits[0], 'q');
  EXPECT_EQ(header.biWidth, 5);
}

TEST_F(FormatBaseTest, NamesTooLongForTheNameFieldAreRefused) {
  const std::string longName(300, 'a');
  ComPtr<IPixvertImage> image;
  // The name is checked before it is stored, so the call fails with the name field still empty.
  EXPECT_EQ(format_->Load(longName.c_str(), 0x400, image.put(), nullptr), E_INVALIDARG);
  char* name = nullptr;
  format_->GetFileName(&name);
  EXPECT_STREQ(name, "");  // nothing cut short and kept
}

TEST_F(FormatBaseTest, FileSequencesServeFramesFromNumberedFiles) {
  // The widths 1, 2, 3, 4 and 6 identify the files. The sequence is the three names with the stem
  // "shot"; other01 differs in its stem and is not counted.
  picture("shot01.alp", 1, 1, 'a');
  const std::string second = picture("shot02.alp", 2, 1, 'b');
  picture("shot10.alp", 3, 1, 'c');
  picture("other01.alp", 4, 1, 'd');
  SequenceOptions block{28, 1, 1, 0, 1, 1, 1};  // sequences on
  ASSERT_EQ(format_->SetExtraBlock(&block), S_OK);
  LONG count = 0;
  // Counting finds the sequence and must come before SetFrame(2), which would otherwise be clamped
  // to a count of 1.
  ASSERT_EQ(format_->GetFrameCount(second.c_str(), &count), S_OK);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(format_->SetFrame(2), S_OK);
  ComPtr<IPixvertImage> image;
  // The path given is that of shot02, but the selected frame decides which file is read. The frame
  // is a place in the ordered sequence and not the number in the name: index 2 is shot10.
  ASSERT_EQ(format_->Load(second.c_str(), 0x400, image.put(), nullptr), S_OK);
  SNorvBitMap* bitmap = nullptr;
  image->GetSNorvBitMap(&bitmap);
  EXPECT_EQ(bitmap->header->biWidth, 3);  // shot10, the third of the sequence

  // Another name switches the sequence off.
  const std::string lone = picture("lone.alp", 6, 1, 'e');
  ASSERT_EQ(format_->Load(lone.c_str(), 0x400, image.put(), nullptr), S_OK);
  image->GetSNorvBitMap(&bitmap);
  EXPECT_EQ(bitmap->header->biWidth, 6);
  // The count is back to that of a single file, although the sequence options were not changed.
  ASSERT_EQ(format_->GetFrameCount(lone.c_str(), &count), S_OK);
  EXPECT_EQ(count, 1);
}

TEST_F(FormatBaseTest, SpaceSaved) {
  // 10 x 10 at 24 bits is 320 bytes raw; 80 bytes stored.
  std::string bytes = pixvert::test::test_format_file("ALPH", 10, 10, 'z');
  // Rows of 30 bytes are padded to 32, which gives the 320 raw bytes. The 12-byte header doesn't
  // count as stored data, so the saving is (320 - 80) / 320 = 75 percent.
  bytes.resize(12 + 80);
  const std::string file = pixvert::test::write_file(folder_, "packed.alp", bytes);
  float percent = -1;
  ASSERT_EQ(format_->GetSpaceSaved(file.c_str(), &percent), S_OK);
  EXPECT_FLOAT_EQ(percent, 75.0f);
  EXPECT_EQ(format_->GetSpaceSaved(nullptr, &percent), E_INVALIDARG);
}

TEST_F(FormatBaseTest, WithoutAnOptionsUiTheDialogIsASuccessfulNoOp) {
  PixvertOptions before;
  // Both records start from the same initial values, so the memcmp below compares like with like
  // over the whole record.
  pixvert::InitOptionsRecord(&before);
  format_->GetOptions(&before);
  EXPECT_EQ(format_->ShowOptionsDialog(nullptr, nullptr, 0, nullptr), S_OK);
  PixvertOptions after;
  pixvert::InitOptionsRecord(&after);
  format_->GetOptions(&after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

}  // namespace
