// Large streams that grow, shrink and are rewritten in place while the file is open: what a
// stream reads before and after the save equals a plain model of its bytes.
#include <gtest/gtest.h>

#include <algorithm>

#include "storage_support.h"

using namespace storage_test;

namespace {

constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kReadWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// One operation on the stream under test. A commit or a reopen uses none of the other fields.
struct Step {
  enum Kind { kWrite, kSetSize, kCommit, kReopen } kind;
  std::uint64_t at = 0;      // write offset, or the new size
  std::size_t length = 0;    // bytes written
  std::uint32_t seed = 0;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Applies a step to the model of the stream's bytes.
void apply(std::vector<std::uint8_t>& model, const Step& step) {
  // Growing fills with zeros and shrinking drops the tail, so a cut followed by growth must not
  // bring old bytes back. Commits and reopens leave the model as it is, since they must not change
  // what is read.
  if (step.kind == Step::kSetSize) model.resize(step.at, 0);
  if (step.kind != Step::kWrite) return;
  std::vector<std::uint8_t> bytes = pattern(step.length, step.seed);
  // A write past the end leaves a gap of zeros. With 5000 bytes in the model, 700 bytes written at
  // 8000 make it 8700 long, and 5000 to 7999 read as zero.
  if (model.size() < step.at + bytes.size()) model.resize(step.at + bytes.size(), 0);
  std::copy(bytes.begin(), bytes.end(), model.begin() + static_cast<std::ptrdiff_t>(step.at));
}

// Leaves the stream's position at its end, which does no harm here because a write step seeks
// first.
std::vector<std::uint8_t> read_all(IStream* stream) {
  STATSTG stat{};
  EXPECT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  std::vector<std::uint8_t> bytes(stat.cbSize.QuadPart);
  EXPECT_EQ(stream->Seek(LARGE_INTEGER{.QuadPart = 0}, STREAM_SEEK_SET, nullptr), S_OK);
  ULONG got = 0;
  EXPECT_EQ(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got), S_OK);
  // A short read gives a shorter vector, so it shows up as a difference from the model and is not
  // hidden by trailing zeros.
  bytes.resize(got);
  return bytes;
}

class GrowingStream : public ::testing::TestWithParam<Case> {};

TEST_P(GrowingStream, ReadsWhatWasWrittenBeforeAndAfterTheSave) {
  TestFile file = test_file("growing.cfb");
  ComRef<IStorage> root;
  ASSERT_EQ(create_file(file, &root), S_OK);
  // A neighbour that grows between the steps, so the stream's sectors do not lie in one run.
  std::vector<std::uint8_t> neighbour;
  ComRef<IStream> other;
  ASSERT_EQ(root->CreateStream(u"neighbour", kCreate, 0, 0, other.put()), S_OK);
  ComRef<IStream> stream;
  ASSERT_EQ(root->CreateStream(u"stream", kCreate, 0, 0, stream.put()), S_OK);

  std::vector<std::uint8_t> model;
  // Keeps the neighbour's seeds, from 101 up, apart from the small seeds used by the steps, so
  // that the two streams are not written from the same seeds.
  std::uint32_t turn = 100;
  for (const Step& step : GetParam().steps) {
    switch (step.kind) {
      case Step::kWrite:
        ASSERT_EQ(stream->Seek(LARGE_INTEGER{.QuadPart = static_cast<LONGLONG>(step.at)}, STREAM_SEEK_SET, nullptr), S_OK);
        ASSERT_EQ(stream->Write(pattern(step.length, step.seed).data(), static_cast<ULONG>(step.length), nullptr), S_OK);
        break;
      case Step::kSetSize:
        ASSERT_EQ(stream->SetSize(ULARGE_INTEGER{.QuadPart = step.at}), S_OK);
        break;
      case Step::kCommit:
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        break;
      case Step::kReopen:
        // The file was opened for exclusive use, so all three references must be gone before it is
        // opened again.
        stream = {};
        other = {};
        root = {};
        ASSERT_EQ(open_file(file, &root, kReadWrite), S_OK);
        ASSERT_EQ(root->OpenStream(u"stream", nullptr, kReadWrite, 0, stream.put()), S_OK);
        ASSERT_EQ(root->OpenStream(u"neighbour", nullptr, kReadWrite, 0, other.put()), S_OK);
        // A newly opened stream starts at position 0. Without this seek the next append would
        // overwrite the start of the neighbour, and its model would no longer match.
        ASSERT_EQ(other->Seek(LARGE_INTEGER{.QuadPart = 0}, STREAM_SEEK_END, nullptr), S_OK);
        break;
    }
    apply(model, step);
    // Runs after each step, whatever its kind. The third append brings the neighbour to 4500
    // bytes, past the 4096-byte mini cutoff, so it too changes its kind of storage while the other
    // stream is open.
    std::vector<std::uint8_t> more = pattern(1500, ++turn);
    ASSERT_EQ(other->Write(more.data(), static_cast<ULONG>(more.size()), nullptr), S_OK);
    neighbour.insert(neighbour.end(), more.begin(), more.end());
    // The loop variable refers to an element of the vector itself, so the pointer difference is
    // the index of the step.
    ASSERT_EQ(read_all(stream.get()), model) << "after step " << &step - GetParam().steps.data();
  }
  // Releasing everything finishes the file. The checks below then read it through a new open, free
  // of any state held by the old objects.
  stream = {};
  other = {};
  root = {};

  ASSERT_EQ(open_file(file, &root), S_OK);
  std::vector<std::uint8_t> bytes;
  ASSERT_EQ(read_stream(root.get(), u"stream", &bytes), S_OK);
  EXPECT_EQ(bytes, model);
  ASSERT_EQ(read_stream(root.get(), u"neighbour", &bytes), S_OK);
  EXPECT_EQ(bytes, neighbour);
}

using K = Step::Kind;
// The sizes are chosen around the 4096-byte cutoff between mini and regular streams: 3000 bytes
// lie below it and the next write to 6000 crosses it, while a cut to 3000 and growth to 9000 cross
// it both ways. The write at 69995 overlaps the last 5 bytes and adds 15. The names become part of
// the test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    CompoundFile, GrowingStream,
    ::testing::Values(
        Case{"small_pieces_past_the_mini_cutoff",
             {{K::kWrite, 0, 3000, 1}, {K::kWrite, 3000, 3000, 2}, {K::kWrite, 6000, 3000, 3}, {K::kWrite, 100, 8000, 4}}},
        Case{"cut_short_then_extended_reads_zeros",
             {{K::kWrite, 0, 10000, 1}, {K::kSetSize, 3000}, {K::kSetSize, 9000}, {K::kWrite, 9500, 10, 2}}},
        Case{"cut_below_the_mini_cutoff",
             {{K::kWrite, 0, 10000, 1}, {K::kSetSize, 100}}},
        Case{"written_past_the_end_after_a_cut",
             {{K::kWrite, 0, 10000, 1}, {K::kSetSize, 5000}, {K::kWrite, 8000, 700, 2}}},
        Case{"changed_in_the_saved_file",
             {{K::kWrite, 0, 70000, 1}, {K::kReopen}, {K::kWrite, 30000, 10, 2}, {K::kWrite, 69995, 20, 3}}},
        Case{"saved_twice_while_open",
             {{K::kWrite, 0, 9000, 1}, {K::kCommit}, {K::kWrite, 4000, 9000, 2}, {K::kCommit}, {K::kSetSize, 4500}}}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

int regular_files_in(const std::filesystem::path& folder) {
  int files = 0;
  // Adds one for each entry that is a regular file; it does not look into subfolders.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files += entry.is_regular_file();
  return files;
}

// Large streams of a transacted open are kept in a working file beside the compound file until
// the commit; a revert, or a release without commit, leaves nothing of them behind.
TEST(CompoundFile, DroppedTransactedChangesLeaveNoWorkingFile) {
  TestFile file = test_file("transacted.cfb");
  {
    ComRef<IStorage> root;
    ASSERT_EQ(create_file(file, &root), S_OK);
    ASSERT_EQ(write_stream(root.get(), u"kept", pattern(20000, 1)), S_OK);
  }
  // Taken after the storage is released, so it holds the finished file for the byte-for-byte
  // comparison at the end.
  const std::vector<std::uint8_t> before = file_bytes(file.path);
  {
    ComRef<IStorage> root;
    ASSERT_EQ(open_file(file, &root, kReadWrite | STGM_TRANSACTED), S_OK);
    ASSERT_EQ(write_stream(root.get(), u"kept", pattern(30000, 2)), S_OK);
    ASSERT_EQ(root->Revert(), S_OK);
    // The one file is the compound file itself. The count is taken while the storage is still
    // open, so the revert must clean up and not leave it to the release.
    EXPECT_EQ(regular_files_in(file.path.parent_path()), 1);
    std::vector<std::uint8_t> bytes;
    // The storage must remain usable after the revert and show the bytes from before the
    // transaction.
    ASSERT_EQ(read_stream(root.get(), u"kept", &bytes), S_OK);
    EXPECT_EQ(bytes, pattern(20000, 1));
    // This change is neither committed nor reverted; leaving the scope drops it.
    ASSERT_EQ(write_stream(root.get(), u"never", pattern(30000, 3)), S_OK);
  }
  EXPECT_EQ(regular_files_in(file.path.parent_path()), 1);
  // Compares the raw file and not just its streams, so even a rewrite with equal contents but
  // another layout would fail.
  EXPECT_EQ(file_bytes(file.path), before);
}

}  // namespace
