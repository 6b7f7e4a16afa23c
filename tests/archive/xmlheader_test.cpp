// The XML header: escaping, the lines as written, round trips of every field
// read back, and the reader on damaged headers.
#include <gtest/gtest.h>

#include <tuple>

#include <cstdlib>
#include <ctime>
#include <numeric>

#include "archive/passphrase.h"
#include "archive/xmlheader.h"
#include "containertesting.h"

namespace {

std::string repeated(std::string_view part, int count) {
  std::string result;
  for (int i = 0; i < count; ++i) result += part;
  return result;
}

std::string text(const bytes& content) { return std::string(content.begin(), content.end()); }

// Fixture for writing and reading headers. It uses containertest's createheader, openheader,
// currententry, recorder and defaultauthor. Each test starts with the default author and a pinned
// time zone.
class XmlHeader : public containertest {
 protected:
  void SetUp() override {
    containertest::SetUp();
    // Calendar texts are local time; the tests pin the zone.
    setenv("TZ", "UTC0", 1);
    // tzset makes the C library reread TZ after setenv; without it, calendar conversions could
    // keep the zone that was loaded earlier.
    tzset();
    // Set on every SetUp, so each written header carries the default author unless a test
    // overrides it afterwards, as the sixteen-character author test does.
    createheader.author = defaultauthor;
  }

  // The header's file count comes from createheader.files, so it is set from the vector before
  // writing. Entries go by non-const reference because the writer rewrites them: the path "/sub/"
  // comes back as "\\sub\\". EXPECT_EQ rather than ASSERT lets a failed write still return its
  // (possibly empty) text.
  std::string writeheader(std::vector<fileentry>& entries, bool xmlonly = false) {
    createheader.files = static_cast<std::uint32_t>(entries.size());
    bytes written;
    EXPECT_EQ(writexmlbytes(entries, xmlonly, written), status::ok);
    return text(written);
  }

