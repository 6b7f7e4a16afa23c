// The file forms of source and sink, and the reader's and writer's calls on them.
#include "engine/bytestreams.h"

#include <sys/types.h>

#include <algorithm>

#include "engine/codinghost.h"

// A seek to exactly the end is allowed, and peek then gives an empty span; a seek past the end
// leaves the position as it was.
bool memorysource::seek(std::uint64_t position) {
  if (position > bytes_.size()) return false;
  position_ = static_cast<std::size_t>(position);
  return true;
}

// A failed ftello (-1) makes the stream's current offset count as 0.
filesource::filesource(std::FILE* file) : file_(file), origin_(ftello(file)) {
  if (origin_ < 0) origin_ = 0;
}

std::span<const std::uint8_t> filesource::peek() {
  if (next_ == filled_) {
    if (!buffer_) buffer_.reset(new std::uint8_t[codingbuffersize]);
    bufferstart_ += filled_;
    // Bytes are read only when every buffered byte has been skipped; a short or empty fread at the
    // end or on error leaves a short or empty span.
    filled_ = std::fread(buffer_.get(), 1, codingbuffersize, file_);
    next_ = 0;
  }
  return {buffer_.get() + next_, filled_ - next_};
}

bool filesource::seek(std::uint64_t position) {
  // A position anywhere in the buffer, its end included, only moves next_: with bufferstart_ 65536
  // and 65536 filled, 100000 gives next_ 34464.
  if (position >= bufferstart_ && position <= bufferstart_ + filled_) {
    next_ = static_cast<std::size_t>(position - bufferstart_);
    return true;
  }
  if (fseeko(file_, static_cast<off_t>(origin_ + static_cast<std::int64_t>(position)), SEEK_SET) != 0) return false;
  bufferstart_ = position;
  filled_ = next_ = 0;
  return true;
}

bool filesource::failed() const { return std::ferror(file_) != 0; }

bool sourcereader::refill() {
  source_->skip(static_cast<std::size_t>(end_ - first_));
  start_ = source_->position();
  // The offset into the current 64 KiB step counted from origin_ decides whether a pause point
  // comes first and where the span is cut. With origin_ 10 and start_ 40010 it is 40000, so at
  // most 25536 bytes are handed out.
  const std::size_t intostep = start_ >= origin_ ? (start_ - origin_) % codingbuffersize : 0;
  if (intostep == 0 && pauses_ != nullptr) pauses_->pausepoint();
  std::span<const std::uint8_t> bytes = source_->peek();
  first_ = next_ = bytes.data();
  end_ = first_ + std::min(bytes.size(), codingbuffersize - intostep);
  return next_ != end_;
}

bool sourcereader::seek(std::uint64_t position) {
  // The whole span handed out is skipped first, so the source's position matches position() before
  // it moves.
  source_->skip(static_cast<std::size_t>(end_ - first_));
  first_ = next_ = end_ = nullptr;
  bool moved = source_->seek(position);
  start_ = source_->position();
  return moved;
}

void sinkwriter::drain() {
  if (used_ > 0 && !failed_ && !sink_->write(buffer_.get(), used_)) failed_ = true;
  // Bytes count as drained even after a failure, so written() keeps rising while they are dropped.
  drained_ += used_;
  used_ = 0;
}
