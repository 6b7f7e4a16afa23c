// Reads the XML header back by line position, checking each line's tag and
// value before taking it.
#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>

#include "archive/enginehost.h"
#include "archive/passphrase.h"
#include "archive/xmlheader.h"

namespace {
constexpr std::int64_t int32low = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t uint32high = std::numeric_limits<std::uint32_t>::max();
constexpr std::int64_t int64high = std::numeric_limits<std::int64_t>::max();
constexpr std::size_t prologuelines = 4;
}  // namespace

readfromxml::readfromxml(bytesource& header, std::optional<std::uint64_t> datasize)
    : header_(header), datasize_(datasize) {}

status readfromxml::invalid(enginehost& host) {
  host.showmessage(hostpoint::badxmlheader);
  return status::badxmlheader;
}

// The next line whole, without its CR LF (or the lone LF of a calendar text).
bool readfromxml::readline() {
  line_.clear();
  int c = 0;
  while ((c = header_.get()) != sourcereader::endofinput && c != '\n') line_ += static_cast<char>(c);
  if (c == sourcereader::endofinput && line_.empty()) return false;
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  return true;
}

bool readfromxml::expectline(std::string_view text) { return readline() && line_ == text; }

// A line "<tag>value</tag>": gives the value.
bool readfromxml::readelement(std::string_view tag, std::string& value) {
  if (!readline()) return false;
  std::string_view line = line_;
  std::size_t taglength = tag.size() + 2;
  if (line.size() < 2 * taglength + 1 || line[0] != '<' || line.substr(1, tag.size()) != tag ||
      line[taglength - 1] != '>')
    return false;
  std::string_view end = line.substr(line.size() - taglength - 1);
  if (end.substr(0, 2) != "</" || end.substr(2, tag.size()) != tag || end.back() != '>') return false;
  value.assign(line.substr(taglength, line.size() - 2 * taglength - 1));
  return true;
}

template <typename field>
bool readfromxml::readnumber(std::string_view tag, std::int64_t low, std::int64_t high, field& value) {
  std::string text;
  if (!readelement(tag, text) || text.empty()) return false;
  const char* first = text.data();
  const char* last = first + text.size();
  std::int64_t number = 0;
  auto [end, error] = std::from_chars(first, last, number);
  if (error != std::errc() || end != last || number < low || number > high) return false;
  // A 32-bit field read as signed ("-1") keeps its bits.
  value = static_cast<field>(number);
  return true;
}

bool readfromxml::readdigit(std::string_view tag, std::uint8_t& value) {
  std::string text;
  if (!readelement(tag, text) || text.size() != 1 || text[0] < '0' || text[0] > '9') return false;
  value = static_cast<std::uint8_t>(text[0] - '0');
  return true;
}

// An escaped text whose plain form fits `limit` bytes.
bool readfromxml::readtext(std::string_view tag, std::size_t limit, std::string& value) {
  return readelement(tag, value) && xmlunescape(value).size() <= limit;
}

// A type longer than its field is cut, as the binary reader cuts it; it
// stays escaped like the other entry texts.
bool readfromxml::readtype(std::string& value) {
  if (!readelement("Ty", value)) return false;
  std::string plain = xmlunescape(value);
  if (plain.size() > typelimit) value = xmlescape(std::string_view(plain).substr(0, typelimit));
  return true;
}

status readfromxml::readheader(archiveheader& openheader, enginehost& host) {
  for (std::size_t k = 0; k < prologuelines; ++k)
    if (!readline()) return invalid(host);
  if (!readline() || !line_.starts_with("<ARMA>")) return invalid(host);

  archiveheader header;
  std::string text;
  bool ok = readelement("TF", text);
  header.targetfilename = xmlunescape(text);
  ok = ok && readtext("Au", authorsize, text);
  setauthor(header.author, xmlunescape(text));
  ok = ok && readdigit("Se", header.protection) && readnumber("Fc", int32low, uint32high, header.files) &&
       readnumber("Foc", int32low, uint32high, header.folders) &&
       readnumber("Os", 0, int64high, header.originalsize) &&
       readnumber("Cs", 0, int64high, header.compressedsize) && readnumber("Ea", 0, 255, header.extradds) &&
       readnumber("Pe", 0, int64high, header.eoapointer) && readdigit("At", header.mode) &&
       expectline("<files>");
  if (!ok) return invalid(host);
  openheader = std::move(header);
  files_ = openheader.files;
  entriesread_ = 0;
  return status::ok;
}

status readfromxml::readentry(fileentry& currententry, enginehost& host) {
  if (entriesread_ >= files_) return invalid(host);
  currententry = fileentry{};
  fileentry& entry = currententry;
  entry.identity = 0;
  entry.attributes.fill('\0');

  std::string attributes;
  bool ok = expectline("<FM>") && readtext("Fn", namelimit, entry.filename) && readtype(entry.filetype) &&
            readnumber("Fs", int32low, uint32high, entry.filesize) &&
            readtext("Rp", pathlimit, entry.path) && readelement("Ar", attributes) && attributes.size() == 4;
  // Each calendar text stands on the line of its start tag, with the end
  // tag on the next; a text that is not a valid one leaves its time unknown.
  const std::pair<std::string_view, std::int64_t*> times[] = {
      {"Cdt", &entry.created}, {"Mdt", &entry.modified}, {"Adt", &entry.accessed}};
  for (auto [tag, time] : times) {
    std::string starttag(1, '<');
    starttag.append(tag).append(1, '>');
    std::string endtag = starttag;
    endtag.insert(1, 1, '/');
    ok = ok && readline() && line_.starts_with(starttag);
    if (ok) *time = calendartime(std::string_view(line_).substr(starttag.size()));
    ok = ok && expectline(endtag);
  }
  ok = ok && readnumber("FP", 0, int64high, entry.filepointer) &&
       readnumber("Ct", int32low, uint32high, entry.identity) && readnumber("Md", 0, 255, entry.mode);
  if (ok && entry.mode == 1)
    ok = readnumber("Co", 0, 255, entry.flags) && readnumber("Cw", 0, windowlimit, entry.window);
  ok = ok && readnumber("Cm", int32low, uint32high, entry.compressedsize) && readdigit("Pr", entry.protection) &&
       expectline("</FM>");
  if (!ok) return invalid(host);
  // A name or path holding a zero byte would reach the road cut short.
  for (const std::string* text : {&entry.filename, &entry.filetype, &entry.path})
    if (text->find('\0') != std::string::npos) return invalid(host);
  std::copy(attributes.begin(), attributes.end(), entry.attributes.begin());

  if (datasize_) {
    std::uint64_t datalength = entrydatalength(entry, files_);
    if (entry.filepointer > *datasize_ || datalength > *datasize_ - entry.filepointer) return invalid(host);
  }
  ++entriesread_;
  return status::ok;
}

status readfromxml::readclosing(enginehost& host) {
  if (!expectline("</files>") || !expectline("</ARMA>")) return invalid(host);
  return status::ok;
}
