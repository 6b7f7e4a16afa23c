// The console program's engine host: every call point becomes the text
// kavrelc prints, on the stream it belongs to. Results (the lines that say
// what was archived, listed or extracted, the usage text) go to the results
// stream; errors, warnings, lines of what was skipped and the two questions
// to the diagnostics stream; progress lines ("\r" at their end) to the
// diagnostics stream only when it is a terminal. Questions are answered
// from standard input wherever it comes from; key waits read a key only
// when someone is there to press one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "archive/enginehost.h"

class consolehost : public enginehost {
 public:
  using keysource = int (*)();
  using linesource = std::string (*)(std::size_t maxkeep);

  struct setup {
    std::FILE* results = stdout;
    std::FILE* diagnostics = stderr;
    bool progress = false;  // progress lines are shown (on a terminal they overwrite each other)
    bool keywaits = false;  // key waits read a key from `keys`
    keysource keys = nullptr;    // null: the platform's key read
    linesource lines = nullptr;  // null: the platform's line read
  };
  // kavrelc's: standard output and error; progress when standard error is a
  // terminal; key waits when standard input and output both are.
  static setup standardsetup();

  explicit consolehost(const setup& streams = standardsetup());

  void showprogress(codingpoint point, std::uint64_t done, std::uint64_t total,
                    std::uint32_t extra = 0) override;
  void showprogress(hostpoint point, std::uint64_t done, std::uint64_t total,
                    std::uint32_t extra = 0) override;
  void showstatus(hostpoint point, hostvalues values) override;
  void pausepoint() override {}
  void showmessage(codingpoint point, hostvalues values) override;
  void showmessage(hostpoint point, hostvalues values) override;
  overwriteanswer askoverwrite(std::string_view target, extractroad road) override;
  std::string askpassphrase(passphrasekind kind, std::string_view entryname) override;
  void waitkey(codingpoint point) override;
  void waitkey(hostpoint point) override;
  void showarchiveinfo(const archiveheader& header) override;
  void showentry(const fileentry& entry) override;
  void showfailure(status result, std::string_view subject) override;

  using enginehost::showmessage;
  using enginehost::showstatus;

  // A result of the program's own (the summary, the help text).
  void showresult(std::string_view text);
  // Before the program ends: a progress line still shown is cleared and a
  // line left open is ended, so every stream ends with a whole line.
  void finish();

 private:
  enum class linekind { result, diagnostic, progress };
  // Every text goes out here. A text starts on a line of its own: a
  // progress line still shown is cleared first (a progress line is padded
  // over the one before instead), and a line another call left open is
  // ended.
  void show(linekind kind, std::string_view text);
  void clearprogress();
  void endopenlines();
  void write(std::FILE* stream, std::string_view text);
  void wait();

  setup streams_;
  std::size_t progresswidth_ = 0;  // columns of the progress line on show; 0 when none is
  bool resultsopen_ = false;       // the last text on results did not end its line
  bool diagnosticsopen_ = false;   // the same for diagnostics
  int lastcompresspercent_ = 0;
  int lastdecodepercent_ = 0;
};
