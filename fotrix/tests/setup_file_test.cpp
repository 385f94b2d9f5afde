// Set-up files: an "SS02" round trip with per-type options, its byte layout, "SS01" files with the
// save type by name, files cut short, and files whose counts or lengths lie.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "norv/test_support.h"
#include "setupfiles/setup_file.h"
#include "setupfiles/setup_type_options.h"

namespace {

namespace fs = std::filesystem;
using fotrix::SetupField;
using fotrix::SetupReadResult;
using fotrix::FotrixSetupFile;
using fotrix::SetupValuesTarget;

// Checks that set-up data comes back from its file form unchanged and that damaged data is handled
// by fixed rules. Sample gives the set-up the file tests start from; they turn it into bytes, cut
// or change those, read them into a new SetupValuesTarget and look at both the result code and
// what the target then holds. Two outcomes are kept apart: data that just ends early applies its
// leading part, while data with a false count or length applies nothing. The last test leaves
// files aside and moves type options between a FileTypeCatalog and its records.
FotrixSetupFile Sample() {
  FotrixSetupFile v;
  v.save_type_id = 0x1234;
  v.type_records = {{7, 1, 75}, {0, 0, 0}, {0x1234, 3, 100}};
  // Values of 1, 4, 7 and so on make neighbouring fields differ, so two swapped ones would show.
  // The lines below then put in values whose sign or size is worth checking.
  for (std::size_t i = 0; i < fotrix::kSetupFieldCount; ++i) v.fields[i] = std::int64_t(i * 3 + 1);
  v[SetupField::kTint] = -12;
  v[SetupField::kNegative] = 1;
  v[SetupField::kImageWidth] = 1600;
  v[SetupField::kIntervalUnit] = 3600;
  v[SetupField::kDayMask] = 0x41;
  v[SetupField::kFromTime] = 28800;
  v[SetupField::kToTime] = 86399;
  v.save_file_name = "C:\\Pictures\\Beach.bmp";
  return v;
}

// The casts to uint8_t come first because char may be signed, and a byte of 0xFF would then spread
// ones over the higher bits. Bytes 34 12 00 00 give 0x1234. The string must reach at least to at +
// 3.
std::uint32_t U32At(const std::string& bytes, std::size_t at) {
  return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 | std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
}
// Going through uint16_t to int16_t brings the sign back: bytes F4 FF are 0xFFF4 and so -12, the
// tint in Sample.
int I16At(const std::string& bytes, std::size_t at) {
  return std::int16_t(std::uint16_t(std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8));
}

void ExpectSame(const FotrixSetupFile& a, const FotrixSetupFile& b) {
  EXPECT_EQ(a.save_type_id, b.save_type_id);
  EXPECT_EQ(a.type_records, b.type_records);
  EXPECT_EQ(a.fields, b.fields);
  EXPECT_EQ(a.save_type_name, b.save_type_name);
  EXPECT_EQ(a.save_file_name, b.save_file_name);
}

TEST(SetupFile, RoundTripsEveryValueAndTheTypeOptions) {
  const std::string path = (norv::test::fresh_dir("setup") / "Fotrix.ss").string();
  ASSERT_TRUE(fotrix::WriteSetupFile(path, Sample()));
  SetupValuesTarget read;
  EXPECT_EQ(fotrix::ReadSetupFile(path, read), SetupReadResult::kRead);
  ExpectSame(read.values, Sample());
  EXPECT_TRUE(read.name_set);
  // Saving again replaces the file and leaves nothing else in the folder.
  FotrixSetupFile changed = Sample();
  changed[SetupField::kGamma] = 42;
  ASSERT_TRUE(fotrix::WriteSetupFile(path, changed));
  SetupValuesTarget again;
  EXPECT_EQ(fotrix::ReadSetupFile(path, again), SetupReadResult::kRead);
  EXPECT_EQ(again.values[SetupField::kGamma], 42);
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator()), 1);
}

