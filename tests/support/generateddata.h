// Deterministic test data of the project's own making, in the shapes real
// files have: prose, markup, tables, executable-like code, runs, blocks of
// few values, random bytes and periodic data. The same size and seed give
// the same bytes on every machine: only a generator of our own is used
// (the standard distributions differ between libraries).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace generated {

using bytes = std::vector<std::uint8_t>;

// xorshift32 with a mixed seed; never zero.
class generator {
 public:
  explicit generator(std::uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {
    if (state_ == 0) state_ = 1;
  }
  std::uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // 0 .. bound - 1.
  std::uint32_t below(std::uint32_t bound) { return static_cast<std::uint32_t>((std::uint64_t{next()} * bound) >> 32); }
  // Small values far more often than large ones: 0 .. bound - 1.
  std::uint32_t skewed(std::uint32_t bound) { return below(below(bound) + 1); }

 private:
  std::uint32_t state_;
};

inline constexpr std::array<std::string_view, 96> words = {
    "the",      "of",      "and",     "to",       "a",        "in",      "that",     "is",
    "was",      "he",      "for",     "it",       "with",     "as",      "his",      "on",
    "be",       "at",      "by",      "had",      "not",      "are",     "but",      "from",
    "or",       "have",    "an",      "they",     "which",    "one",     "you",      "were",
    "her",      "all",     "she",     "there",    "would",    "their",   "we",       "him",
    "been",     "has",     "when",    "who",      "will",     "more",    "no",       "if",
    "out",      "so",      "said",    "what",     "up",       "its",     "about",    "into",
    "than",     "them",    "can",     "only",     "other",    "new",     "some",     "could",
    "time",     "these",   "two",     "may",      "then",     "do",      "first",    "any",
    "archive",  "window",  "folder",  "river",    "morning",  "letter",  "garden",   "station",
    "question", "answer",  "silence", "remember", "together", "between", "children", "kingdom",
    "thousand", "whisper", "northern", "carriage", "evening",  "curious", "mountain", "harbour",
};

inline void append(bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

inline std::string number(std::uint32_t value, int digits = 0) {
  std::string text = std::to_string(value);
  while (static_cast<int>(text.size()) < digits) text.insert(text.begin(), '0');
  return text;
}

// Sentences of common words, lines wrapped near 72 characters, CR LF line
// ends and blank lines between paragraphs.
inline bytes prose(std::size_t size, std::uint32_t seed) {
  generator g(seed);
  bytes out;
  std::size_t linestart = 0;
  bool capital = true;
  while (out.size() < size) {
    std::string word(words[g.skewed(words.size())]);
    if (capital) word[0] = static_cast<char>(word[0] - 'a' + 'A');
    capital = false;
    if (out.size() - linestart + word.size() > 72) {
      append(out, "\r\n");
      linestart = out.size();
    } else if (out.size() > linestart) {
      out.push_back(' ');
    }
    append(out, word);
    std::uint32_t mark = g.below(24);
    if (mark < 2) {
      out.push_back(',');
    } else if (mark < 4) {
      out.push_back(mark == 2 ? '.' : '?');
      capital = true;
      if (g.below(8) == 0) {
        append(out, "\r\n\r\n");
        linestart = out.size();
      }
    }
  }
  out.resize(size);
  return out;
}

// Nested elements with attributes, indentation and text, as a page or a
// configuration file holds them.
inline bytes markup(std::size_t size, std::uint32_t seed) {
  static constexpr std::array<std::string_view, 8> tags = {"section", "para", "item", "entry",
                                                           "title",   "note", "link", "value"};
  generator g(seed);
  constexpr std::string_view prologue = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<document>\r\n";
  bytes out(prologue.begin(), prologue.end());
  std::vector<std::string_view> open;
  while (out.size() < size) {
    if (open.size() < 5 && g.below(3) != 0) {
      std::string_view tag = tags[g.below(tags.size())];
      out.insert(out.end(), 2 * (open.size() + 1), ' ');
      append(out, "<");
      append(out, tag);
      append(out, " id=\"");
      append(out, tag.substr(0, 1));
      append(out, number(g.below(5000)));
      append(out, "\" class=\"");
      append(out, words[g.skewed(words.size())]);
      append(out, "\">");
      if (g.below(2) == 0) {
        for (std::uint32_t k = g.below(9) + 1; k > 0; --k) {
          append(out, words[g.skewed(words.size())]);
          if (k > 1) out.push_back(' ');
        }
        append(out, g.below(6) == 0 ? " &amp; more</" : "</");
        append(out, tag);
        append(out, ">\r\n");
      } else {
        append(out, "\r\n");
        open.push_back(tag);
      }
    } else if (!open.empty()) {
      out.insert(out.end(), 2 * open.size(), ' ');
      append(out, "</");
      append(out, open.back());
      append(out, ">\r\n");
      open.pop_back();
    }
  }
  out.resize(size);
  return out;
}

// Comma-separated rows: a running number, a date, an amount, a category and
// a count, as a spreadsheet exports them.
inline bytes table(std::size_t size, std::uint32_t seed) {
  generator g(seed);
  bytes out;
  append(out, "id,date,amount,category,count\r\n");
  for (std::uint32_t row = 1; out.size() < size; ++row) {
    append(out, number(row));
    append(out, ",20");
    append(out, number(10 + g.below(15), 2) + "-" + number(1 + g.below(12), 2) + "-" + number(1 + g.below(28), 2));
    append(out, ",");
    append(out, number(g.skewed(100000)) + "." + number(g.below(100), 2));
    append(out, ",");
    append(out, words[64 + g.below(32)]);
    append(out, ",");
    append(out, number(g.skewed(40)));
    append(out, "\r\n");
  }
  out.resize(size);
  return out;
}

// Machine code as compilers leave it: recurring instruction shapes with
// little-endian displacements and call targets, tables of growing
// addresses, zero padding to alignment and a table of names.
inline bytes executable(std::size_t size, std::uint32_t seed) {
  static constexpr std::array<std::array<std::uint8_t, 4>, 8> shapes = {{
      {0x55, 0x48, 0x89, 0xE5},  // push, move
      {0x48, 0x83, 0xEC, 0x20},
      {0x8B, 0x45, 0xF8, 0x90},
      {0x48, 0x8D, 0x05, 0x00},
      {0x0F, 0xB6, 0x4D, 0xFF},
      {0x89, 0xC7, 0x31, 0xC0},
      {0x5D, 0xC3, 0xCC, 0xCC},  // pop, return, padding
      {0x41, 0x57, 0x41, 0x56},
  }};
  generator g(seed);
  bytes out = {0x7F, 'K', 'V', 'X'};
  for (std::uint32_t k = 0; k < 60; ++k) out.push_back(static_cast<std::uint8_t>(k < 16 ? g.below(4) : 0));
  std::uint32_t address = 0x401000;
  while (out.size() < size) {
    std::uint32_t part = g.below(10);
    if (part < 7) {
      for (std::uint32_t k = g.below(40) + 8; k > 0; --k) {
        const auto& shape = shapes[g.skewed(shapes.size())];
        out.insert(out.end(), shape.begin(), shape.end());
        if (g.below(3) == 0) {
          out.push_back(0xE8);  // a call with a 32-bit offset
          std::uint32_t offset = g.below(0x4000) - 0x2000;
          for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(offset >> (8 * b)));
        }
      }
      while (out.size() % 16 != 0) out.push_back(0);
    } else if (part < 9) {
      for (std::uint32_t k = g.below(32) + 4; k > 0; --k) {
        address += 4 * (g.skewed(64) + 1);
        for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(address >> (8 * b)));
      }
    } else {
      for (std::uint32_t k = g.below(12) + 2; k > 0; --k) {
        append(out, "kv_");
        append(out, words[g.below(words.size())]);
        append(out, "_");
        append(out, words[g.below(words.size())]);
        out.push_back(0);
      }
    }
  }
  out.resize(size);
  return out;
}

