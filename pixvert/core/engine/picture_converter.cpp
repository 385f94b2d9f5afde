/*
 * Moves rows through a tree of nodes, with pull as the centre: it runs the input node into the row
 * buffer, then lets a consumer read from that buffer. The consumer is either the node's own
 * convert or, in a chain, the tail's Run. Pass counters decide which side works: a side whose
 * current pass exceeds its pass count is finished. The caller runs the root until a pass is
 * through, then calls End on the root before starting the next.
 */
#include "pixvert/core/engine/picture_converter.h"

#include <algorithm>

#include "pixvert/core/engine/palette_node.h"

namespace pixvert {

// The height reported is the side's rows per step, not the picture's height, unless the node works
// on whole pictures. Bits follow from the bytes per pixel, so 0.5 gives 4 and 3 gives 24.
void PictureConverter::fill_info(const ConverterSide& side, VideoFormatInfo* info) {
  if (info == nullptr) return;
  info->bytesPerPixel = side.bytesPerPixel;
  info->rowBytes = side.rowBytes;
  info->paddedRowBytes = side.paddedRowBytes;
  info->kind = side.dib ? 1 : 0;
  info->height = static_cast<std::int16_t>(side.rowsPerStep);
  info->bits = static_cast<std::uint8_t>(side.bytesPerPixel * 8);
  info->components = 0;
}

void PictureConverter::PrepareFromInput() {
  if (input_ == nullptr) return;
  in_ = input_->in_;
  out_ = input_->out_;
}

HRESULT PictureConverter::PrepareBetween(std::int32_t width) {
  width_ = width;
  in_ = input_->in_;
  out_ = second_->out_;
  // The larger step wins because a consumer may take nothing until its full step is readable. A
  // head giving 1 row at a time before a tail needing 480 gets a 480-row buffer; a smaller one
  // would fill up and stall.
  bufferRows_ = std::max(input_->out_.rowsPerStep, second_->in_.rowsPerStep);
  buffer_ = std::make_unique<RowBuffer>();
  return buffer_->Allocate(bufferRows_, input_->out_.paddedRowBytes, input_->out_.rowBytes);
}

HRESULT PictureConverter::make_input_buffer() {
  bufferRows_ = std::max(input_->out_.rowsPerStep, in_.rowsPerStep);
  buffer_ = std::make_unique<RowBuffer>();
  return buffer_->Allocate(bufferRows_, input_->out_.paddedRowBytes, input_->out_.rowBytes);
}

HRESULT PictureConverter::Begin() {
  if (input_ != nullptr) input_->Begin();
  if (second_ != nullptr) second_->Begin();
  return S_OK;
}

// Recurses through the tree, so call it on the root only; ending a child separately would push
// that child one pass ahead.
HRESULT PictureConverter::End() {
  if (input_ != nullptr) input_->End();
  if (second_ != nullptr) second_->End();
  ++currentPass_;
  return S_OK;
}

HRESULT PictureConverter::Run(const std::uint8_t* input, std::uint32_t& inputRows,
                              std::uint8_t* output, std::uint32_t& outputRows) {
  if (input_ == nullptr) return convert(input, inputRows, output, outputRows);
  // The consumer calls convert rather than Run, since Run would enter pull again.
  return pull(input, inputRows, output, outputRows, *this,
              [this](const std::uint8_t* in, std::uint32_t& inRows, std::uint8_t* out,
                     std::uint32_t& outRows) { return convert(in, inRows, out, outRows); });
}

HRESULT PictureConverter::convert(const std::uint8_t*, std::uint32_t& inputRows, std::uint8_t*,
                                  std::uint32_t& outputRows) {
  inputRows = outputRows = 0;
  return E_NOTIMPL;
}

int PictureConverter::GetPassCount() const {
  int passes = passesNeeded_;
  if (input_ != nullptr) passes = std::max(passes, input_->GetPassCount());
  if (second_ != nullptr) passes = std::max(passes, second_->GetPassCount());
  return passes;
}

int PictureConverter::GetCurrentPass() const {
  int pass = currentPass_;
  if (input_ != nullptr) pass = std::max(pass, input_->GetCurrentPass());
  if (second_ != nullptr) pass = std::max(pass, second_->GetCurrentPass());
  return pass;
}

HRESULT PictureConverter::pull(const std::uint8_t* input, std::uint32_t& inputRows,
                               std::uint8_t* output, std::uint32_t& outputRows,
                               const PictureConverter& consumerNode, const Consumer& consume) {
  std::uint32_t consumed = 0;
  bool inputRan = false;
  // An input that needs one pass is skipped from the second pass on, while a consumer such as
  // PaletteNode goes on working from what it has stored.
  if (input_->GetPassCount() >= input_->GetCurrentPass()) {
    std::uint32_t freeRows = 0;
    std::uint8_t* at = nullptr;
    buffer_->TakeWriteRow(&freeRows, &at);
    // The free rows cap what the input may make. When the buffer is full the input does not run
    // and no caller rows are consumed.
    std::uint32_t taken = inputRows, made = freeRows;
    if (freeRows > 0) {
      const HRESULT hr = input_->Run(input, taken, at, made);
      if (FAILED(hr)) return hr;
    } else {
      taken = made = 0;
    }
    // Needed even for zero rows, because it re-arms the ready flag that TakeWriteRow cleared.
    if (HRESULT hr = buffer_->SetWriteRow(made); FAILED(hr)) return hr;
    consumed = taken;
    inputRan = true;
    if (input_->GetPassCount() > input_->GetCurrentPass()) {
      // This pass only feeds the input subtree.
      inputRows = consumed;
      outputRows = 0;
      return S_OK;
    }
  }
  inputRows = consumed;
  const bool consumerFinished = consumerNode.GetCurrentPass() > consumerNode.GetPassCount();
  // A consumer past its own passes still has to run while the input does: a one-pass tail behind a
  // two-pass head does its real work in pass 2.
  if (consumerFinished && !inputRan) {
    outputRows = 0;
    return S_OK;
  }
  std::uint32_t readable = 0;
  std::uint8_t* from = nullptr;
  buffer_->TakeReadRow(&readable, &from);
  const bool consumerFirstPass = consumerNode.GetCurrentPass() <= 1;
  // Without rows there is nothing to do in the first pass. In later passes the consumer is still
  // called, with null and zero rows, because it may produce output from rows it kept.
  if (readable == 0 && consumerFirstPass) {
    buffer_->SetReadRow(0);
    outputRows = 0;
    return S_FALSE;
  }
  std::uint32_t used = readable, made = outputRows;
  const HRESULT hr = consume(from, used, output, made);
  if (FAILED(hr)) return hr;
  if (HRESULT set = buffer_->SetReadRow(used); FAILED(set)) return set;
  outputRows = made;
  return hr;
}

HRESULT ConverterNode::Configure(std::unique_ptr<PictureConverter> head,
                                 std::unique_ptr<PictureConverter> tail, std::int32_t width,
                                 bool, bool) {
  width_ = width;
  if (head != nullptr && tail != nullptr) {
    input_ = std::move(head);
    second_ = std::move(tail);
    return PrepareBetween(width);
  }
  input_ = head != nullptr ? std::move(head) : std::move(tail);
  // Leaves the node without an input, so Run must not be called after this S_FALSE.
  if (input_ == nullptr) return S_FALSE;
  PrepareFromInput();
  return S_OK;
}

HRESULT ConverterNode::Run(const std::uint8_t* input, std::uint32_t& inputRows,
                           std::uint8_t* output, std::uint32_t& outputRows) {
  if (second_ == nullptr) return input_->Run(input, inputRows, output, outputRows);
  PictureConverter& tail = *second_;
  return pull(input, inputRows, output, outputRows, tail,
              [&tail](const std::uint8_t* in, std::uint32_t& inRows, std::uint8_t* out,
                      std::uint32_t& outRows) { return tail.Run(in, inRows, out, outRows); });
}

// The pointer refers to the palette node's own array and lasts no longer than that node.
RGBQUAD* ConverterNode::GetResult() const {
  return paletteNode_ != nullptr ? paletteNode_->palette_entries() : nullptr;
}

}  // namespace pixvert
