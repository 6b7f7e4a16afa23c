// Writes the XML header: one element per line, every line ending in CR LF,
// the calendar texts bringing their own line feed.
#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <string>

#include "archive/enginehost.h"
#include "archive/xmlheader.h"

namespace {

constexpr std::string_view lineend = "\r\n";
constexpr std::string_view unknowntime = "??? ??? ?? ??:??:?? ????\n";

constexpr std::string_view prologue[] = {
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>",
    "<!DOCTYPE KAVRELARCHIVE SYSTEM \"http://kavrel.example/kavrel/archivemaster.dtd\">",
    "<?xml-stylesheet type=\"text/xsl\" href=\"http://kavrel.example/kavrel/kavrel.xsl\"?>",
    "<!-- KAVREL archive and compressor v1.01 -->",
    "<ARMA>",
};

std::string decimal(std::int64_t value) { return std::to_string(value); }
// 32-bit fields print as 32-bit signed: an identity of all ones is "-1".
std::string decimal32(std::uint32_t value) { return std::to_string(static_cast<std::int32_t>(value)); }

// The header's lines, written piece by piece into the sink.
class xmltext {
 public:
  explicit xmltext(bytesink& out) : out_(out) {}
  void line(std::string_view text) {
    put(text);
    put(lineend);
  }
  void element(std::string_view tag, std::string_view value) {
    starttag(tag);
    put(value);
    endtag(tag);
  }
  // A calendar text ends in its own line feed, so the end tag stands on the next line.
  void timeelement(std::string_view tag, std::int64_t time) {
    starttag(tag);
    put(calendartext(time));
    endtag(tag);
  }

 private:
  // A failed write is the sink owner's to see: a file's stream keeps its error.
  void put(std::string_view text) {
    static_cast<void>(out_.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
  void starttag(std::string_view tag) {
    put("<");
    put(tag);
    put(">");
  }
  void endtag(std::string_view tag) {
    put("</");
    put(tag);
    put(">");
    put(lineend);
  }

  bytesink& out_;
};

void writeentry(xmltext& xml, const fileentry& entry) {
  xml.line("<FM>");
  xml.element("Fn", xmlescape(entry.filename));
  xml.element("Ty", xmlescape(entry.filetype));
  xml.element("Fs", decimal32(entry.filesize));
  xml.element("Rp", xmlescape(entry.path));
  xml.element("Ar", std::string_view(entry.attributes.data(), entry.attributes.size()));
  xml.timeelement("Cdt", entry.created);
  xml.timeelement("Mdt", entry.modified);
  xml.timeelement("Adt", entry.accessed);
  xml.element("FP", decimal(static_cast<std::int64_t>(entry.filepointer)));
  xml.element("Ct", decimal32(entry.identity));
  xml.element("Md", decimal(entry.mode));
  if (entry.mode == 1) {
    xml.element("Co", decimal(entry.flags));
    xml.element("Cw", decimal32(entry.window));
  }
  xml.element("Cm", decimal32(entry.mode == 1 ? entry.compressedsize : entry.filesize));
  xml.element("Pr", decimal(entry.protection));
  xml.line("</FM>");
}

}  // namespace

namespace {
constexpr const char* weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

std::string calendartext(std::int64_t time) {
  std::time_t value = static_cast<std::time_t>(time);
  const std::tm* local = std::localtime(&value);
  if (local == nullptr || local->tm_wday < 0 || local->tm_wday > 6 || local->tm_mon < 0 || local->tm_mon > 11 ||
      local->tm_year + 1900 < 0 || local->tm_year + 1900 > 9999)
    return std::string(unknowntime);
  char text[32];
  int length = std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %04d\n", weekdays[local->tm_wday],
                             months[local->tm_mon], local->tm_mday, local->tm_hour, local->tm_min, local->tm_sec,
                             local->tm_year + 1900);
  if (length != 25) return std::string(unknowntime);
  return std::string(text, 25);
}

std::int64_t calendartime(std::string_view text) {
  // "Www Mmm DD HH:MM:SS YYYY": the fields at fixed places, read without the
  // locale, which may name days and months otherwise.
  if (text.size() != 24) return notime;
  auto number = [&](std::size_t at, std::size_t length, int& value) {
    auto [end, error] = std::from_chars(text.data() + at, text.data() + at + length, value);
    return error == std::errc() && end == text.data() + at + length;
  };
  std::tm parts{};
  const auto month = std::find(std::begin(months), std::end(months), text.substr(4, 3));
  if (month == std::end(months) || !number(8, 2, parts.tm_mday) || !number(11, 2, parts.tm_hour) ||
      !number(14, 2, parts.tm_min) || !number(17, 2, parts.tm_sec) || !number(20, 4, parts.tm_year))
    return notime;
  parts.tm_mon = static_cast<int>(month - std::begin(months));
  parts.tm_year -= 1900;
  parts.tm_isdst = -1;
  const std::time_t time = std::mktime(&parts);
  // Only a text the writer could have written for that time is taken: a
  // day that does not exist, a wrong weekday or a lost hour is not.
  std::string written = calendartext(time);
  if (written.size() != text.size() + 1 || written.compare(0, text.size(), text) != 0) return notime;
  return time;
}

status writexmlheader(const archiveheader& header, std::span<fileentry> entries, bytesink& out,
                      std::string_view targetname, bool xmlonly, enginehost& host,
                      const storedpathfn& storedpath) {
  std::optional<std::vector<std::string>> paths = storedpaths(entries, storedpath, host);
  if (!paths) return status::nametoolong;

  xmltext xml(out);
  for (std::string_view line : prologue) xml.line(line);
  xml.element("TF", xmlescape(targetname));
  xml.element("Au", xmlescape(authortext(header.author)));
  xml.element("Se", decimal(header.protection));
  xml.element("Fc", decimal32(header.files));
  xml.element("Foc", decimal32(header.folders));
  xml.element("Os", decimal(static_cast<std::int64_t>(header.originalsize)));
  xml.element("Cs", decimal(static_cast<std::int64_t>(header.compressedsize)));
  xml.element("Ea", decimal(header.extradds));
  xml.element("Pe", decimal(static_cast<std::int64_t>(header.eoapointer)));
  xml.element("At", decimal(header.mode));
  xml.line("<files>");
  const auto files = static_cast<std::uint32_t>(entries.size());
  for (std::uint32_t i = 0; i < files; ++i) {
    fileentry& entry = entries[i];
    if (xmlonly) host.showstatus(hostpoint::xmlentry, {entry.path, entry.filename, i, files});
    entry.path = std::move((*paths)[i]);
    writeentry(xml, entry);
  }
  xml.line("</files>");
  xml.line("</ARMA>");

  return status::ok;
}
