// A host that shows nothing and gives the same answer to every question: for
// runs where nobody watches (the fuzz bodies).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "archive/enginehost.h"
#include "support/silentcodinghost.h"

// Shows nothing at either the coding's or the road's points, and answers every overwrite and
// passphrase question with the values fixed at construction.
class silenthost : public silent<enginehost> {
 public:
  // By default every overwrite question gets No and every passphrase question an empty string.
  explicit silenthost(overwriteanswer overwrite = overwriteanswer::No, std::string passphrase = {})
      : overwrite_(overwrite), passphrase_(std::move(passphrase)) {}

  using silent<enginehost>::showmessage;
  using silent<enginehost>::showprogress;
  using silent<enginehost>::waitkey;
  void showprogress(hostpoint, std::uint64_t, std::uint64_t, std::uint32_t) override {}
  void showstatus(hostpoint, hostvalues) override {}
  void showmessage(hostpoint, hostvalues) override {}
  // The same answer on every call, with no queue, so repeated questions in one run all get it.
  overwriteanswer askoverwrite(std::string_view, extractroad) override { return overwrite_; }
  std::string askpassphrase(passphrasekind, std::string_view) override { return passphrase_; }
  void waitkey(hostpoint) override {}
  void showarchiveinfo(const archiveheader&) override {}
  void showentry(const fileentry&) override {}
  void showfailure(status, std::string_view) override {}

 private:
  overwriteanswer overwrite_;
  std::string passphrase_;
};
