// The create road's data section: every stored entry's data, a stored
// file's bytes or a compressed file's passrecord and packed stream, in table
// order; a duplicate takes the first copy's offset. With workers, each file
// is coded by a job while the road writes the files before it: the road
// shows each entry's start, passes on what its job showed and wrote, and
// checks what it wrote, exactly as it does when it codes the file itself.
#include <atomic>
#include <optional>
#include <string>

#include "archive/contenthash.h"
#include "archive/createroad.h"
#include "archive/entrydata.h"
#include "archive/inputfiles.h"
#include "archive/passphrase.h"
#include "archive/progressfilter.h"
#include "archive/workcrew.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/workfiles.h"

namespace {

constexpr std::uint64_t largestdata = 0xFFFFFFFFu;  // offsets are 32-bit in the formats

struct codedentry {
  status result = status::ok;
  std::uint32_t compressedsize = 0;
};

// What one thread codes with from file to file: a compressor made on first
// use, and the folder of the inputs it read last.
struct coder {
  std::unique_ptr<datacompressor> compressor;
  inputfolder folder;
};

// Reads input `index` and writes the entry's data into `output`: a stored
// file's bytes, or a compressed file's passrecord (when protected) and
// packed stream. Reports to `host` and shows nothing itself but an
// exception's failure; once `stop` is set the input ends, as a failed read.
// The file read must be the one indexed, unchanged until its data is
// written, and the first of a group of copies must hold the content its
// copies were found to share: else the result is inputchanged. A small
// file is read whole, once: its content kept while duplicates were found,
// or one read now.
codedentry codeentry(inputfiles& inputs, std::uint32_t index, const fileentry& entry, const packvalues& values,
                     coder& tools, enginehost& host, bytesink& output, const std::atomic<bool>& stop) {
  codedentry coded;
  coded.result = guardedjob(host, inputs.shown(index), [&] {
    auto code = [&](bytesource& source) {
      if (entry.mode != 1) return storedata(source, output, entry.filesize, host);
      if (values.packprotected && !output.write(entry.passrecord.data(), entry.passrecord.size()))
        return status::writefailed;
      if (!tools.compressor) tools.compressor = std::make_unique<datacompressor>();
      return tools.compressor->compress(source, output, entry, values, host, coded.compressedsize);
    };
    const std::optional<std::uint64_t> shared = inputs.hash(index);
    if (entry.filesize <= inputfiles::smallfile) {
      std::unique_ptr<std::vector<std::uint8_t>> content = inputs.takekept(index);
      // Kept content is what the copies were compared with.
      const bool checkshared = shared && !content;
      if (!content) {
        content = std::make_unique<std::vector<std::uint8_t>>();
        if (status read = inputs.readwhole(index, *content, tools.folder); read != status::ok) return read;
      }
      if (checkshared && hashofbytes(*content) != shared) return status::inputchanged;
      memorysource whole(*content);
      guardedsource guarded(whole, stop);
      return code(guarded);
    }
    filehandle input;
    if (status opened = inputs.open(index, input, tools.folder); opened != status::ok) return opened;
    filesource file(input.get());
    guardedsource guarded(file, stop);
    hashingsource hashed(guarded, entry.filesize);
    status result = code(shared ? static_cast<bytesource&>(hashed) : guarded);
    if (result != status::ok && result != status::readfailed) return result;
    // What was read ending early may be a file cut short since indexing.
    if (inputs.unchanged(index, input) != status::ok || (shared && hashed.finish() != shared))
      return status::inputchanged;
    return result;
  });
  return coded;
}

// Counts what goes through to the data file.
class countingsink final : public bytesink {
 public:
  explicit countingsink(std::FILE* file) : file_(file) {}
  bool write(const std::uint8_t* bytes, std::size_t count) override {
    written += count;
    return file_.write(bytes, count);
  }
  std::uint64_t written = 0;

 private:
  filesink file_;
};

// How far ahead of the entry being written jobs may go: enough that small
// files keep every worker busy while a large one is written, few enough
// that their spill files stay well within the work-file table.
std::size_t jobsaheadfor(unsigned workers) { return std::min<std::size_t>(4 * std::size_t{workers} + 4, 128); }

}  // namespace

