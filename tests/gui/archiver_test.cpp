// The dialog program's engine main on real temporary archives: the echo of
// the run's arguments, its result texts, the options that go back to their
// defaults after each run and those that stay for the next.
#include <sys/stat.h>

#include <QProgressBar>

#include <fstream>
#include <regex>

#include "archive/archiveoptions.h"
#include "gui/infodialog.h"
#include "gui/progressdialog.h"
#include "gui/promptdialogs.h"
#include "gui/session.h"
#include "guitesting.h"
#include "support/tempfolder.h"

namespace {

// Runs the engine main on the fixture's session and its progress window, and writes into a
// temporary folder.
class ArchiverTest : public ProgressWindowTest {
 protected:
  tempfolder folder;

  // Puts the program name in front of the words and returns RunArchiver's result text.
  std::string run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "kavrel");
    return session.RunArchiver(arguments);
  }
  // Field 917 is the echo of the last run's arguments.
  std::string echo() const { return window.GetDlgItemText(917); }
  // The header's protection byte and the data section's length, as stored.
  int protectionof(const std::string& archive) const { return static_cast<unsigned char>(folder.read(archive)[25]); }
};

TEST_F(ArchiverTest, NoArgumentsAnswerNoArgsWithAnEmptyEchoAndTheAuthorBack) {
  // Any author set earlier must be back to the default after a run with no arguments.
  setauthor(session.archiveoptions, "someone");
  window.SetDlgItemText(917, "earlier");
  // A list that holds only the program name and an empty list give the same answer.
  EXPECT_EQ(session.RunArchiver({"kavrel"}), "no args");
  EXPECT_EQ(session.RunArchiver({}), "no args");
  EXPECT_EQ(echo(), "");
  EXPECT_EQ(authortext(session.archiveoptions.author), "Kavrel BETA");
}

TEST_F(ArchiverTest, EchoShowsEachArgumentWithThePassphraseMaskedAndIsCutTo255) {
  const std::string archive = folder / "a.kvz";
  // Each word is followed by one space, and the passphrase shows one star for each of its
  // characters: "abc" gives "***".
  run({"-c1", "-p:abc", archive});
  EXPECT_EQ(echo(), "-c1 -p:*** " + archive + " ");
  hook.script = {answer::click(idok)};  // an empty passphrase is refused
  EXPECT_EQ(run({"-p:", std::string(300, 'x')}), "Empty passphrase given with -p:");
  // The echo is cut to 255 characters: "-p: " is 4 of them, which leaves 251 x's, and the word's
  // trailing space is cut off with the rest.
  EXPECT_EQ(echo(), "-p: " + std::string(251, 'x'));
}

TEST_F(ArchiverTest, OnlyOptionWordsProcessNothingAndTheNextRunStartsFromTheDefaults) {
  folder.write("in/a.txt", std::string(3000, 'a'));
  // With only option words there is nothing to process, yet the options given must still be
  // cleared.
  EXPECT_EQ(run({"-c1", "-p:abc"}), "No file for Processing");
  EXPECT_EQ(session.archiveoptions.compressiontype, 0u);
  EXPECT_EQ(session.archiveoptions.protect, 0u);
  EXPECT_EQ(passphrasetext(session.archiveoptions.passphrase), "") << "nothing of a run stays for the next";

  std::string summary = run({folder / "a.kvz", folder / "in"});
  EXPECT_TRUE(summary.starts_with("Archive: ")) << summary;
  // The summary's archive must carry protection 0 in its header byte.
  EXPECT_EQ(protectionof("a.kvz"), 0) << "a run without -p: makes an unprotected archive";
  ArchiveInfoDialog info{session};
  ASSERT_TRUE(info.Create());
  // Registering the dialog as the session's information window is what lets the "-v" run fill its
  // rows.
  session.g_infoDialog = &info;
  run({"-v", "-d", folder / "a.kvz"});
  ASSERT_EQ(info.m_rowCount, 1);
  // Flag bit 0x01 of the entry records the compression type.
  EXPECT_EQ(info.m_rows[0].entry.flags & 0x01, 0) << "compression type 0 again";
  EXPECT_EQ(info.m_rows[0].entry.protection, 0);
}

