// Bit strings of the block coder, most significant bit first: the code of one
// block while it is built (codebits), the packed output with its content key
// (bitoutput) and the bit input of the decoder (bitinput).
#pragma once

#include <cassert>
#include <cstdint>
#include <cstdio>

// The code of one block. The longest is 565 bits with its header; 640 give room.
class codebits {
 public:
  static constexpr std::uint32_t capacity = 640;

  void clear() {
    for (std::uint64_t& word : words_) word = 0;
    length_ = 0;
  }
  // Appends the low n bits of value (n <= 32), most significant first.
  void put(std::uint32_t value, std::uint32_t n) {
    assert(n <= 32 && length_ + n <= capacity);
    if (n == 0) return;
    std::uint64_t bits = value & lowmask(n);
    std::uint32_t word = length_ >> 6, offset = length_ & 63;
    if (offset + n <= 64) {
      words_[word] |= bits << (64 - offset - n);
    } else {
      std::uint32_t spill = offset + n - 64;
      words_[word] |= bits >> spill;
      words_[word + 1] |= bits << (64 - spill);
    }
    length_ += n;
  }
  void putbit(std::uint32_t bit) { put(bit, 1); }
  std::uint32_t bit(std::uint32_t index) const {
    return static_cast<std::uint32_t>(words_[index >> 6] >> (63 - (index & 63))) & 1;
  }
  std::uint32_t length() const { return length_; }
  // The bits as 64-bit words, bit 0 the most significant bit of word 0.
  const std::uint64_t* words() const { return words_; }

  static constexpr std::uint64_t lowmask(std::uint32_t n) {
    return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
  }

 private:
  std::uint64_t words_[capacity / 64 + 1] = {};
  std::uint32_t length_ = 0;
};

// Packs bits into bytes, XORs each finished byte with the content key and
// writes them to a stream through a buffer of its own.
class bitoutput {
 public:
  void start(std::FILE* file, bool protect, std::uint8_t key);

  void put(std::uint32_t value, std::uint32_t n) {  // n <= 32
    container_ = (container_ << n) | (value & codebits::lowmask(n));
    count_ += n;
    if (count_ >= 32) {
      count_ -= 32;
      store32(static_cast<std::uint32_t>(container_ >> count_));
    }
  }
  // Sends the first n bits of code.
  void put(const codebits& code, std::uint32_t n);

  // Finished bytes so far, the ones still buffered included.
  std::uint32_t bytes() const { return written_ + used_ + count_ / 8; }
  // Sends the last, partly filled byte: the positions not filled keep the bits
  // of the previous byte sent (before the key), which the reader never reads.
  // Then everything goes to the stream. Returns false when a write failed.
  bool finish();

 private:
  static constexpr std::uint32_t buffersize = 65536;
  void store32(std::uint32_t word);
  void storebyte(std::uint8_t byte);
  void drain();

  std::FILE* file_ = nullptr;
  std::uint64_t container_ = 0;
  std::uint32_t count_ = 0;  // bits in container_ not yet stored, < 32
  std::uint32_t key32_ = 0;
  std::uint32_t written_ = 0;  // bytes handed to the stream
  std::uint32_t used_ = 0;     // bytes in buffer_
  bool failed_ = false;
  // Kept from one file to the next, as the padding bits of a file whose
  // stream is shorter than a byte come from the previous file.
  std::uint8_t previousbyte_ = 0;
  std::uint8_t buffer_[buffersize];
};

// Reads bits from a stream, most significant first, XORing each byte with
// the content key. A byte is taken only when its first bit is needed, so the
// stream stands just after the last byte used. Past the end it yields zeros
// and remembers that the stream ran out.
class bitinput {
 public:
  void start(std::FILE* file, bool protect, std::uint8_t key) {
    file_ = file;
    key_ = protect ? key : 0;
    container_ = 0;
    count_ = 0;
    ranout_ = false;
  }
  std::uint32_t get(std::uint32_t n) {  // n <= 32
    while (count_ < n) {
      container_ = (container_ << 8) | nextbyte();
      count_ += 8;
    }
    count_ -= n;
    return static_cast<std::uint32_t>((container_ >> count_) & codebits::lowmask(n));
  }
  std::uint32_t getbit() { return get(1); }
  bool ranout() const { return ranout_; }

 private:
  std::uint32_t nextbyte() {
    int c = getc_unlocked(file_);
    if (c == EOF) {
      ranout_ = true;
      return 0;
    }
    return static_cast<std::uint32_t>(c) ^ key_;
  }

  std::FILE* file_ = nullptr;
  std::uint64_t container_ = 0;
  std::uint32_t count_ = 0;
  std::uint32_t key_ = 0;
  bool ranout_ = false;
};