// Runs of one value, rising and falling sequences, and short stretches of
// noise between them.
inline bytes runs(std::size_t size, std::uint32_t seed) {
  generator g(seed);
  bytes out;
  while (out.size() < size) {
    std::uint32_t kind = g.below(4);
    std::uint32_t length = 4 + g.skewed(300);
    auto value = static_cast<std::uint8_t>(g.below(4) == 0 ? 0 : g.below(256));
    for (std::uint32_t k = 0; k < length; ++k) {
      if (kind == 0 || kind == 1)
        out.push_back(value);
      else if (kind == 2)
        out.push_back(static_cast<std::uint8_t>(value + k));
      else
        out.push_back(static_cast<std::uint8_t>(g.below(256)));
      if (kind == 3 && k >= 12) break;
    }
  }
  out.resize(size);
  return out;
}

// Stretches whose bytes come from a few values: digits, a handful of codes,
// or text characters alone.
inline bytes fewvalues(std::size_t size, std::uint32_t seed) {
  generator g(seed);
  bytes out;
  while (out.size() < size) {
    std::uint32_t kind = g.below(3);
    std::vector<std::uint8_t> values;
    if (kind == 0) {
      for (std::uint8_t v = 0; v < 10; ++v) values.push_back(v);
    } else if (kind == 1) {
      for (std::uint32_t k = g.below(15) + 2; k > 0; --k) values.push_back(static_cast<std::uint8_t>(g.below(256)));
    } else {
      for (std::uint8_t v = 32; v < 127; ++v) values.push_back(v);
    }
    for (std::uint32_t k = 64 * (g.below(6) + 1); k > 0; --k)
      out.push_back(values[g.below(static_cast<std::uint32_t>(values.size()))]);
  }
  out.resize(size);
  return out;
}

