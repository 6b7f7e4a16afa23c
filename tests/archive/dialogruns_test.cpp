// What the roads offer the dialog program beyond kavrelc's runs: scrambled
// entry records on request, a folder of the caller's to extract into, and
// one listed entry restored on its own with every check of the roads.
#include "archive/createroad.h"
#include "archive/extraction.h"
#include "archive/passphrase.h"
#include "containertesting.h"
#include "support/storedarchive.h"

namespace {

// Builds on containertest with helpers that lay out input files, build an archive through the
// create road, list it back through the reader, and collect what is on disk. Each test then checks
// exactly which files a dialog-side run leaves behind.
class DialogRuns : public containertest {
 protected:
  // Writes a file below the folder, making its folders.
  void put(const std::string& name, const std::string& content) {
    // writefile opens the file with fopen, which makes no folders, so a name such as
    // "in/sub/b.txt" would fail its ASSERT without this step.
    std::filesystem::create_directories((folder / name).parent_path());
    writefile(name, content);
  }
  std::string content(const std::string& name) const {
    // A missing file reads as no bytes, so its content compares equal to the empty string.
    bytes read = readfile(name);
    return std::string(read.begin(), read.end());
  }
  // Makes arc.kvz of in/a.txt, in/sub/b.txt (compressed) and returns its
  // entries as a listing gives them.
  std::vector<fileentry> makearchive(const archivesettings& options = {}) {
    put("in/a.txt", std::string(3000, 'a'));
    put("in/sub/b.txt", std::string(2000, 'b'));
    // The archive path comes first and the whole "in" folder follows, so the stored paths start at
    // in, as the listing's "\in\sub\" shows.
    const std::string arguments[] = {at("arc.kvz"), at("in")};
    EXPECT_EQ(createrun(recorder, options).run(arguments), status::ok);
    // The inputs are deleted, so any file later found under in/ can only have come from an
    // extraction.
    std::filesystem::remove_all(folder / "in");
    return listing("arc.kvz");
  }
  std::vector<fileentry> listing(const std::string& archive) {
    bytes content = readfile(archive);
    memorysource source(content);
    readfromfile reader(source, content.size());
    archiveheader header;
    EXPECT_EQ(reader.readheader(header, recorder), status::ok);
    // One record is read for each file the header counts, in archive order, each with its
    // filepointer, as an extractlisted call expects.
    std::vector<fileentry> entries(header.files);
    for (fileentry& entry : entries) EXPECT_EQ(reader.readentry(entry, recorder), status::ok);
    return entries;
  }
  // Every file below the folder, by its path from it.
  std::vector<std::string> files() const {
    std::vector<std::string> found;
    // Only regular files are kept, so folders a run creates but leaves empty do not show.
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder))
      if (item.is_regular_file()) found.push_back(std::filesystem::relative(item.path(), folder).string());
    // Sorting makes the comparison independent of the directory walk's order.
    std::sort(found.begin(), found.end());
    return found;
  }
};

TEST_F(DialogRuns, NamesScrambledOnRequestWhileEachEntryKeepsItsOwnProtection) {
  put("a.txt", std::string(3000, 'a'));
  const std::string arguments[] = {at("arc.kvz"), at("a.txt")};
  struct Case {
    bool protect, scramble;
    std::uint8_t protection;
  };
  // Protection together with scrambling stores protectnames, protection alone stores protectfiles,
  // and scrambling without a passphrase stores protectnone.
  for (Case c : {Case{true, true, protectnames}, Case{true, false, protectfiles}, Case{false, true, protectnone}}) {
    SCOPED_TRACE(std::to_string(c.protect) + " " + std::to_string(c.scramble));
    // Each case writes a fresh archive rather than adding to the one the previous case made.
    std::filesystem::remove(folder / "arc.kvz");
    archivesettings options;
    if (c.protect) {
      ASSERT_TRUE(applyoptionword(*matchoptionword("-p:opensesame"), options));
    }
    createrun run(recorder, options);
    run.scramblenames = c.scramble;
    ASSERT_EQ(run.run(arguments), status::ok);
    // The byte at offset 25 of the archive holds the protection that the run chose.
    EXPECT_EQ(readfile("arc.kvz").at(25), c.protection);
    // An entry's own protection follows the passphrase only: protectfiles whenever one was given,
    // whatever scramblenames says.
    EXPECT_EQ(run.filetable[0].protection, c.protect ? protectfiles : protectnone);
  }

  // The scrambled records read back with the passphrase asked once for the
  // names, which then opens the file as well.
  std::filesystem::remove(folder / "arc.kvz");
  archivesettings options;
  ASSERT_TRUE(applyoptionword(*matchoptionword("-p:opensesame"), options));
  createrun run(recorder, options);
  run.scramblenames = true;
  ASSERT_EQ(run.run(arguments), status::ok);
  // With the input gone, the file found afterwards must be the extracted one.
  std::filesystem::remove(folder / "a.txt");
  archivesettings later;
  // Only one answer is queued, and it is used up, so the passphrase asked for the names must also
  // serve for the data.
  recorder.passphrases = {"opensesame"};
  ASSERT_EQ(extractrun(recorder, later).extractarchive(at("arc.kvz")), status::ok);
  EXPECT_EQ(content("a.txt"), std::string(3000, 'a'));
  EXPECT_TRUE(recorder.passphrases.empty());
}

