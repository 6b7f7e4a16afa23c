// Archives made to harm: paths that climb out of the extraction folder,
// links planted in the target tree, wrong passphrases over existing files,
// and archives cut short. Each is refused with its message and nothing is
// written outside the folder the archive is extracted into.
#include <gtest/gtest.h>

#include "archive/archiveformat.h"
#include "archive/archiveoptions.h"
#include "archive/passphrase.h"
#include "console/kavrelcrun.h"
#include "support/tempfolder.h"
#include "console/treecompare.h"

namespace fs = std::filesystem;

namespace {

// path is the stored folder in backslash form, name the entry's file name and content its bytes.
struct storedfile {
  std::string path;
  std::string name;
  std::string content;
};

void putu32(std::string& out, std::uint32_t value) {
  // Writes the four bytes most significant first, so 338 (0x152) becomes 00 00 01 52.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// A binary archive of stored files, made byte by byte so that it can hold
// what kavrelc itself would never write. Under `namesprotected` the records
// are scrambled with the key of `passphrase`.
std::string handmadearchive(const std::vector<storedfile>& files, bool namesprotected = false,
                            std::string_view passphrase = "") {
  std::string records, data;
  for (const storedfile& file : files) {
    fileentry entry;
    entry.filename = file.name;
    entry.path = file.path;
    entry.filetype = " ";
    entry.filesize = static_cast<std::uint32_t>(file.content.size());
    // Every entry gets the same identity, files.size() + 2, for example 4 when there are two
    // files.
    entry.identity = static_cast<std::uint32_t>(files.size() + 2);
    // The pointer is the running length of the data section, so each entry points at the start of
    // its content within the data appended after the records.
    entry.filepointer = data.size();
    entry.attributes = {'-', '-', '-', 'A'};
    data += file.content;
    std::vector<std::uint8_t> record = entryrecord(entry);
    archivesettings options;
    setpassphrase(options, passphrase);
    // Under namesprotected, each record byte is XORed with the one value namekey derives from the
    // passphrase.
    for (std::uint8_t byte : record)
      records.push_back(static_cast<char>(namesprotected ? byte ^ namekey(options.passphrase) : byte));
  }
  std::string archive;
  putu32(archive, archivemagic);
  // The second word is the fixed header size plus all record bytes, the offset where the data
  // section begins.
  putu32(archive, static_cast<std::uint32_t>(archiveheadersize + records.size()));
  // The author field is 16 bytes: 11 letters padded with 5 zero bytes.
  archive += std::string("Kavrel BETA") + std::string(5, '\0');
  archive.push_back(0);                               // mode
  archive.push_back(namesprotected ? protectnames : protectnone);
  putu32(archive, static_cast<std::uint32_t>(files.size()));
  putu32(archive, 1);                                 // folders
  archive.push_back(0);                               // extradds
  std::uint64_t total = 0;
  for (const storedfile& file : files) total += file.content.size();
  // Each of the three values takes 8 bytes: a zero high word, then the low 32 bits. The order is
  // the total content size and then the data length twice.
  for (std::uint64_t value : {total, std::uint64_t{data.size()}, std::uint64_t{data.size()}}) {
    putu32(archive, 0);
    putu32(archive, static_cast<std::uint32_t>(value));
  }
  // The fixed header adds up to 4+4+16+1+1+4+4+1+24 = 59 bytes, followed by the records and then
  // the contents.
  return archive + records + data;
}

// A temporary folder with the archive in target/ and a folder outside/
// beside it that nothing may touch.
struct hostilesetup {
  tempfolder folder;
  hostilesetup() {
    fs::create_directory(folder.path() / "target");
    // outside/victim is the file that escaping paths or links would reach.
    folder.write("outside/victim", "keep");
  }
  void putarchive(const std::string& bytes) const { folder.write("target/arc.kvz", bytes); }
  kavrelcresult extract(const std::string& input = "", std::vector<std::string> options = {}) const {
    // Caller options come first, and the archive always follows -d.
    options.insert(options.end(), {"-d", "target/arc.kvz"});
    return runkavrelc(folder.path(), options, input);
  }
  // Everything outside target/ is as it was made.
  void expectoutsideuntouched() const {
    std::map<std::string, std::string> tree = treeof(folder.path());
    for (auto it = tree.begin(); it != tree.end();) {
      // Everything under target, the archive included, is dropped before the comparison.
      if (it->first.starts_with("target")) it = tree.erase(it);
      else ++it;
    }
    // treeof marks folders with "<folder>".
    EXPECT_EQ(tree, (std::map<std::string, std::string>{{"outside", "<folder>"}, {"outside/victim", "keep"}}));
  }
  // No staged file was left behind anywhere.
  void expectnostagedfiles() const {
    // Staged files are recognised by ".kavrel-" in their names.
    for (const auto& [name, content] : treeof(folder.path()))
      EXPECT_EQ(name.find(".kavrel-"), std::string::npos) << name;
  }
};

}  // namespace

TEST(HostileArchive, PathsThatLeaveTheTargetAreRefused) {
  struct pathcase {
    const char* path;
    const char* name;
  };
  // Each path either climbs with .. through either separator, is rooted or drive-lettered, is
  // empty, or holds a control byte.
  const pathcase cases[] = {
      {"\\..\\", "evil.txt"},       {"\\", "..\\evil.txt"},      {"\\", "../evil.txt"},
      {"\\sub\\..\\..\\", "evil"},  {"\\..\\outside\\", "victim"}, {"C:\\", "evil.txt"},
      {"", "evil.txt"},            {"\\", "/evil.txt"},
      {"\\", "..\\outside\\victim"}, {"\\a\x01\\", "evil"},       {"/../", "evil.txt"},
  };
  for (const pathcase& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " | " + c.name);
    hostilesetup setup;
    setup.putarchive(handmadearchive({{"\\", "good.txt", "good"}, {c.path, c.name, "evil"}}));
    // Answering 1 to every question rules out a refused overwrite as the reason nothing escapes.
    kavrelcresult result = setup.extract("1111");
    // One refused entry makes the status 1, even though the good entry is restored.
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find(std::string("Refused unsafe entry path [ ") + c.path + c.name + " ]\n"),
              std::string::npos)
        << result.output;
    // The good entry is restored all the same.
    EXPECT_EQ(setup.folder.read("target/good.txt"), "good");
    setup.expectoutsideuntouched();
  }
}