inline bytes random(std::size_t size, std::uint32_t seed) {
  generator g(seed);
  bytes out(size);
  for (std::uint8_t& byte : out) byte = static_cast<std::uint8_t>(g.next() >> 24);
  return out;
}

// A random pattern repeated with rare changes; periods near and far, the
// farthest beyond the default window.
inline bytes periodic(std::size_t size, std::uint32_t seed) {
  generator g(seed);
  static constexpr std::array<std::uint32_t, 4> periods = {37, 700, 5000, 20000};
  bytes out;
  while (out.size() < size) {
    std::uint32_t period = periods[g.below(periods.size())];
    bytes pattern = random(period, g.next());
    for (std::uint32_t repeat = g.below(3) + 2; repeat > 0 && out.size() < size; --repeat) {
      for (std::uint8_t byte : pattern) out.push_back(g.below(500) == 0 ? static_cast<std::uint8_t>(g.next()) : byte);
    }
  }
  out.resize(size);
  return out;
}

// Binary data that the pre-scan takes for binary (every byte value common
// enough) and that still codes well: noise, pieces of the other kinds, and
// copies of earlier stretches from near, middle and far distances.
inline bytes binarymix(std::size_t size, std::uint32_t seed) {
  generator g(seed);
  bytes out;
  while (out.size() < size) {
    std::uint32_t kind = g.below(6);
    std::size_t length = 64 * (g.below(8) + 1);
    bytes piece;
    if (kind <= 1) {
      piece = random(length, g.next());
    } else if (kind == 2) {
      static constexpr std::array<std::uint32_t, 3> reaches = {900, 12000, 50000};
      std::uint32_t reach = reaches[g.below(reaches.size())];
      std::size_t distance = std::min<std::size_t>(out.size(), g.below(reach) + 64);
      for (std::size_t k = 0; k < length && distance > 0; ++k) {
        std::uint8_t byte = out[out.size() - distance];
        out.push_back(byte);
      }
    } else if (kind == 3) {
      piece = executable(length, g.next());
    } else if (kind == 4) {
      piece = runs(length, g.next());
    } else {
      piece = fewvalues(length, g.next());
    }
    out.insert(out.end(), piece.begin(), piece.end());
  }
  out.resize(size);
  return out;
}

// The records of a spreadsheet's binary file: a fixed record header, a
// growing row number, a few numbers that rise with it, and stretches of
// zeros between sheets. Strings of such data arrive mostly in ascending
// order, which makes search trees over them deep and one-sided.
inline bytes spreadsheet(std::size_t size, std::uint32_t seed) {
  generator g(seed);
  bytes out;
  std::uint32_t row = 0;
  while (out.size() < size) {
    if (g.below(200) == 0) out.insert(out.end(), 300 + g.below(3000), 0);
    for (std::uint8_t byte : {0x03, 0x02, 0x0E, 0x00}) out.push_back(byte);
    ++row;
    out.push_back(static_cast<std::uint8_t>(row));
    out.push_back(static_cast<std::uint8_t>(row >> 8));
    out.push_back(static_cast<std::uint8_t>(g.below(4)));
    out.push_back(0);
    std::uint32_t value = row * 3 + g.below(2);
    for (int b = 0; b < 6; ++b) out.push_back(static_cast<std::uint8_t>(value >> (4 * b)));
  }
  out.resize(size);
  return out;
}

struct namedfile {
  std::string name;
  bytes content;
};

// Test parameters print as their names.
inline void PrintTo(const namedfile& file, std::ostream* out) { *out << file.name; }

// One file of each kind, sizes not multiples of the 64-byte block, and the
// edge files: empty, one and two bytes, zeros.
inline std::vector<namedfile> samplefiles() {
  constexpr std::size_t size = 48 * 1024 + 37;
  return {
      {"prose", prose(size, 1)},
      {"markup", markup(size, 2)},
      {"table", table(size, 3)},
      {"executable", executable(size, 4)},
      {"runs", runs(size, 5)},
      {"fewvalues", fewvalues(size, 6)},
      {"random", random(size, 7)},
      {"periodic", periodic(80 * 1024 + 5, 8)},
      {"binarymix", binarymix(96 * 1024 + 50, 9)},
      {"spreadsheet", spreadsheet(64 * 1024 + 11, 10)},
      {"empty", {}},
      {"onebyte", {0x41}},
      {"twobytes", {0xFF, 0x00}},
      {"zeros", bytes(5000, 0)},
  };
}

}  // namespace generated
