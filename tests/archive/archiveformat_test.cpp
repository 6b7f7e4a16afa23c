// The binary archive: records byte for byte, the writer's merge, round trips
// of every field, and the reader on damaged archives.
#include <gtest/gtest.h>

#include "archive/passphrase.h"
#include "containertesting.h"

namespace {

// The four bytes at offset 0 of every archive.
constexpr std::uint8_t magic[] = {0xAC, 0xEA, 0xFA, 0xCE};

fileentry storedentry(std::string name, std::uint32_t size, std::uint64_t filepointer, std::uint32_t identity) {
  fileentry entry = sampleentry(std::move(name), size, identity);
  entry.filepointer = filepointer;
  return entry;
}

// The header of a hand-made archive, as the format lays it out.
bytes headerof(std::uint32_t headersize, std::string_view author, std::uint8_t mode, std::uint8_t protection,
               std::uint32_t files, std::uint32_t folders, std::uint32_t original, std::uint32_t data) {
  bytewriter w;
  // Layout so far: magic 4 bytes, header size 4, author 16, mode 1 and protection 1. That puts the
  // file count at offset 26. All numbers are big-endian.
  w.raw(bytes(std::begin(magic), std::end(magic))).u32(headersize).padded(author, 16).u8(mode).u8(protection);
  // The folder count sits at 30, then a zero byte at 34, the original size at 35, and the data
  // size twice, at 43 and 51. The second copy is the end-of-archive pointer. That makes 59 bytes
  // in all.
  w.u32(files).u32(folders).u8(0).u64(original).u64(data).u64(data);
  return w.out;
}

// A stored entry's record: no passrecord, no flags, no window.
bytes storedrecord(std::string_view name, std::string_view type, std::uint32_t size, std::string_view path,
                   std::uint32_t identity, std::uint32_t filepointer) {
  bytewriter w;
  // A stored record is 78 fixed bytes plus its name and path: protection 1, name length 2, type
  // 24, size 4, path length 2, attributes 4. For "a.txt" and "\" that is 84 bytes.
  w.u8(0).u16(name.size()).text(name).padded(type, 24).u32(size).u16(path.size()).text(path).text("---A");
  // Three u64 times, mode 0, identity, the u64 filepointer, and a zero u32 for the compressed
  // size.
  w.u64(0).u64(1).u64(2).u8(0).u32(identity).u64(filepointer).u32(0);
  return w.out;
}

class ArchiveFormat : public containertest {
 protected:
  // Writes `entries` with data `data` through the writer and gives the archive's bytes.
  bytes writearchive(std::vector<fileentry>& entries, const bytes& data, std::uint8_t key = 0) {
    // The writer merges the file named "data" after the records, so it must exist before the call.
    writefile("data", data);
    createheader.files = static_cast<std::uint32_t>(entries.size());
    // Both fields equal the data size, so the two data-size copies in the header match.
    createheader.compressedsize = createheader.eoapointer = data.size();
    bytes archive;
    // EXPECT rather than ASSERT, since a fatal assertion cannot return a value from this helper.
    EXPECT_EQ(writearchivebytes(entries, archive, key), status::ok);
    return archive;
  }

