// The progress calls of real codings, one list for each: text, block and
// Stream coding and coding without a window of generated data, each
// compressed and restored, and a stored file copied; for tests of what the
// hosts show of them.
#pragma once

#include <string>
#include <vector>

#include "archive/entrydata.h"
#include "archive/filetable.h"
#include "support/generateddata.h"
#include "support/recordinghost.h"

struct codingprogress {
  std::string name;
  std::vector<recordedcall> calls;  // progress only, in order
};

inline std::vector<codingprogress> codingprogresses() {
  struct codingcase {
    const char* name;
    std::uint8_t flags;
    generated::bytes data;
  };
  const codingcase cases[] = {
      {"text coder", textmodeflag, generated::prose(700000, 1)},
      {"block coder", 0, generated::binarymix(400000, 2)},
      {"raw runs", 0, generated::random(300000, 3)},
      {"Stream mode", streammodeflag, generated::binarymix(200000, 4)},
      {"without a window", noprobabilityflag, generated::executable(200000, 5)},
  };
  auto progressof = [](const recordinghost& recorder) {
    std::vector<recordedcall> calls;
    for (const recordedcall& call : recorder.calls)
      if (call.operation == "progress") calls.push_back(call);
    return calls;
  };
  std::vector<codingprogress> codings;
  for (const codingcase& c : cases) {
    fileentry entry;
    entry.mode = 1;
    entry.flags = c.flags;
    entry.filesize = static_cast<std::uint32_t>(c.data.size());
    std::vector<std::uint8_t> packed;
    recordinghost compressing;
    compressing.recordprogress = true;
    {
      memorysource source(c.data);
      memorysink sink(packed);
      std::uint32_t bytesout = 0;
      datacompressor compressor;
      (void)compressor.compress(source, sink, entry, packvalues{.packsize = entry.filesize}, compressing, bytesout);
    }
    codings.push_back({std::string(c.name) + ", compressed", progressof(compressing)});
    recordinghost restoring;
    restoring.recordprogress = true;
    std::vector<std::uint8_t> restored;
    memorysource source(packed);
    memorysink sink(restored);
    const unpackvalues values{.unpacksize = (c.flags & streammodeflag) ? 0 : entry.filesize};
    (void)restorecompressed(source, sink, entry, values, restoring);
    codings.push_back({std::string(c.name) + ", restored", progressof(restoring)});
  }
  const generated::bytes stored = generated::random(5000000, 6);
  recordinghost storing;
  storing.recordprogress = true;
  memorysource source(stored);
  std::vector<std::uint8_t> copied;
  memorysink sink(copied);
  (void)storedata(source, sink, static_cast<std::uint32_t>(stored.size()), storing);
  codings.push_back({"stored", progressof(storing)});
  return codings;
}
