// binsrv2's picon codec against libjpeg-turbo (libjpeg interface, quality 75): the same pictures
// (64 x 48 and 128 x 96, smooth and textured) encoded and decoded in-process, with the bytes of a
// record beside the bytes of a JPEG. Target: decoding faster than JPEG decoding.
//
// Then `binsrvpicon get` over JPEG photographs' stand-ins (ImageMagick plasma, 640 x 480,
// quality 90) on a mapped drive, cold (a fresh cache) and again from its cache, beside
// `convert -define jpeg:size=128x96 -thumbnail 64x48` of the same files, all as whole commands. Targets: faster cold,
// and 200 cached picons under 0.1 s. The cached run is timed twice: again into the folder that
// already holds its pictures, and into an empty one, where every picture is written.
//
//   bench_picon_codec [--rounds N] [--photos N]   (200 rounds, 200 photographs)
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_commands.h"
#include "bench_counts.h"
#include "bench_support.h"
#include "picon/icon_cache.h"
#include "picon/picon_codec.h"

// After the layer's types, whose TRUE and FALSE it then leaves alone.
#include <jpeglib.h>

namespace {

namespace fs = std::filesystem;
const std::string kPrograms = NORV_BENCH_PROGRAM_FOLDER;

std::vector<std::uint8_t> picture(int w, int h, bool textured) {
  std::vector<std::uint8_t> bgr(std::size_t(w) * std::size_t(h) * 3);
  std::uint32_t seed = 17;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &bgr[std::size_t(y * w + x) * 3];
      seed = seed * 1664525u + 1013904223u;
      const int grain = textured ? int(seed >> 27) - 16 : 0;
      p[0] = std::uint8_t(std::clamp(40 + 150 * x / w + grain, 0, 255));
      p[1] = std::uint8_t(std::clamp(60 + 120 * y / h + grain, 0, 255));
      p[2] = std::uint8_t(std::clamp(int(128 + 90 * std::sin((x + y) / 9.0)) + grain, 0, 255));
    }
  return bgr;
}

std::vector<std::uint8_t> jpeg_encode(const std::vector<std::uint8_t>& bgr, int w, int h) {
  jpeg_compress_struct c{};
  jpeg_error_mgr errors{};
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = 3;
  c.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 75, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&bgr[std::size_t(c.next_scanline) * std::size_t(w) * 3]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<std::uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

void jpeg_decode(const std::vector<std::uint8_t>& jpeg, std::vector<std::uint8_t>* bgr) {
  jpeg_decompress_struct d{};
  jpeg_error_mgr errors{};
  d.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&d);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = &(*bgr)[std::size_t(d.output_scanline) * d.output_width * 3];
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
}

void codec_side(int rounds) {
  using binsrv::PiconCodec;
  std::printf("%-22s %12s %12s %12s %12s %8s %8s %7s %7s\n", "picture", "ours enc", "jpeg enc", "ours dec", "jpeg dec",
              "record", "jpeg", "enc", "dec");
  const PiconCodec plain(PiconCodec::Decoder::plain), mmx(PiconCodec::Decoder::mmx);
  for (const auto& size : {std::pair{64, 48}, std::pair{128, 96}})
    for (bool textured : {false, true}) {
      const int w = size.first, h = size.second;
      std::vector<std::uint8_t> bgr = picture(w, h, textured);
      const BinImageDescriptor image{1, SHORT(w), SHORT(h), bgr.data(), LONG(w * 3)};
      binsrv::PiconRecordHeader header{};
      std::vector<std::uint8_t> data, jpeg, out(bgr.size());
      const double our_encode = norv::bench::best_seconds(rounds, [&] { plain.Encode(image, &header, &data); });
      const double jpeg_enc = norv::bench::best_seconds(rounds, [&] { jpeg = jpeg_encode(bgr, w, h); });
      const double plain_decode = norv::bench::best_seconds(rounds, [&] { plain.Decode(header, data, out); });
      const double mmx_decode = norv::bench::best_seconds(rounds, [&] { mmx.Decode(header, data, out); });
      const double our_decode = std::min(plain_decode, mmx_decode);
      const double jpeg_dec = norv::bench::best_seconds(rounds, [&] { jpeg_decode(jpeg, &out); });
      char name[32];
      std::snprintf(name, sizeof name, "%dx%d %s", w, h, textured ? "textured" : "smooth");
      std::printf("%-22s %9.1f us %9.1f us %9.1f us %9.1f us %8zu %8zu %7.2f %7.2f\n", name, our_encode * 1e6,
                  jpeg_enc * 1e6, our_decode * 1e6, jpeg_dec * 1e6, 32 + data.size(), jpeg.size(),
                  jpeg_enc / our_encode, jpeg_dec / our_decode);
    }
  std::printf("(ratios: JPEG time / ours; above 1 ours is faster; ours dec is the faster of the two decoders)\n");
}