  // Reads `archive` whole: the header, then every record. The archive ends
  // where its bytes do unless `end` says otherwise.
  status readall(const bytes& archive, std::vector<fileentry>* read = nullptr, std::optional<std::uint8_t> key = {},
                 std::optional<std::uint64_t> end = {}) {
    memorysource source(archive);
    readfromfile reader(source, end.value_or(archive.size()));
    // An explicit key wins; otherwise the key comes from the fixture's passphrase.
    reader.usenamekey(key ? *key : namekey(archiveoptions.passphrase));
    status result = reader.readheader(openheader, recorder);
    // Reading stops at the first failure, so at most the records before it reach `read`.
    for (std::uint32_t i = 0; result == status::ok && i < openheader.files; ++i) {
      result = reader.readentry(currententry, recorder);
      if (result == status::ok && read != nullptr) read->push_back(currententry);
    }
    return result;
  }
};

TEST_F(ArchiveFormat, StoredArchiveOfOneFiveByteFileByteForByte) {
  createheader.author = defaultauthor;
  createheader.originalsize = 5;
  createheader.folders = 0;
  fileentry entry = storedentry("a.txt", 5, 0, 3);
  entry.path = folder.string();  // the absolute folder, made stored by the road's function
  entry.created = 0;
  entry.modified = 1;
  entry.accessed = 2;
  std::vector<fileentry> entries{entry};
  writefile("data", "hello");
  createheader.files = 1;
  createheader.compressedsize = createheader.eoapointer = 5;
  bytes written;
  // The lambda stands in for the path function the writer applies to every entry; here it turns
  // the absolute folder into "\" and anything else into "?".
  ASSERT_EQ(writearchivebytes(entries, written, 0,
                              [this](const fileentry& e) { return e.path == folder.string() ? "\\" : "?"; }),
            status::ok);

  // The header size 143 is 59 plus the one 84-byte record.
  bytes expected = headerof(143, "Kavrel BETA", 0, 0, 1, 0, 5, 5);
  bytes record = storedrecord("a.txt", "txt", 5, "\\", 3, 0);
  ASSERT_EQ(record.size(), 84u);
  expected.insert(expected.end(), record.begin(), record.end());
  for (char c : std::string_view("hello")) expected.push_back(static_cast<std::uint8_t>(c));
  EXPECT_EQ(written, expected);
  EXPECT_EQ(createheader.headersize, 143u);
  EXPECT_EQ(entries[0].path, "\\");

  // The hand-made archive reads back into the current entry.
  openheader.targetfilename = "kept";
  std::vector<fileentry> read;
  ASSERT_EQ(readall(expected, &read), status::ok);
  EXPECT_EQ(openheader.headersize, 143u);
  EXPECT_EQ(authortext(openheader.author), "Kavrel BETA");
  EXPECT_EQ(openheader.files, 1u);
  EXPECT_EQ(openheader.originalsize, 5u);
  EXPECT_EQ(openheader.eoapointer, 5u);
  EXPECT_EQ(openheader.targetfilename, "kept");
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].filename, "a.txt");
  EXPECT_EQ(read[0].filetype, "txt");
  EXPECT_EQ(read[0].path, "\\");
  EXPECT_EQ(read[0].filesize, 5u);
  // The written filepointer 0 is relative to the data; read back, it is offset by the header size,
  // 0 + 143.
  EXPECT_EQ(read[0].filepointer, 143u);
  EXPECT_EQ(read[0].modified, 1);
  EXPECT_EQ(read[0].accessed, 2);
  EXPECT_EQ(read[0].identity, 3u);
  EXPECT_TRUE(recorder.calls.size() >= 1u);  // the merge line
  EXPECT_EQ(recorder.messages(hostpoint::badarchive), 0);
}

