// Peak memory by resident pages in a fresh process.
//
// Why so: counting allocations would miss the state a coder keeps in static
// arrays and on the stack, and would charge address space that is reserved
// but never touched. Resident
// anonymous pages count heap, stack and written static data alike, for C and
// C++ code, and leave out the code and read-only tables every coder maps.
// The process is a fresh image (spawned, not forked), so no pages freed by
// earlier codings are resident and waiting to hide new ones. Its allocator
// never hands memory back (no mmap chunks, no trimming), so the pages
// resident after the coding are the most it ever held: read before and
// after, exactly from the page tables. The kernel's own peak is no use here:
// VmHWM is updated from approximate counters and fell short by over 100 KiB,
// as much as a small coder needs, and ru_maxrss also keeps the spawning
// process's peak across exec. Bindings are resolved at start (LD_BIND_NOW)
// and huge pages are off, so neither adds pages of its own. Resolution is
// one page (4 KiB).
#include "bench/memoryprobe.h"

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

extern char** environ;

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

class descriptor {
 public:
  explicit descriptor(int fd) : fd_(fd) {}
  descriptor(const descriptor&) = delete;
  descriptor& operator=(const descriptor&) = delete;
  ~descriptor() { ::close(fd_); }
  int get() const { return fd_; }

 private:
  int fd_;
};

// An in-memory file, to hand the probe its input and take its answer
// without pipes that could fill up.
descriptor memoryfile(const char* name) {
  int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) fail("cannot create an in-memory file");
  return descriptor(fd);
}

void writeall(int fd, inputbytes content) {
  while (!content.empty()) {
    ssize_t done = ::write(fd, content.data(), content.size());
    if (done < 0) fail("cannot write the probe's input");
    content = content.subspan(static_cast<std::size_t>(done));
  }
}

// Reads `size` bytes from `fd` into `content` from its start.
void readall(int fd, outputbytes content) {
  while (!content.empty()) {
    ssize_t done = ::read(fd, content.data(), content.size());
    if (done <= 0) fail("cannot read the probe's input");
    content = content.subspan(static_cast<std::size_t>(done));
  }
}

std::size_t filesize(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) fail("cannot size the probe's input");
  return static_cast<std::size_t>(status.st_size);
}

const char* waytext(codingway way) { return way == codingway::encode ? "encode" : "decode"; }

// Runs the probe with `input` as its standard input; returns its standard output.
std::string runprobe(const std::vector<std::string>& arguments, inputbytes input) {
  descriptor in = memoryfile("kavrel-probe-input");
  descriptor out = memoryfile("kavrel-probe-output");
  writeall(in.get(), input);
  if (::lseek(in.get(), 0, SEEK_SET) != 0) fail("cannot rewind the probe's input");

  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** variable = environ; *variable != nullptr; ++variable)
    if (std::strncmp(*variable, "LD_BIND_NOW=", 12) != 0) envp.push_back(*variable);
  std::string bindnow = "LD_BIND_NOW=1";
  envp.push_back(bindnow.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.get(), STDOUT_FILENO);
  pid_t child = 0;
  int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) fail("cannot start the memory probe");
  int exitstatus = 0;
  if (::waitpid(child, &exitstatus, 0) != child || !WIFEXITED(exitstatus) || WEXITSTATUS(exitstatus) != 0)
    fail("the memory probe failed");

  std::string answer(filesize(out.get()), '\0');
  if (::lseek(out.get(), 0, SEEK_SET) != 0) fail("cannot rewind the probe's answer");
  readall(out.get(), std::span(reinterpret_cast<unsigned char*>(answer.data()), answer.size()));
  return answer;
}

// KiB of anonymous memory resident now, summed from the page tables. Reads
// into a stack buffer: an allocation here would itself change the count.
std::size_t anonymousresidentkib() {
  int fd = ::open("/proc/self/smaps_rollup", O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("cannot open /proc/self/smaps_rollup");
  char text[4096];
  ssize_t length = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (length <= 0) fail("cannot read /proc/self/smaps_rollup");
  text[length] = '\0';
  const char* field = std::strstr(text, "\nAnonymous:");
  if (field == nullptr) fail("no Anonymous line in /proc/self/smaps_rollup");
  return std::strtoull(field + std::strlen("\nAnonymous:"), nullptr, 10);
}

}  // namespace

std::size_t peakmemorykib(const codec& coder, codingway way, inputbytes input, std::size_t originalsize,
                          std::size_t expectedsize) {
  std::string answer = runprobe(
      {"kavrel_bench", std::string(memoryprobeargument), coder.name, waytext(way), std::to_string(originalsize)},
      input);
  std::size_t kib = 0, written = 0;
  if (std::sscanf(answer.c_str(), "%zu %zu", &kib, &written) != 2 || written != expectedsize)
    fail("the memory probe of " + coder.name + " gave " + answer);
  return kib;
}

int runmemoryprobe(const std::vector<codec>& coders, const std::vector<std::string_view>& arguments) {
  if (arguments.size() != 3) fail("the memory probe takes a coder, encode or decode, and the original size");
  auto coder = std::ranges::find(coders, arguments[0], &codec::name);
  if (coder == coders.end()) fail("no coder named " + std::string(arguments[0]));
  bool encode = arguments[1] == waytext(codingway::encode);
  std::size_t originalsize = std::strtoull(std::string(arguments[2]).c_str(), nullptr, 10);

  // Huge pages would make a touched byte count 2 MiB; freed memory kept
  // makes the final count the peak.
  ::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
  if (mallopt(M_MMAP_MAX, 0) != 1 || mallopt(M_TRIM_THRESHOLD, INT_MAX) != 1)
    fail("the allocator cannot be kept from returning memory (a sanitizer build?)");

  bytes input(filesize(STDIN_FILENO));
  readall(STDIN_FILENO, input);
  bytes output(encode ? packedcapacity(input.size()) : originalsize + 1);

  std::size_t before = anonymousresidentkib();
  std::size_t written = encode ? coder->compress(input, output) : coder->decompress(input, originalsize, output);
  std::size_t after = anonymousresidentkib();
  std::printf("%zu %zu\n", after - std::min(before, after), written);
  return 0;
}