void command_side(int photos) {
  const fs::path root = fs::temp_directory_path() / ("bench_picon_codec_" + std::to_string(getpid()));
  const fs::path drive = root / "drive", out = root / "out", thumbs = root / "thumbs";
  fs::create_directories(drive / "Photos");
  fs::create_directories(out);
  fs::create_directories(thumbs);
  std::vector<std::string> paths, files;
  for (int i = 0; i < photos; ++i) {
    const std::string name = std::string("p").append(std::to_string(i)) + ".jpg";
    const fs::path file = drive / "Photos" / name;
    if (!norv::bench::run_quietly({norv::bench::kConvert, "-seed", std::to_string(i + 1), "-size", "640x480", "plasma:fractal",
                                   "-quality", "90", file.string()})) {
      std::printf("ImageMagick's convert is needed\n");
      return;
    }
    paths.push_back("D:\\Photos\\" + name);
    files.push_back(file.string());
  }
  // A registry of its own, so that the servers of this program folder are the ones that run.
  setenv("NORV_ROOT", (root / "norv").c_str(), 1);
  setenv("NORV_DRIVE_D", drive.c_str(), 1);
  norv::bench::run_quietly({kPrograms + "/regsvr32", "/s", kPrograms + "/../tests/rvx_test_look.so"});
  std::vector<std::string> get{kPrograms + "/binsrvpicon", "get"};
  get.insert(get.end(), paths.begin(), paths.end());
  for (const char* a : {"--size", "64x48", "--out"}) get.push_back(a);
  get.push_back(out.string());
  // Told the size wanted before it reads, as the picons' makers know it, ImageMagick decodes each
  // JPEG at a reduced scale as they do, instead of whole.
  std::vector<std::string> convert{norv::bench::kConvert, "-define", "jpeg:size=128x96"};
  convert.insert(convert.end(), files.begin(), files.end());
  for (const char* a : {"-thumbnail", "64x48"}) convert.push_back(a);
  convert.push_back((thumbs / "t%d.bmp").string());

  const fs::path cache = drive / "Program Files" / "Norv" / "Cache" / "Icons";
  double cold = 1e30;
  for (int i = 0; i < 3; ++i) {
    std::error_code ignored;
    fs::remove(cache, ignored);
    cold = std::min(cold, norv::bench::best_seconds(1, [&] { norv::bench::run_quietly(get); }));
  }
  const double cached = norv::bench::best_seconds(3, [&] { norv::bench::run_quietly(get); });
  // From the cache again, every picture written anew into an empty folder.
  double cached_fresh = 1e30;
  for (int i = 0; i < 3; ++i) {
    std::error_code ignored;
    fs::remove_all(out, ignored);
    fs::create_directories(out);
    cached_fresh = std::min(cached_fresh, norv::bench::best_seconds(1, [&] { norv::bench::run_quietly(get); }));
  }
  if (!norv::bench::run_quietly(get)) {
    std::printf("binsrvpicon get failed\n");
    return;
  }
  const double theirs = norv::bench::best_seconds(3, [&] { norv::bench::run_quietly(convert); });
  std::printf("%d photographs 640x480   binsrvpicon get cold %7.3f s  cached %7.3f s (into an empty folder %7.3f s)  "
              "convert -thumbnail %7.3f s  ratio cold %.2f\n",
              photos, cold, cached, cached_fresh, theirs, theirs / cold);
  // Counted cold, as the ratio is: the cache emptied and the pictures written into an empty folder.
  norv::bench::print_command_counts("get, cold", get, "convert", convert, [&] {
    std::error_code ignored;
    fs::remove(cache, ignored);
    fs::remove_all(out, ignored);
    fs::create_directories(out);
  });
  unsetenv("NORV_DRIVE_D");
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 200, photos = 200;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--photos") == 0) photos = std::max(1, std::atoi(argv[i + 1]));
  }
  norv::bench::print_timing("codec in-process, best of the rounds; get and convert as whole commands, best of 3");
  codec_side(rounds);
  command_side(photos);
  return 0;
}
