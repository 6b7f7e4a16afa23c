// Where kavrelc finds its archive and inputs, and what it does with
// arguments it cannot use (its plan of the arguments: tests/archive).
#include <gtest/gtest.h>

#include "archive/archiveoptions.h"
#include "console/kavrelcrun.h"
#include "console/treecompare.h"
#include "support/tempfolder.h"

namespace fs = std::filesystem;

// With no arguments kavrelc prints the usage text and returns 0. Option words with no name after
// them do nothing and print nothing, but they still return 0.
TEST(Kavrelc, UsageWithoutArgumentsAndNothingForOptionWordsAlone) {
  tempfolder folder;
  kavrelcresult usage = runkavrelc(folder.path(), {});
  EXPECT_EQ(usage.status, 0);
  // The usage text is compared byte for byte, tabs and blank lines included, so any change to its
  // wording breaks this check and ConsoleHost.UsageTextHasItsTwentyTwoLines together.
  EXPECT_EQ(usage.output,
            "Creating Archive\n"
            "usage : kavrel [flags] <archive> <file1/folder> <file2/folder> <...>\n\n"
            "Flags\n"
            "\t-c:  \tCompression type :\t0 Normal(default) | :1 Without Probability\n"
            "\t-m:  \tMode type             :\t0 File(default)  \t     | :1 Stream\n"
            "\t-d:  \tData type               :\t0 Normal(default) | :1 Text\n"
            "\t-h1 \tExternal Header File as XML\n"
            "\t-xmlon File structure only as xml(no file processing)\n"
            "\t-w:  \twindow size in bytes maximum 65536(default 32768) (if type = 0)\n"
            "\t-SEL\t selective filetype to compression type processing\n"
            "\t-nc \t no compression(store only)\n"
            "\t-ft:xxx \tfile specific processing\n"
            "\t-A: \tAuthor (16 bytes)\n"
            "\n\nExtract from Archive :\n"
            "usage : kavrel [flags] <XML header if specified> <.ba(optional if different path)>\n"
            "Flags\n"
            "\t-de \t(decompression mode)if header in external XML\n"
            "\t-d  \t(decompress)\n"
            "\t-v  \tView Files only\n"
            "\t-ls \tSaves to logfile (Archive.log) after viewing only option\n"
            "\t-ft:xxx\t'type'- (max 10 chars)type refers to filetype of files to view or extract\n"
            "\t-es\t\tExtract files sequentially without folder structure into kavrel folder\n");

  // Unlike the empty list above, these words name no archive, so the run is neither a create nor
  // an extract and prints not even the usage text.
  kavrelcresult words = runkavrelc(folder.path(), {"-c1", "-m1"});
  EXPECT_EQ(words.status, 0);
  EXPECT_EQ(words.output, "");
}