// A shorter passphrase written over a longer one without clearing it would leave "abcdef", so
// short.kvz would then open only with the long one.
TEST_F(ArchiverTest, ASecondPassphraseReplacesALongerFirstOneWhole) {
  folder.write("in/a.txt", std::string(3000, 'a'));
  run({"-p:abcdef", folder / "long.kvz", folder / "in"});
  run({"-p:abc", folder / "short.kvz", folder / "in"});
  std::filesystem::remove_all(folder / "in");
  // The second archive opens with exactly the three characters.
  EXPECT_EQ(run({"-p:abc", "-d", folder / "short.kvz"}), "Decompress Completed\r\n");
  EXPECT_EQ(folder.read("in/a.txt"), std::string(3000, 'a'));
  EXPECT_TRUE(hook.shown.empty());
}

// Protection is 1 with a passphrase alone and 2 when "-nc" or the window's name flag asks for
// scrambled names; without a passphrase it stays 0 even when the flag is set.
TEST_F(ArchiverTest, NamesAreScrambledForStoredFilesOrWhenTheWindowAsks) {
  folder.write("in/a.txt", std::string(3000, 'a'));
  struct Case {
    std::vector<std::string> words;
    int encryptnames;
    int protection;
  } cases[] = {
      {{"-p:abc"}, 0, 1},
      {{"-p:abc", "-nc"}, 0, 2},
      {{"-p:abc"}, 1, 2},
      {{"-nc"}, 1, 0},
  };
  for (const Case& c : cases) {
    // The trace key is the word count times ten plus the flag, so ({"-p:abc", "-nc"}, 0) shows as
    // 20.
    SCOPED_TRACE(c.words.size() * 10 + c.encryptnames);
    // Removed first, so each case writes a fresh archive whose header byte is then read.
    std::filesystem::remove(folder / "a.kvz");
    window.m_encryptNames = c.encryptnames;
    std::vector<std::string> arguments = c.words;
    arguments.push_back(folder / "a.kvz");
    arguments.push_back(folder / "in");
    run(arguments);
    EXPECT_EQ(protectionof("a.kvz"), c.protection);
  }
}

// What a run was given stays with it: a later run without "-ft:", "-p:"
// or "-es" has no filter, asks for the passphrase and keeps the folders.
TEST_F(ArchiverTest, NeitherFilterNorPassphraseNorSequentialExtractionCarriesOver) {
  folder.write("in/a.txt", "text file");
  folder.write("in/b.log", "log file");
  run({"-p:secret", folder / "a.kvz", folder / "in"});
  std::filesystem::remove_all(folder / "in");

  // "-es" puts the files flat into "kavrel", and "-ft:TXT" keeps only the .txt file, so the type
  // matches in either case.
  EXPECT_EQ(run({"-es", "-ft:TXT", "-p:secret", "-d", folder / "a.kvz"}), "Decompress Completed\r\n");
  EXPECT_EQ(folder.read("kavrel/a.txt"), "text file");
  EXPECT_FALSE(std::filesystem::exists(folder / "kavrel/b.log"));

  // The second run has no "-p:", so the prompt (template 136, field 905) must appear, and the
  // files go back into their own folder "in".
  hook.script = {answer::type(905, "secret"), answer::click(idok)};
  EXPECT_EQ(run({"-d", folder / "a.kvz"}), "Decompress Completed\r\n");
  EXPECT_EQ(folder.read("in/a.txt"), "text file");
  EXPECT_EQ(folder.read("in/b.log"), "log file");
  ASSERT_EQ(hook.shown.size(), 1u);
  EXPECT_EQ(hook.shown[0].templateid, 136) << "the passphrase was asked for once";
}

