// The external XML header: "-h1" with its data file, "-xmlon" alone, and
// the "-de" road that reads them back.
#include <gtest/gtest.h>

#include "console/kavrelcrun.h"
#include "support/tempfolder.h"
#include "console/treecompare.h"

namespace fs = std::filesystem;

// Each of "-nc" and "-c1" creates x.ba with its header x.ba.xml, then restores from copies in out,
// so every pass checks escaping of &, < and >, the unchanged bytes of the UTF-8 names, backslashed
// folder paths with "\r\n" line ends, and that the restored tree equals the source.
TEST(ExternalHeader, ExternalHeaderRoundTripKeepsUtf8Names) {
  tempfolder folder;
  folder.write("data/a.txt", "hello\r\n");
  folder.write("data/sub/b&c <d>.bin", std::string(5000, 'b'));
  // Once both became "caf$$.txt", and one was lost.
  folder.write("data/caf\xc3\xa9.txt", "utf-8 e acute");
  folder.write("data/caf\xc3\xa8.txt", "utf-8 e grave");
  folder.write("data/\xc3\xbc/x.txt", "in a folder of UTF-8");
  // Same bytes as a.txt, so the tree comparison also covers a file whose content repeats
  // another's.
  folder.write("data/same.txt", "hello\r\n");
  for (const char* options : {"-nc", "-c1"}) {
    SCOPED_TRACE(options);
    kavrelcresult created = runkavrelc(folder.path(), {options, "-h1", "x.ba", "data"});
    ASSERT_EQ(created.status, 0) << created.output;
    ASSERT_TRUE(fs::exists(folder.path() / "x.ba"));
    std::string header = folder.read("x.ba.xml");
    EXPECT_NE(header.find("<Fn>b&amp;c &lt;d&gt;.bin</Fn>\r\n"), std::string::npos) << header;
    EXPECT_NE(header.find("<Fn>caf\xc3\xa9.txt</Fn>\r\n"), std::string::npos);
    EXPECT_NE(header.find("<Rp>\\data\\\xc3\xbc\\</Rp>\r\n"), std::string::npos);
    EXPECT_NE(header.find("<Rp>\\data\\sub\\</Rp>\r\n"), std::string::npos);

    // out is rebuilt because the loop's second pass would otherwise find the first pass's restored
    // files.
    fs::remove_all(folder.path() / "out");
    fs::create_directory(folder.path() / "out");
    fs::copy(folder.path() / "x.ba", folder.path() / "out" / "x.ba");
    fs::copy(folder.path() / "x.ba.xml", folder.path() / "out" / "x.ba.xml");
    // With only the header named, the run reads the data file beside it and restores data under
    // out, the header's folder, not under the working folder.
    kavrelcresult extracted = runkavrelc(folder.path(), {"-de", "out/x.ba.xml"});
    ASSERT_EQ(extracted.status, 0) << extracted.output;
    // The progress line gives the escaped name as the header holds it, then the plain name with
    // its size.
    EXPECT_NE(extracted.output.find("Processsing b&amp;c &lt;d&gt;.bin \nb&c <d>.bin   5000 bytes\n"),
              std::string::npos)
        << extracted.output;
    EXPECT_EQ(treeof(folder.path() / "out" / "data"), treeof(folder.path() / "data"));

    // The data file may be named apart from the header.
    fs::rename(folder.path() / "out" / "x.ba", folder.path() / "renamed.ba");
    // Emptying out/data makes the renamed run restore every file again, so the check below cannot
    // pass on the earlier restore.
    fs::remove_all(folder.path() / "out" / "data");
    kavrelcresult named = runkavrelc(folder.path(), {"-de", "out/x.ba.xml", "renamed.ba"});
    ASSERT_EQ(named.status, 0) << named.output;
    EXPECT_EQ(folder.read("out/data/sub/b&c <d>.bin"), std::string(5000, 'b'));
  }
}

