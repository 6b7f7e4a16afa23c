// Passphrase sums, check bytes, keys and the per-file check.
#include <gtest/gtest.h>

#include "archive/passphrase.h"
#include "containertesting.h"

namespace {

// Builds the passphrase bytes through setpassphrase, so each test works from the form
// archivesettings keeps.
passphrasebytes phrase(std::string_view text) {
  archivesettings options;
  setpassphrase(options, text);
  return options.passphrase;
}

class Passphrase : public containertest {};

TEST_F(Passphrase, SumTakesCharactersAsSigned) {
  EXPECT_EQ(passphrasesum(phrase("abc")), 'a' + 'b' + 'c');
  // '\x9C' is 156 as an unsigned byte but -100 as a signed char, so two of them sum to -200.
  // Likewise '\xFF' alone gives -1.
  EXPECT_EQ(passphrasesum(phrase("\x9C\x9C")), -200);
  EXPECT_EQ(passphrasesum(phrase("")), 0);
  EXPECT_EQ(passphrasesum(phrase("\xFF")), -1);
}

TEST_F(Passphrase, CheckBytesTruncateTowardZero) {
  // S = -200: S / 256 is 0, so checkhigh is 0, not the 255 of an arithmetic shift.
  passrecordbytes record = makepassrecord(phrase("\x9C\x9C"), 10);
  EXPECT_EQ(record[10], 0);
  // The low check byte is the sum's low byte: -200 & 255 = 56 = 0x38.
  EXPECT_EQ(record[11], 0x38);

  // S = 'a' * 12 = 1164 = 4 * 256 + 140.
  record = makepassrecord(phrase("aaaaaaaaaaaa"), 10);
  EXPECT_EQ(record[10], 4);
  EXPECT_EQ(record[11], 140);

  // S = -300: -300 / 256 is -1.
  record = makepassrecord(phrase("\x9C\x9C\x9C"), 10);
  // -300 / 256 truncates to -1, whose byte is 0xFF. The low byte is -300 & 255 = 212.
  EXPECT_EQ(record[10], 0xFF);
  EXPECT_EQ(record[11], static_cast<std::uint8_t>(-300 & 255));
}

TEST_F(Passphrase, RecordIsFixedPerFileSize) {
  passphrasebytes key = phrase("secret");
  EXPECT_EQ(makepassrecord(key, 5), makepassrecord(key, 5));
  passrecordbytes five = makepassrecord(key, 5);
  passrecordbytes six = makepassrecord(key, 6);
  // Only the first ten bytes are compared, because they change with the size argument. Bytes 10
  // and 11 are the check bytes taken from the sum.
  EXPECT_NE(std::vector<std::uint8_t>(five.begin(), five.begin() + 10),
            std::vector<std::uint8_t>(six.begin(), six.begin() + 10));
  // The generator's bytes are part of what makes an archive reproducible.
  const passrecordbytes known{190, 243, 251, 225, 49, 206, 85, 143, 233, 119, 2, 134};
  EXPECT_EQ(five, known);
}

TEST_F(Passphrase, KeysAreLowBytesOfTheSums) {
  passphrasebytes key = phrase("secret");
  std::uint32_t sum = 0;
  for (char c : std::string_view("secret")) sum += static_cast<unsigned char>(c);
  // The name key is the low byte of the unsigned sum of the characters.
  EXPECT_EQ(namekey(key), static_cast<std::uint8_t>(sum));
  passrecordbytes record{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 250};
  // The content key adds 66 and the record's last byte to that sum before the low byte is taken:
  // sum + 66 + 250 here.
  EXPECT_EQ(contentkey(key, record), static_cast<std::uint8_t>(sum + 66 + 250));
}

TEST_F(Passphrase, EqualSumsPassTheSameCheckAndGiveTheSameKeys) {
  passphrasebytes one = phrase("ad");
  passphrasebytes other = phrase("bc");
  passrecordbytes record = makepassrecord(one, 77);
  // 'a' + 'd' = 97 + 100 = 197 = 'b' + 'c', so "bc" passes a record made for "ad". "ae" sums to
  // 198 and fails.
  EXPECT_TRUE(passrecordmatches(other, record));
  EXPECT_EQ(namekey(one), namekey(other));
  EXPECT_EQ(contentkey(one, record), contentkey(other, record));
  EXPECT_FALSE(passrecordmatches(phrase("ae"), record));
}

TEST_F(Passphrase, CheckAsksOnlyWhenNoPassphraseIsKnown) {
  currententry.filename = "a.bin";
  currententry.passrecord = makepassrecord(phrase("secret"), 9);

  recorder.passphrases.push_back("secret");
  // With no passphrase known, the host is asked once with the file name, and the answer is kept in
  // the options.
  EXPECT_TRUE(checkpassphrase(archiveoptions, currententry, recorder));
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.calls[0].operation, "passphrase");
  EXPECT_EQ(recorder.calls[0].texts[0], "a.bin");

  // Known now: used without asking, also for a file it does not open.
  currententry.passrecord = makepassrecord(phrase("other"), 9);
  // The kept passphrase is reused without a second question, even though it does not match this
  // record.
  EXPECT_FALSE(checkpassphrase(archiveoptions, currententry, recorder));
  EXPECT_EQ(recorder.calls.size(), 1u);
}

TEST_F(Passphrase, NoAnswerNeverMatches) {
  // A record whose check bytes are those of an empty sum.
  currententry.passrecord = passrecordbytes{};
  EXPECT_FALSE(checkpassphrase(archiveoptions, currententry, recorder));
  EXPECT_EQ(recorder.calls.size(), 1u);
}

TEST_F(Passphrase, LongAnswerIsCutToTwelve) {
  recorder.passphrases.push_back("0123456789abcdef");
  currententry.passrecord = makepassrecord(phrase("0123456789ab"), 1);
  // The 16-character answer is cut to its first 12 characters before it is checked and kept.
  EXPECT_TRUE(checkpassphrase(archiveoptions, currententry, recorder));
  EXPECT_EQ(passphrasetext(archiveoptions.passphrase), "0123456789ab");
}

TEST_F(Passphrase, ScrambleOnlyUnderProtectNames) {
  // Under protectnames the byte is XORed with the key: 0x00 ^ 0x5A = 0x5A and 0x5A ^ 0x5A = 0. The
  // other protection modes return the byte unchanged.
  EXPECT_EQ(scramblebyte(0x00, protectnames, 0x5A), 0x5A);
  EXPECT_EQ(scramblebyte(0x5A, protectnames, 0x5A), 0x00);
  EXPECT_EQ(scramblebyte(0x12, protectfiles, 0x5A), 0x12);
  EXPECT_EQ(scramblebyte(0x12, protectnone, 0x5A), 0x12);
}

}  // namespace