// A passphrase typed wrong is forgotten at once: the next entry and the
// next run ask again instead of failing without a question.
TEST_F(ArchiverTest, AWrongPassphraseIsForgottenAndAskedForAgain) {
  folder.write("in/a.txt", "first secret");
  folder.write("in/b.txt", "second secret");
  run({"-p:secret", folder / "a.kvz", folder / "in"});
  std::filesystem::remove_all(folder / "in");
  // The answers come in order: the wrong passphrase, then OK on the prompt, OK on the error box,
  // and the right passphrase with OK for the second entry.
  hook.script = {answer::type(905, "wrong"), answer::click(idok), answer::click(idok),
                 answer::type(905, "secret"), answer::click(idok)};
  run({"-d", folder / "a.kvz"});
  // The first entry is skipped after the wrong passphrase and is not retried.
  EXPECT_FALSE(std::filesystem::exists(folder / "in/a.txt"));
  EXPECT_EQ(folder.read("in/b.txt"), "second secret") << "the second entry asked again";
  ASSERT_EQ(hook.shown.size(), 3u);
  EXPECT_EQ(hook.shown[1].text, "Wrong passphrase for " + (folder / "in/a.txt") + "; file skipped");
  EXPECT_EQ(hook.shown[2].templateid, 136);

  std::filesystem::remove_all(folder / "in");
  hook.shown.clear();
  hook.script = {answer::type(905, "secret"), answer::click(idok)};
  EXPECT_EQ(run({"-d", folder / "a.kvz"}), "Decompress Completed\r\n");
  EXPECT_EQ(folder.read("in/a.txt"), "first secret");
  EXPECT_EQ(hook.shown.size(), 1u) << "a new run asks again";
}

TEST_F(ArchiverTest, ExtractionRoadsAnswerTheirCompletionAndEndWithTheBarsAndAnswerReset) {
  folder.write("in/a.txt", "first");
  folder.write("in/b.txt", "second");
  run({"-h1", folder / "x.ba", folder / "in"});
  run({folder / "a.kvz", folder / "in"});
  ASSERT_TRUE(std::filesystem::exists(folder / "x.ba.xml"));

  const OverwritePromptDialog& prompt = session.g_overwritePrompt;
  // Button 923 answers the overwrite question with yes to all.
  hook.script = {answer::click(923)};  // yes to all, once
  EXPECT_EQ(run({"-d", folder / "a.kvz"}), "Decompress Completed\r\n");
  // The "yes to all" of this run must not stay for the next one.
  EXPECT_EQ(prompt.m_answer, overwriteanswer::Yes) << "the answer state starts again for the next run";
  EXPECT_EQ(window.m_totalBar->value(), 0);
  EXPECT_EQ(window.m_fileBar->value(), 0);

  std::filesystem::remove_all(folder / "in");
  // The XML header road answers with its own completion text.
  EXPECT_EQ(run({"-de", folder / "x.ba.xml"}), "Decompressed Completed\r\n");
  EXPECT_EQ(folder.read("in/a.txt"), "first");
  EXPECT_EQ(folder.read("in/b.txt"), "second");
}

// The window's extraction folder wins over the base folder, the base folder wins over the
// archive's own location, and the path stored in the archive is added below whichever is chosen.
TEST_F(ArchiverTest, ExtractionWritesBelowTheWindowsFolderElseTheBaseFolderElseTheArchives) {
  folder.write("in/a.txt", "alpha");
  run({folder / "a.kvz", folder / "in"});
  std::filesystem::remove_all(folder / "in");
  struct Case {
    std::string windowfolder, basefolder, written;
  };
  const Case cases[] = {
      {"", "", "in/a.txt"},
      {folder / "window", "", "window/in/a.txt"},
      {"", folder / "base/new", "base/new/in/a.txt"},
      {folder / "window2", folder / "base2", "window2/in/a.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    window.m_extractFolder = c.windowfolder;
    session.SetExtractBaseFolder(c.basefolder);
    EXPECT_EQ(run({"-d", folder / "a.kvz"}), "Decompress Completed\r\n");
    EXPECT_EQ(folder.read(c.written), "alpha");
    // The base folder is cleared after each run, so the next case starts without it.
    EXPECT_EQ(session.g_extractBaseFolder, "") << "it served that run alone";
  }
}

TEST_F(ArchiverTest, SummaryGivesTheRunsFiguresInTheWindowFormat) {
  folder.write("in/one.bin", std::string(1000, '1'));
  folder.write("in/two.bin", std::string(1000, '2'));
  const std::string archive = folder / "a.kvz";
  std::string summary = run({archive, folder / "in/one.bin", folder / "in/two.bin"});
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(summary, parts,
                               std::regex("Archive: (.*)\r\nFiles :     2  Folders :     0\tTotalFilesize 2000\t"
                                          "Archive Size 0\\.00 mb \\(([0-9]+) bytes\\)\tTime taken [0-9]+\\.[0-9][0-9] "
                                          "seconds\t")))
      << summary;
  EXPECT_EQ(parts[1], archive);
  const std::string stored = folder.read("a.kvz");
  std::uint32_t headersize = 0;
  // Bytes 4 to 7 of the archive hold the header size, big endian; for example 00 00 01 00 gives
  // 256.
  for (int k = 4; k < 8; ++k) headersize = headersize << 8 | static_cast<unsigned char>(stored[k]);
  // The size in the summary is the data section's, that is the file size minus the header.
  EXPECT_EQ(std::stoull(parts[2]), stored.size() - headersize) << "the data section's length";

  // "-xmlon" writes the header alone, so the archive size in the summary is 0.
  std::string xmlonly = run({"-xmlon", folder / "b", folder / "in"});
  EXPECT_NE(xmlonly.find("\tArchive Size 0.00 mb (0 bytes)\t"), std::string::npos) << xmlonly;
}