TEST(SetupFile, LaysOutTheFieldsLittleEndianWithoutGaps) {
  const FotrixSetupFile v = Sample();
  const std::string bytes = fotrix::SetupFileBytes(v);
  // Magic, type id and record count take 12 bytes, and each record 10: 4 for the type id, 4 for
  // the option value, 2 for the compression value. Three records put the fields at 42; with 94
  // bytes of fields, a 4-byte name length and the 21-character name the whole is 161 bytes.
  const std::size_t n = v.type_records.size(), fixed = 12 + 10 * n;
  ASSERT_EQ(bytes.size(), fixed + 98 + v.save_file_name.size());
  EXPECT_EQ(bytes.substr(0, 4), "SS02");
  EXPECT_EQ(U32At(bytes, 4), 0x1234u);
  EXPECT_EQ(U32At(bytes, 8), 3u);
  EXPECT_EQ(U32At(bytes, 12), 7u);                 // first record: type id
  EXPECT_EQ(U32At(bytes, 16), 1u);                 // option value
  EXPECT_EQ(I16At(bytes, 20), 75);                 // compression value
  // Offsets count from the end of the records; wide marks a 4-byte field, the others take 2. A
  // field written with the wrong width would move all that follow, so later rows also guard fields
  // not listed.
  const struct {
    std::size_t offset;
    SetupField field;
    bool wide;
  } cases[] = {
      {0, SetupField::kSnapMode, false},      {2, SetupField::kLptPort, false},
      {4, SetupField::kCameraSource, true},   {12, SetupField::kNegative, true},
      {16, SetupField::kTermination, false},  {30, SetupField::kAutomaticSnapMode, false},
      {32, SetupField::kTint, false},         {48, SetupField::kBlue, false},
      {50, SetupField::kCropLeft, false},     {56, SetupField::kCropBottom, false},
      {58, SetupField::kImageWidth, false},   {62, SetupField::kImageBitDepth, false},
      {64, SetupField::kImageOptimizedPalette, true}, {68, SetupField::kImageAspectCorrect, true},
      {72, SetupField::kSaveFileCompression, false}, {74, SetupField::kPreviewType, false},
      {76, SetupField::kIntervalCount, false}, {78, SetupField::kIntervalUnit, false},
      {80, SetupField::kDayMask, false},      {82, SetupField::kDailyPeriod, true},
      {86, SetupField::kFromTime, true},      {90, SetupField::kToTime, true},
  };
  for (const auto& c : cases) {
    // Wide fields are read without a sign, so their sample values must not be negative; narrow
    // ones are sign-extended, which the tint of -12 needs. The kToTime value of 86399 would not
    // fit in 16 bits.
    const std::int64_t got = c.wide ? std::int64_t(U32At(bytes, fixed + c.offset)) : I16At(bytes, fixed + c.offset);
    EXPECT_EQ(got, v[c.field]) << "offset " << c.offset;
  }
  EXPECT_EQ(U32At(bytes, fixed + 94), v.save_file_name.size());
  EXPECT_EQ(bytes.substr(fixed + 98), v.save_file_name);
}

// An "SS01" file as the first version wrote it: no type id or records, the type by name.
std::string FirstVersionFile(const FotrixSetupFile& v, const std::string& type_name) {
  std::string bytes = fotrix::SetupFileBytes(v);
  const std::size_t fixed = 12 + 10 * v.type_records.size();
  std::string name4 = type_name;
  name4.resize(4, '\0');
  // Leaves out the header and records of v and puts the type name in at 74, between the save
  // compression at 72 and the preview type. BMP is padded with a NUL to four bytes, while TIFF
  // fills all four and has no terminator.
  return "SS01" + bytes.substr(fixed, 74) + name4 + bytes.substr(fixed + 74);
}

TEST(SetupFile, FirstVersionFilesNameTheSaveType) {
  FotrixSetupFile v = Sample();
  v.type_records.clear();
  SetupValuesTarget read;
  read.values.save_type_id = 77;  // an old file selects no type by id
  EXPECT_EQ(fotrix::ReadSetupBytes(FirstVersionFile(v, "BMP"), read), SetupReadResult::kRead);
  EXPECT_EQ(read.values.save_type_name, "BMP");
  EXPECT_EQ(read.values.save_type_id, 77u);
  EXPECT_TRUE(read.values.type_records.empty());
  EXPECT_EQ(read.values.fields, v.fields);
  EXPECT_EQ(read.values.save_file_name, v.save_file_name);
  SetupValuesTarget four;
  EXPECT_EQ(fotrix::ReadSetupBytes(FirstVersionFile(v, "TIFF"), four), SetupReadResult::kRead);
  EXPECT_EQ(four.values.save_type_name, "TIFF");
}

