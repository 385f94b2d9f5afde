/*
 * Converts sample width and channel layout together, using one routine for each pair of differing
 * sample kinds. The routines are instances of the convert template, gathered at compile time in a
 * table indexed by source and target kind. Setup picks the routine from the connected source's
 * format, so Connect comes first, and Process runs it on each chunk that ProcessInChunks hands
 * out.
 */
#include "sound/sample_converter.h"

#include <algorithm>
#include <array>
#include <utility>

#include "sound/sample_access.h"

namespace tellarion::sound {

namespace {

template <int Bits>
int load(const std::uint8_t* data, std::size_t index) {
  if constexpr (Bits == 8) return data[index];
  else return load16(data, index);
}

template <int Bits>
void store(std::uint8_t* data, std::size_t index, int value) {
  if constexpr (Bits == 8) data[index] = static_cast<std::uint8_t>(value);
  else store16(data, index, static_cast<std::int16_t>(value));
}

// One sample of one channel from width From to width To.
template <int From, int To>
int rewidth(int sample) {
  // Widening takes 200 to (200 - 128) * 256 = 18432, and narrowing brings 18432 back to 200.
  if constexpr (From == To) return sample;
  else if constexpr (From == 8) return widen(sample);
  else return narrow(sample);
}

// Both channels of one stereo frame to one mono sample of width To.
template <int From, int To>
int downmix(int left, int right) {
  // Taking off 256 removes both 128 offsets before averaging: 130 and 134 give 8 / 2 + 128 = 132.
  // In the 16-bit case the factor 128 is half of widen's 256, so the average keeps its half step.
  if constexpr (From == 8 && To == 8) return (left + right - 256) / 2 + 128;
  else if constexpr (From == 8) return (left + right - 256) * 128;
  else if constexpr (To == 16) return (left + right) / 2;
  else return narrow((left + right) / 2);
}

template <int SourceKind, int TargetKind>
void convert(const std::uint8_t* source_left, const std::uint8_t* source_right, std::size_t from,
             std::uint8_t* target_left, std::uint8_t* target_right, std::size_t to, std::size_t count) {
  // Kind 3, for example, splits into 16 bits and mode 1, split stereo.
  constexpr int kFrom = SourceKind % 2 ? 16 : 8, kTo = TargetKind % 2 ? 16 : 8;
  constexpr int kSourceMode = SourceKind / 2, kTargetMode = TargetKind / 2;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t s = from + i, t = to + i;
    int left, right;
    if constexpr (kSourceMode == 0) {
      // A mono sample stands for both channels, so stereo targets receive it twice.
      left = right = load<kFrom>(source_left, s);
    } else if constexpr (kSourceMode == 1) {
      left = load<kFrom>(source_left, s);
      right = load<kFrom>(source_right, s);
    } else {
      // Interleaved frames take two neighbouring samples from the left array; source_right is not
      // read and may be null.
      left = load<kFrom>(source_left, 2 * s);
      right = load<kFrom>(source_left, 2 * s + 1);
    }
    if constexpr (kTargetMode == 0) {
      if constexpr (kSourceMode == 0) store<kTo>(target_left, t, rewidth<kFrom, kTo>(left));
      else store<kTo>(target_left, t, downmix<kFrom, kTo>(left, right));
    } else if constexpr (kTargetMode == 1) {
      store<kTo>(target_left, t, rewidth<kFrom, kTo>(left));
      store<kTo>(target_right, t, rewidth<kFrom, kTo>(right));
    } else {
      store<kTo>(target_left, 2 * t, rewidth<kFrom, kTo>(left));
      store<kTo>(target_left, 2 * t + 1, rewidth<kFrom, kTo>(right));
    }
  }
}

template <std::size_t... Pair>
constexpr std::array<ConvertRoutine, 36> make_routines(std::index_sequence<Pair...>) {
  // Pair is source * 6 + target, the same formula FindConvertRoutine uses: pair 9 converts kind 1
  // to kind 3. Equal kinds get a null entry.
  return {(Pair / 6 == Pair % 6 ? ConvertRoutine{nullptr}
                                : ConvertRoutine{&convert<int(Pair / 6), int(Pair % 6)>})...};
}

constexpr std::array<ConvertRoutine, 36> kRoutines = make_routines(std::make_index_sequence<36>{});

}  // namespace

ConvertRoutine FindConvertRoutine(int source_kind, int target_kind) {
  if (source_kind < 0 || source_kind > 5 || target_kind < 0 || target_kind > 5) return nullptr;
  return kRoutines[static_cast<std::size_t>(source_kind * 6 + target_kind)];
}

HRESULT SampleConverter::Setup(int mode, std::uint32_t bits, std::size_t bytes) {
  const SoundBuffer* from = source();
  if (from == nullptr || mode < 0 || mode > 2 || (bits != 8 && bits != 16)) return E_FAIL;
  // SampleKind treats every width other than 16 as 8 bits, so 4-bit data has to be refused before
  // the lookup.
  if (from->sample_bits() != 8 && from->sample_bits() != 16) return E_FAIL;
  routine_ = FindConvertRoutine(SampleKind(from->mode(), from->sample_bits()), SampleKind(mode, bits));
  // A source that already has the target kind ends here too, so callers must leave this stage out
  // when nothing changes.
  if (routine_ == nullptr) return E_FAIL;
  return Allocate(from->rate(), bits, mode != 0, mode == 2, bytes);
}

HRESULT SampleConverter::Process(bool final) {
  SoundBuffer* from = source();
  if (from == nullptr || routine_ == nullptr) return E_FAIL;
  return ProcessInChunks(*from, *this, final, [&](std::size_t first, std::size_t count) {
    // filled() is still the old count here, because ProcessInChunks adds the chunk only after this
    // work returns.
    routine_(from->left(), from->right(), first, left(), right(), filled(), count);
  });
}

}  // namespace tellarion::sound