TEST_F(ArchiverTest, WhatARunLeavesOutStandsInItsLogBeforeItsOutcome) {
  folder.write("in/a.txt", "alpha");
  // The same name as the run's output temp file, so it is left out as a work file.
  folder.write("in/$atom.tmp", "left by a run");
  // A FIFO is left out as not being a regular file, and reading it would block the run.
  ASSERT_EQ(mkfifo((folder / "in/pipe").c_str(), 0600), 0);
  std::string created = run({folder / "a.kvz", folder / "in"});
  const std::string leftout = "Skipped [ " + folder / "in/$atom.tmp" + " ]: a work file of an archiver run\r\n" +
                              "Skipped [ " + folder / "in/pipe" + " ]: not a regular file\r\n";
  // The skip lines come first, in this order, and then the summary.
  EXPECT_TRUE(created.starts_with(leftout + "Archive: ")) << created;
  EXPECT_TRUE(hook.shown.empty()) << "no box for what is left out by rule";

  // Kept by the answer to the question, and said once: the next run starts
  // without it.
  hook.script = {answer::click(920)};  // no
  // Button 920 answers no, so the existing in/a.txt is kept and the kept file is reported in the
  // result.
  EXPECT_EQ(run({"-d", folder / "a.kvz"}), "Skipped [ a.txt ]: the file there is kept\r\nDecompress Completed\r\n");
  std::filesystem::remove(folder / "in/a.txt");
  // With the file gone there is nothing to ask, and no skip line from the previous run carries
  // over.
  EXPECT_EQ(run({"-d", folder / "a.kvz"}), "Decompress Completed\r\n");
  EXPECT_EQ(folder.read("in/a.txt"), "alpha");
}

// Each file is 99 x's plus its 4-character name, which makes 103 bytes, and 309 in all; after each
// file the share is 103/309 and 206/309, truncated to 33% and 66%.
TEST_F(ArchiverTest, StoredRunShowsEachFilesShareOnTheTotalBar) {
  for (const char* name : {"in/a", "in/b", "in/c"}) folder.write(name, std::string(99, 'x') + name);
  std::vector<std::string> captions;
  QObject::connect(window.window(), &QWidget::windowTitleChanged,
                   [&](const QString& title) { captions.push_back(title.toStdString()); });
  run({"-nc", folder / "a.kvz", folder / "in"});
  EXPECT_EQ(captions, (std::vector<std::string>{folder / "a.kvz", folder / "a.kvz" + "  totalsize 309",
                                                "0% complete", "33% complete",
                                                "66% complete", "100% complete"}));
}