TEST(SetupFile, AShortFileAppliesWhatItHolds) {
  const FotrixSetupFile v = Sample();
  const std::string whole = fotrix::SetupFileBytes(v);
  const std::size_t fixed = 12 + 10 * v.type_records.size();
  // Here fixed is 42, so the rows cut the 161 bytes at 8, 42, 75, 136 and 160. At 75 there are 33
  // bytes of fields: ten whole fields fill 32 and the tint has one of its two bytes, so it does
  // not count.
  const struct {
    std::size_t length;
    bool type_selected;
    std::size_t records, fields;
  } cases[] = {
      {8, true, 0, 0},                              // type id, then the end
      {fixed, true, 3, 0},                          // every record, no field
      {fixed + 33, true, 3, 10},                    // cut inside the tint
      {fixed + 94, true, 3, fotrix::kSetupFieldCount},  // every field, no name length
      {whole.size() - 1, true, 3, fotrix::kSetupFieldCount},  // the name cut short
  };
  for (const auto& c : cases) {
    SetupValuesTarget read;
    EXPECT_EQ(fotrix::ReadSetupBytes(std::string_view(whole).substr(0, c.length), read), SetupReadResult::kShortFile)
        << c.length;
    EXPECT_EQ(read.values.save_type_id, c.type_selected ? v.save_type_id : 0u) << c.length;
    EXPECT_EQ(read.values.type_records.size(), c.records) << c.length;
    EXPECT_EQ(read.fields_set, c.fields) << c.length;
    EXPECT_FALSE(read.name_set) << c.length;
    for (std::size_t i = 0; i < c.fields; ++i) EXPECT_EQ(read.values.fields[i], v.fields[i]) << c.length;
  }
}

TEST(SetupFile, RefusesLyingCountsAndLengthsWhole) {
  const FotrixSetupFile v = Sample();
  const std::string whole = fotrix::SetupFileBytes(v);
  const std::size_t length_at = whole.size() - v.save_file_name.size() - 4;
  const auto with_u32 = [&](std::size_t at, std::uint32_t value) {
    std::string bytes = whole;
    for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = char((value >> (8 * i)) & 0xFF);
    return bytes;
  };
  // In the second row, (161 - 12 - 30) / 10 = 11 more records would fit after the three real ones.
  // The count becomes 3 + 11 + 1 = 15, the first that needs more bytes than there are: 12 + 150 =
  // 162.
  const struct {
    const char* what;
    std::string bytes;
    SetupReadResult result;
  } cases[] = {
      {"count past the end", with_u32(8, 0xFFFFFFFFu), SetupReadResult::kBadCount},
      {"count one too many for the size", with_u32(8, std::uint32_t(3 + (whole.size() - 12 - 30) / 10 + 1)),
       SetupReadResult::kBadCount},
      {"name longer than a path", with_u32(length_at, 300), SetupReadResult::kBadNameLength},
      {"name length huge", with_u32(length_at, 0xFFFFFFF0u), SetupReadResult::kBadNameLength},
      {"another magic", "SS03" + whole.substr(4), SetupReadResult::kNotSetupFile},
      {"three bytes", "SS0", SetupReadResult::kNotSetupFile},
      {"far too large", whole + std::string(70000, 'x'), SetupReadResult::kTooLarge},
  };
  for (const auto& c : cases) {
    SetupValuesTarget read;
    EXPECT_EQ(fotrix::ReadSetupBytes(c.bytes, read), c.result) << c.what;
    // Unlike a short file, a refused one must leave the target as it was. A false name length sits
    // behind a good type id, records and fields, so those may not be handed over before it is
    // checked.
    EXPECT_EQ(read.values.save_type_id, 0u) << c.what;
    EXPECT_EQ(read.fields_set, 0u) << c.what;
    EXPECT_FALSE(read.name_set) << c.what;
  }
  // A name of exactly the longest length is taken; names are cut there when written.
  FotrixSetupFile longest = v;
  // SetupFileBytes cuts these 400 characters to 259, so the length it writes is accepted, while
  // the 300 in the table is not.
  longest.save_file_name = std::string(400, 'n');
  SetupValuesTarget read;
  EXPECT_EQ(fotrix::ReadSetupBytes(fotrix::SetupFileBytes(longest), read), SetupReadResult::kRead);
  EXPECT_EQ(read.values.save_file_name, std::string(259, 'n'));
}

