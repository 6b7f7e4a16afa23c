// Codings share nothing: a file's packed bytes depend on the file and its
// settings alone, whatever a compressor or decompressor coded before, and
// codings on two threads at once give what they give one after the other.
#include <gtest/gtest.h>

#include <thread>

#include "codertesting.h"
#include "support/generateddata.h"
#include "support/silentcodinghost.h"

namespace {

constexpr codingflags d1{true, false, false};
const codingflags flagsets[] = {noflags, d1, c1, m1, c1m1};

// The sample files cut short, the short ones whole: a text-coded file of a
// few bytes is the one whose code could see what a coding before it left.
std::vector<generated::namedfile> shortfiles() {
  std::vector<generated::namedfile> files = generated::samplefiles();
  for (generated::namedfile& file : files)
    if (file.content.size() > 3000) file.content.resize(3000);
  files.push_back({"shorttext", generated::prose(100, 10)});
  return files;
}

TEST(Independence, FileCodedAfterAnyOtherGivesItsFreshBytes) {
  const std::vector<generated::namedfile> files = shortfiles();
  silentcodinghost quiet;
  for (codingflags flags : flagsets) {
    std::vector<bytes> fresh;
    for (const generated::namedfile& file : files) fresh.push_back(compressed(file.content, flags, {}, nullptr, nullptr, &quiet));
    for (const generated::namedfile& before : files) {
      kavrel compressor;
      dekavrel decompressor;
      compressed(before.content, flags, {}, &compressor, nullptr, &quiet);
      decompressed(fresh[&before - files.data()], flags, static_cast<std::uint32_t>(before.content.size()), {},
                   &decompressor, nullptr, &quiet);
      for (std::size_t k = 0; k < files.size(); ++k) {
        const std::string what = files[k].name + " after " + before.name + " " + flagsname(flags);
        EXPECT_EQ(compressed(files[k].content, flags, {}, &compressor, nullptr, &quiet), fresh[k]) << what;
        decoded back = decompressed(fresh[k], flags, static_cast<std::uint32_t>(files[k].content.size()), {},
                                    &decompressor, nullptr, &quiet);
        EXPECT_EQ(back.result, status::ok) << what;
        EXPECT_TRUE(back.data == files[k].content) << what;
      }
    }
  }
}

// Each thread codes its file in every flag set with a compressor and host of
// its own, then decodes it; both do so at the same time.
TEST(Independence, TwoThreadsCodeAsOneAfterTheOther) {
  const bytes files[] = {generated::prose(60000, 21), generated::binarymix(60000, 22)};
  const packsettings keyed{.protect = true, .key = 0x3C};
  auto codeall = [&keyed](const bytes& data, std::vector<bytes>& streams, std::vector<bytes>& restored) {
    silentcodinghost quiet;
    kavrel compressor;
    dekavrel decompressor;
    for (codingflags flags : flagsets) {
      streams.push_back(compressed(data, flags, keyed, &compressor, nullptr, &quiet));
      restored.push_back(decompressed(streams.back(), flags, static_cast<std::uint32_t>(data.size()), keyed,
                                      &decompressor, nullptr, &quiet)
                             .data);
    }
  };
  std::vector<bytes> alone[2], alonerestored[2];
  for (int k = 0; k < 2; ++k) codeall(files[k], alone[k], alonerestored[k]);

  std::vector<bytes> together[2], togetherrestored[2];
  std::thread first(codeall, std::cref(files[0]), std::ref(together[0]), std::ref(togetherrestored[0]));
  std::thread second(codeall, std::cref(files[1]), std::ref(together[1]), std::ref(togetherrestored[1]));
  first.join();
  second.join();
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(together[k], alone[k]) << k;
    for (const bytes& data : togetherrestored[k]) EXPECT_TRUE(data == files[k]) << k;
  }
}

}  // namespace
