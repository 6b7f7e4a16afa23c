// Bit strings of the block coder, most significant bit first: the code of one
// block while it is built (codebits), the packed output with its content key
// (bitoutput) and the bit input of the decoder (bitinput).
#pragma once

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "engine/bytestreams.h"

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
// writes them to a sink through a buffer of its own.
class bitoutput {
 public:
  // Starts a file's stream: nothing pending, no byte before the first.
  void start(bytesink& sink, bool protect, std::uint8_t key);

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
  // Then everything goes to the sink. Returns false when a write failed.
  bool finish();

 private:
  static constexpr std::uint32_t buffersize = codingbuffersize;
  void store32(std::uint32_t word);
  void storebyte(std::uint8_t byte);
  void drain();

  bytesink* sink_ = nullptr;
  std::uint64_t container_ = 0;
  std::uint32_t count_ = 0;  // bits in container_ not yet stored, < 32
  std::uint32_t key32_ = 0;
  std::uint32_t written_ = 0;  // bytes handed to the sink
  std::uint32_t used_ = 0;     // bytes in buffer_
  bool failed_ = false;
  std::uint8_t previousbyte_ = 0;
  std::uint8_t buffer_[buffersize];
};

// Reads bits from a source, most significant first, XORing each byte with
// the content key. Bits are taken a 64-bit word at a time while the reader
// has that many bytes at hand, a byte at a time near the end. Past the end
// it yields zeros and remembers that the stream ran out, but only once a
// bit beyond the end has been taken.
class bitinput {
 public:
  void start(sourcereader& reader, bool protect, std::uint8_t key) {
    reader_ = &reader;
    key64_ = protect ? 0x0101010101010101u * key : 0;
    container_ = 0;
    count_ = 0;
    padding_ = 0;
    ranout_ = false;
  }
  std::uint32_t get(std::uint32_t n) {  // n <= 32; 0 bits read as 0
    if (count_ < n) refill();
    // Two shifts, so that n = 0 shifts by 63 + 1 instead of a whole 64.
    std::uint32_t value = static_cast<std::uint32_t>((container_ >> 1) >> (63 - n));
    container_ <<= n;
    count_ -= n;
    if (count_ < padding_) {
      ranout_ = true;
      padding_ = count_;
    }
    return value;
  }
  std::uint32_t getbit() { return get(1); }
  // The next n bits (n <= 32) as get would return them, without taking
  // them: bits past the end read as 0 and do not count as taken.
  std::uint32_t peek(std::uint32_t n) {
    if (count_ < n) refill();
    return static_cast<std::uint32_t>((container_ >> 1) >> (63 - n));
  }
  bool ranout() const { return ranout_; }

 private:
  // Fills the container to at least 57 bits, the bits left-aligned.
  void refill() {
    std::uint32_t wanted = (64 - count_) / 8;
    if (reader_->athand() >= 8) {
      std::uint64_t word;
      std::memcpy(&word, reader_->data(), 8);
      if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
      // Only the wanted bytes: the bits below them must stay zero.
      std::uint32_t filled = count_ + 8 * wanted;
      std::uint64_t fresh = (word ^ key64_) >> count_;
      if (filled < 64) fresh &= ~(~std::uint64_t{0} >> filled);
      container_ |= fresh;
      reader_->advance(wanted);
      count_ = filled;
      return;
    }
    for (; wanted > 0; --wanted) {
      int byte = reader_->get();
      std::uint64_t value = 0;
      if (byte == sourcereader::endofinput)
        padding_ += 8;
      else
        value = (static_cast<std::uint64_t>(byte) ^ key64_) & 0xFF;
      container_ |= value << (56 - count_);
      count_ += 8;
    }
  }

  sourcereader* reader_ = nullptr;
  std::uint64_t container_ = 0;  // count_ bits, the next one the most significant; zeros below them
  std::uint32_t count_ = 0;
  std::uint32_t padding_ = 0;    // zero bits at the end of the container that follow the end of the input
  std::uint64_t key64_ = 0;
  bool ranout_ = false;
};
