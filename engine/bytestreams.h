// Where a coding reads and writes: a byte source and a byte sink, each with
// a memory form and a file form, and the buffered reader and writer the
// coders use on them. Tests, the benchmark and the fuzz targets code memory
// directly; the roads code files, which stream through fixed buffers, so a
// file of any size codes in a few megabytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

// The buffers through which a coding reads a file and writes its output.
inline constexpr std::size_t codingbuffersize = 65536;

class codinghost;

class bytesource {
 public:
  virtual ~bytesource() = default;
  // The bytes at hand from the current position on; empty only at the end of
  // the input or after a read failure.
  virtual std::span<const std::uint8_t> peek() = 0;
  // Moves past the first `count` bytes of the last peek.
  virtual void skip(std::size_t count) = 0;
  // The current position in bytes, 0 where the source began.
  virtual std::uint64_t position() const = 0;
  // Moves to `position` (not beyond the end); false when it cannot. The
  // compressor goes back to bytes it read before (raw runs, pre-scan, run
  // continuation), so its source must be able to.
  virtual bool seek(std::uint64_t position) = 0;
  // True once a read failed, as opposed to the input ending.
  virtual bool failed() const = 0;
};

class bytesink {
 public:
  virtual ~bytesink() = default;
  // Writes all `count` bytes; false when they could not all be written.
  virtual bool write(const std::uint8_t* bytes, std::size_t count) = 0;
};

// Bytes the caller keeps alive for the source's lifetime.
class memorysource final : public bytesource {
 public:
  explicit memorysource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::span<const std::uint8_t> peek() override { return bytes_.subspan(position_); }
  void skip(std::size_t count) override { position_ += count; }
  std::uint64_t position() const override { return position_; }
  bool seek(std::uint64_t position) override;
  bool failed() const override { return false; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// Appends to a vector the caller keeps alive.
class memorysink final : public bytesink {
 public:
  explicit memorysink(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  bool write(const std::uint8_t* bytes, std::size_t count) override {
    bytes_.insert(bytes_.end(), bytes, bytes + count);
    return true;
  }

 private:
  std::vector<std::uint8_t>& bytes_;
};

// A stream opened for binary reading by the caller, from where it stands,
// through a buffer of its own. Seeks back into the buffer cost nothing.
class filesource final : public bytesource {
 public:
  explicit filesource(std::FILE* file);
  std::span<const std::uint8_t> peek() override;
  void skip(std::size_t count) override { next_ += count; }
  std::uint64_t position() const override { return bufferstart_ + next_; }
  bool seek(std::uint64_t position) override;
  bool failed() const override;

 private:
  std::FILE* file_;
  std::int64_t origin_;              // file offset of position 0
  std::uint64_t bufferstart_ = 0;    // position of buffer_[0]
  std::size_t filled_ = 0, next_ = 0;
  std::unique_ptr<std::uint8_t[]> buffer_;
};

// A stream opened for binary writing by the caller.
class filesink final : public bytesink {
 public:
  explicit filesink(std::FILE* file) : file_(file) {}
  bool write(const std::uint8_t* bytes, std::size_t count) override {
    return count == 0 || std::fwrite(bytes, 1, count, file_) == count;
  }

 private:
  std::FILE* file_;
};

// Reads a source a byte at a time from the bytes it has at hand, calling on
// the source only when they run out. Its reads stop at every 64 KiB from
// where it started, so a coding that reads through it meets a pause point
// at each: at the same places whatever buffers the source has.
class sourcereader {
 public:
  static constexpr int endofinput = -1;

  sourcereader() = default;
  explicit sourcereader(bytesource& source) { start(source); }
  sourcereader(const sourcereader&) = delete;
  sourcereader& operator=(const sourcereader&) = delete;

  // Reads `source` from where it stands. `pauses`, when given, has a pause
  // point before the bytes at each 64 KiB step are asked for, so a paused
  // coding reads nothing more.
  void start(bytesource& source, codinghost* pauses = nullptr) {
    source_ = &source;
    pauses_ = pauses;
    first_ = next_ = end_ = nullptr;
    start_ = origin_ = source.position();
  }

  // The next byte, or endofinput.
  int get() {
    if (next_ == end_ && !refill()) return endofinput;
    return *next_++;
  }
  // The bytes at hand without a call on the source (for loads of a word).
  std::size_t athand() const { return static_cast<std::size_t>(end_ - next_); }
  const std::uint8_t* data() const { return next_; }
  void advance(std::size_t count) { next_ += count; }

  std::uint64_t position() const { return start_ + static_cast<std::uint64_t>(next_ - first_); }
  // Moves to an earlier or later position of the source; false when it cannot.
  bool seek(std::uint64_t position);
  bool failed() const { return source_->failed(); }

 private:
  bool refill();

  bytesource* source_ = nullptr;
  codinghost* pauses_ = nullptr;
  const std::uint8_t* first_ = nullptr;  // the bytes of the last peek, up to the next 64 KiB step
  const std::uint8_t* next_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  std::uint64_t start_ = 0;   // source position of first_
  std::uint64_t origin_ = 0;  // source position where reading started
};

// Writes to a sink through a buffer; `finish` sends what is left. Once a
// write failed, later bytes are dropped and `failed` stays true.
class sinkwriter {
 public:
  sinkwriter() = default;
  explicit sinkwriter(bytesink& sink) { start(sink); }
  sinkwriter(const sinkwriter&) = delete;
  sinkwriter& operator=(const sinkwriter&) = delete;

  // Writes to `sink`, nothing written or failed yet.
  void start(bytesink& sink) {
    sink_ = &sink;
    if (!buffer_) buffer_.reset(new std::uint8_t[codingbuffersize]);
    used_ = 0;
    drained_ = 0;
    failed_ = false;
  }

  void put(std::uint8_t byte) {
    if (used_ == codingbuffersize) drain();
    buffer_[used_++] = byte;
  }
  void put(const std::uint8_t* bytes, std::size_t count) {  // count <= codingbuffersize
    if (codingbuffersize - used_ < count) drain();
    std::memcpy(buffer_.get() + used_, bytes, count);
    used_ += count;
  }
  // Writes the first `count` (0..8) bytes of `word` as it stands in memory.
  // Its other bytes land in the buffer beyond them, to be overwritten.
  void putword(std::uint64_t word, std::size_t count) {
    if (codingbuffersize - used_ < sizeof word) drain();
    std::memcpy(buffer_.get() + used_, &word, sizeof word);
    used_ += count;
  }
  // Bytes written so far, the ones still in the buffer included.
  std::uint64_t written() const { return drained_ + used_; }
  // Sends the buffered bytes; false when any write failed.
  bool finish() {
    drain();
    return !failed_;
  }
  bool failed() const { return failed_; }

 private:
  void drain();

  bytesink* sink_ = nullptr;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t used_ = 0;
  std::uint64_t drained_ = 0;
  bool failed_ = false;
};
