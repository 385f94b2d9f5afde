#include "pictures/jpeg_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>

#include <jpeglib.h>
#include <jerror.h>

namespace vireo {
namespace {

constexpr std::size_t kInputBufferSize = 4096;

// libjpeg's fatal errors leave the library through this exception; the decoder catches it,
// destroys the decompressor and fails.
struct JpegFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void ThrowMessage(j_common_ptr codec) {
  char text[JMSG_LENGTH_MAX];
  codec->err->format_message(codec, text);
  throw JpegFailure(text);
}

// The source manager: libjpeg's fields first, then what our callbacks need.
struct SourceManager {
  jpeg_source_mgr pub;
  JpegInput* input;
  JOCTET* buffer;
  boolean startOfFile;
};

SourceManager* Source(j_decompress_ptr codec) { return reinterpret_cast<SourceManager*>(codec->src); }

void InitSource(j_decompress_ptr codec) { Source(codec)->startOfFile = TRUE; }

boolean FillInputBuffer(j_decompress_ptr codec) {
  SourceManager* source = Source(codec);
  int count = source->input->Read({source->buffer, kInputBufferSize});
  if (count <= 0) {
    if (source->startOfFile) {
      codec->err->msg_code = JERR_INPUT_EMPTY;
      codec->err->error_exit(reinterpret_cast<j_common_ptr>(codec));
    }
    codec->err->msg_code = JWRN_JPEG_EOF;
    codec->err->emit_message(reinterpret_cast<j_common_ptr>(codec), -1);
    // An end-of-image marker so that a truncated file ends cleanly with what was there.
    source->buffer[0] = 0xFF;
    source->buffer[1] = JPEG_EOI;
    count = 2;
  }
  source->pub.next_input_byte = source->buffer;
  source->pub.bytes_in_buffer = std::size_t(count);
  source->startOfFile = FALSE;
  return TRUE;
}

void SkipInputData(j_decompress_ptr codec, long count) {
  SourceManager* source = Source(codec);
  if (count <= 0) return;
  while (std::size_t(count) > source->pub.bytes_in_buffer) {
    count -= long(source->pub.bytes_in_buffer);
    FillInputBuffer(codec);
  }
  source->pub.next_input_byte += count;
  source->pub.bytes_in_buffer -= std::size_t(count);
}

void TermSource(j_decompress_ptr) {}

void InstallSource(j_decompress_ptr codec, JpegInput& input) {
  if (!codec->src) {
    auto* source = static_cast<SourceManager*>(
        (*codec->mem->alloc_small)(reinterpret_cast<j_common_ptr>(codec), JPOOL_PERMANENT, sizeof(SourceManager)));
    source->buffer = static_cast<JOCTET*>(
        (*codec->mem->alloc_small)(reinterpret_cast<j_common_ptr>(codec), JPOOL_PERMANENT, kInputBufferSize));
    codec->src = &source->pub;
  }
  SourceManager* source = Source(codec);
  source->pub.init_source = InitSource;
  source->pub.fill_input_buffer = FillInputBuffer;
  source->pub.skip_input_data = SkipInputData;
  source->pub.resync_to_restart = jpeg_resync_to_restart;
  source->pub.term_source = TermSource;
  source->pub.bytes_in_buffer = 0;
  source->pub.next_input_byte = nullptr;
  source->input = &input;
}

// Four-component pictures come out as CMYK; files written with the Adobe marker store the inks
// inverted (255 is no ink), as almost every CMYK JPEG does.
void CmykRowToBgr(const JSAMPLE* cmyk, std::uint8_t* bgr, int width, bool inverted) {
  for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    bgr[0] = std::uint8_t((y * k + 127) / 255);
    bgr[1] = std::uint8_t((m * k + 127) / 255);
    bgr[2] = std::uint8_t((c * k + 127) / 255);
  }
}

struct Decompressor {
  jpeg_decompress_struct codec{};
  jpeg_error_mgr errors{};
  bool created = false;
  ~Decompressor() {
    if (created) jpeg_destroy_decompress(&codec);
  }
};

void Decode(Decompressor& d, JpegInput& input, JpegRowSink& sink) {
  jpeg_decompress_struct& codec = d.codec;
  codec.err = jpeg_std_error(&d.errors);
  d.errors.error_exit = ThrowMessage;
  // Warnings (a truncated file among them) are not worth a line of their own.
  d.errors.output_message = [](j_common_ptr) {};
  jpeg_create_decompress(&codec);
  d.created = true;
  InstallSource(&codec, input);
  jpeg_read_header(&codec, TRUE);
  // Refused before the library sizes its own buffers from the header.
  if (codec.image_width > JDIMENSION(kMaxPictureSide) || codec.image_height > JDIMENSION(kMaxPictureSide) ||
      std::uint64_t(codec.image_width) * codec.image_height * 3 > kMaxPictureBytes)
    throw JpegFailure("picture too large");

  const bool fourComponents = codec.jpeg_color_space == JCS_CMYK || codec.jpeg_color_space == JCS_YCCK;
  // Everything of three components or fewer is asked of the library as blue, green, red rows;
  // four components are taken as CMYK and converted here, row by row.
  codec.out_color_space = fourComponents ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_start_decompress(&codec);
  const int width = int(codec.output_width);
  const int height = int(codec.output_height);
  const int components = codec.output_components;
  if (components != (fourComponents ? 4 : 3)) throw JpegFailure("unexpected number of output components");
  if (!sink.Begin(width, height)) throw JpegFailure("picture too large");

  // Blue, green, red rows come straight into the sink's memory, several at a time; CMYK rows
  // pass through one row of the library's own.
  JSAMPROW rows[kJpegRowsAtOnce];
  static_assert(std::is_same_v<JSAMPLE, std::uint8_t>);
  if (fourComponents) {
    JSAMPARRAY row = (*codec.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&codec), JPOOL_IMAGE,
                                                JDIMENSION(width * components), 1);
    while (codec.output_scanline < codec.output_height) {
      const int first = int(codec.output_scanline);
      sink.Rows(first, 1, rows);
      if (jpeg_read_scanlines(&codec, row, 1) != 1) throw JpegFailure("no scanline");
      CmykRowToBgr(row[0], rows[0], width, codec.saw_Adobe_marker);
      sink.RowsDone(first, 1);
    }
  } else {
    while (codec.output_scanline < codec.output_height) {
      const int first = int(codec.output_scanline);
      const int count = std::min(kJpegRowsAtOnce, height - first);
      sink.Rows(first, count, rows);
      const int read = int(jpeg_read_scanlines(&codec, rows, JDIMENSION(count)));
      if (read == 0) throw JpegFailure("no scanline");
      sink.RowsDone(first, read);
    }
  }
  jpeg_finish_decompress(&codec);
}

