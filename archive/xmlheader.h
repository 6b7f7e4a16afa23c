// The XML header: the archive header as a text file beside a bare data file
// (or alone with "-xmlon"), one element per line, every line ending in CR LF,
// read back by line position. The writer escapes each text once; the reader
// keeps entry texts escaped (the "-de" road undoes it) and checks every tag.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "archive/archiveformat.h"
#include "archive/enginehost.h"
#include "archive/filetable.h"
#include "engine/bytestreams.h"
#include "engine/status.h"

inline constexpr std::string_view xmlheadersuffix = ".xml";

// & " ' < > become &amp; &quot; &apos; &lt; &gt;; the characters of valid
// UTF-8 (the header declares it) stand as they are; every byte below 0x20,
// and every byte from 0x80 up that is not part of a valid UTF-8 character,
// becomes '$' (0x7F stays). Headers written when every byte from 0x80 up
// became '$' read as they always did.
std::string xmlescape(std::string_view text);

// Undoes xmlescape's five escapes; an '&' that begins none of them is
// dropped and the characters after it are kept. ('$' stays '$'.)
std::string xmlunescape(std::string_view text);

// The calendar text of a time, in local time: 24 characters in the C
// library's standard form with the day zero-padded ("Thu Jan 01 00:00:00
// 1970"), then its line feed. A time without one gives
// "??? ??? ?? ??:??:?? ????\n".
std::string calendartext(std::int64_t time);
// The time a calendar text (without its line feed) stands for, read as
// local time; notime unless calendartext gives that very text back.
std::int64_t calendartime(std::string_view text);

// Writes the XML header into `out`: header values from `header`, then an FM
// block per entry, with `targetname` as `TF`. Each entry's path is replaced
// by its stored form (`storedpath`, as writearchiveheader). With `xmlonly`
// shows `host` each entry's absolute folder and name (`xmlentry`: folder,
// name, i, files) before its block. An entry whose name, type or stored path does not
// fit a record is refused with nametoolong (name) before anything is
// written; a failed write is left to the sink's owner (a file sink's stream
// keeps its error, which shows at the caller's close).
status writexmlheader(const archiveheader& header, std::span<fileentry> entries, bytesink& out,
                      std::string_view targetname, bool xmlonly, enginehost& host,
                      const storedpathfn& storedpath = {});

// Reads an XML header from `header`, a source of its own, from where it
// stands. Lines of any length are read whole, CR and LF stripped. Every
// line's tag and value are checked before the value is taken; a missing
// line, a wrong tag, a value that is not a number where one belongs, or a
// text beyond its field shows "Invalid Archive XML Header Format \n"
// (`badxmlheader`) and gives status::badxmlheader. Each read shows its
// messages to the `host` it is given.
class readfromxml {
 public:
  // With `datasize` (the length of the data file), an entry whose data lies
  // outside it is refused too; without it (listing) sizes go unchecked.
  explicit readfromxml(bytesource& header, std::optional<std::uint64_t> datasize = {});
  virtual ~readfromxml() = default;
  readfromxml(const readfromxml&) = delete;
  readfromxml& operator=(const readfromxml&) = delete;

  // Lines 1 to 15 and "<files>" into `header`: targetfilename and author
  // unescaped, the numbers as stored. `header` is unchanged unless ok.
  status readheader(archiveheader& header, enginehost& host);

  // One FM block into `entry` (cleared first). filename, filetype and path
  // stay escaped; their unescaped forms fit their bounds (a longer type is
  // cut to 23 bytes, a longer name or path refused). Times and passrecord
  // are not stored in the header and stay zero.
  status readentry(fileentry& entry, enginehost& host);

  // The closing "</files>" and "</ARMA>" lines.
  status readclosing(enginehost& host);

 private:
  bool readline();
  bool readelement(std::string_view tag, std::string& value);
  // A decimal value within low..high, stored into a field of its own type.
  template <typename field>
  bool readnumber(std::string_view tag, std::int64_t low, std::int64_t high, field& value);
  bool readdigit(std::string_view tag, std::uint8_t& value);
  bool readtext(std::string_view tag, std::size_t limit, std::string& value);
  bool readtype(std::string& value);
  bool expectline(std::string_view text);
  status invalid(enginehost& host);

  sourcereader header_;
  std::optional<std::uint64_t> datasize_;
  std::string line_;
  std::uint32_t files_ = 0;
  std::uint32_t entriesread_ = 0;
};
