// kavrelc: the console program. Installs the console host, reads the
// command line and runs one road; only here do results become the exit
// status (0 when the run did what was asked, 1 when it ended on an error or
// skipped an entry because of one). SIGINT, SIGTERM and SIGHUP end it with
// status 1 after removing the files its run had not yet put in place.
#include <cstdio>
#include <string>
#include <vector>

#include "archive/archiveoptions.h"
#include "archive/commandline.h"
#include "archive/createroad.h"
#include "archive/enginehost.h"
#include "archive/extraction.h"
#include "archive/summary.h"
#include "console/consolehost.h"
#include "platform/clock.h"
#include "platform/workfiles.h"

namespace {

int exitstatus(status result) { return result == status::ok ? 0 : 1; }

}  // namespace

int main(int argc, char** argv) {
  removeworkfilesonsignals();
  static consolehost console;
  installhost(console);
  archivesettings archiveoptions;

  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::int64_t start = steadymilliseconds();
  commandplan plan = plancommand(arguments, archiveoptions);
  switch (plan.kind) {
    case commandkind::usage:
      host().showmessage(hostpoint::usage);
      return 0;
    case commandkind::nothing:
      return 0;
    case commandkind::refused:
      host().showfailure(plan.refusal, plan.refusedword);
      return 1;
    case commandkind::extract:
      return exitstatus(extractrun(archiveoptions).extractarchive(plan.paths[0]));
    case commandkind::extractxml:
      return exitstatus(extractrun(archiveoptions).extractxmlarchive(plan.paths[0], plan.paths[1]));
    case commandkind::create:
      break;
  }

  createrun run(archiveoptions);
  status result = run.run(plan.paths);
  if (result != status::ok && result != status::entriesskipped) return 1;
  summaryvalues summary{run.archivename,
                        run.createheader.files,
                        run.createheader.folders,
                        run.totalsize,
                        static_cast<std::uint32_t>(run.createheader.compressedsize),
                        steadymilliseconds() - start};
  std::fputs(summarytext(summary).c_str(), stdout);
  std::fflush(stdout);
  host().waitkey(hostpoint::summary);
  return exitstatus(result);
}
