// Escaping of the XML header's texts, and its undoing.
#include <array>
#include <string>
#include <string_view>

#include "archive/nametext.h"
#include "archive/xmlheader.h"

namespace {

struct xmlentity {
  char plain;
  std::string_view escaped;
};

constexpr std::array<xmlentity, 5> entities{{
    {'&', "&amp;"},
    {'"', "&quot;"},
    {'\'', "&apos;"},
    {'<', "&lt;"},
    {'>', "&gt;"},
}};

}  // namespace

std::string xmlescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    char c = text[at];
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      // A character of UTF-8 stands as it is; a byte that begins none is '$'.
      std::size_t length = utf8charlength(text, at);
      if (length == 0) {
        out += '$';
      } else {
        out.append(text.substr(at, length));
        at += length - 1;
      }
      continue;
    }
    if (byte < 0x20) {
      out += '$';
      continue;
    }
    std::string_view replacement;
    for (const xmlentity& entity : entities)
      if (entity.plain == c) replacement = entity.escaped;
    if (replacement.empty())
      out += c;
    else
      out += replacement;
  }
  return out;
}

std::string xmlunescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    std::string_view rest = text.substr(i);
    for (const xmlentity& entity : entities) {
      if (rest.starts_with(entity.escaped)) {
        out += entity.plain;
        i += entity.escaped.size() - 1;
        break;
      }
    }
    // An '&' that begins no escape is dropped; what follows it is kept.
  }
  return out;
}
