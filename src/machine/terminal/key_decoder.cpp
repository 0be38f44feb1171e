/*
 * Returns a default-constructed result for each call, whatever the bytes or settings.
 */
#include "machine/terminal/key_decoder.h"

namespace zcg::terminal {

DecodeResult DecodeKey(std::string_view, bool, const DecoderSettings&) { return {}; }

}  // namespace zcg::terminal
