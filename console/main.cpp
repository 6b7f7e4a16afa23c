// kavrelc: the console program. Makes the console host, reads the command
// line and runs one road on that host; only here do results become the exit
// status (0 when the run did what was asked, 1 when it ended on an error or
// skipped an entry because of one). SIGINT, SIGTERM and SIGHUP end it with
// status 1 after removing the files its run had not yet put in place.
#include <algorithm>
#include <string>
#include <vector>

#include "archive/archiveoptions.h"
#include "archive/commandline.h"
#include "archive/createroad.h"
#include "archive/enginehost.h"
#include "archive/extraction.h"
#include "archive/summary.h"
#include "console/consolehost.h"
#include "console/helptext.h"
#include "platform/clock.h"
#include "platform/heap.h"
#include "platform/workfiles.h"

namespace {

int exitstatus(status result) { return result == status::ok ? 0 : 1; }

// "--help" and "--version" are answered wherever they stand; a file of
// either name is given as "./--help".
bool asked(const std::vector<std::string>& arguments, const char* word) {
  return std::ranges::find(arguments, word) != arguments.end();
}

int runprogram(consolehost& console, const std::vector<std::string>& arguments) {
  if (asked(arguments, "--help")) {
    console.showresult(helptext());
    return 0;
  }
  if (asked(arguments, "--version")) {
    console.showresult(versiontext());
    return 0;
  }
  archivesettings archiveoptions;
  std::int64_t start = steadymilliseconds();
  commandplan plan = plancommand(arguments, archiveoptions);
  switch (plan.kind) {
    case commandkind::usage:
      console.showmessage(hostpoint::usage);
      return 0;
    case commandkind::nothing:
      return 0;
    case commandkind::refused:
      console.showfailure(plan.refusal, plan.refusedword);
      return 1;
    case commandkind::extract:
      return exitstatus(extractrun(console, archiveoptions).extractarchive(plan.paths[0]));
    case commandkind::extractxml:
      return exitstatus(extractrun(console, archiveoptions).extractxmlarchive(plan.paths[0], plan.paths[1]));
    case commandkind::create:
      break;
  }

  createrun run(console, archiveoptions);
  run.strictinputs = true;
  status result = run.run(plan.paths);
  if (result != status::ok && result != status::entriesskipped) return 1;
  summaryvalues summary{run.archivename,
                        run.createheader.files,
                        run.createheader.folders,
                        run.totalsize,
                        static_cast<std::uint32_t>(run.createheader.compressedsize),
                        steadymilliseconds() - start};
  console.showresult(summarytext(summary));
  console.waitkey(hostpoint::summary);
  return exitstatus(result);
}

}  // namespace

int main(int argc, char** argv) {
  keepfreedheap();
  removeworkfilesonsignals();
  consolehost console;
  int result = runprogram(console, std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  console.finish();
  return result;
}
