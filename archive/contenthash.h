// The content hash of the create road (64-bit xxHash3): taken of each file
// that may have copies while duplicates are found, and again of the bytes
// the coder reads from the first of a group of copies, so that copies never
// stand for content that was not theirs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "engine/bytestreams.h"

class contenthash {
 public:
  contenthash();
  ~contenthash();
  contenthash(const contenthash&) = delete;
  contenthash& operator=(const contenthash&) = delete;

  void add(std::span<const std::uint8_t> bytes);
  std::uint64_t value() const;

 private:
  struct state;
  std::unique_ptr<state> state_;
};

// The hash of bytes at hand: the value a contenthash given them gives.
std::uint64_t hashofbytes(std::span<const std::uint8_t> bytes);

// A source that hashes the first `size` bytes of the source it reads
// through as the reader meets them, once each in order, whatever it seeks
// back to read again.
class hashingsource final : public bytesource {
 public:
  // `inner` stands at the start of the content.
  hashingsource(bytesource& inner, std::uint64_t size) : inner_(inner), size_(size) {}
  std::span<const std::uint8_t> peek() override;
  void skip(std::size_t count) override { inner_.skip(count); }
  std::uint64_t position() const override { return inner_.position(); }
  bool seek(std::uint64_t position) override { return inner_.seek(position); }
  bool failed() const override { return inner_.failed(); }

  // The hash of the `size` bytes: those the reader met and, when it did not
  // meet them all, the rest read now. Nothing when the source ends before.
  std::optional<std::uint64_t> finish();

 private:
  void take(std::uint64_t at, std::span<const std::uint8_t> bytes);

  bytesource& inner_;
  const std::uint64_t size_;
  std::uint64_t hashed_ = 0;  // the bytes before this are hashed
  contenthash hash_;
};
