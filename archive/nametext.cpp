/*
 * Checks and shows the bytes of names. utf8charlength decides one character by its lead byte's
 * range, its continuation bytes and the lead-specific limits on its second byte. isutf8 and
 * printablename both walk a text with it, and namecheck rejects control bytes and '\' before
 * asking for UTF-8.
 */
#include "archive/nametext.h"

std::size_t utf8charlength(std::string_view text, std::size_t at) {
  // Only byte(0) is read before the bounds check; at must be below text.size().
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  // Leads C0 and C1 only start overlong forms, and F5 and above exceed U+10FFFF, so both give 0.
  std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((byte(k) & 0xC0) != 0x80) return 0;
  // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
  unsigned char second = byte(1);
  // For example, E0 80 80 is overlong, ED A0 80 is a surrogate, and F4 90 80 80 lies past
  // U+10FFFF; each gives 0.
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second > 0x8F))
    return 0;
  return length;
}

bool isutf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = utf8charlength(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

status namecheck(std::string_view part, bool xmlheader) {
  for (char c : part) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '\\') return status::unstorablename;
  }
  return xmlheader && !isutf8(part) ? status::notutf8name : status::ok;
}

std::string printablename(std::string_view text) {
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    auto byte = static_cast<unsigned char>(text[at]);
    std::size_t length = utf8charlength(text, at);
    if (length == 0 || byte < 0x20 || byte == 0x7F) {
      shown.push_back('?');
      ++at;
    } else {
      shown.append(text.substr(at, length));
      at += length;
    }
  }
  return shown;
}
