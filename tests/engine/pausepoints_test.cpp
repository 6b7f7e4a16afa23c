// Every coder meets a pause point before it takes each further 64 KiB of
// its input, whatever it codes and however its progress is thinned out:
// the block coder in each of its modes and the text coder, encoding and
// decoding.
#include <gtest/gtest.h>

#include <algorithm>

#include "codertesting.h"
#include "support/generateddata.h"

namespace {

constexpr std::uint64_t pausestep = 65536;

// A source over memory that notes how far its reader has taken it.
class watchedsource final : public bytesource {
 public:
  explicit watchedsource(const bytes& data) : inner_(data) {}
  std::span<const std::uint8_t> peek() override { return inner_.peek(); }
  void skip(std::size_t count) override {
    inner_.skip(count);
    taken = std::max(taken, inner_.position());
  }
  std::uint64_t position() const override { return inner_.position(); }
  bool seek(std::uint64_t position) override { return inner_.seek(position); }
  bool failed() const override { return false; }

  std::uint64_t taken = 0;  // the furthest position the reader has moved past

 private:
  memorysource inner_;
};

// Notes the most input taken between two pause points.
class pausewatch final : public recordingcodinghost {
 public:
  explicit pausewatch(const watchedsource& source) : source_(source) {}
  void pausepoint() override {
    ++pauses;
    widest = std::max(widest, source_.taken - mark_);
    mark_ = source_.taken;
  }
  // The input taken after the last pause point counts too.
  std::uint64_t widestgap() const { return std::max(widest, source_.taken - mark_); }

  unsigned pauses = 0;
  std::uint64_t widest = 0;

 private:
  const watchedsource& source_;
  std::uint64_t mark_ = 0;
};

struct codercase {
  const char* name;
  codingflags flags;
  bool text;  // prose (which the text coder takes) or binary data
};
void PrintTo(const codercase& c, std::ostream* out) { *out << c.name; }

class PausePoints : public testing::TestWithParam<codercase> {};

TEST_P(PausePoints, ComeAtLeastEvery64KiBOfInputBothWays) {
  const codercase& c = GetParam();
  constexpr std::size_t size = 5 * pausestep + 1234;
  generated::bytes made = c.text ? generated::prose(size, 7) : generated::binarymix(size, 7);
  const bytes data(made.begin(), made.end());

  watchedsource plain(data);
  pausewatch encoding(plain);
  kavrel compressor;
  packvalues values;
  values.packsize = static_cast<std::uint32_t>(data.size());
  values.packwindow = 16384;
  bytes stream;
  memorysink packed(stream);
  ASSERT_EQ(compressor.init(plain, packed, c.flags, values, encoding), status::ok);
  ASSERT_EQ(compressor.compress(), status::ok);
  EXPECT_LE(encoding.widestgap(), pausestep);
  EXPECT_GE(encoding.pauses, data.size() / pausestep);

  watchedsource coded(stream);
  pausewatch decoding(coded);
  dekavrel decompressor;
  unpackvalues unpack{static_cast<std::uint32_t>(data.size()), false, 0};
  bytes restored;
  memorysink output(restored);
  decompressor.init(coded, output, c.flags, values.packwindow, unpack.unpacksize, unpack, decoding);
  ASSERT_EQ(decompressor.decompress(), status::ok);
  EXPECT_EQ(restored, data);
  EXPECT_LE(decoding.widestgap(), pausestep);
  EXPECT_GE(decoding.pauses, stream.size() / pausestep);
}

INSTANTIATE_TEST_SUITE_P(Coders, PausePoints,
                         testing::Values(codercase{"TextCoder", {true, false, false}, true},
                                         codercase{"TextCoderOfBinary", {true, false, false}, false},
                                         codercase{"BlockCoderWithWindow", noflags, false},
                                         codercase{"BlockCoderWithoutWindow", c1, false},
                                         codercase{"StreamMode", m1, false},
                                         codercase{"NormalCodingOfText", noflags, true}),
                         [](const testing::TestParamInfo<codercase>& info) { return info.param.name; });

}  // namespace