TEST_F(DialogRuns, RoadsExtractBelowTheCallersFolderMadeWhenMissing) {
  makearchive();
  archivesettings options;
  extractrun run(recorder, options);
  // Neither out nor out/new exists yet, so the run creates both levels.
  run.basefolder = at("out/new");
  ASSERT_EQ(run.extractarchive(at("arc.kvz")), status::ok);
  EXPECT_EQ(files(), (std::vector<std::string>{"arc.kvz", "out/new/in/a.txt", "out/new/in/sub/b.txt"}));

  // A listing writes nothing, anywhere.
  options.viewonly = 1;
  extractrun listing(recorder, options);
  listing.basefolder = at("elsewhere");
  ASSERT_EQ(listing.extractarchive(at("arc.kvz")), status::ok);
  EXPECT_FALSE(exists("elsewhere"));

  // A file where the folder should be.
  put("blocked", "a file");
  options.viewonly = 0;
  extractrun blocked(recorder, options);
  blocked.basefolder = at("blocked/out");
  EXPECT_EQ(blocked.extractarchive(at("arc.kvz")), status::writefailed);
  EXPECT_EQ(content("blocked"), "a file");
  // The recorder is shared by the whole test, so this count also proves the earlier runs sent no
  // message at all.
  EXPECT_EQ(std::count_if(recorder.calls.begin(), recorder.calls.end(),
                          [](const auto& call) { return call.operation == "message"; }),
            1)
      << "said once, not once per entry";
}

TEST_F(DialogRuns, ListedEntryGoesBelowTheBaseFolderOrUnderItsOwnName) {
  std::vector<fileentry> entries = makearchive();
  ASSERT_EQ(entries.size(), 2u);
  ASSERT_EQ(entries[1].path, "\\in\\sub\\");
  archivesettings options;
  extractrun run(recorder, options);
  // Without a base folder, the stored path "\in\sub\" is placed beside the archive.
  EXPECT_EQ(run.extractlisted(entries[1], at("arc.kvz")), status::ok);
  EXPECT_EQ(content("in/sub/b.txt"), std::string(2000, 'b')) << "the archive's folder when none is given";

  run.basefolder = at("out");
  EXPECT_EQ(run.extractlisted(entries[1], at("arc.kvz")), status::ok);
  EXPECT_EQ(content("out/in/sub/b.txt"), std::string(2000, 'b'));

  put("out/run.txt", "an earlier one");
  // An own name puts the file straight into the base folder under that name, leaving out the
  // stored path.
  EXPECT_EQ(run.extractlisted(entries[1], at("arc.kvz"), "run.txt"), status::ok);
  EXPECT_EQ(content("out/run.txt"), std::string(2000, 'b')) << "replaced without a question";
  EXPECT_EQ(std::count_if(recorder.calls.begin(), recorder.calls.end(),
                          [](const auto& call) { return call.operation == "overwrite"; }),
            0);
  // Only the listed entry was restored; a.txt never appears.
  EXPECT_EQ(files(), (std::vector<std::string>{"arc.kvz", "in/sub/b.txt", "out/in/sub/b.txt", "out/run.txt"}));
}