TEST(SetupFile, AFailedSaveChangesNothing) {
  const fs::path folder = norv::test::fresh_dir("setup-fail");
  SetupValuesTarget read;
  EXPECT_EQ(fotrix::ReadSetupFile((folder / "missing.ss").string(), read), SetupReadResult::kNotOpened);
  EXPECT_FALSE(fotrix::WriteSetupFile((folder / "no-folder" / "x.ss").string(), Sample()));
  // A folder where the file would go stays, and no temporary file is left beside it.
  fs::create_directory(folder / "taken.ss");
  EXPECT_FALSE(fotrix::WriteSetupFile((folder / "taken.ss").string(), Sample()));
  EXPECT_TRUE(fs::is_directory(folder / "taken.ss"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(SetupTypeOptions, CarriesEachTypesOptionsFromTheLastTypeToTheFirst) {
  // Lives on the stack, so AddRef and Release return fixed counts and delete nothing. Next fails,
  // which means the catalogue has to be listed through NextEx.
  struct List final : IPixvertFormatEnum {
    std::vector<std::pair<std::string, DWORD>> items;
    std::size_t at = 0;
    HRESULT QueryInterface(REFIID, void** ppv) override {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT Next(LONG, LONG, char*, char*) override { return E_NOTIMPL; }
    HRESULT Skip(LONG) override { return E_NOTIMPL; }
    HRESULT Reset() override {
      at = 0;
      return S_OK;
    }
    HRESULT Clone(IPixvertFormatEnum**) override { return E_NOTIMPL; }
    // Hands out one item per call whatever count is asked for, then S_FALSE with the outputs
    // untouched. The two text buffers need room for 80 characters each.
    HRESULT NextEx(LONG, LONG, char* block, char* text, DWORD* key) override {
      if (at >= items.size()) return S_FALSE;
      std::snprintf(block, 80, "%s", items[at].first.c_str());
      std::snprintf(text, 80, "%s file", items[at].first.c_str());
      *key = items[at++].second;
      return S_OK;
    }
    HRESULT Clone2(REFIID, void**) override { return E_NOTIMPL; }
  } stills;
  stills.items = {{"BMP", 11}, {"JPG", 12}, {"PNG", 13}};
  fotrix::FileTypeCatalog catalogue;
  catalogue.Build(&stills, nullptr, [](DWORD, IPixvertFormat4**) { return E_FAIL; }, "");
  // Record 1 is JPG with key 12. GetRecord gives access to the catalogue's own record, so the
  // change shows up in the list made next as {12, 2, 80}.
  catalogue.GetRecord(1)->compressionChoice = 2;
  catalogue.GetRecord(1)->compressionValue = 80;
  const std::vector<fotrix::SetupTypeRecord> records = fotrix::TypeRecordsFromCatalog(catalogue);
  EXPECT_EQ(records, (std::vector<fotrix::SetupTypeRecord>{{13, 0, 0}, {12, 2, 80}, {11, 0, 0}}));

  // A record is matched by its type id, not by its place: 13 is found at index 2. Ids that no type
  // here has, 99 and 0, are refused.
  EXPECT_TRUE(fotrix::ApplyTypeRecord(catalogue, {13, 4, 55}));
  EXPECT_EQ(int(catalogue.GetRecord(2)->compressionChoice), 4);
  EXPECT_EQ(int(catalogue.GetRecord(2)->compressionValue), 55);
  EXPECT_FALSE(fotrix::ApplyTypeRecord(catalogue, {99, 4, 55}));
  EXPECT_FALSE(fotrix::ApplyTypeRecord(catalogue, {0, 4, 55}));
}

}  // namespace
