// The create road's data section: every stored entry's data, a stored
// file's bytes or a compressed file's passrecord and packed stream, in table
// order; a duplicate takes the first copy's offset.
#include <string>

#include "archive/createroad.h"
#include "archive/entrydata.h"
#include "archive/passphrase.h"
#include "platform/files.h"
#include "platform/workfiles.h"

namespace {
constexpr std::uint64_t largestdata = 0xFFFFFFFFu;  // offsets are 32-bit in the formats
}  // namespace

status createrun::writedatasection(workfile& data, const std::string& shownname) {
  std::FILE* output = data.stream();
  datacompressor compressor;
  const std::uint32_t files = filecount();
  const std::uint32_t stored = files + 2;
  status result = status::ok;
  std::uint64_t written = 0;

  for (std::uint32_t i = 0; i < files && result == status::ok; ++i) {
    fileentry& entry = filetable[i];
    host().showstatus(hostpoint::entrystart, {entry.path, entry.filename, entry.filesize, i, files});
    entry.protection = static_cast<std::uint8_t>(options_.protect);
    if (entry.identity != stored) {
      entry.filepointer = filetable[entry.identity].filepointer;
      continue;
    }
    const std::string& source = sourcepaths_[i];
    filehandle input = openinput(source);
    if (!input) {
      host().showmessage(hostpoint::inputopenerror, {source});
      result = status::readfailed;
      break;
    }
    if (entry.protection == protectfiles) entry.passrecord = makepassrecord(options_.passphrase, entry.filesize);
    entry.filepointer = written;
    if (entry.mode == 1) {
      packvalues values{.packsize = entry.filesize, .packwindow = entry.window};
      if (entry.protection == protectfiles) {
        values.packprotected = true;
        values.packkey = contentkey(options_.passphrase, entry.passrecord);
        if (std::fwrite(entry.passrecord.data(), 1, entry.passrecord.size(), output) != entry.passrecord.size())
          result = status::writefailed;
      }
      std::uint32_t bytesout = 0;
      if (result == status::ok) result = compressor.compress(input.get(), output, entry, values, bytesout);
      entry.compressedsize = bytesout;
    } else if (written + entry.filesize > largestdata) {
      result = status::datatoolarge;
    } else {
      result = storedata(input.get(), output, entry.filesize);
    }
    long position = std::ftell(output);
    if (result == status::ok && position < 0) result = status::writefailed;
    if (result == status::ok && static_cast<std::uint64_t>(position) > largestdata) result = status::datatoolarge;
    switch (result) {
      case status::ok: break;
      case status::readfailed: host().showmessage(hostpoint::inputopenerror, {source}); break;
      case status::writefailed: host().showmessage(hostpoint::outputopenerror, {shownname}); break;
      case status::nomemory: host().showfailure(result, "compressor"); break;
      case status::smallwindow: host().showfailure(result, std::to_string(entry.window)); break;
      default: host().showfailure(result, source); break;
    }
    if (result != status::ok) break;
    written = static_cast<std::uint64_t>(position);
    host().showprogress(hostpoint::entrydone, i, files);
  }

  if (!data.close() && result == status::ok) {
    host().showmessage(hostpoint::outputopenerror, {shownname});
    result = status::writefailed;
  }
  createheader.compressedsize = createheader.eoapointer = written;
  return result;
}
