// The packed output: bits gathered into words, XORed with the content key
// and written through a buffer; a partly filled last byte is padded from the
// byte before.
#include "engine/bitstream.h"

void bitoutput::start(bytesink& sink, bool protect, std::uint8_t key) {
  sink_ = &sink;
  container_ = 0;
  count_ = 0;
  // The key is copied into all four bytes so that store32 can XOR a whole word at once; without
  // protection it is 0 and bytes pass unchanged.
  key32_ = protect ? 0x01010101u * key : 0;
  written_ = 0;
  used_ = 0;
  failed_ = false;
  previousbyte_ = 0;
}

void bitoutput::put(const codebits& code, std::uint32_t n) {
  const std::uint64_t* words = code.words();
  for (; n >= 64; n -= 64, ++words) {
    put(static_cast<std::uint32_t>(*words >> 32), 32);
    put(static_cast<std::uint32_t>(*words), 32);
  }
  if (n > 32) {
    put(static_cast<std::uint32_t>(*words >> 32), 32);
    // With n = 40, the first put sends the word's top 32 bits and this one sends bits 32..39,
    // shifted down by 24.
    put(static_cast<std::uint32_t>(*words >> (64 - n)), n - 32);
  } else if (n > 0) {
    put(static_cast<std::uint32_t>(*words >> (64 - n)), n);
  }
}

void bitoutput::store32(std::uint32_t word) {
  if (used_ > buffersize - 4) drain();
  // The low byte is the last one stored, kept before the key so that finish can pad from it.
  previousbyte_ = static_cast<std::uint8_t>(word);
  word ^= key32_;
  buffer_[used_] = static_cast<std::uint8_t>(word >> 24);
  buffer_[used_ + 1] = static_cast<std::uint8_t>(word >> 16);
  buffer_[used_ + 2] = static_cast<std::uint8_t>(word >> 8);
  buffer_[used_ + 3] = static_cast<std::uint8_t>(word);
  used_ += 4;
}

void bitoutput::storebyte(std::uint8_t byte) {
  if (used_ == buffersize) drain();
  previousbyte_ = byte;
  buffer_[used_++] = byte ^ static_cast<std::uint8_t>(key32_);
}

void bitoutput::drain() {
  // After a failed write nothing more reaches the sink, but written_ still counts the bytes.
  if (used_ > 0 && !failed_ && !sink_->write(buffer_, used_)) failed_ = true;
  written_ += used_;
  used_ = 0;
}

bool bitoutput::finish() {
  while (count_ >= 8) {
    count_ -= 8;
    storebyte(static_cast<std::uint8_t>(container_ >> count_));
  }
  if (count_ > 0) {
    std::uint32_t unfilled = 8 - count_;
    // With count_ = 3, the three pending bits move to the byte's top and the low five come from
    // previousbyte_.
    std::uint32_t fresh = static_cast<std::uint32_t>(container_ << unfilled) & 0xFF;
    storebyte(static_cast<std::uint8_t>(fresh | (previousbyte_ & ((1u << unfilled) - 1))));
    count_ = 0;
  }
  drain();
  return !failed_;
}
