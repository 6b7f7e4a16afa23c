// The match finder's index of the window's history by the 4 bytes that start
// at each position: per hash bucket its most recent position, a chain to the
// older ones, and how many positions of the bucket the window still holds.
// Positions are numbers that only grow within a file; the finder
// (matchesmodel.cpp) maps them to window positions and adds and drops them
// as the window moves.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

class quadindex {
 public:
  static constexpr std::uint32_t hashbits = 16;
  static constexpr std::uint32_t buckets = 1u << hashbits;
  static constexpr std::uint32_t none = ~0u;

  static std::uint32_t bucketof(const std::uint8_t* bytes) {
    std::uint32_t key;
    std::memcpy(&key, bytes, 4);
    return (key * 2654435761u) >> (32 - hashbits);
  }

  // Empties the index for a new file whose window holds `window` positions
  // (plus a block in hand). Returns false, leaving it unusable, when memory
  // is short.
  bool start(std::uint32_t window) {
    const std::uint32_t size = std::bit_ceil(window + 128);
    if (!heads_) heads_.reset(new (std::nothrow) std::uint32_t[buckets]);
    if (!counts_) counts_.reset(new (std::nothrow) std::uint32_t[buckets]);
    if (size != size_ || !chain_ || !bucketofposition_) {
      chain_.reset(new (std::nothrow) std::uint32_t[size]);
      bucketofposition_.reset(new (std::nothrow) std::uint16_t[size]);
      size_ = size;
    }
    if (!heads_ || !counts_ || !chain_ || !bucketofposition_) {
      heads_.reset();
      counts_.reset();
      chain_.reset();
      bucketofposition_.reset();
      size_ = 0;
      return false;
    }
    std::fill(heads_.get(), heads_.get() + buckets, none);
    std::fill(counts_.get(), counts_.get() + buckets, 0u);
    added = dropped = 0;
    return true;
  }
  bool ready() const { return size_ != 0; }

  // Positions are added in increasing order and dropped in the same order;
  // at most `window` + 128 of them are held at a time.
  void add(std::uint32_t position, std::uint32_t bucket) {
    chain_[position & (size_ - 1)] = heads_[bucket];
    bucketofposition_[position & (size_ - 1)] = static_cast<std::uint16_t>(bucket);
    heads_[bucket] = position;
    ++counts_[bucket];
  }
  void drop(std::uint32_t position) { --counts_[bucketofposition_[position & (size_ - 1)]]; }

  std::uint32_t newest(std::uint32_t bucket) const { return heads_[bucket]; }
  // The next older position of the same bucket, or none; valid for a
  // position still held.
  std::uint32_t older(std::uint32_t position) const { return chain_[position & (size_ - 1)]; }
  std::uint32_t count(std::uint32_t bucket) const { return counts_[bucket]; }

  std::uint32_t added = 0;    // positions below this one have been added (or skipped)
  std::uint32_t dropped = 0;  // positions below this one have been dropped (or skipped)

 private:
  std::unique_ptr<std::uint32_t[]> heads_, counts_, chain_;
  std::unique_ptr<std::uint16_t[]> bucketofposition_;
  std::uint32_t size_ = 0;
};
