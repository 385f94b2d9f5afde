// packsound: reduces one WAVE file as the packager does for a package's sound quality.
//
//   packsound IN.wav OUT.wav --quality N
//
// N is 35, 75, 95 or 100. A sound that the quality would not make smaller (and quality 100) is
// copied unchanged, as the packager keeps it. Exit status: 0 written, 1 wrong arguments, 2 the
// conversion failed (its result code is printed; OUT is left as it was).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "norv/temporary_file.h"
#include "tellarion/sound_conversion.h"
#include "win/file.h"
#include "win/process.h"

namespace {

enum Exit { kWritten = 0, kUsage = 1, kFailed = 2 };

int usage() {
  std::fprintf(stderr, "usage: packsound IN.wav OUT.wav --quality 35|75|95|100\n");
  return kUsage;
}

int fail(HRESULT hr, const char* what) {
  std::fprintf(stderr, "packsound: %s: 0x%08X\n", what, static_cast<unsigned>(hr));
  return kFailed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 || std::strcmp(argv[3], "--quality") != 0) return usage();
  const std::string input = argv[1], output = argv[2];
  char* end = nullptr;
  const long quality = std::strtol(argv[4], &end, 10);
  if (*end != '\0' || (quality != 35 && quality != 75 && quality != 95 && quality != 100)) return usage();

  tellarion::SoundConversionPlan plan;
  // Staged beside OUT under a name no other run uses, so that OUT changes only when all went well.
  norv::TemporaryFile staging(output, "snd");
  if (staging.name().empty()) return fail(HRESULT_FROM_WIN32(GetLastError()), "cannot write the output");
  const std::string& staged = staging.name();
  bool converted = false;
  if (tellarion::RequestSoundQuality(static_cast<int>(quality), &plan)) {
    const HRESULT hr = tellarion::ConvertSoundFile(input, staged, &plan, false);
    if (FAILED(hr)) return fail(hr, "conversion failed");
    converted = plan.convert != 0;
  } else if (const HRESULT hr = tellarion::EstimateSoundConversion(input, &plan, false); FAILED(hr)) {
    return fail(hr, "not a PCM WAVE file");
  }
  if (!converted && !CopyFileA(input.c_str(), staged.c_str(), FALSE))
    return fail(HRESULT_FROM_WIN32(GetLastError()), "copy failed");
  if (FAILED(staging.replace(output))) return fail(HRESULT_FROM_WIN32(GetLastError()), "cannot write the output");
  if (converted)
    std::printf("converted: %u Hz, %u channel(s), %u bits -> %u Hz, %u channel(s), %u bits; %u frames\n",
                plan.source_rate, plan.source_channels, plan.source_bits, plan.output_rate,
                plan.output_channels, plan.output_bits, plan.output_frames);
  else
    std::printf("kept: %u Hz, %u channel(s), %u bits\n", plan.source_rate, plan.source_channels,
                plan.source_bits);
  return kWritten;
}
