// Helpers for the runs model's tests: its compressor side standing on one
// block (with the input that follows it), bit strings written by hand, and a
// method set in which only the runs model codes.
#pragma once

#include <string>

#include "codertesting.h"
#include "testmethods.h"

namespace runstesting {

// Bits written by hand, as text of '0' and '1'.
struct bitstring {
  std::string text;
  bitstring& put(std::uint64_t value, int n) {
    for (int i = n - 1; i >= 0; --i) text += ((value >> i) & 1) ? '1' : '0';
    return *this;
  }
  bitstring& put(const std::string& bits) {
    for (char c : bits)
      if (c == '0' || c == '1') text += c;
    return *this;
  }
  bitstring& repeat(const std::string& bits, int times) {
    for (int i = 0; i < times; ++i) put(bits);
    return *this;
  }
};

inline std::string bitsof(const codebits& code) {
  std::string text;
  for (std::uint32_t i = 0; i < code.length(); ++i) text += code.bit(i) ? '1' : '0';
  return text;
}

// The runs model's compressor side standing on one block, with the input
// that follows it, as the driver hands them over when it costs a block.
class blockcoder {
 public:
  explicit blockcoder(const bytes& block, const bytes& following = {}, codingflags flags = c1,
                      std::uint32_t blocknumber = 1, std::uint32_t packsize = 0)
      : following_(following), input_(following_), reader_(input_) {
    current.noprobability = flags.noprobability;
    current.streammode = flags.streammode;
    current.blocknumber = blocknumber;
    std::copy(block.begin(), block.end(), current.block);
    current.markpresent();
    runs.startfile();
    // As the driver limits it: to the packed size, 64 bytes a block read so far.
    const std::uint32_t bytesin = 64 * blocknumber;
    limit_ = packsize != 0 ? packsize - bytesin : ~std::uint32_t{0} - bytesin;
  }
  blockcoder(const blockcoder&) = delete;
  blockcoder& operator=(const blockcoder&) = delete;

  std::uint32_t cost() {
    continuation = {&reader_, limit_, 0, false};
    return runs.cost(current, continuation);
  }
  // Mode 1 after mode 0; its length must be the cost.
  std::string code() {
    std::uint32_t costed = cost();
    codebits out;
    std::uint32_t length = runs.code(current, continuation.readahead, out);
    EXPECT_EQ(length, costed);
    EXPECT_EQ(out.length(), length);
    return bitsof(out);
  }
  std::uint64_t inputposition() const { return reader_.position(); }

  runsencoder runs;
  currentblock current;
  runcontinuation continuation;

 private:
  bytes following_;
  memorysource input_;
  sourcereader reader_;
  std::uint32_t limit_ = 0;
};

// Only the runs model codes.
class runsonlyset : public testmethods::nomethodset {
 public:
  void startfile() override { product.startfile(); }
  std::uint32_t runsmodel(methodmode mode, const currentblock& block, runcontinuation& continuation,
                          codebits& out) override {
    return product.runsmodel(mode, block, continuation, out);
  }
  std::uint32_t literalvariant() const override { return product.literalvariant(); }

  kavrelproductmethods product;
};
inline runsonlyset runsonly;

// Filler bytes that form no run, no set and no small value: 20 + 37i mod
// 200 for position i, all different, never one step apart.
inline std::uint8_t filler(std::uint32_t position) { return static_cast<std::uint8_t>(20 + position * 37 % 200); }
inline bytes fillerblock() {
  bytes block(64);
  for (std::uint32_t i = 0; i < 64; ++i) block[i] = filler(i);
  return block;
}

// The plain literal part of the given positions' bytes.
inline bitstring& putplain(bitstring& bits, const bytes& block, std::uint32_t from, std::uint32_t to) {
  bits.put("0");
  for (std::uint32_t i = from; i < to; ++i) bits.put(block[i], 8);
  return bits;
}

}  // namespace runstesting
