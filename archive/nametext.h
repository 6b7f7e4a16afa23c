// The bytes of names: which UTF-8 is valid, which names an archive can hold
// as they stand, and how a name is shown when it cannot.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/status.h"

// The length of the UTF-8 character that starts at text[at], or 0 when none
// does there: no overlong form, no surrogate, nothing above U+10FFFF.
std::size_t utf8charlength(std::string_view text, std::size_t at);

// True when the whole of `text` is valid UTF-8.
bool isutf8(std::string_view text);

// Whether one part of a name or stored path (a file or folder name) can be
// archived so that extraction gives it back as it is: unstorablename for a
// control character (below 0x20, or 0x7F) or a '\' (the stored separator);
// with the XML header also notutf8name for a part that is not valid UTF-8
// (the header declares UTF-8); else ok.
status namecheck(std::string_view part, bool xmlheader);

// `text` with control characters and bytes of no valid UTF-8 character shown
// as '?', for a message.
std::string printablename(std::string_view text);
