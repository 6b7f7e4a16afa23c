// The sliding window shared by compressor and decompressor: W bytes of
// history followed by the current block at W .. W + 63, with the upkeep of
// the window's byte counts that both sides must do identically.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

// A window of W + 64 entries that moves on by 64 after every block. It lives
// in a buffer of twice the window, so the history is copied down only once
// every W / 64 blocks instead of after every block.
template <class T>
class slidingbuffer {
 public:
  // Returns false when the buffer cannot be allocated.
  bool allocate(std::uint32_t window) {
    window_ = window;
    capacity_ = 2 * std::size_t{window} + 128;
    buffer_.reset(new (std::nothrow) T[capacity_]);
    base_ = 0;
    return buffer_ != nullptr;
  }
  void release() { buffer_.reset(); }
  bool allocated() const { return buffer_ != nullptr; }

  // Entry 0 of the window; the current block stands at [W] .. [W + 63].
  T* at() { return buffer_.get() + base_; }
  const T* at() const { return buffer_.get() + base_; }

  // Moves the window on by one block: entries 64 .. W + 63 become 0 .. W - 1,
  // and entries W .. W + 63 keep what they held, as a move of the history
  // alone would leave them.
  void advance() {
    T* old = at();
    if (base_ + 64 + window_ + 64 > capacity_) {
      std::memmove(buffer_.get(), old + 64, sizeof(T) * window_);
      base_ = 0;
    } else {
      base_ += 64;
    }
    std::memmove(at() + window_, old + window_, sizeof(T) * 64);
  }

 private:
  std::unique_ptr<T[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t base_ = 0;
  std::uint32_t window_ = 0;
};

// Counts the block at window[W .. W + 63] into counts and takes out each byte
// window[i] about to leave that entered the window from the input (i + 64 x
// blocknumber >= W + 64); the zero fill in front of the file is never taken
// out, so every count stays at least 1.
inline void countwindowblock(std::uint32_t* counts, const std::uint8_t* window,
                             std::uint32_t windowsize, std::uint32_t blocknumber) {
  for (std::uint32_t i = 0; i < 64; ++i) ++counts[window[windowsize + i]];
  std::uint64_t entered = 64 * std::uint64_t{blocknumber};
  std::uint64_t limit = std::uint64_t{windowsize} + 64;
  std::uint64_t first = entered >= limit ? 0 : limit - entered;
  for (std::uint64_t i = first; i < 64; ++i) --counts[window[i]];
}
