// The console program's engine host: every call point becomes the line of
// text kavrelc prints on standard output, and the questions are answered
// from the keyboard (or from standard input when it is not a terminal).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "archive/enginehost.h"

class consolehost : public enginehost {
 public:
  using keysource = int (*)();
  using wordsource = std::string (*)(std::size_t maxkeep);

  // Prints to `out`; keys and words come from the given sources (the
  // platform's keyboard reads unless a test gives its own). Key waits read
  // the keyboard only when the platform's reads are used.
  explicit consolehost(std::FILE* out = stdout, keysource keys = nullptr, wordsource words = nullptr);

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

 private:
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void flush();

  std::FILE* out_;
  keysource keys_;
  wordsource words_;
  void (*wait_)();
  bool interactive_;
  int lastcompresspercent_ = 0;
  int lastdecodepercent_ = 0;
};
