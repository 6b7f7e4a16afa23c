// Each view below is what a host's showprogress does with a call: the
// console host's and the dialog program's, point by point. When either
// changes what it shows of a point, its view here changes with it.
#include "archive/progressfilter.h"

namespace {

using view = progressfilter::view;

constexpr int hostpointbase = 1000;  // hostpoints apart from codingpoints in a view

// The console shows the steps of an unknown size at multiples of 8192 and
// the text coder's output count at multiples of 4096.
constexpr std::uint64_t unknownsizestep = 8192;
constexpr std::uint32_t textoutputstep = 4096;

view percentof(int point, std::uint64_t done, std::uint64_t total, bool seen = true) {
  return {seen && total > 0, point, hostpercent(done, total), 0};
}

view consoleview(codingpoint point, std::uint64_t done, std::uint64_t total, std::uint32_t extra) {
  const int p = static_cast<int>(point);
  switch (point) {
    case codingpoint::compressbyte:
      if (total > 0) return percentof(p, done, total);
      return {done % unknownsizestep == 0, p, static_cast<std::int64_t>(done), extra};
    case codingpoint::textoutput: return percentof(p, done, total, extra % textoutputstep == 0);
    case codingpoint::decodebyte:
      return percentof(p, done, total, consoleshowsdecode(static_cast<decodername>(extra), done));
    case codingpoint::textrestore: return percentof(p, done, total);
    default: return {};
  }
}

view dialogview(codingpoint point, std::uint64_t done, std::uint64_t total, std::uint32_t extra) {
  const int p = static_cast<int>(point);
  switch (point) {
    case codingpoint::compressbyte:
      if (total > 0) return {true, p, hostpercent(done, total), hostpercent(extra, total)};
      return {done > 0 && done % unknownsizestep == 0, p, static_cast<std::int64_t>(done), 0};
    case codingpoint::rawrunbyte: return percentof(p, done, total, done % unknownsizestep == 0);
    case codingpoint::textoutput: return {total > 0, p, hostpercent(done, total), hostpercent(extra, total)};
    case codingpoint::decodebyte:
      return percentof(p, done, total, static_cast<decodername>(extra) != decodername::streamraw);
    case codingpoint::textrestore: return percentof(p, done, total);
    default: return {};
  }
}

}  // namespace

bool progressfilter::passesviews(const view& console, const view& dialog) {
  const bool consolemoved = console.seen && console != lastconsole_;
  const bool dialogmoved = dialog.seen && dialog != lastdialog_;
  if (!consolemoved && !dialogmoved) return false;
  if (console.seen) lastconsole_ = console;
  if (dialog.seen) lastdialog_ = dialog;
  return true;
}

bool progressfilter::passes(codingpoint point, std::uint64_t done, std::uint64_t total, std::uint32_t extra) {
  if (point == codingpoint::compressstart) {
    *this = progressfilter();
    return true;
  }
  return passesviews(consoleview(point, done, total, extra), dialogview(point, done, total, extra));
}

bool progressfilter::passes(hostpoint point, std::uint64_t done, std::uint64_t total, std::uint32_t) {
  switch (point) {
    case hostpoint::storeblock: {
      const view shown = percentof(hostpointbase + static_cast<int>(point), done, total);
      return passesviews(shown, shown);
    }
    case hostpoint::extractstart: *this = progressfilter(); return true;
    default: return true;  // the roads' own points, one for each entry
  }
}