TEST(ExternalHeader, XmlOnlyWritesTheHeaderAloneAndItCanBeListed) {
  tempfolder folder;
  folder.write("data/a.txt", "aaaa");
  folder.write("data/b.txt", "aaaa");
  // "-xmlon" writes only.xml and nothing else: the output reports an archive of 0 bytes, never
  // shows "Indexing", and leaves neither the data file nor $atom.tmp behind.
  kavrelcresult created = runkavrelc(folder.path(), {"-xmlon", "only", "data"});
  ASSERT_EQ(created.status, 0) << created.output;
  EXPECT_NE(created.output.find("Archive Size 0.00 mb (0 bytes)"), std::string::npos) << created.output;
  EXPECT_EQ(created.output.find("Indexing"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder.path() / "only"));
  EXPECT_FALSE(fs::exists(folder.path() / "$atom.tmp"));
  std::string header = folder.read("only.xml");
  EXPECT_NE(header.find("<Cs>0</Cs>\r\n"), std::string::npos);
  EXPECT_NE(header.find("<Pe>0</Pe>\r\n"), std::string::npos);
  EXPECT_NE(header.find("<Ct>-1</Ct>\r\n"), std::string::npos);
  EXPECT_EQ(header.find("<FP>1"), std::string::npos);

  // With "-v" the header alone is listed in detail: both files, b.txt under \data\, and an
  // identity of -1.
  kavrelcresult listed = runkavrelc(folder.path(), {"-v", "-de", "only.xml"});
  ASSERT_EQ(listed.status, 0) << listed.output;
  EXPECT_NE(listed.output.find("Files                   :\t2\n"), std::string::npos) << listed.output;
  EXPECT_NE(listed.output.find("Filename        : b.txt\nPath            : \\data\\\n"), std::string::npos);
  EXPECT_NE(listed.output.find("Identity        : -1\n"), std::string::npos);

  // Extracting needs the data file, which "-xmlon" never writes.
  kavrelcresult extracted = runkavrelc(folder.path(), {"-de", "only.xml", "only"});
  EXPECT_EQ(extracted.status, 1);
  EXPECT_EQ(extracted.output, "Unable to open only\r\n");
}

// "-h1" names the data file; "-xmlon" writes none, so the header stands
// alone beside where the data file would be.
TEST(ExternalHeader, XmlOnlyWithAnExternalHeaderWritesTheHeaderAlone) {
  tempfolder folder;
  folder.write("notes/a.txt", "aaaa");
  // Both orders of the two options must give the same result; the header is removed first so the
  // second pass cannot pass on the first pass's file.
  for (const std::vector<std::string>& words : {std::vector<std::string>{"-h1", "-xmlon"}, {"-xmlon", "-h1"}}) {
    SCOPED_TRACE(words[0]);
    fs::remove(folder.path() / "hx.ba.xml");
    std::vector<std::string> arguments = words;
    arguments.insert(arguments.end(), {"hx.ba", "notes"});
    kavrelcresult created = runkavrelc(folder.path(), arguments);
    ASSERT_EQ(created.status, 0) << created.output;
    EXPECT_NE(created.output.find("\n\nArchive: hx.ba\nFiles :     1"), std::string::npos) << created.output;
    EXPECT_NE(created.output.find("Archive Size 0.00 mb (0 bytes)"), std::string::npos) << created.output;
    EXPECT_FALSE(fs::exists(folder.path() / "hx.ba"));
    EXPECT_NE(folder.read("hx.ba.xml").find("<Fn>a.txt</Fn>\r\n"), std::string::npos);
  }
  // An existing folder named as the archive: its header is named .ba.xml.
  kavrelcresult existing = runkavrelc(folder.path(), {"-h1", "-xmlon", "notes"});
  ASSERT_EQ(existing.status, 0) << existing.output;
  EXPECT_TRUE(fs::exists(folder.path() / "notes.ba.xml"));
  EXPECT_FALSE(fs::exists(folder.path() / "notes.ba"));
}

TEST(ExternalHeader, DamagedHeaderIsRefused) {
  tempfolder folder;
  // A well-formed XML declaration followed by lines that are not the expected fields; the empty
  // bad.ba keeps a data file present, so the refusal comes from the header.
  folder.write("bad.ba.xml", "<?xml version=\"1.0\"?>\r\nx\r\ny\r\nz\r\n<ARMB>\r\n");
  folder.write("bad.ba", "");
  kavrelcresult result = runkavrelc(folder.path(), {"-de", "bad.ba.xml"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "Invalid Archive XML Header Format \n");
}