TEST(Kavrelc, RefusalsEndWithStatusOne) {
  tempfolder folder;
  // "-d" is the last argument, so there is no archive name to read.
  kavrelcresult noarchive = runkavrelc(folder.path(), {"-d"});
  EXPECT_EQ(noarchive.status, 1);
  EXPECT_EQ(noarchive.output, "No archive named after -d\n");
  // With -h1 the header is named after the data file plus ".xml" (b.ba and b.ba.xml below), so a
  // one-letter header name leaves no data file name to derive.
  kavrelcresult shortheader = runkavrelc(folder.path(), {"-de", "a"});
  EXPECT_EQ(shortheader.status, 1);
  EXPECT_EQ(shortheader.output, "Header name a is too short to give the data file name\n");
  folder.write("f", "x");
  // Only the status and the absent archive are checked here, not the wording of the refusal for an
  // empty passphrase.
  kavrelcresult emptypass = runkavrelc(folder.path(), {"-p:", "arc", "f"});
  EXPECT_EQ(emptypass.status, 1);
  EXPECT_FALSE(fs::exists(folder.path() / "arc"));
  kavrelcresult missing = runkavrelc(folder.path(), {"-d", "missing.kvz"});
  EXPECT_EQ(missing.status, 1);
  // The two open failures end their lines differently, with a space before "\n" and with "\r\n",
  // and both are compared exactly.
  EXPECT_EQ(missing.output, "Error reading from missing.kvz \n");
  kavrelcresult missingheader = runkavrelc(folder.path(), {"-de", "missing.ba.xml"});
  EXPECT_EQ(missingheader.status, 1);
  EXPECT_EQ(missingheader.output, "Unable to open missing.ba.xml\r\n");
  // "-m:1" is refused as an option word; it is not taken as the archive's name either, which the
  // check for a file named "-m:1" confirms.
  kavrelcresult mistyped = runkavrelc(folder.path(), {"-m:1", "arc", "f"});
  EXPECT_EQ(mistyped.status, 1);
  EXPECT_EQ(mistyped.output, "Unknown option word -m:1\n");
  EXPECT_FALSE(fs::exists(folder.path() / "-m:1"));
  // Thirteen characters, one more than the twelve allowed.
  kavrelcresult longpass = runkavrelc(folder.path(), {"-p:abcdefghijklm", "arc", "f"});
  EXPECT_EQ(longpass.status, 1);
  EXPECT_EQ(longpass.output, "Passphrase given with -p: is longer than 12 characters\n");
  // The dialog program's own words.
  for (const char* word : {"-dcm", "-PROMPT"}) {
    kavrelcresult dialogword = runkavrelc(folder.path(), {"-nc", word, "arc", "f"});
    EXPECT_EQ(dialogword.status, 1);
    EXPECT_EQ(dialogword.output, std::string("Unknown option word ") + word + "\n");
  }
  // After every refusal above, including those with "arc" as the archive argument, no archive has
  // been written.
  EXPECT_FALSE(fs::exists(folder.path() / "arc"));
}

// A lone existing input with no archive named is archived into "<input>.kvz" beside it. The
// summary counts the two files, and two folders where the tree holds data and data/b.
TEST(Kavrelc, ExistingArchiveArgumentIsArchivedIntoItsNamePlusKvz) {
  tempfolder folder;
  folder.write("data/a.txt", "a");
  folder.write("data/b/c.txt", "c");
  kavrelcresult created = runkavrelc(folder.path(), {"-nc", "data"});
  ASSERT_EQ(created.status, 0) << created.output;
  EXPECT_TRUE(fs::exists(folder.path() / "data.kvz"));
  EXPECT_NE(created.output.find("Archive: data.kvz\nFiles :     2  Folders :     2\n"), std::string::npos);

  // With "-h1" the data file is named .ba and the header .ba.xml; a path
  // with folders puts the archive beside its last part.
  kavrelcresult external = runkavrelc(folder.path(), {"-nc", "-h1", "data/b"});
  // The input "data/b" puts b.ba and b.ba.xml inside data, not in the working folder.
  ASSERT_EQ(external.status, 0) << external.output;
  EXPECT_TRUE(fs::exists(folder.path() / "data" / "b.ba"));
  EXPECT_TRUE(fs::exists(folder.path() / "data" / "b.ba.xml"));
}

// The decoy sub/a.txt beside the working folder has different content, so the read-back at the end
// shows which file was taken.
TEST(Kavrelc, ArchiveInAnotherFolderAndFilesNamedFromSubFolders) {
  tempfolder folder;
  folder.write("work/sub/a.txt", "in a sub-folder");
  folder.write("work/top.txt", "top");
  folder.write("elsewhere/far.txt", "outside the archive's folder");
  folder.write("sub/a.txt", "beside kavrelc's folder, not the archive's");
  // The archive lies in work; inputs are named from the archive's folder.
  kavrelcresult created =
      runkavrelc(folder.path(), {"-nc", "work/arc.kvz", "sub/a.txt", "top.txt", "../elsewhere/far.txt"});
  ASSERT_EQ(created.status, 0) << created.output;
  // The summary follows two blank lines and counts the three inputs.
  EXPECT_NE(created.output.find("\n\nArchive: work/arc.kvz\nFiles :     3"), std::string::npos) << created.output;
  EXPECT_TRUE(fs::exists(folder.path() / "work" / "arc.kvz"));
  kavrelcresult listed = runkavrelc(folder.path(), {"-v", "-d", "work/arc.kvz"});
  ASSERT_EQ(listed.status, 0) << listed.output;
  // Files outside the archive's folder keep the path from the folder both share.
  EXPECT_NE(listed.output.find("Filename        : far.txt\nPath            : \\elsewhere\\\n"), std::string::npos)
      << listed.output;
  // A file below the archive's folder keeps its sub-folder in its file name, with backslashes, and
  // gets the root path "\".
  EXPECT_NE(listed.output.find("Filename        : sub\\a.txt\nPath            : \\\n"), std::string::npos)
      << listed.output;

  fs::create_directory(folder.path() / "restore");
  // Moving the archive before extracting shows that entries are restored below the archive's
  // present folder. far.txt comes out under restore/elsewhere because of its stored path.
  fs::rename(folder.path() / "work" / "arc.kvz", folder.path() / "restore" / "arc.kvz");
  kavrelcresult extracted = runkavrelc(folder.path(), {"-d", "restore/arc.kvz"});
  ASSERT_EQ(extracted.status, 0) << extracted.output;
  EXPECT_EQ(folder.read("restore/sub/a.txt"), "in a sub-folder");
  EXPECT_EQ(folder.read("restore/top.txt"), "top");
  EXPECT_EQ(folder.read("restore/elsewhere/far.txt"), "outside the archive's folder");
}

