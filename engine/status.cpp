// The texts of the results, each with the place of its subject.
#include "engine/status.h"

#include <array>
#include <utility>

namespace {

struct statusentry {
  status result;
  std::string_view text;  // "%s" stands for the subject
};

constexpr std::array<statusentry, 7> statustexts{{
    {status::ok, ""},
    {status::corruptdata, "Damaged compressed data in %s"},
    {status::readfailed, "Error reading %s"},
    {status::writefailed, "Unable to write %s"},
    {status::nomemory, "Memory Allocation Error [%s]"},
    {status::smallwindow, "Window of %s bytes is too small (at least 64)"},
    {status::nametoolong, "Name or path of [ %s ] too long; skipped"},
}};

constexpr bool inorder() {
  for (std::size_t k = 0; k < statustexts.size(); ++k)
    if (static_cast<std::size_t>(statustexts[k].result) != k) return false;
  return true;
}
static_assert(inorder(), "one text per result, in the order of the results");

}  // namespace

std::string statustext(status result, std::string_view subject) {
  std::string_view text = statustexts.at(static_cast<std::size_t>(result)).text;
  std::string line(text);
  if (std::size_t at = line.find("%s"); at != std::string::npos) line.replace(at, 2, subject);
  return line;
}