TEST_F(ArchiveFormat, EmptyArchiveIsTheHeaderAlone) {
  std::vector<fileentry> entries;
  bytes archive = writearchive(entries, {});
  // No entries and no data leave the 59 header bytes alone, with the author all zero.
  EXPECT_EQ(archive, headerof(59, "", 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(readall(archive), status::ok);
  EXPECT_EQ(openheader.headersize, 59u);
  EXPECT_EQ(openheader.files, 0u);
}

TEST_F(ArchiveFormat, OriginalSizeStandsInTheLastFourBytesOfItsField) {
  std::vector<fileentry> entries{storedentry("a", 10, 0, 5), storedentry("b", 0, 10, 5), storedentry("c", 5, 10, 5)};
  createheader.originalsize = 15;
  bytes archive = writearchive(entries, bytes(15, 'x'));
  // The original size is a big-endian u64 at 35, so 15 sits in its last byte. Offset 26 holds the
  // file count, 3.
  EXPECT_EQ(bytes(archive.begin() + 35, archive.begin() + 43), (bytes{0, 0, 0, 0, 0, 0, 0, 15}));
  EXPECT_EQ(bytes(archive.begin() + 26, archive.begin() + 30), (bytes{0, 0, 0, 3}));
}

TEST_F(ArchiveFormat, RecordLengthsFollowPassrecordFlagsAndWindow) {
  fileentry stored = storedentry("ab", 1, 0, 3);
  stored.path = "\\sub\\";
  fileentry protectedstored = stored;
  protectedstored.protection = protectfiles;
  fileentry compressed = stored;
  compressed.mode = 1;
  compressed.flags = 8 | 4 | 1;
  compressed.window = 16384;
  compressed.compressedsize = 0x01020304;
  fileentry nowindow = compressed;
  nowindow.window = 0;
  fileentry protectedcompressed = compressed;
  protectedcompressed.protection = protectfiles;
  struct {
    const fileentry& entry;
    std::uint32_t length;
  } cases[] = {
      {stored, 78 + 2 + 5}, {protectedstored, 78 + 2 + 5 + 12}, {compressed, 78 + 2 + 5 + 3},
      {nowindow, 78 + 2 + 5 + 1}, {protectedcompressed, 78 + 2 + 5 + 12 + 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(entryrecordlength(c.entry), c.length);
    EXPECT_EQ(entryrecord(c.entry).size(), c.length);
  }
  // A compressed entry ends with its flags (plus windowfollows), the window, the size.
  bytes record = entryrecord(compressed);
  // 8 | 4 | 1 is 13, the window 16384 is 0x4000 big-endian, and the size follows in four bytes.
  EXPECT_EQ(bytes(record.end() - 7, record.end()), (bytes{8 | 4 | 1, 0x40, 0x00, 1, 2, 3, 4}));
  // A stored entry ends with identity, filepointer and a zero size.
  record = entryrecord(stored);
  // Identity 3 in four bytes, filepointer 0 in eight, and the zero compressed size in four.
  EXPECT_EQ(bytes(record.end() - 16, record.end()), (bytes{0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // The passrecord follows the protection byte.
  protectedcompressed.passrecord = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  record = entryrecord(protectedcompressed);
  // The first byte is the protection value, 1 here, and the twelve passrecord bytes follow.
  EXPECT_EQ(bytes(record.begin(), record.begin() + 13), (bytes{1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST_F(ArchiveFormat, WindowOf65536IsStoredAsZeroAndReadBack) {
  fileentry entry = storedentry("w", 3, 0, 3);
  entry.mode = 1;
  entry.flags = 8;
  entry.window = 65536;
  entry.compressedsize = 2;
  bytes record = entryrecord(entry);
  // 65536 does not fit the two window bytes, so it is written as 0. Flag 8 tells the reader to
  // take 0 as 65536.
  EXPECT_EQ(bytes(record.end() - 7, record.end()), (bytes{8, 0, 0, 0, 0, 0, 2}));

  std::vector<fileentry> entries{entry};
  // Two data bytes to match compressedsize.
  bytes archive = writearchive(entries, {9, 9});
  std::vector<fileentry> read;
  ASSERT_EQ(readall(archive, &read), status::ok);
  EXPECT_EQ(read[0].window, 65536u);
  EXPECT_EQ(read[0].flags, 8);
}

TEST_F(ArchiveFormat, ProtectNamesScramblesEveryRecordByteButNotTheHeader) {
  const std::uint8_t key = 0x5A;
  fileentry entry = storedentry("a.txt", 5, 0, 3);
  std::vector<fileentry> plainentries{entry};
  bytes plain = writearchive(plainentries, bytes(5, 'x'));

  createheader.protection = protectnames;
  std::vector<fileentry> entries{entry};
  bytes scrambled = writearchive(entries, bytes(5, 'x'), key);
  ASSERT_EQ(plain.size(), scrambled.size());
  EXPECT_EQ(scrambled[25], protectnames);
  // After this only the protection byte at 25 differed, so the loop compares the rest byte for
  // byte.
  plain[25] = protectnames;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    // Records start at 59 and this one is 84 bytes long.
    bool inrecord = i >= 59 && i < 59 + 84;
    EXPECT_EQ(scrambled[i], inrecord ? plain[i] ^ key : plain[i]) << "byte " << i;
  }
  // The zero half of `created` shows the key itself.
  std::size_t created = 59 + 1 + 2 + 5 + 24 + 4 + 2 + 1 + 4;
  EXPECT_EQ(bytes(scrambled.begin() + created, scrambled.begin() + created + 4), bytes(4, key));

  std::vector<fileentry> read;
  ASSERT_EQ(readall(scrambled, &read, key), status::ok);
  EXPECT_EQ(read[0].filename, "a.txt");

  // The names key of the passphrase is that key.
  archiveoptions.passphrase = {'Z'};
  ASSERT_EQ(namekey(archiveoptions.passphrase), key);
  read.clear();
  ASSERT_EQ(readall(scrambled, &read), status::ok);
  EXPECT_EQ(read[0].filename, "a.txt");

  // A wrong key turns the first name length into more than 259.
  EXPECT_EQ(readall(scrambled, nullptr, std::uint8_t{0x07}), status::wrongnamespassphrase);
  EXPECT_EQ(recorder.messages(hostpoint::badname), 1);
}

// A field-by-field comparison of what was written with what is read back.
void expectreadback(const fileentry& written, const fileentry& read, std::uint32_t headersize) {
  SCOPED_TRACE(written.filename);
  EXPECT_EQ(read.filename, written.filename);
  EXPECT_EQ(read.filetype, written.filetype);
  EXPECT_EQ(read.filesize, written.filesize);
  EXPECT_EQ(read.path, written.path);
  EXPECT_EQ(read.attributes, written.attributes);
  EXPECT_EQ(read.created, written.created);
  EXPECT_EQ(read.modified, written.modified);
  EXPECT_EQ(read.accessed, written.accessed);
  EXPECT_EQ(read.filepointer, written.filepointer + headersize);
  EXPECT_EQ(read.identity, written.identity);
  EXPECT_EQ(read.mode, written.mode);
  if (written.mode == 1) {
    bool follows = written.window >= 1 && written.window <= 65536;
    EXPECT_EQ(read.flags, (written.flags & 7) | (follows ? 8 : 0));
    EXPECT_EQ(read.window, follows ? written.window : 0);
  } else {
    EXPECT_EQ(read.flags, 0);
    EXPECT_EQ(read.window, 0u);
  }
  EXPECT_EQ(read.compressedsize, written.compressedsize);
  EXPECT_EQ(read.protection, written.protection);
  EXPECT_EQ(read.passrecord, written.protection == protectfiles ? written.passrecord : passrecordbytes{});
}

// Entries that use every field and every record shape. Six entries: data of
// its own has identity 8.
std::vector<fileentry> everyfield() {
  std::vector<fileentry> entries;
  fileentry stored = storedentry("a.txt", 5, 0, 8);
  stored.attributes = {'R', '-', '-', 'A'};
  stored.created = 1;
  stored.modified = 1700000000;
  stored.accessed = 3;
  entries.push_back(stored);

  fileentry compressed = storedentry("h\xC3\xA9llo w\xC3\xB6rld.bin", 100, 5, 8);
  compressed.path = "/sub/deeper/";  // written with backslashes
  compressed.mode = 1;
  compressed.flags = 8 | 4 | 1;
  compressed.window = 16384;
  compressed.compressedsize = 40;
  compressed.protection = protectfiles;
  compressed.passrecord = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0x80, 0xFF};
  compressed.created = 5000000000;  // past 2106
  compressed.modified = -86400;     // before 1970
  // The largest signed 32-bit time.
  compressed.accessed = 0x7FFFFFFF;
  entries.push_back(compressed);

  fileentry large = storedentry("big", 7, 57, 8);
  large.mode = 1;
  large.flags = 8 | 2;
  large.window = 65536;
  large.compressedsize = 3;
  entries.push_back(large);

  fileentry duplicate = compressed;
  duplicate.identity = 1;
  // Its data is the compressed entry's, so it has no size of its own and no passrecord.
  duplicate.compressedsize = 0;
  duplicate.passrecord = {};
  entries.push_back(duplicate);

  fileentry protectedstored = storedentry("empty", 0, 60, 8);
  protectedstored.protection = protectfiles;
  protectedstored.passrecord = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  // 23 characters, the longest type that survives; a type of 24 is refused when written.
  protectedstored.filetype = "abcdefghijklmnopqrstuvw";
  entries.push_back(protectedstored);

  // The longest name accepted is 255 bytes. The path, 257 bytes plus two backslashes, is the
  // longest accepted at 259.
  fileentry smallwindow = storedentry(std::string(255, 'n'), 1, 60, 8);
  smallwindow.path = "\\" + std::string(257, 'p') + "\\";
  smallwindow.mode = 1;
  smallwindow.flags = 8;
  // A small window must still set flag 8 and come back unchanged.
  smallwindow.window = 40;
  smallwindow.compressedsize = 2;
  entries.push_back(smallwindow);
  return entries;
}

TEST_F(ArchiveFormat, EveryFieldRoundTripsPlainAndScrambled) {
  for (std::uint8_t protection : {protectnone, protectfiles, protectnames}) {
    SCOPED_TRACE(protection);
    std::vector<fileentry> entries = everyfield();
    std::vector<fileentry> expected = entries;
    // Paths are expected back with backslashes in place of slashes.
    for (fileentry& entry : expected) std::replace(entry.path.begin(), entry.path.end(), '/', '\\');
    // The header is rebuilt on each pass so nothing from the last protection mode carries over.
    createheader = archiveheader{};
    createheader.author = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'};
    createheader.mode = 1;
    createheader.protection = protection;
    createheader.folders = 0xFFFFFFFF;
    createheader.originalsize = 6000000000;  // a sum past 4 GiB
    createheader.extradds = 0;
    // The key is passed in all three modes, but only protectnames should scramble with it.
    bytes archive = writearchive(entries, bytes(62, 'd'), 0xC3);

    std::vector<fileentry> read;
    ASSERT_EQ(readall(archive, &read, std::uint8_t{0xC3}), status::ok);
    EXPECT_EQ(openheader.author, createheader.author);
    EXPECT_EQ(openheader.mode, 1);
    EXPECT_EQ(openheader.protection, protection);
    EXPECT_EQ(openheader.files, 6u);
    EXPECT_EQ(openheader.folders, 0xFFFFFFFFu);
    EXPECT_EQ(openheader.originalsize, 6000000000u);
    EXPECT_EQ(openheader.compressedsize, 62u);
    EXPECT_EQ(openheader.eoapointer, 62u);
    EXPECT_EQ(openheader.headersize, createheader.headersize);
    ASSERT_EQ(read.size(), expected.size());
    for (std::size_t i = 0; i < read.size(); ++i) expectreadback(expected[i], read[i], openheader.headersize);
  }
}

TEST_F(ArchiveFormat, StoredEntryAfterACompressedOneHasNoFlagsOrWindow) {
  std::vector<fileentry> entries = everyfield();
  bytes archive = writearchive(entries, bytes(62, 'd'));
  std::vector<fileentry> read;
  ASSERT_EQ(readall(archive, &read), status::ok);
  // The fifth entry is read into the same current entry as the compressed ones before it, so the
  // reader must clear their flags and window.
  EXPECT_EQ(read[4].mode, 0);
  EXPECT_EQ(read[4].flags, 0);
  EXPECT_EQ(read[4].window, 0u);
}

TEST_F(ArchiveFormat, MergeCopiesInSmallBlocksBelowFiftyMebibytes) {
  // Sizes of zero, three 64 KiB blocks and 7, and one byte below 50 MiB; all report only the
  // single merge call.
  for (std::size_t size : {std::size_t{0}, std::size_t{65536 * 3 + 7}, std::size_t{52428799}}) {
    recorder.calls.clear();
    std::vector<fileentry> entries;
    bytes data(size, 0x33);
    // Marks at both ends and at a block boundary show the blocks in order.
    for (std::size_t mark : {std::size_t{0}, size / 2, size - 1})
      if (mark < size) data[mark] = static_cast<std::uint8_t>(mark % 251);
    bytes archive = writearchive(entries, data);
    ASSERT_EQ(archive.size(), 59 + size);
    EXPECT_TRUE(bytes(archive.begin() + 59, archive.end()) == data);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].point, hostpoint::merge);
  }
}

TEST_F(ArchiveFormat, MergeReportsEachMebibyteBlockFromFiftyMebibytes) {
  for (std::size_t size : {std::size_t{52428800}, std::size_t{52428800 + 5}}) {
    recorder.calls.clear();
    std::vector<fileentry> entries;
    bytes data(size, 0x33);
    data.back() = 0x44;
    bytes archive = writearchive(entries, data);
    ASSERT_EQ(archive.size(), 59 + size);
    EXPECT_EQ(archive.back(), 0x44);
    // Rounded up: 52428805 bytes are 51 blocks, so 52 calls with the merge line.
    const std::size_t blocks = (size + 1048575) / 1048576;
    ASSERT_EQ(recorder.calls.size(), 1u + blocks);
    EXPECT_EQ(recorder.calls[0].point, hostpoint::merge);
    for (std::size_t block = 0; block < blocks; ++block) {
      const recordedcall& call = recorder.calls[1 + block];
      EXPECT_EQ(call.point, hostpoint::mergeblock);
      EXPECT_EQ(call.numbers, (std::vector<std::int64_t>{static_cast<std::int64_t>(block * 1048576),
                                                         static_cast<std::int64_t>(size)}));
    }
  }
}

TEST_F(ArchiveFormat, MissingDataFileReportsBeforeAnythingIsWritten) {
  std::vector<fileentry> entries{storedentry("a", 1, 0, 3)};
  bytes archive;
  // No data file was written in this test, so the merge cannot open it.
  EXPECT_EQ(writearchivebytes(entries, archive), status::writefailed);
  EXPECT_EQ(recorder.messages(hostpoint::mergeerror), 1);
  EXPECT_TRUE(archive.empty());
}

// A sink with room for `room` bytes, as a disk that fills up.
class fillingsink final : public bytesink {
 public:
  explicit fillingsink(std::size_t room) : room_(room) {}
  // A write is all or nothing. Once one fails the room drops to 0, so every later write fails too.
  bool write(const std::uint8_t*, std::size_t count) override {
    bool fits = count <= room_;
    room_ = fits ? room_ - count : 0;
    return fits;
  }

 private:
  std::size_t room_;
};

TEST_F(ArchiveFormat, FailedWriteIsReportedWithTheArchiveName) {
  const std::size_t datasize = 3 * 65536 - 5;
  writefile("data", bytes(datasize, 'd'));
  // The header here is 59 plus one record for the entry "a".
  const std::size_t headersize = 59 + entryrecordlength(storedentry("a", datasize, 0, 3));
  // The sink fills within the header, at the first block of data, at the last.
  for (std::size_t room : {std::size_t{0}, std::size_t{100}, headersize, headersize + 2 * 65536 + 10}) {
    SCOPED_TRACE(room);
    recorder.calls.clear();
    std::vector<fileentry> entries{storedentry("a", datasize, 0, 3)};
    fillingsink sink(room);
    EXPECT_EQ(writearchiveheader(createheader, entries, at("data"), sink, "named.kvz", 0, recorder),
              status::writefailed);
    ASSERT_EQ(recorder.messages(hostpoint::outputopenerror), 1);
    // The failure message carries the archive name passed in, not the data file's.
    EXPECT_EQ(recorder.calls.back().texts, std::vector<std::string>{"named.kvz"});
  }
}

TEST_F(ArchiveFormat, EntryThatCannotReadBackIsRefusedBeforeAnythingIsWritten) {
  struct {
    std::string name;
    std::string type;
    std::string path;
  } cases[] = {
      {std::string(256, 'n'), "", "\\"},
      {"", "", "\\"},
      {"a", std::string(24, 't'), "\\"},
      {"a", "", "\\" + std::string(259, 'p')},
      {std::string("a\0b", 3), "", "\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.size());
    recorder.calls.clear();
    writefile("data", "x");
    fileentry entry = storedentry("ok", 1, 0, 4);
    entry.filename = c.name;
    entry.filetype = c.type;
    entry.path = c.path;
    // The bad entry is second, so a refusal must come before the first entry is written.
    std::vector<fileentry> entries{storedentry("first", 0, 0, 4), entry};
    bytes archive;
    EXPECT_EQ(writearchivebytes(entries, archive), status::nametoolong);
    ASSERT_EQ(recorder.failures(status::nametoolong), 1);
    EXPECT_EQ(recorder.calls[0].texts, std::vector<std::string>{c.name});
    EXPECT_TRUE(archive.empty());
    // The refusal leaves even the first entry's path as it was.
    EXPECT_EQ(entries[0].path, "\\");
  }
}

// Damaged archives. The base: two entries, the second compressed and
// protected, so every record shape is cut somewhere.
class DamagedArchive : public ArchiveFormat {
 protected:
  bytes base() {
    bytewriter w;
    bytes first = storedrecord("a.txt", "txt", 5, "\\", 4, 0);
    bytewriter second;
    // The second record: protection 1, twelve passrecord bytes of 7, the name "b", an empty type,
    // size 9, the path "\sub\" and attributes.
    second.u8(1).raw(bytes(12, 7)).u16(1).text("b").padded("", 24).u32(9).u16(5).text("\\sub\\").text("----");
    // Zero times, mode 1, identity 4, filepointer 5, flag 8, window 16384 and 3 packed bytes. The
    // record is 99 bytes, so the header size is 59 + 84 + 99 = 242.
    second.u64(0).u64(0).u64(0).u8(1).u32(4).u64(5).u8(8).u16(16384).u32(3);
    headersize = static_cast<std::uint32_t>(59 + first.size() + second.out.size());
    // Mode 1, protection 1, two files, one folder. The original size is 14, that is 5 + 9, and the
    // data is 20 bytes.
    w.raw(headerof(headersize, "x", 1, 1, 2, 1, 14, 20)).raw(first).raw(second.out);
    // The first entry's five bytes, then at 5 the second's twelve passrecord bytes and its three
    // packed bytes, ending exactly at 20.
    w.text("hello").raw(bytes(12, 7)).text("pqr");
    return w.out;
  }
  std::uint32_t headersize = 0;

  status readbytes(const bytes& archive) {
    // Calls are cleared so each read's messages are counted alone.
    recorder.calls.clear();
    return readall(archive);
  }
};

TEST_F(DamagedArchive, BaseArchiveReads) {
  EXPECT_EQ(readbytes(base()), status::ok);
  EXPECT_TRUE(recorder.calls.empty());
}

// The reader takes the archive's end from its caller, not from the bytes at hand.
TEST_F(DamagedArchive, TheGivenEndBoundsTheArchive) {
  const bytes archive = base();
  struct {
    const char* what;
    std::size_t kept;  // bytes the source holds
    std::uint64_t end;
    status result;
  } cases[] = {
      {"whole", archive.size(), archive.size(), status::ok},
      {"last packed stream past the end", archive.size(), archive.size() - 1, status::badarchive},
      {"header past the end", archive.size(), headersize - 1, status::badarchive},
      {"records cut short of the end", headersize - 1, archive.size(), status::badarchive},
  };
  for (const auto& c : cases) {
    recorder.calls.clear();
    const bytes held(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(c.kept));
    EXPECT_EQ(readall(held, nullptr, {}, c.end), c.result) << c.what;
    EXPECT_EQ(recorder.messages(hostpoint::badarchive), c.result == status::ok ? 0 : 1) << c.what;
  }
}

TEST_F(DamagedArchive, EveryTruncationIsInvalid) {
  bytes archive = base();
  // Every proper prefix, including the empty one, must fail with exactly one badarchive message.
  for (std::size_t length = 0; length < archive.size(); ++length) {
    EXPECT_EQ(readbytes(bytes(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(length))),
              status::badarchive)
        << "cut at " << length;
    EXPECT_EQ(recorder.messages(hostpoint::badarchive), 1) << "cut at " << length;
  }
}

TEST_F(DamagedArchive, DamagedFieldsAreInvalid) {
  const std::size_t second = 59 + 84;  // the second record
  // Past the second record's protection byte and twelve passrecord bytes.
  const std::size_t secondname = second + 13;
  // The path length field: past the name length, the one-byte name, type and size.
  const std::size_t secondpath = secondname + 2 + 1 + 24 + 4;
  struct {
    const char* what;
    std::size_t offset;
    bytes replacement;
  } cases[] = {
      {"wrong magic", 0, {0xAC, 0xEA, 0xFA, 0xCF}},
      {"header size below 59", 4, {0, 0, 0, 58}},
      {"header size past the end", 4, {0, 1, 0, 0}},
      {"more files than records fit", 26, {0, 0, 0, 3}},
      {"records end before the header size", 4, {0, 0, 0x01, 0x00}},
      {"name of 256 bytes", 59 + 1, {0x01, 0x00}},
      {"name of 259 bytes", 59 + 1, {0x01, 0x03}},
      {"name runs past the header", secondname, {0x00, 0x60}},
      {"zero byte in a name", 59 + 3, {0}},
      {"path of 260 bytes", secondpath, {0x01, 0x04}},
      {"stored data past the end", 59 + 3 + 5 + 24, {0, 0, 0, 21}},
      {"filepointer past the end", 59 + 84 - 12, {0, 0, 0, 0, 0, 0, 0, 21}},
      {"filepointer in the high half", 59 + 84 - 12, {0, 0, 0, 1, 0, 0, 0, 0}},
      {"packed stream past the end", 59 + 84 + 13 + 2 + 1 + 24 + 4 + 2 + 5 + 4 + 24 + 1 + 4 + 8 + 3, {0, 0, 0, 4}},
  };
  for (const auto& c : cases) {
    bytes archive = base();
    std::copy(c.replacement.begin(), c.replacement.end(), archive.begin() + static_cast<std::ptrdiff_t>(c.offset));
    EXPECT_EQ(readbytes(archive), status::badarchive) << c.what;
    EXPECT_EQ(recorder.messages(hostpoint::badarchive), 1) << c.what;
  }
}

TEST_F(DamagedArchive, NameLengthOver259MeansAWrongPassphrase) {
  // 260 and 65535 both exceed 259, which the reader takes as a wrong passphrase rather than
  // damage.
  for (bytes length : {bytes{0x01, 0x04}, bytes{0xFF, 0xFF}}) {
    bytes archive = base();
    std::copy(length.begin(), length.end(), archive.begin() + 60);
    EXPECT_EQ(readbytes(archive), status::wrongnamespassphrase);
    EXPECT_EQ(recorder.messages(hostpoint::badname), 1);
    EXPECT_EQ(recorder.messages(hostpoint::badarchive), 0);
  }
}

TEST_F(DamagedArchive, WrongMagicLeavesTheOpenHeaderAsItWas) {
  openheader.files = 77;
  bytes archive = base();
  // Breaks the last magic byte, so the reader fails before storing anything in the header.
  archive[3] = 0;
  EXPECT_EQ(readbytes(archive), status::badarchive);
  EXPECT_EQ(openheader.files, 77u);
}

TEST_F(DamagedArchive, AnyDamagedByteGivesOneResultAndAtMostOneMessage) {
  const bytes archive = base();
  // A fixed seed, so every run damages the same bytes; one to three bytes per trial.
  std::uint32_t state = 12345;
  for (int trial = 0; trial < 2000; ++trial) {
    bytes damaged = archive;
    for (int k = 0; k < 1 + trial % 3; ++k) {
      state = state * 1103515245u + 12345u;
      damaged[(state >> 8) % damaged.size()] = static_cast<std::uint8_t>(state >> 24);
    }
    status result = readbytes(damaged);
    int messages = recorder.messages(hostpoint::badarchive) + recorder.messages(hostpoint::badname);
    // Whatever the damage, a failure reports exactly one message of either kind and a success
    // none.
    EXPECT_EQ(messages, result == status::ok ? 0 : 1) << trial;
  }
}

TEST_F(DamagedArchive, LongTypeIsCutToTwentyThree) {
  bytes archive = base();
  // The first record's type field at 59 + 8, filled with no terminator; only 23 characters are
  // kept.
  std::fill(archive.begin() + 59 + 8, archive.begin() + 59 + 8 + 24, 'T');
  std::vector<fileentry> read;
  ASSERT_EQ(readall(archive, &read), status::ok);
  EXPECT_EQ(read[0].filetype, std::string(23, 'T'));
}

}  // namespace
