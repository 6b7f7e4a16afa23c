/*
 * Wraps an xxHash3 streaming state: contenthash adds bytes and gives the digest, and hashofbytes
 * hashes a whole span at once. hashingsource feeds each peeked block to its hash only where it
 * continues the hashed prefix. finish then seeks back and reads whatever the reader skipped.
 */
#include "archive/contenthash.h"

#include <xxhash.h>

#include <algorithm>
#include <new>

struct contenthash::state {
  XXH3_state_t* xxh = nullptr;
};

contenthash::contenthash() : state_(std::make_unique<state>()) {
  state_->xxh = XXH3_createState();
  if (state_->xxh == nullptr || XXH3_64bits_reset(state_->xxh) != XXH_OK) throw std::bad_alloc();
}

contenthash::~contenthash() { XXH3_freeState(state_->xxh); }

void contenthash::add(std::span<const std::uint8_t> bytes) { XXH3_64bits_update(state_->xxh, bytes.data(), bytes.size()); }

std::uint64_t contenthash::value() const { return XXH3_64bits_digest(state_->xxh); }

std::uint64_t hashofbytes(std::span<const std::uint8_t> bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }

// Only bytes that extend the hashed prefix count. With hashed_=100 and a 50-byte peek at 80,
// end=130 and bytes 20..49 are added. A peek at 140 leaves a gap, so it adds nothing.
void hashingsource::take(std::uint64_t at, std::span<const std::uint8_t> bytes) {
  const std::uint64_t end = std::min(at + bytes.size(), size_);
  if (at > hashed_ || end <= hashed_) return;
  hash_.add(bytes.subspan(hashed_ - at, end - hashed_));
  hashed_ = end;
}

std::span<const std::uint8_t> hashingsource::peek() {
  std::span<const std::uint8_t> bytes = inner_.peek();
  take(inner_.position(), bytes);
  return bytes;
}

std::optional<std::uint64_t> hashingsource::finish() {
  // Resumes at the first unhashed byte.
  if (hashed_ < size_ && !inner_.seek(hashed_)) return std::nullopt;
  while (hashed_ < size_) {
    std::span<const std::uint8_t> bytes = peek();
    if (bytes.empty()) return std::nullopt;
    inner_.skip(bytes.size());
  }
  return hash_.value();
}