status createrun::writedatasection(workfile& data, const std::string& shownname) {
  const std::uint32_t files = filecount();
  const std::uint32_t stored = files + 2;
  const unsigned crewsize = std::max(workers, 1u);
  std::vector<coder> coders(crewsize);
  std::vector<std::uint32_t> compressedsizes(files);
  std::vector<packvalues> values(files);
  // Without a crew the road codes every file itself, to the same archive.
  std::unique_ptr<workcrew> crew = makecrew(jobsaheadfor(crewsize));
  std::optional<crewinuse> inuse;
  inuse.emplace(*this, crew.get());
  // What a job codes past its share waits beside the data.
  if (crew) crew->spillinto(data.folder());

  // An entry's protection and keys; with workers, a job for its data.
  std::uint32_t planned = 0;
  auto plan = [&](std::uint32_t k) {
    fileentry& entry = filetable[k];
    entry.protection = static_cast<std::uint8_t>(options_.protect);
    if (entry.identity != stored) return;
    if (entry.protection == protectfiles) entry.passrecord = makepassrecord(options_.passphrase, entry.filesize);
    values[k] = packvalues{.packsize = entry.filesize, .packwindow = entry.window};
    if (entry.mode == 1 && entry.protection == protectfiles) {
      values[k].packprotected = true;
      values[k].packkey = contentkey(options_.passphrase, entry.passrecord);
    }
    if (!crew) return;
    crew->add([&, k, entry](handoff& back, unsigned worker) {
      codedentry coded = codeentry(*inputs_, k, entry, values[k], coders[worker], back, back, back.stopped());
      compressedsizes[k] = coded.compressedsize;
      return coded.result;
    });
  };

  std::FILE* output = data.stream();
  const std::atomic<bool> neverstop{false};
  status result = status::ok;
  std::uint64_t written = 0;
  for (std::uint32_t i = 0; i < files && result == status::ok; ++i) {
    while (planned < files && (planned <= i || (crew && crew->mayadd()))) plan(planned++);
    fileentry& entry = filetable[i];
    host_.showstatus(hostpoint::entrystart, {entry.path, entry.filename, entry.filesize, i, files});
    if (entry.identity != stored) {
      entry.filepointer = filetable[entry.identity].filepointer;
      continue;
    }
    const std::string& source = inputs_->shown(i);
    entry.filepointer = written;
    countingsink sink(output);
    if (entry.mode != 1 && written + entry.filesize > largestdata) {
      result = status::datatoolarge;
    } else if (crew) {
      result = crew->passon(host_, &sink);
      entry.compressedsize = compressedsizes[i];
    } else {
      filteredhost shown(host_);
      codedentry coded = codeentry(*inputs_, i, entry, values[i], coders[0], shown, sink, neverstop);
      result = coded.result;
      entry.compressedsize = coded.compressedsize;
    }
    const std::uint64_t position = written + sink.written;
    if (result == status::ok && position > largestdata) result = status::datatoolarge;
    switch (result) {
      case status::ok: break;
      case status::readfailed: host_.showmessage(hostpoint::inputopenerror, {source}); break;
      case status::writefailed: host_.showmessage(hostpoint::outputopenerror, {shownname}); break;
      case status::nomemory: host_.showfailure(result, "compressor"); break;
      case status::jobfailed: break;  // shown as it failed
      case status::smallwindow: host_.showfailure(result, std::to_string(entry.window)); break;
      default: host_.showfailure(result, source); break;
    }
    if (result != status::ok) break;
    written = position;
    host_.showprogress(hostpoint::entrydone, i, files);
  }
  // After a failure, the jobs of later entries stop and the workers end.
  inuse.reset();
  crew.reset();

  if (!data.close() && result == status::ok) {
    host_.showmessage(hostpoint::outputopenerror, {shownname});
    result = status::writefailed;
  }
  createheader.compressedsize = createheader.eoapointer = written;
  return result;
}