TEST(Kavrelc, FailedCreateRunLeavesNothingAndPrintsNoSummary) {
  tempfolder folder;
  folder.write("a.bin", std::string(1000, 'x'));
  // The block coder needs a window of at least 64 bytes.
  kavrelcresult created = runkavrelc(folder.path(), {"-w:10", "arc.kvz", "a.bin"});
  // The window message is searched for rather than matched, since other text may come before it.
  EXPECT_EQ(created.status, 1);
  EXPECT_NE(created.output.find("Window of 10 bytes is too small (at least 64)\n"), std::string::npos)
      << created.output;
  // No "Archive:" summary means the run reported no success. The checks after it show that neither
  // the archive nor the $atom.tmp work file is left behind.
  EXPECT_EQ(created.output.find("Archive:"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder.path() / "arc.kvz"));
  EXPECT_FALSE(fs::exists(folder.path() / "$atom.tmp"));

  // The folder the archive would lie in is named, not a work file.
  kavrelcresult nofolder = runkavrelc(folder.path(), {"-nc", "missing/arc.kvz", "a.bin"});
  EXPECT_EQ(nofolder.status, 1);
  EXPECT_EQ(nofolder.output, "Folder [ missing ] of the archive does not exist\n");
  // a.bin exists but is a file, and it gets the same message as a missing folder.
  kavrelcresult notfolder = runkavrelc(folder.path(), {"-nc", "a.bin/arc.kvz", "a.bin"});
  EXPECT_EQ(notfolder.status, 1);
  EXPECT_EQ(notfolder.output, "Folder [ a.bin ] of the archive does not exist\n");
}

TEST(Kavrelc, AuthorKeepsItsFirstSixteenBytes) {
  tempfolder folder;
  folder.write("a.txt", "a");
  // "twenty characters!" is 18 bytes. Listing shows the first 16, "twenty character".
  kavrelcresult created = runkavrelc(folder.path(), {"-nc", "-A:twenty characters!", "arc.kvz", "a.txt"});
  ASSERT_EQ(created.status, 0) << created.output;
  kavrelcresult listed = runkavrelc(folder.path(), {"-v", "-d", "arc.kvz"});
  EXPECT_NE(listed.output.find("Author                  :\ttwenty character\n"), std::string::npos) << listed.output;
}

