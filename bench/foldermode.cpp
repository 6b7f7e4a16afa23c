// Folder mode: the corpus copies, or a copy of the folder named, raced in
// a work folder where every program finds it by the same name.
#include "bench/foldermode.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "bench/arguments.h"
#include "bench/programrace.h"
#include "bench/trees.h"
#include "bench/workfolder.h"
#include "platform/cores.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// The Canterbury corpus `copies` times over below `folder`, each copy's
// files ending in a line of their own.
void makecopies(const fs::path& folder, int copies) {
  // Only regular files at the corpus folder's top level are taken, sorted so that every run copies
  // them in the same order.
  std::vector<fs::path> files;
  for (const auto& item : fs::directory_iterator(KAVREL_CORPUS_DIR))
    if (item.is_regular_file()) files.push_back(item.path());
  if (files.empty()) fail("no corpus at " KAVREL_CORPUS_DIR);
  std::sort(files.begin(), files.end());
  for (int copy = 0; copy < copies; ++copy) {
    fs::path into = folder / ("copy" + std::to_string(copy));
    fs::create_directories(into);
    for (const fs::path& file : files) {
      // copy_file without options throws when the target exists, so every copy folder has to start
      // empty.
      fs::copy_file(file, into / file.filename());
      // The copy keeps the source's permissions; owner write is added so the append below can open
      // a file copied from a read-only corpus.
      fs::permissions(into / file.filename(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
      // The line "copy N" makes each copy's files differ from every other copy's.
      std::ofstream(into / file.filename(), std::ios::binary | std::ios::app) << "copy " << copy << "\n";
    }
  }
}

}  // namespace

int runfoldermode(const std::vector<std::string_view>& arguments) {
  constexpr const char* usage = "usage: kavrel_bench --folder [--rounds R] [--xz-rounds X] [--copies N] [FOLDER]";
  int rounds = 3, xzrounds = 1, copies = 10;
  fs::path given;
  // A flag takes the number after it, at least the given minimum. An unknown flag, or a second
  // bare word, fails with the usage text.
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    if (arguments[k] == "--rounds")
      rounds = numberafter(arguments, k, 1, usage);
    else if (arguments[k] == "--xz-rounds")
      xzrounds = numberafter(arguments, k, 0, usage);
    else if (arguments[k] == "--copies")
      copies = numberafter(arguments, k, 1, usage);
    else if (arguments[k].starts_with("--") || !given.empty())
      fail(usage);
    else
      given = std::string(arguments[k]);
  }

  workfolder work("folderbench");
  const fs::path sources = work.path() / "source";
  // Without FOLDER the copies go to "canterbury-x" plus the count, for example canterbury-x10. A
  // given folder is copied instead, and its copy's path replaces this one.
  fs::path folder = sources / ("canterbury-x" + std::to_string(copies));
  if (given.empty())
    makecopies(folder, copies);
  else
    folder = copyfolder(given, sources);
  // The totals are taken from the copy that is raced; its bytes are the base of the table's ratio
  // column.
  const treetotals totals = totalsof(treeof(folder));

  const unsigned cores = corecount();
  std::vector<contender> field = contendersfor(cores, xzrounds);
  std::printf("%s: %ju files, %ju bytes; %u cores; best of %d rounds, the programs in turn, forward and back\n\n",
              given.empty() ? ("the Canterbury corpus " + std::to_string(copies) + " times over").c_str()
                            : given.string().c_str(),
              totals.files, totals.bytes, cores, rounds);
  // Flushed so the heading is written before the race's children start and its progress lines
  // appear.
  std::fflush(stdout);
  // The folder's own name labels the progress lines; the race's scratch folder lies inside the
  // work folder.
  race(field, folder, work.path() / "race", rounds, folder.filename().string());
  printrace(field, totals.bytes);
  return 0;
}