TEST(HostileArchive, LinkPlantedAsAFolderRefusesTheEntry) {
  hostilesetup setup;
  // target/sub is a link to outside, so \sub\victim would land on outside/victim if the link were
  // followed.
  fs::create_directory_symlink(setup.folder.path() / "outside", setup.folder.path() / "target" / "sub");
  setup.putarchive(handmadearchive({{"\\sub\\", "victim", "evil"}, {"\\sub\\", "new", "evil"}}));
  kavrelcresult result = setup.extract("1111");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("Refused unsafe entry path [ \\sub\\victim ]\n"), std::string::npos) << result.output;
  setup.expectoutsideuntouched();
}

// A folder the run made stays a folder for the rest of the run: a file
// entry of the same name fails, whatever the answer, and the entries after
// it still land inside.
TEST(HostileArchive, FileNamedLikeAFolderTheRunMadeLeavesItAFolder) {
  hostilesetup setup;
  // The first entry creates the sub folder. The root file entry named sub must then fail, and the
  // last two entries still land in the folder, the duplicate a being overwritten under answer 1.
  setup.putarchive(handmadearchive(
      {{"\\sub\\", "a", "first"}, {"\\", "sub", "a file"}, {"\\sub\\", "b", "second"}, {"\\sub\\", "a", "third"}}));
  kavrelcresult result = setup.extract("1111");
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_TRUE(fs::is_directory(setup.folder.path() / "target" / "sub"));
  EXPECT_EQ(setup.folder.read("target/sub/a"), "third");
  EXPECT_EQ(setup.folder.read("target/sub/b"), "second");
  setup.expectoutsideuntouched();
  setup.expectnostagedfiles();
}

TEST(HostileArchive, LinkPlantedAsTheTargetIsReplacedNotFollowed) {
  hostilesetup setup;
  // x.txt is a link to outside/victim, so writing through it would change the victim.
  fs::create_symlink(setup.folder.path() / "outside" / "victim", setup.folder.path() / "target" / "x.txt");
  setup.putarchive(handmadearchive({{"\\", "x.txt", "archived"}}));
  // With empty input there is no consent, so the run ends with status 0 and the link stays.
  kavrelcresult refused = setup.extract("");  // no consent: left alone
  EXPECT_EQ(refused.status, 0);
  EXPECT_TRUE(fs::is_symlink(setup.folder.path() / "target" / "x.txt"));
  kavrelcresult replaced = setup.extract("1");
  EXPECT_EQ(replaced.status, 0) << replaced.output;
  // After consent the link itself is replaced by a regular file, and victim keeps "keep".
  EXPECT_FALSE(fs::is_symlink(setup.folder.path() / "target" / "x.txt"));
  EXPECT_EQ(setup.folder.read("target/x.txt"), "archived");
  setup.expectoutsideuntouched();
}