TEST_F(ArchiverTest, FailedCreateRunsReturnTheirErrorNeverTheSummary) {
  folder.write("in/a.txt", "content");
  std::filesystem::create_directories(folder / "merge");
  // A folder already holds the header's name, so the header cannot be written.
  std::filesystem::create_directories(folder / "merge/x.ba.xml");  // the header cannot take its name
  struct Case {
    std::vector<std::string> arguments;
    std::string result;
    std::string box;  // empty: none
  };
  const Case cases[] = {
      {{folder / "missing/a.kvz", folder / "in"},
       "Error writing output temp file",
       "Unable to open output temp file ($atom.tmp)"},
      {{"-h1", folder / "missing/x.ba", folder / "in"},
       "Error writing output file " + folder / "missing/x.ba" + " \r\n",
       "Error writing output file " + folder / "missing/x.ba" + " \r\n"},
      {{"-h1", folder / "merge/x.ba", folder / "in"},
       "Error writing output file " + folder / "merge/x.ba.xml" + " \r\n",
       "Error writing output file " + folder / "merge/x.ba.xml" + " \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    hook.shown.clear();
    // An OK is scripted only when a box is expected, so a box that is not expected fails the size
    // check below.
    if (!c.box.empty()) hook.script = {answer::click(idok)};
    EXPECT_EQ(run(c.arguments), c.result);
    ASSERT_EQ(hook.shown.size(), c.box.empty() ? 0u : 1u);
    if (!c.box.empty()) {
      EXPECT_EQ(hook.shown[0].text, c.box);
    }
    // "-h1" set the external header for the run, and it must be reset even when the run failed.
    EXPECT_EQ(session.archiveoptions.externalheader, 0u) << "defaults back after a failure too";
  }
}

TEST_F(ArchiverTest, UnreadableNamesEndACommandLineRunButNotTheWindows) {
  folder.write("in/a.txt", "alpha");
  run({"-p:secret", "-nc", folder / "a.kvz", folder / "in"});
  // Protection 2 means the names are scrambled, so even reading the list needs the passphrase.
  ASSERT_EQ(protectionof("a.kvz"), 2);
  std::filesystem::remove_all(folder / "in");
  struct Case {
    bool commandline;
    std::deque<ModalAnswer> answers;  // to the passphrase prompt, then to the box
  };
  const Case cases[] = {
      {false, {answer::click(idcancel), answer::click(idok)}},  // no passphrase
      {false, {answer::type(905, "wrong"), answer::click(idok), answer::click(idok)}},
      {true, {answer::click(idcancel), answer::click(idok)}},
  };
  for (const Case& c : cases) {
    // The options are reset so that no passphrase is known from the creating run.
    session.archiveoptions = archivesettings{};  // no passphrase known
    session.SetStartedWithArguments(c.commandline);
    hook.shown.clear();
    hook.script = c.answers;
    // The run still answers completion even though nothing is extracted, as the check after the
    // loop shows.
    EXPECT_EQ(run({"-d", folder / "a.kvz"}), "Decompress Completed\r\n");
    ASSERT_FALSE(hook.shown.empty());
    EXPECT_EQ(hook.shown.back().text, "Invalid Passphrase");
    EXPECT_EQ(hook.shown.back().caption, "Message Central");
    // Only a run started with command-line arguments makes the program end.
    EXPECT_EQ(session.ProgramEnding(), c.commandline);
  }
  session.SetStartedWithArguments(false);
  EXPECT_FALSE(std::filesystem::exists(folder / "in"));
}

TEST_F(ArchiverTest, OwnProgressWindowLivesForItsRunAndTheCallersComesBack) {
  folder.write("in/a.txt", "content");
  run({folder / "a.kvz", folder / "in"});
  bool ownduringrun = false;
  // The script looks at the windows while the overwrite question is open, that is in the middle of
  // the run, and then answers it with 922.
  hook.script = {answer::inspect([&](QWidget*) {
                   const ProgressDialog* shown = session.g_progressDialog;
                   ownduringrun = session.g_ownProgressDialog == 1 && shown != &window && shown != nullptr &&
                                  shown->GetDlgItemText(917).empty();
                 }),
                 answer::click(922)};
  window.SetDlgItemText(917, "");
  // The first word is the program's place and is not echoed, whatever it holds.
  EXPECT_EQ(session.RunArchiver({"", "-dcm", "-d", folder / "a.kvz"}), "Decompress Completed\r\n");
  EXPECT_TRUE(ownduringrun) << "the run's own window, without the echo, while the question is asked";
  EXPECT_EQ(session.g_ownProgressDialog, 0);
  EXPECT_EQ(session.g_progressDialog, &window);
  // After the run, the session's progress window is the caller's again, and the echo is written
  // there.
  EXPECT_EQ(window.GetDlgItemText(917), "-dcm -d " + folder / "a.kvz" + " ") << "the caller's window has the echo";
}

TEST_F(ArchiverTest, ASecondRunDoesNotStartWhileOneIsInProgress) {
  folder.write("in/a.txt", "content");
  // The guard holds the session's single run slot for the rest of the test.
  RunGuard first(session);
  ASSERT_TRUE(first.started());
  // The refused run answers with an empty text and writes no archive.
  EXPECT_EQ(run({folder / "a.kvz", folder / "in"}), "");
  EXPECT_FALSE(std::filesystem::exists(folder / "a.kvz"));
  EXPECT_TRUE(session.RunInProgress());
}

}  // namespace
