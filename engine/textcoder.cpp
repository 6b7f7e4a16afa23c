// Placeholder until the text coder lands: codes nothing.
#include "engine/textcoder.h"

std::uint32_t textencode(std::FILE*, std::FILE*) { return 0; }

status textdecode(std::FILE*, std::FILE*, std::uint32_t) { return status::corrupt; }