TEST_F(DialogRuns, ListedEntryOverAnExistingFileFollowsTheAnswerState) {
  std::vector<fileentry> entries = makearchive();
  struct Case {
    overwriteanswer state;
    std::deque<overwriteanswer> answers;
    bool replaced;
    overwriteanswer after;
  };
  using enum overwriteanswer;
  // Yes and No ask the host, and its answer becomes the new state, while YestoAll and NotoAll
  // decide without asking.
  const Case cases[] = {
      {Yes, {No}, false, No},
      {No, {YestoAll}, true, YestoAll},
      {YestoAll, {}, true, YestoAll},
      {NotoAll, {}, false, NotoAll},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    // Rewritten for each case, because a case that replaces the file leaves the archive's content
    // in its place.
    put("in/a.txt", "mine");
    recorder.overwriteanswers = c.answers;
    archivesettings options;
    extractrun run(recorder, options);
    run.overwritestate = c.state;
    EXPECT_EQ(run.extractlisted(entries[0], at("arc.kvz")), status::ok);
    EXPECT_EQ(content("in/a.txt"), c.replaced ? std::string(3000, 'a') : "mine");
    EXPECT_EQ(run.overwritestate, c.after);
    EXPECT_TRUE(recorder.overwriteanswers.empty()) << "asked exactly when the state says";
  }
}

TEST_F(DialogRuns, ListedEntryIsRefusedWhereTheRoadWouldRefuseIt) {
  std::filesystem::create_directories(folder / "target");
  ASSERT_TRUE(writestoredarchive(at("target"), "arc.kvz",
                                 {{"\\..\\", "evil.txt", "climbs"}, {"\\", "..\\evil.txt", "climbs"},
                                  {"\\", "good.txt", "stays"}}));
  std::vector<fileentry> entries = listing("target/arc.kvz");
  ASSERT_EQ(entries.size(), 3u);
  archivesettings options;
  extractrun run(recorder, options);
  // A substituted name does not rescue an entry whose stored path or name climbs out of the
  // target.
  for (const std::string& ownname : {std::string(), std::string("$$$$temp.txt")}) {
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(entries[k].path + entries[k].filename + " as " + ownname);
      EXPECT_EQ(run.extractlisted(entries[k], at("target/arc.kvz"), ownname), status::unsafeentry);
    }
  }
  // Four refusals come from two unsafe entries, each tried with and without an own name.
  EXPECT_EQ(recorder.failures(status::unsafeentry), 4);
  // Own names that climb or reach into a subfolder are refused even for a safe entry.
  EXPECT_EQ(run.extractlisted(entries[2], at("target/arc.kvz"), "../evil.txt"), status::unsafeentry);
  EXPECT_EQ(run.extractlisted(entries[2], at("target/arc.kvz"), "sub/evil.txt"), status::unsafeentry);
  EXPECT_EQ(run.extractlisted(entries[2], at("target/arc.kvz")), status::ok);
  // Only good.txt lands, beside the archive, because no base folder is set.
  EXPECT_EQ(files(), (std::vector<std::string>{"target/arc.kvz", "target/good.txt"}));
}

TEST_F(DialogRuns, ListedEntryWithAWrongPassphraseOrMissingDataLeavesNothing) {
  archivesettings protecting;
  ASSERT_TRUE(applyoptionword(*matchoptionword("-p:opensesame"), protecting));
  std::vector<fileentry> entries = makearchive(protecting);

  archivesettings options;
  // The host's only answer is wrong, so the protected entry cannot be opened.
  recorder.passphrases = {"wrong"};
  extractrun run(recorder, options);
  EXPECT_EQ(run.extractlisted(entries[0], at("arc.kvz")), status::wrongpassphrase);
  EXPECT_EQ(recorder.failures(status::wrongpassphrase), 1);
  EXPECT_EQ(files(), std::vector<std::string>{"arc.kvz"}) << "no target and no staging file";

  // The passphrase the run was given (or asked and kept) opens the entry.
  setpassphrase(options, "opensesame");
  EXPECT_EQ(run.extractlisted(entries[0], at("arc.kvz")), status::ok);
  EXPECT_EQ(content("in/a.txt"), std::string(3000, 'a'));

  // Data past the end of a file that has been cut short since the listing.
  std::filesystem::resize_file(folder / "arc.kvz", entries[1].filepointer + 20);
  EXPECT_EQ(run.extractlisted(entries[1], at("arc.kvz")), status::corruptdata);
  // Nothing partial of b.txt remains; the earlier a.txt is still the only restored file.
  EXPECT_EQ(files(), (std::vector<std::string>{"arc.kvz", "in/a.txt"}));

  // A missing archive gives readfailed, and the last host call is a message naming that archive's
  // path.
  EXPECT_EQ(run.extractlisted(entries[0], at("missing.kvz")), status::readfailed);
  ASSERT_FALSE(recorder.calls.empty());
  EXPECT_EQ(recorder.calls.back().operation, "message");
  EXPECT_EQ(recorder.calls.back().texts, std::vector<std::string>{at("missing.kvz")});
}

}  // namespace
