// The settings made by the option words (`archivesettings`, which the
// program that runs the roads owns and hands to them), and the option-word
// vocabulary itself. Parsing an argument vector (which words end the
// parsing, where the archive argument stands) is the program's main.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/packedstream.h"

inline constexpr std::size_t passphraselimit = 12;
inline constexpr std::size_t authorsize = 16;
inline constexpr std::size_t typefilterlimit = 10;

// A passphrase as stored: its characters, zero-padded; no terminator when all
// 12 are used.
using passphrasebytes = std::array<char, passphraselimit>;
// An author as stored in a header: zero-padded; no terminator when all 16 are used.
using authorbytes = std::array<char, authorsize>;

inline constexpr authorbytes defaultauthor{'K', 'a', 'v', 'r', 'e', 'l', ' ', 'B', 'E', 'T', 'A'};
inline constexpr std::string_view createfilterall = "*.*";
inline constexpr std::string_view extractfilterall = "********";

struct typefilters {
  std::string create = std::string(createfilterall);    // against names found by the folder search
  std::string extract = std::string(extractfilterall);  // against entry names
};

// True when `filter` is `passall`, or the name, lower-cased, holds the
// filter, lower-cased.
bool passestypefilter(std::string_view name, std::string_view filter, std::string_view passall);

struct archivesettings {
  std::uint32_t compress = 1;         // "-nc" 0 store, "-cm" 1 compress
  std::uint32_t compressiontype = 0;  // "-c0" Normal, "-c1" Without Probability
  std::uint32_t modetype = 0;         // "-m0" File, "-m1" Stream
  std::uint32_t datatype = 0;         // "-d0" Normal, "-d1" Text
  std::uint32_t externalheader = 0;   // "-h1": XML header beside a bare data file
  std::uint32_t selective = 0;        // "-SEL": method per file by type and size
  std::uint32_t xmlonly = 0;          // "-xmlon": XML header only, no data
  std::uint32_t protect = 0;          // "-p:"
  passphrasebytes passphrase{};
  authorbytes author = defaultauthor;
  std::uint32_t window = defaultwindow;  // 1..65536
  typefilters typefilter;
  std::uint32_t viewonly = 0;    // "-v"
  std::uint32_t sequential = 0;  // "-es"
};

// True when the compressor would refuse the window for every file these
// settings code: each is block-coded with a window below 64 bytes. ("-SEL"
// may choose otherwise for a file, and "-nc" and "-xmlon" code none.)
bool windowrefused(const archivesettings& options);

// Sets the passphrase from a text, keeping at most its first 12 characters,
// as the passphrase prompts read it.
void setpassphrase(archivesettings& options, std::string_view text);
// The passphrase's text: up to its first zero, at most 12 characters.
std::string_view passphrasetext(const passphrasebytes& passphrase);
// Sets the author from a text: its first 16 bytes, zero-padded.
void setauthor(archivesettings& options, std::string_view text);
void setauthor(authorbytes& author, std::string_view text);
// The author's text: up to its first zero, at most 16 bytes (never read past the field).
std::string_view authortext(const authorbytes& author);

enum class optionword {
  extractxml,  // "-de"
  extract,     // "-d"
  view,        // "-v"
  ownprogress,  // "-dcm": the dialog program's run makes its own progress window
  sequential,  // "-es"
  prompt,      // "-PROMPT": the dialog program's pre-filled main window; no effect on a run
  c0, c1, m0, m1, d0, d1,
  nocompress,  // "-nc"
  compress,    // "-cm"
  h0, h1,
  selective,   // "-SEL"
  xmlonly,     // "-xmlon"
  passphrase,  // "-p:"
  author,      // "-A:"
  window,      // "-w:"
  typefilter,  // "-ft:"
};

struct optionworddef {
  std::string_view text;
  bool prefix;  // compared by its length only; the rest of the argument is the value
  optionword word;
};

// In the order in which each argument is compared with them. Whole words
// must equal the argument exactly, letter case included.
inline constexpr std::array<optionworddef, 22> optionwords{{
    {"-de", false, optionword::extractxml},
    {"-d", false, optionword::extract},
    {"-v", false, optionword::view},
    {"-dcm", false, optionword::ownprogress},
    {"-es", false, optionword::sequential},
    {"-PROMPT", false, optionword::prompt},
    {"-c0", false, optionword::c0},
    {"-c1", false, optionword::c1},
    {"-m0", false, optionword::m0},
    {"-m1", false, optionword::m1},
    {"-d0", false, optionword::d0},
    {"-d1", false, optionword::d1},
    {"-nc", false, optionword::nocompress},
    {"-cm", false, optionword::compress},
    {"-h0", false, optionword::h0},
    {"-h1", false, optionword::h1},
    {"-SEL", false, optionword::selective},
    {"-xmlon", false, optionword::xmlonly},
    {"-p:", true, optionword::passphrase},
    {"-A:", true, optionword::author},
    {"-w:", true, optionword::window},
    {"-ft:", true, optionword::typefilter},
}};

struct optionmatch {
  optionword word;
  std::string_view value;  // the text after a prefix word; empty for whole words
};

// The first word of `optionwords` that the argument matches, or nothing.
std::optional<optionmatch> matchoptionword(std::string_view argument);

// Applies a matched word to the settings. "-de", "-d", "-dcm" and "-PROMPT"
// change nothing here (the program's main acts on them). Returns false, changing nothing, when
// the value is not taken: "-w:" outside 1..65536 or not a plain decimal
// number, "-p:" with no text. "-p:" keeps its first 12 characters, "-A:" its
// first 16 bytes, "-ft:" its first 10 characters.
bool applyoptionword(const optionmatch& match, archivesettings& options);
