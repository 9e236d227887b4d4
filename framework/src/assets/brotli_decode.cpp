/*
 * Decompresses a Brotli stream whose output size is known beforehand. The whole input and the
 * whole output buffer are offered in a single decoder call, so no loop or growing buffer is
 * needed, and the leftover counts show whether both sizes were right.
 */
#include "brotli_decode.hpp"

#include <brotli/decode.h>

#include <memory>

namespace fw::assets {

namespace {
// Lets unique_ptr release the decoder state on every return path.
struct DecoderDeleter {
  void operator()(BrotliDecoderState* s) const noexcept { BrotliDecoderDestroyInstance(s); }
};
}  // namespace

std::optional<std::vector<std::uint8_t>> decode_exact(std::span<const std::uint8_t> stream,
                                                      std::size_t decoded_size) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!state) return std::nullopt;
  std::vector<std::uint8_t> out(decoded_size);
  // Stands in for an empty input or output, so that the decoder gets a valid pointer even when the
  // matching count is 0.
  std::uint8_t none = 0;
  const std::uint8_t* next_in = stream.empty() ? &none : stream.data();
  std::size_t avail_in = stream.size();
  std::uint8_t* next_out = out.empty() ? &none : out.data();
  std::size_t avail_out = out.size();
  const BrotliDecoderResult r = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in,
                                                              &avail_out, &next_out, nullptr);
  // Anything short of one complete stream that fills the buffer exactly is a broken entry.
  if (r != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0 || avail_out != 0) return std::nullopt;
  return out;
}

}  // namespace fw::assets
