// Helpers for the runs model's tests: a compressor standing on one block
// (with the input that follows it), bit strings written by hand, and method
// tables in which only the runs model codes.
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

// A compressor whose current block is `block`, its input standing on
// `following`, as the driver leaves them when it costs a block.
class blockcoder {
 public:
  explicit blockcoder(const bytes& block, const bytes& following = {}, codingflags flags = c1,
                      std::uint32_t blocknumber = 1, std::uint32_t packsize = 0)
      : following_(following), input_(following_) {
    coder.values.packsize = packsize;
    coder.input.start(input_);
    coder.textmode = flags.textmode;
    coder.streammode = flags.streammode;
    coder.noprobability = flags.noprobability;
    coder.blocknumber = blocknumber;
    coder.bytesin = 64 * blocknumber;
    std::copy(block.begin(), block.end(), coder.block);
    for (std::uint8_t byte : coder.block) coder.present[byte >> 3] |= static_cast<std::uint8_t>(0x80 >> (byte & 7));
  }
  blockcoder(const blockcoder&) = delete;
  blockcoder& operator=(const blockcoder&) = delete;

  std::uint32_t cost() {
    coder.readahead = 0;
    return coder.runsmodel(methodmode::cost);
  }
  // Mode 1 after mode 0; its length must be the cost.
  std::string code() {
    std::uint32_t costed = cost();
    coder.scratchbits.clear();
    std::uint32_t length = coder.runsmodel(methodmode::code);
    EXPECT_EQ(length, costed);
    EXPECT_EQ(coder.scratchbits.length(), length);
    return bitsof(coder.scratchbits);
  }
  std::uint64_t inputposition() const { return coder.input.position(); }

  kavrel coder;

 private:
  bytes following_;
  memorysource input_;
};

inline const kavrelmethods runsonly = [] {
  kavrelmethods methods = testmethods::nomethods;
  methods.runsmodel = kavrelproductmethods.runsmodel;
  return methods;
}();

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