// Arguments out of place are refused before anything is done, naming the
// argument, with status 1: nothing is created, extracted or listed.
TEST(Kavrelc, ArgumentsOutOfPlaceAreRefusedBeforeAnythingIsDone) {
  tempfolder folder;
  folder.write("notes/a.txt", "a");
  // a.kvz is made from notes/a.txt, and then notes is swapped for b.txt. Any extraction of a.kvz
  // or any new archive would therefore change the snapshot taken next.
  ASSERT_EQ(runkavrelc(folder.path(), {"-nc", "a.kvz", "notes"}).status, 0);
  fs::remove_all(folder.path() / "notes");
  folder.write("notes/b.txt", "b");
  const std::map<std::string, std::string> before = treeof(folder.path());
  struct trapcase {
    std::vector<std::string> arguments;
    std::string message;
  };
  // The refusals cover an option word after a name, a second archive, -v without -d, "-ls" (listed
  // in the usage text but unknown to kavrelc) and a window of 63, one below the minimum of 64.
  const trapcase cases[] = {
      {{"arc.kvz", "-c1", "notes"}, "Option word -c1 stands after a name; option words come first\n"},
      {{"arc.kvz", "notes", "-c1"}, "Option word -c1 stands after a name; option words come first\n"},
      {{"-d", "a.kvz", "-v"}, "Option word -v stands after a name; option words come first\n"},
      {{"-d", "a.kvz", "b.kvz"}, "Argument b.kvz after the archive is not used\n"},
      {{"-v", "v.kvz"}, "Option word -v lists an archive only with -d or -de after it\n"},
      {{"-ls", "notes"}, "Unknown option word -ls\n"},
      {{"-w:63", "arc.kvz", "notes"}, "Window of 63 bytes is too small (at least 64)\n"},
  };
  for (const trapcase& c : cases) {
    // Only the first two arguments name the trace, which is enough to tell the cases apart.
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    kavrelcresult refused = runkavrelc(folder.path(), c.arguments);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output, c.message);
    // Comparing the whole tree, not just the status, proves nothing was created, extracted or
    // overwritten.
    EXPECT_EQ(treeof(folder.path()), before);
  }
  // A file whose name begins with '-' is named with its folder.
  folder.write("-ls", "a file of that name");
  // Prefixing "./" makes "-ls" a name rather than an option word. The archive is named after its
  // last part, giving "-ls.kvz".
  kavrelcresult dashed = runkavrelc(folder.path(), {"-nc", "./-ls"});
  EXPECT_EQ(dashed.status, 0) << dashed.output;
  EXPECT_TRUE(fs::exists(folder.path() / "-ls.kvz"));
}

TEST(Kavrelc, HelpAndVersion) {
  tempfolder folder;
  kavrelcresult help = runkavrelc(folder.path(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.output.starts_with("Usage: kavrelc [OPTION WORD]... ARCHIVE FILE|FOLDER...\n")) << help.output;
  // "--help" wins even when it comes last after a full create command, and x.kvz is not created.
  EXPECT_EQ(runkavrelc(folder.path(), {"-nc", "x.kvz", "notes", "--help"}).output, help.output);
  EXPECT_FALSE(fs::exists(folder.path() / "x.kvz"));
  kavrelcresult version = runkavrelc(folder.path(), {"--version"});
  EXPECT_EQ(version.status, 0);
  // KAVREL_VERSION is a string literal joined to "kavrelc " at compile time, so the version line
  // must match the build's macro exactly.
  EXPECT_EQ(version.output, "kavrelc " KAVREL_VERSION "\n");

  // Every word kavrelc takes is explained, in the help and in the manual
  // page, and the defaults the usage text has wrong are right there.
  const std::string manual = tempfolder::readfile(fs::path(KAVREL_SOURCE_DIR) / "man" / "kavrelc.1.in");
  for (const optionworddef& word : optionwords) {
    // The ownprogress and prompt entries of the table are skipped, so they are required neither in
    // the help nor in the manual page.
    if (word.word == optionword::ownprogress || word.word == optionword::prompt) continue;
    std::string text(word.text);
    SCOPED_TRACE(text);
    EXPECT_NE(help.output.find("\n  " + text), std::string::npos);
    std::string escaped;
    // The manual page source writes each hyphen as "\-", so the word is escaped before it is
    // searched for after ".B " or ".BI ".
    for (char c : text) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_TRUE(manual.find(".B " + escaped) != std::string::npos || manual.find(".BI " + escaped) != std::string::npos);
  }
  // For example, the help must give the window default as 16384, where the usage text says 32768.
  for (const char* rightdefault : {"-c0        compression type Normal (default)", "-m0        mode File (default)",
                                   "-d0        data type Normal (default)", "-cm        compress every file (default)",
                                   "-h0        header inside the archive (default)", "(default 16384)"})
    EXPECT_NE(help.output.find(rightdefault), std::string::npos) << rightdefault;
}