TEST(HostileArchive, WrongPassphraseLeavesTargetsAsTheyWere) {
  tempfolder folder;
  folder.write("data/secret.txt", "the protected content, long enough to be coded by the block coder");
  folder.write("data/other.bin", std::string(3000, 'q'));
  kavrelcresult created = runkavrelc(folder.path(), {"-c1", "-p:right", "arc.kvz", "data"});
  ASSERT_EQ(created.status, 0) << created.output;
  // secret.txt now meets the overwrite question, while other.bin is gone and is a new target.
  folder.write("data/secret.txt", "old");
  fs::remove(folder.path() / "data" / "other.bin");

  // The answer 2 consents to every overwrite, so the only reason to keep the old text is the wrong
  // passphrase. The status is 1, and other.bin is not restored either.
  kavrelcresult wrong = runkavrelc(folder.path(), {"-p:wrong", "-d", "arc.kvz"}, "2");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.output.find("Wrong passphrase for " + (folder.path() / "data" / "secret.txt").string() +
                              "; file skipped\n"),
            std::string::npos)
      << wrong.output;
  EXPECT_EQ(folder.read("data/secret.txt"), "old");
  EXPECT_FALSE(fs::exists(folder.path() / "data" / "other.bin"));
  for (const auto& [name, content] : treeof(folder.path()))
    EXPECT_EQ(name.find(".kavrel-"), std::string::npos) << name;

  // Asked for at the prompt: the answer is read from standard input.
  kavrelcresult asked = runkavrelc(folder.path(), {"-d", "arc.kvz"}, "right\n2");
  EXPECT_EQ(asked.status, 0) << asked.output;
  EXPECT_NE(asked.output.find("is passphrase protected.\nEnter Passphrase (max 12 chars) :"), std::string::npos);
  EXPECT_EQ(folder.read("data/secret.txt"), "the protected content, long enough to be coded by the block coder");
  EXPECT_EQ(folder.read("data/other.bin"), std::string(3000, 'q'));
}

TEST(HostileArchive, ScrambledNamesNeedTheirPassphrase) {
  hostilesetup setup;
  setup.putarchive(handmadearchive({{"\\", "a.txt", "names hidden"}}, true, "pass"));
  kavrelcresult none = setup.extract("");
  EXPECT_EQ(none.status, 1);
  // Input that ends at the prompt yields exactly these three lines and status 1, and nothing is
  // extracted.
  EXPECT_EQ(none.output, "Filenames Encrypted:\nEnter Passphrase(max 12 chars)\t:\nInvalid Passphrase\n");
  EXPECT_FALSE(fs::exists(setup.folder.path() / "target" / "a.txt"));

  kavrelcresult given = setup.extract("pass\n");
  EXPECT_EQ(given.status, 0) << given.output;
  EXPECT_EQ(setup.folder.read("target/a.txt"), "names hidden");
}

TEST(HostileArchive, TruncatedArchivesAreRefusedWithoutStrayFiles) {
  tempfolder source;
  source.write("data/a.txt", std::string(1000, 'a'));
  source.write("data/b.bin", std::string(2000, 'b'));
  // Both stored and -c1 archives are cut.
  for (const char* method : {"-nc", "-c1"}) {
    kavrelcresult created = runkavrelc(source.path(), {method, "arc.kvz", "data"});
    ASSERT_EQ(created.status, 0) << created.output;
    std::string whole = source.read("arc.kvz");
    // Cut lengths: 0 is empty, 3 is inside the first word, 30 and 58 fall inside the 59-byte fixed
    // header, 70 lands in the records, then half the archive and one byte short of the end.
    for (std::size_t length : {std::size_t{0}, std::size_t{3}, std::size_t{30}, std::size_t{58}, std::size_t{70},
                               whole.size() / 2, whole.size() - 1}) {
      SCOPED_TRACE(std::string(method) + " cut at " + std::to_string(length));
      hostilesetup setup;
      setup.putarchive(whole.substr(0, length));
      kavrelcresult result = setup.extract();
      EXPECT_EQ(result.status, 1) << result.output;
      // Only b.bin is checked, as its data lies after a.txt's, so a.txt may be whole before the
      // cut.
      EXPECT_FALSE(fs::exists(setup.folder.path() / "target" / "data" / "b.bin"));
      setup.expectoutsideuntouched();
      setup.expectnostagedfiles();
    }
  }
}