  // Reads `header` whole: its head, every entry, the closing lines.
  status readall(std::string_view header, std::vector<fileentry>* read = nullptr,
                 std::optional<std::uint64_t> datasize = {}) {
    memorysource source(bytesof(header));
    // With no datasize, as in listing, no entry is checked against a data file. With one, the
    // entry data must fit it: 4 passes and 3 is refused for the damaged tests' entry.
    readfromxml reader(source, datasize);
    status result = reader.readheader(openheader, recorder);
    // The loop count is the one the reader just took from the header, not the caller's entries.
    // The first failure stops the loop, and readclosing runs only when the head and every entry
    // read cleanly.
    for (std::uint32_t i = 0; result == status::ok && i < openheader.files; ++i) {
      result = reader.readentry(currententry, recorder);
      if (result == status::ok && read != nullptr) read->push_back(currententry);
    }
    return result == status::ok ? reader.readclosing(recorder) : result;
  }
};

// The third argument 3 is what the expected blocks show as <Ct>3</Ct>.
fileentry xmlentry(std::string name, std::uint32_t size) { return sampleentry(std::move(name), size, 3); }

// The exact bytes written for no entries: eighteen lines, each ending in CRLF, with <ARMA> as the
// fifth. Other tests build their expected text by editing this one.
constexpr std::string_view emptyheader =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<!DOCTYPE KAVRELARCHIVE SYSTEM \"http://kavrel.example/kavrel/archivemaster.dtd\">\r\n"
    "<?xml-stylesheet type=\"text/xsl\" href=\"http://kavrel.example/kavrel/kavrel.xsl\"?>\r\n"
    "<!-- KAVREL archive and compressor v1.01 -->\r\n"
    "<ARMA>\r\n"
    "<TF>test.kvz</TF>\r\n"
    "<Au>Kavrel BETA</Au>\r\n"
    "<Se>0</Se>\r\n"
    "<Fc>0</Fc>\r\n"
    "<Foc>0</Foc>\r\n"
    "<Os>0</Os>\r\n"
    "<Cs>0</Cs>\r\n"
    "<Ea>0</Ea>\r\n"
    "<Pe>0</Pe>\r\n"
    "<At>0</At>\r\n"
    "<files>\r\n"
    "</files>\r\n"
    "</ARMA>\r\n";

TEST(XmlEscape, EscapesTheFiveKeepsUtf8AndReplacesControlAndStrayHighBytes) {
  // Each of the five XML specials becomes its entity, and valid UTF-8 passes unchanged. Control
  // bytes below 0x20, and every byte of a sequence that is not valid UTF-8, become one '$' each,
  // while 0x7F and space are kept. So "\xC0\xAF" (two bytes) gives "$$", and in the last case only
  // the third byte is replaced.
  const std::tuple<std::string, std::string> cases[] = {
      {"", ""},
      {"a&b\"c'd<e>f", "a&amp;b&quot;c&apos;d&lt;e&gt;f"},
      {"plain name.txt", "plain name.txt"},
      {std::string("\x01\x1F \x7F\x80\xE9\xFF", 7), "$$ \x7F$$$"},
      {"caf\xC3\xA9 caf\xC3\xA8 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 caf\xC3\xA8 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"caf\xE9.txt", "caf$.txt"},                 // Latin-1, not UTF-8
      {"\xC0\xAF", "$$"},                          // an overlong '/'
      {"\xED\xA0\x80", "$$$"},                     // a surrogate
      {"\xF4\x90\x80\x80", "$$$$"},                // past U+10FFFF
      {"\xE2\x82", "$$"},                          // cut short
      {"\xC3\xA9\xA9", "\xC3\xA9$"},                // a stray continuation byte
  };
  // Streaming plain names the failing input in the test output.
  for (const auto& [plain, escaped] : cases) EXPECT_EQ(xmlescape(plain), escaped) << plain;
}

// An '&' that starts no known entity is dropped and the next character kept, so "&x" gives "x" and
// a trailing '&' vanishes. Unescaping is a single pass, so "&amp;lt;" gives "&lt;", not "<". A '$'
// stays as it is, since that replacement cannot be undone.
TEST(XmlEscape, UnescapingDropsAnAmpersandThatBeginsNoEscape) {
  EXPECT_EQ(xmlunescape("a&amp;b&quot;c&apos;d&lt;e&gt;f"), "a&b\"c'd<e>f");
  EXPECT_EQ(xmlunescape("&x"), "x");
  EXPECT_EQ(xmlunescape("a&"), "a");
  EXPECT_EQ(xmlunescape("&amp;lt;"), "&lt;");
  EXPECT_EQ(xmlunescape("$"), "$");
  for (std::string_view name : {"a&<>b", "\"quoted\" 'single'", "&&&;;"})
    EXPECT_EQ(xmlunescape(xmlescape(name)), name);
}

// The text is 24 characters plus '\n', with a two-digit, zero-padded day. Times before zero
// convert too. A time too large for the calendar gives question marks in the same shape.
TEST_F(XmlHeader, CalendarTextHasAZeroPaddedDayAndItsLineFeed) {
  EXPECT_EQ(calendartext(0), "Thu Jan 01 00:00:00 1970\n");
  EXPECT_EQ(calendartext(1700000000), "Tue Nov 14 22:13:20 2023\n");
  EXPECT_EQ(calendartext(-86400), "Wed Dec 31 00:00:00 1969\n");
  EXPECT_EQ(calendartext(std::int64_t{1} << 60), "??? ??? ?? ??:??:?? ????\n");
}

// The written text must match emptyheader byte for byte and read back, with TF taken from the
// fixture's target name.
TEST_F(XmlHeader, EmptyHeaderIsEighteenLines) {
  std::vector<fileentry> entries;
  std::string written = writeheader(entries);
  EXPECT_EQ(written, emptyheader);
  EXPECT_EQ(readall(written), status::ok);
  EXPECT_EQ(openheader.files, 0u);
  EXPECT_EQ(openheader.targetfilename, "test.kvz");
}

// A stored entry (mode 0) has no <Co> or <Cw> lines, and its <Cm> is the file size, 5. A
// compressed entry writes flags, window and <Cm> as its compressed size, 4. Each calendar tag
// holds the calendar text, line feed included. protectfiles shows as <Pr>1</Pr>.
TEST_F(XmlHeader, StoredAndCompressedEntriesAsLines) {
  fileentry stored = xmlentry("a&b.txt", 5);
  stored.modified = 1;
  stored.accessed = 2;
  fileentry compressed = xmlentry("c<d>.bin", 9);
  compressed.path = "/sub/";
  compressed.mode = 1;
  compressed.flags = 8;
  compressed.window = 16384;
  compressed.compressedsize = 4;
  compressed.filepointer = 5;
  compressed.protection = protectfiles;
  std::vector<fileentry> entries{stored, compressed};
  std::string written = writeheader(entries);
  const std::string storedblock =
      "<FM>\r\n<Fn>a&amp;b.txt</Fn>\r\n<Ty>txt</Ty>\r\n<Fs>5</Fs>\r\n<Rp>\\</Rp>\r\n<Ar>---A</Ar>\r\n"
      "<Cdt>Thu Jan 01 00:00:00 1970\n</Cdt>\r\n<Mdt>Thu Jan 01 00:00:01 1970\n</Mdt>\r\n"
      "<Adt>Thu Jan 01 00:00:02 1970\n</Adt>\r\n"
      "<FP>0</FP>\r\n<Ct>3</Ct>\r\n<Md>0</Md>\r\n<Cm>5</Cm>\r\n<Pr>0</Pr>\r\n</FM>\r\n";
  const std::string compressedblock =
      "<FM>\r\n<Fn>c&lt;d&gt;.bin</Fn>\r\n<Ty>bin</Ty>\r\n<Fs>9</Fs>\r\n<Rp>\\sub\\</Rp>\r\n<Ar>---A</Ar>\r\n"
      "<Cdt>Thu Jan 01 00:00:00 1970\n</Cdt>\r\n<Mdt>Thu Jan 01 00:00:00 1970\n</Mdt>\r\n"
      "<Adt>Thu Jan 01 00:00:00 1970\n</Adt>\r\n"
      "<FP>5</FP>\r\n<Ct>3</Ct>\r\n<Md>1</Md>\r\n<Co>8</Co>\r\n<Cw>16384</Cw>\r\n<Cm>4</Cm>\r\n<Pr>1</Pr>\r\n</FM>\r\n";
  std::string expected(emptyheader);
  // The five characters "<Fc>0" match only the file-count line, not "<Foc>0", so the count goes
  // from 0 to 2.
  expected.replace(expected.find("<Fc>0"), 5, "<Fc>2");
  expected.insert(expected.find("</files>"), storedblock + compressedblock);
  EXPECT_EQ(written, expected);
  // The writer turns '/' into '\\' in the caller's entries as well as in the output.
  EXPECT_EQ(entries[1].path, "\\sub\\");
}

// With xmlonly the recorder gets two calls; the second is hostpoint::xmlentry with the second
// entry's path, name and the numbers 1 and 2. noidentity is written as <Ct>-1</Ct>, the three size
// lines stay 0, and the result still reads back.
TEST_F(XmlHeader, XmlOnlyShowsEachEntryAndStoresNoData) {
  fileentry first = xmlentry("one", 1);
  first.path = "/abs/folder";
  first.identity = noidentity;
  fileentry second = xmlentry("two", 2);
  second.path = "/abs/folder/sub";
  second.identity = noidentity;
  std::vector<fileentry> entries{first, second};
  std::string written = writeheader(entries, true);
  ASSERT_EQ(recorder.calls.size(), 2u);
  EXPECT_EQ(recorder.calls[1].point, hostpoint::xmlentry);
  EXPECT_EQ(recorder.calls[1].texts, (std::vector<std::string>{"/abs/folder/sub", "two"}));
  EXPECT_EQ(recorder.calls[1].numbers, (std::vector<std::int64_t>{1, 2}));
  EXPECT_NE(written.find("<Ct>-1</Ct>"), std::string::npos);
  EXPECT_NE(written.find("<Cs>0</Cs>\r\n<Ea>0</Ea>\r\n<Pe>0</Pe>"), std::string::npos);
  EXPECT_EQ(readall(written), status::ok);
}

// Sixteen is the full width: the damaged-header tests refuse seventeen. The '&' is written escaped
// and must read back unescaped into the same array.
TEST_F(XmlHeader, AuthorOfSixteenCharactersComesBackWhole) {
  createheader.author = {'A', '&', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'};
  std::vector<fileentry> entries;
  std::string written = writeheader(entries);
  EXPECT_NE(written.find("<Au>A&amp;CDEFGHIJKLMNOP</Au>\r\n"), std::string::npos);
  ASSERT_EQ(readall(written), status::ok);
  EXPECT_EQ(openheader.author, createheader.author);
}

// Every field the reader takes back, written then read.
TEST_F(XmlHeader, EveryFieldReadBackRoundTrips) {
  // Values are chosen at the limits the reader enforces. Header sizes above 32 bits show those
  // fields are wider, and the file size sits near the top of 32 bits. The name is 255 bytes, the
  // path 259 (1 + 257 + 1) and the type 23.
  for (std::uint8_t protection : {protectnone, protectfiles, protectnames}) {
    SCOPED_TRACE(protection);
    createheader.protection = protection;
    createheader.mode = 1;
    createheader.folders = 7;
    createheader.originalsize = 6000000000;
    createheader.compressedsize = createheader.eoapointer = 5000000000;
    fileentry stored = xmlentry("a.txt", 0xFFFFFFF0);
    stored.attributes = {'R', 'H', 'S', 'A'};
    stored.identity = 4;
    // Entries carry protectfiles whenever the header protects anything, even under protectnames.
    stored.protection = protection == protectnone ? protectnone : protectfiles;
    fileentry compressed = xmlentry(std::string(255, 'n'), 100);
    compressed.filetype = std::string(23, 't');
    compressed.path = "\\" + std::string(257, 'p') + "\\";
    compressed.mode = 1;
    compressed.flags = 8 | 4 | 2 | 1;
    compressed.window = 65536;
    compressed.compressedsize = 40;
    compressed.filepointer = 3999999000;
    compressed.identity = 4;
    // A copy of the compressed entry with a different identity, no compressed size and a window of
    // 40 must read back as its own entry.
    fileentry duplicate = compressed;
    duplicate.identity = 1;
    duplicate.compressedsize = 0;
    duplicate.window = 40;
    std::vector<fileentry> entries{stored, compressed, duplicate};
    std::vector<fileentry> expected = entries;
    std::string written = writeheader(entries);

    std::vector<fileentry> read;
    // Passing the header's compressed size as datasize checks that the entry at 3999999000 with 40
    // bytes fits.
    ASSERT_EQ(readall(written, &read, createheader.compressedsize), status::ok);
    EXPECT_EQ(openheader.targetfilename, "test.kvz");
    EXPECT_EQ(openheader.author, createheader.author);
    EXPECT_EQ(openheader.protection, protection);
    EXPECT_EQ(openheader.files, 3u);
    EXPECT_EQ(openheader.folders, 7u);
    EXPECT_EQ(openheader.originalsize, 6000000000u);
    EXPECT_EQ(openheader.compressedsize, 5000000000u);
    EXPECT_EQ(openheader.eoapointer, 5000000000u);
    EXPECT_EQ(openheader.mode, 1);
    ASSERT_EQ(read.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const fileentry& want = expected[i];
      EXPECT_EQ(read[i].filename, want.filename);
      EXPECT_EQ(read[i].filetype, want.filetype);
      EXPECT_EQ(read[i].filesize, want.filesize);
      EXPECT_EQ(read[i].path, want.path);
      EXPECT_EQ(read[i].attributes, want.attributes);
      EXPECT_EQ(read[i].filepointer, want.filepointer);
      EXPECT_EQ(read[i].identity, want.identity);
      EXPECT_EQ(read[i].mode, want.mode);
      EXPECT_EQ(read[i].flags, want.flags);
      EXPECT_EQ(read[i].window, want.window);
      // A stored entry writes its file size as <Cm>, so that is what comes back as its compressed
      // size.
      EXPECT_EQ(read[i].compressedsize, want.mode == 1 ? want.compressedsize : want.filesize);
      EXPECT_EQ(read[i].protection, want.protection);
      // created and passrecord are not taken back from the header; they read as zero and empty.
      EXPECT_EQ(read[i].created, 0);
      EXPECT_EQ(read[i].passrecord, passrecordbytes{});
    }
  }
}

// Valid UTF-8 in names and paths reads back byte for byte.
TEST_F(XmlHeader, Utf8NamesComeBackAsTheyAreAndOtherHighBytesAsDollarSigns) {
  std::vector<fileentry> utf8{xmlentry("caf\xC3\xA9.txt", 1), xmlentry("caf\xC3\xA8.txt", 1)};
  utf8[1].path = "\\\xC3\xBC" "ber\\";
  std::string written = writeheader(utf8);
  std::vector<fileentry> back;
  ASSERT_EQ(readall(written, &back), status::ok);
  EXPECT_EQ(back[0].filename, "caf\xC3\xA9.txt");
  EXPECT_EQ(back[1].filename, "caf\xC3\xA8.txt");
  EXPECT_EQ(back[1].path, "\\\xC3\xBC" "ber\\");
}

// Headers from before kept '$' for every high byte: they read as they did.
TEST_F(XmlHeader, HighBytesComeBackAsDollarSigns) {
  // The non-UTF-8 byte is written as '$' and reads back as '$'. The caller's entry keeps its
  // original byte.
  std::vector<fileentry> entries{xmlentry("caf\xE9.txt", 1)};
  std::string written = writeheader(entries);
  std::vector<fileentry> read;
  ASSERT_EQ(readall(written, &read), status::ok);
  EXPECT_EQ(read[0].filename, "caf$.txt");
  EXPECT_EQ(entries[0].filename, "caf\xE9.txt");
}

// A 256-byte name would exceed the 255 the reader takes, so the writer refuses it with
// nametoolong, records one failure and writes nothing.
TEST_F(XmlHeader, EntryThatCannotReadBackIsRefused) {
  std::vector<fileentry> entries{xmlentry(std::string(256, 'n'), 1)};
  bytes written;
  EXPECT_EQ(writexmlbytes(entries, false, written), status::nametoolong);
  EXPECT_EQ(recorder.failures(status::nametoolong), 1);
  EXPECT_TRUE(written.empty());
}

// Damaged headers, made from the lines of a good one with one compressed entry.
class DamagedXmlHeader : public XmlHeader {
 protected:
  // Each line keeps its CRLF, so joining the lines gives back the written header. The single entry
  // is compressed with 4 data bytes, which the datasize tests rely on.
  std::vector<std::string> lines() {
    fileentry entry = xmlentry("a.bin", 9);
    entry.mode = 1;
    entry.flags = 8;
    entry.window = 16384;
    entry.compressedsize = 4;
    entry.identity = 3;
    std::vector<fileentry> entries{entry};
    std::string written = writeheader(entries);
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start < written.size()) {
      std::size_t end = written.find('\n', start);
      result.push_back(written.substr(start, end + 1 - start));
      start = end + 1;
    }
    return result;
  }
  status readlines(const std::vector<std::string>& content, std::optional<std::uint64_t> datasize = {}) {
    std::string joined;
    for (const std::string& line : content) joined += line;
    // Clearing first makes the message counts cover only this read, not the earlier write.
    recorder.calls.clear();
    return readall(joined, nullptr, datasize);
  }
  // Returns the first line starting with the prefix. On no match it fails the test but returns 0,
  // so the test keeps going.
  std::size_t find(const std::vector<std::string>& content, std::string_view start) {
    for (std::size_t i = 0; i < content.size(); ++i)
      if (content[i].starts_with(start)) return i;
    ADD_FAILURE() << start;
    return 0;
  }
};

TEST_F(DamagedXmlHeader, GoodHeaderReads) {
  // A good header reads without any recorder call at all.
  EXPECT_EQ(readlines(lines(), 4), status::ok);
  EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(DamagedXmlHeader, FifthLineMustBeginWithArma) {
  // Changing any one of the six characters of "<ARMA>" fails, and so does lowercase, so the tag
  // match is case-sensitive.
  for (std::size_t k = 0; k < 6; ++k) {
    std::vector<std::string> content = lines();
    content[4][k] = 'x';
    EXPECT_EQ(readlines(content), status::badxmlheader) << k;
    EXPECT_EQ(recorder.messages(hostpoint::badxmlheader), 1);
  }
  // Setting 55 first shows that a head that fails to read leaves the file count untouched.
  openheader.files = 55;
  std::vector<std::string> content = lines();
  content[4] = "<arma>\r\n";
  EXPECT_EQ(readlines(content), status::badxmlheader);
  EXPECT_EQ(openheader.files, 55u);
}

TEST_F(DamagedXmlHeader, EveryMissingLineIsReportedOnce) {
  std::vector<std::string> content = lines();
  // Every cut, down to no lines, fails with exactly one message.
  for (std::size_t kept = 0; kept < content.size(); ++kept) {
    EXPECT_EQ(readlines(std::vector<std::string>(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(kept))),
              status::badxmlheader)
        << kept;
    EXPECT_EQ(recorder.messages(hostpoint::badxmlheader), 1) << kept;
  }
}

TEST_F(DamagedXmlHeader, DamagedLinesAreInvalid) {
  struct {
    const char* what;
    const char* start;  // the line replaced
    std::string line;
  } cases[] = {
      {"wrong tag", "<Fs>", "<Fx>9</Fx>\r\n"},
      {"missing end tag", "<Fs>", "<Fs>9\r\n"},
      {"letters for a number", "<Fs>", "<Fs>abc</Fs>\r\n"},
      {"trailing letters", "<Fs>", "<Fs>12x</Fs>\r\n"},
      {"empty number", "<Fs>", "<Fs></Fs>\r\n"},
      {"number past 32 bits", "<Fs>", "<Fs>99999999999</Fs>\r\n"},
      {"negative offset", "<FP>", "<FP>-1</FP>\r\n"},
      {"window past 65536", "<Cw>", "<Cw>65537</Cw>\r\n"},
      {"two-digit protection", "<Se>", "<Se>12</Se>\r\n"},
      {"mode past a byte", "<Md>", "<Md>256</Md>\r\n"},
      {"five attribute letters", "<Ar>", "<Ar>---AA</Ar>\r\n"},
      {"name past 255 bytes", "<Fn>", "<Fn>" + std::string(256, 'n') + "</Fn>\r\n"},
      {"escaped name past 255 bytes", "<Fn>", "<Fn>" + std::string(200, 'n') + repeated("&amp;", 56) + "</Fn>\r\n"},
      {"path past 259 bytes", "<Rp>", "<Rp>" + std::string(260, 'p') + "</Rp>\r\n"},
      {"author past 16 bytes", "<Au>", "<Au>" + std::string(17, 'a') + "</Au>\r\n"},
      {"overlong line", "<Ty>", std::string(100000, 'L') + "\r\n"},
      {"missing block start", "<FM>", "<FN>\r\n"},
      {"missing block end", "</FM>", "</F>\r\n"},
      {"calendar end tag", "</Mdt>", "</Cdt>\r\n"},
      {"closing lines", "</ARMA>", "</ARM>\r\n"},
  };
  // Each case replaces one line of a good header, and each must fail with exactly one message. In
  // the escaped-name case 200 + 56*5 = 480 raw bytes unescape to 200 + 56 = 256, so the 255 limit
  // applies after unescaping.
  for (const auto& c : cases) {
    std::vector<std::string> content = lines();
    content[find(content, c.start)] = c.line;
    EXPECT_EQ(readlines(content), status::badxmlheader) << c.what;
    EXPECT_EQ(recorder.messages(hostpoint::badxmlheader), 1) << c.what;
  }
}

TEST_F(DamagedXmlHeader, ValuesAtTheirBoundsAreTaken) {
  struct {
    const char* start;
    std::string line;
  } cases[] = {
      {"<Fs>", "<Fs>-1</Fs>\r\n"},
      {"<Cw>", "<Cw>65536</Cw>\r\n"},
      {"<Cw>", "<Cw>0</Cw>\r\n"},
      {"<Se>", "<Se>2</Se>\r\n"},
      {"<Fn>", "<Fn>" + std::string(255, 'n') + "</Fn>\r\n"},
      {"<Fn>", "<Fn>" + std::string(100, 'n') + repeated("&quot;", 155) + "</Fn>\r\n"},
      {"<Rp>", "<Rp>" + std::string(259, 'p') + "</Rp>\r\n"},
  };
  // The values here sit at the edges of the refused ones: windows 0 and 65536, protection 2, a
  // 255-byte name and a 259-byte path. The escaped name is 100 + 155*6 = 1030 raw bytes but
  // unescapes to 255, so it is taken.
  for (const auto& c : cases) {
    std::vector<std::string> content = lines();
    content[find(content, c.start)] = c.line;
    EXPECT_EQ(readlines(content), status::ok) << c.line.substr(0, 40);
  }
  std::vector<std::string> content = lines();
  content[find(content, "<Se>")] = "<Se>2</Se>\r\n";
  // <At> supplies the header's mode, as the check below shows.
  content[find(content, "<At>")] = "<At>1</At>\r\n";
  ASSERT_EQ(readlines(content), status::ok);
  EXPECT_EQ(openheader.protection, 2);
  EXPECT_EQ(openheader.mode, 1);
}

TEST_F(DamagedXmlHeader, AnyDamagedByteGivesOneResultAndAtMostOneMessage) {
  std::vector<std::string> content = lines();
  const std::string good = std::accumulate(content.begin(), content.end(), std::string());
  // A fixed-seed linear congruential generator makes the trials repeatable. Each trial damages one
  // to three bytes, taking the index from bits 8 and up and the new byte from the top eight bits.
  std::uint32_t state = 54321;
  for (int trial = 0; trial < 1000; ++trial) {
    std::string damaged = good;
    for (int k = 0; k < 1 + trial % 3; ++k) {
      state = state * 1103515245u + 12345u;
      damaged[(state >> 8) % damaged.size()] = static_cast<char>(state >> 24);
    }
    recorder.calls.clear();
    status result = readall(damaged, nullptr, 4);
    // A read that succeeds posts no message; one that fails posts exactly one.
    EXPECT_EQ(recorder.messages(hostpoint::badxmlheader), result == status::ok ? 0 : 1) << trial;
  }
}

TEST_F(DamagedXmlHeader, LongTypeIsCutToTwentyThree) {
  std::vector<std::string> content = lines();
  // The expected value keeps the 22 't' and the first entity in its escaped form, while "&lt;xyz"
  // is dropped.
  content[find(content, "<Ty>")] = "<Ty>" + std::string(22, 't') + "&amp;&lt;xyz</Ty>\r\n";
  std::vector<fileentry> read;
  ASSERT_EQ(readall(std::accumulate(content.begin(), content.end(), std::string()), &read), status::ok);
  EXPECT_EQ(read[0].filetype, std::string(22, 't') + "&amp;");
}

TEST_F(DamagedXmlHeader, DataOutsideTheDataFileIsRefused) {
  // A data file of 3 bytes cannot hold the entry's 4 compressed bytes.
  EXPECT_EQ(readlines(lines(), 3), status::badxmlheader);
  EXPECT_EQ(recorder.messages(hostpoint::badxmlheader), 1);
  EXPECT_EQ(readlines(lines()), status::ok);  // listing: no data file at hand
}

}  // namespace
