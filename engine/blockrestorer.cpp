// The decompressor's output side: window and counts, and the progress of
// every byte it restores.
#include "engine/blockrestorer.h"

#include <algorithm>

namespace {
constexpr std::uint32_t rawrunprogressstep = 1024;
}  // namespace

void blockrestorer::start(bytesink& output, codingflags flags, std::uint32_t originalsize, std::uint32_t unpacksize,
                          codinghost& host) {
  output_.start(output);
  host_ = &host;
  flags_ = flags;
  originalsize_ = originalsize;
  unpacksize_ = unpacksize;
  bytesout_ = blocknumber_ = windowsize_ = 0;
  windowbuffer.release();
  percentgate.start(unpacksize);
}

bool blockrestorer::allocatewindow(std::uint32_t windowsize) {
  windowsize_ = windowsize;
  return windowbuffer.allocate(windowsize);
}

void blockrestorer::setupwindow() {
  std::fill(windowbytes(), windowbytes() + windowsize_ + blockbytes, std::uint8_t{0});
  std::fill(std::begin(windowcounts_), std::end(windowcounts_), 1u);
}

void blockrestorer::takesnapshot() {
  std::copy(std::begin(windowcounts_), std::end(windowcounts_), huffmancounts_);
}

void blockrestorer::finishblock() {
  if (!haswindow()) return;
  countwindowblock(windowcounts_, windowbytes(), windowsize_, blocknumber_);
  windowbuffer.advance();
}

bool blockrestorer::restorecontinuationbyte(std::uint8_t value) {
  if (bytesout_ >= originalsize_ || output_.failed()) return false;
  output_.put(value);
  ++bytesout_;
  if (percentgate.due(bytesout_)) progress(bytesout_, decodername::runsmodel);
  return true;
}

void blockrestorer::restorerunbyte(std::uint32_t k, std::uint8_t value) {
  if (haswindow()) windowbytes()[windowsize_ + k] = value;
  output_.put(value);
  if (percentgate.due(bytesout_) || bytesout_ % rawrunprogressstep == 0) progress(bytesout_, decodername::rawrun);
  ++bytesout_;
}

// Each byte shows the progress of the bytes before the block: the first
// call passes the gate when it is due, and the others find it closed.
void blockrestorer::restorerawblock(const std::uint8_t* bytes) {
  const std::uint32_t before = bytesout_;
  output_.put(bytes, blockbytes);
  if (percentgate.due(before)) progress(before, decodername::streamraw);
  ++blocknumber_;
  bytesout_ += blockbytes;
}

void blockrestorer::restoretailbyte(std::uint8_t value) {
  output_.put(value);
  ++bytesout_;
  if (originalsize_ > blockbytes) progress(bytesout_, decodername::tail);
}

// The hosts show a percentage of done over unpacksize only when it moved, and
// for raw runs only where done is a multiple of 1024: they are called there.
void blockrestorer::progress(std::uint32_t done, decodername name) {
  bool due = percentgate.due(done);
  if (!due && !(name == decodername::rawrun && done % rawrunprogressstep == 0 && unpacksize_ != 0)) return;
  if (due) percentgate.pass(done);
  host_->pausepoint();
  host_->showprogress(codingpoint::decodebyte, done, unpacksize_, static_cast<std::uint32_t>(name));
}
