/*
 * Lets libjpeg read from and write to picture streams, and turns its fatal errors into a jump back
 * to the calling operation. The bind functions fill the library's callback tables and point the
 * codec at them, so the bound records must live as long as the codec uses them. The error manager
 * has to be bound before the codec object is created, since creation can already fail; source and
 * destination are bound afterwards, because creation clears the codec's other fields. The
 * callbacks find stream and buffer again through the codec pointer.
 */
#include "pixvert/formats/jpeg/jpeg_codec.h"

#include <csetjmp>
#include <cstdio>

#include "pixvert/core/format_base/translator_checks.h"

namespace pixvert {
namespace {

// The cast holds because the library's struct is the first member of JpegErrorManager; source_of
// and destination_of rely on the same layout, so those members must stay first.
JpegErrorManager* error_manager_of(j_common_ptr codec) {
  return reinterpret_cast<JpegErrorManager*>(codec->err);
}

// The library does not expect its error exit to return. The message is reported before the jump,
// and the jump is valid only while the jpeg_guarded call that armed it is still running.
[[noreturn]] void unwind_to_operation(j_common_ptr codec) {
  char message[JMSG_LENGTH_MAX] = {};
  codec->err->format_message(codec, message);
  refuse_for_library(E_FAIL, error_manager_of(codec)->file, "JPEG", message);
  std::longjmp(error_manager_of(codec)->exit, 1);
}

void log_message(j_common_ptr codec) {
  char message[JMSG_LENGTH_MAX] = {};
  codec->err->format_message(codec, message);
  note_library_warning(error_manager_of(codec)->file, "JPEG", message);
  JpegErrorManager* manager = error_manager_of(codec);
  // An empty first character means that no warning has been kept yet, so later ones are logged but
  // do not replace it.
  if (manager->firstWarning[0] == '\0') std::snprintf(manager->firstWarning, sizeof manager->firstWarning, "%s", message);
}

JpegStreamSource* source_of(j_decompress_ptr codec) {
  return reinterpret_cast<JpegStreamSource*>(codec->src);
}

void init_source(j_decompress_ptr) {}

boolean fill_input_buffer(j_decompress_ptr codec) {
  JpegStreamSource* source = source_of(codec);
  // Goes in as the room in the buffer and comes back as the number of bytes read.
  DWORD count = JpegStreamSource::kBufferSize;
  // A stream answers a short read with the bytes it had, whatever its result says; only a
  // read that brings nothing is the end.
  source->stream->Read(source->buffer, &count);
  // A count larger than the buffer is treated as no data, so the codec is not pointed past the
  // buffer's end.
  if (count > JpegStreamSource::kBufferSize) count = 0;
  if (count == 0) {
    // ERREXIT does not return; it leaves through unwind_to_operation.
    if (!source->readSomething) ERREXIT(codec, JERR_INPUT_EMPTY);
    WARNMS(codec, JWRN_JPEG_EOF);
    static constexpr JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
    source->buffer[0] = kEndOfImage[0];
    source->buffer[1] = kEndOfImage[1];
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = 2;
    // Counted with what was read, so that what the codec consumed stays buffer-relative.
    source->bytesRead += 2;
    return TRUE;
  }
  source->readSomething = true;
  source->bytesRead += count;
  source->manager.next_input_byte = source->buffer;
  source->manager.bytes_in_buffer = count;
  return TRUE;
}

// Skipping 5000 bytes with 1000 buffered drops those, refills with up to 4096 and moves 4000 into
// the new block. The refill's result can be ignored because it never answers FALSE, and past the
// stream's end each refill still brings 2 marker bytes, so the loop ends.
void skip_input_data(j_decompress_ptr codec, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* manager = codec->src;
  auto remaining = static_cast<std::size_t>(count);
  while (remaining > manager->bytes_in_buffer) {
    remaining -= manager->bytes_in_buffer;
    manager->bytes_in_buffer = 0;
    fill_input_buffer(codec);
  }
  manager->next_input_byte += remaining;
  manager->bytes_in_buffer -= remaining;
}

void term_source(j_decompress_ptr) {}

JpegStreamDestination* destination_of(j_compress_ptr codec) {
  return reinterpret_cast<JpegStreamDestination*>(codec->dest);
}

void write_block(j_compress_ptr codec, std::size_t bytes) {
  JpegStreamDestination* destination = destination_of(codec);
  DWORD count = static_cast<DWORD>(bytes);
  // The count is compared too, so a write that reports success but took fewer bytes still counts
  // as an error.
  if (FAILED(destination->stream->Write(destination->buffer, &count)) || count != bytes)
    ERREXIT(codec, JERR_FILE_WRITE);
}

void init_destination(j_compress_ptr codec) {
  JpegStreamDestination* destination = destination_of(codec);
  destination->manager.next_output_byte = destination->buffer;
  destination->manager.free_in_buffer = JpegStreamDestination::kBufferSize;
}

boolean empty_output_buffer(j_compress_ptr codec) {
  // The library calls this with the buffer full and wants all of it written, whatever
  // free_in_buffer says at that moment.
  write_block(codec, JpegStreamDestination::kBufferSize);
  init_destination(codec);
  return TRUE;
}

void term_destination(j_compress_ptr codec) {
  JpegStreamDestination* destination = destination_of(codec);
  // With 4000 bytes still free, the last 96 are written. This runs when compression is finished,
  // not when it is aborted.
  const std::size_t pending = JpegStreamDestination::kBufferSize - destination->manager.free_in_buffer;
  if (pending > 0) write_block(codec, pending);
}

}  // namespace

std::recursive_mutex& jpeg_codec_lock() {
  static std::recursive_mutex lock;
  return lock;
}

void jpeg_bind_error_manager(jpeg_common_struct* codec, JpegErrorManager* manager, const char* file) {
  // Fills in the default handlers, so the two replacements must come after it.
  codec->err = jpeg_std_error(&manager->standard);
  manager->standard.error_exit = unwind_to_operation;
  manager->standard.output_message = log_message;
  // Only the pointer is kept, so the name's storage must outlive the binding.
  manager->file = file;
  manager->firstWarning[0] = '\0';
}

void jpeg_bind_stream_source(j_decompress_ptr codec, JpegStreamSource* source, IPixvertStream* stream) {
  // Zero bytes in the buffer make the codec's first read call fill_input_buffer, which is why
  // init_source has nothing to do.
  source->manager = jpeg_source_mgr{};
  source->manager.init_source = init_source;
  source->manager.fill_input_buffer = fill_input_buffer;
  source->manager.skip_input_data = skip_input_data;
  source->manager.resync_to_restart = jpeg_resync_to_restart;
  source->manager.term_source = term_source;
  source->stream = stream;
  // Cleared along with bytesRead so that one record can serve several files in turn; a stale true
  // would let an empty file pass as a cut one.
  source->readSomething = false;
  source->bytesRead = 0;
  codec->src = &source->manager;
}

void jpeg_bind_stream_destination(j_compress_ptr codec, JpegStreamDestination* destination,
                                  IPixvertStream* stream) {
  // The buffer pointer and free count stay empty until the codec calls init_destination at the
  // start of compression.
  destination->manager = jpeg_destination_mgr{};
  destination->manager.init_destination = init_destination;
  destination->manager.empty_output_buffer = empty_output_buffer;
  destination->manager.term_destination = term_destination;
  destination->stream = stream;
  codec->dest = &destination->manager;
}

}  // namespace pixvert
