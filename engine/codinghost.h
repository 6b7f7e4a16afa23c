// The engine's only way to the user: the call points of a coding and the
// host interface that renders them. The engine never prints, reads the
// keyboard or opens a window; each coding reports through the host it is
// given, which decides what to show. The container extends this interface
// with its own points (archive/enginehost.h). A host given to a coding on
// another thread may forward its calls to the thread that shows them.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// Every place where a coding calls its host.
enum class codingpoint {
  compressstart,      // progress: 0, 0; end of kavrel::init
  compressbyte,       // progress: bytesin, packsize, extra = bytesout
  rawrunbyte,         // progress: bytesout, packsize
  textoutput,         // progress: input position, input size, extra = output count
  blockcheck,         // message and waitkey; Normal mode: 7 numbers then the 64 block bytes; Stream mode: 5 numbers
  decodeallocouter,   // message: the grid could not be allocated
  decodeallocwindow,  // message: the window could not be allocated
  decodebyte,         // progress: bytesout, unpacksize, extra = decodername
  textrestore,        // progress: restored count, original size
};

// Which decoder wrote a byte at `decodebyte`: the console shows only some.
enum class decodername : std::uint32_t {
  tail,
  streamraw,
  rawrun,
  runsmodel,
  matchesmodel,
  alphabetmodel,
  fivebitradix,
  tenbitradix,
  gridprobe,
};

// Whether the console shows the percentage of a `decodebyte` call from
// this decoder at this count: the tail, Stream raw blocks and the runs
// decoder at every byte, raw runs at every 1024th, the others never.
bool consoleshowsdecode(decodername decoder, std::uint64_t bytesout);

// One value of a status line or message: a text or a signed 64-bit number.
class hostvalue {
 public:
  hostvalue(std::string_view value) : text_(value), istext_(true) {}
  hostvalue(const char* value) : text_(value), istext_(true) {}
  hostvalue(const std::string& value) : text_(value), istext_(true) {}
  template <std::integral T>
  hostvalue(T value) : number_(static_cast<std::int64_t>(value)) {}

  bool istext() const { return istext_; }
  std::string_view text() const { return text_; }
  std::int64_t number() const { return number_; }

 private:
  std::string_view text_;
  std::int64_t number_ = 0;
  bool istext_ = false;
};

using hostvalues = std::span<const hostvalue>;

// Value k of a call, read defensively, as every host reads them: a value
// that is missing or of the other kind reads as an empty text or 0.
std::string textat(hostvalues values, std::size_t k);
std::int64_t numberat(hostvalues values, std::size_t k);
// The number's low 32 bits as a signed value, as a 32-bit field shows it
// (an identity with all bits set reads -1).
std::int32_t number32at(hostvalues values, std::size_t k);

class codinghost {
 public:
  virtual ~codinghost() = default;

  virtual void showprogress(codingpoint point, std::uint64_t done, std::uint64_t total,
                            std::uint32_t extra = 0) = 0;
  // A place where a coding may be held while the user has paused.
  virtual void pausepoint() = 0;
  virtual void showmessage(codingpoint point, hostvalues values) = 0;
  virtual void waitkey(codingpoint point) = 0;

  void showmessage(codingpoint point, std::initializer_list<hostvalue> values = {}) {
    showmessage(point, hostvalues(values.begin(), values.size()));
  }
};

// Whole-number percentage of done over total, truncated; 0 when total is 0.
int hostpercent(std::uint64_t done, std::uint64_t total);