// The whole picture, bottom-up: each row is decoded straight into its place.
class WholePicture final : public JpegRowSink {
 public:
  explicit WholePicture(Picture24& out) : out_(out) {}
  bool Begin(int width, int height) override { return AllocPicture24(out_, width, height); }
  void Rows(int first, int count, std::uint8_t** rows) override {
    for (int i = 0; i < count; ++i) rows[i] = out_.bits + std::ptrdiff_t(out_.height - 1 - first - i) * out_.stride;
  }
  void RowsDone(int, int) override {}

 private:
  Picture24& out_;
};

}  // namespace

bool DecodeJpegRows(JpegInput& input, JpegRowSink& sink) {
  try {
    Decompressor d;
    Decode(d, input, sink);
    return true;
  } catch (const JpegFailure&) {
    return false;
  }
}

bool DecodeJpeg(JpegInput& input, Picture24& out) {
  out = Picture24{};
  WholePicture whole(out);
  if (DecodeJpegRows(input, whole)) return true;
  FreePicture(out);
  return false;
}

bool LoadJPEG(RjvContainer* container, const char* name, Picture24& out) {
  out = Picture24{};
  if (!name) return false;
  std::unique_ptr<JpegInput> input = container ? OpenJpegStream(*container, name) : OpenJpegFile(name);
  if (!input) return false;
  return DecodeJpeg(*input, out);
}

}  // namespace vireo
