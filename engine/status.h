// The one result type of the engine and the container, and the one table of
// the texts that tell a user about each result. A coding, a reader or a road
// returns it; only the program that ran a road turns it into an exit status.
#pragma once

#include <string>
#include <string_view>

enum class [[nodiscard]] status {
  ok,
  // A road went through to its end but skipped an input or an entry after
  // showing why.
  entriesskipped,

  // Codings
  corruptdata,  // the packed stream cannot be what the compressor wrote
  readfailed,   // an input could not be read to its end
  writefailed,  // an output could not be written
  nomemory,     // a buffer could not be allocated
  jobfailed,    // a coding ended on an exception (shown as it ended)
  smallwindow,  // a window below the 64 bytes the compressor needs

  // Reading an archive
  badarchive,            // not a binary archive, or a damaged header or record
  badxmlheader,          // not an XML header, or a damaged line
  truncatedarchive,      // an entry's data is not all in the data file
  badmode,               // an entry neither stored nor compressed
  unsafeentry,           // a stored path or name would leave the extraction folder
  folderreplaced,        // a folder the run entered was swapped before the entry was placed in it
  wrongpassphrase,       // a protected entry's passphrase check failed
  wrongnamespassphrase,  // the entry records do not read with the names passphrase
  nopassphrase,          // no passphrase for an archive whose names are scrambled

  // Making an archive
  filetoolarge,      // a file of 4 GiB or more
  datatoolarge,      // the data section would pass 4 GiB
  totaltoolarge,     // the files together pass 4 GiB, more than the header's totals hold
  inputchanged,      // an input is not the file, or not the content, it was when indexed
  tablefull,         // more files than the file table holds
  nametoolong,       // a name or path does not fit an entry record
  folderunreadable,  // a folder of the inputs cannot be listed
  inputmissing,      // an input named on the command line does not exist
  unstorablename,    // a name with a control character or '\', which extraction cannot give back
  notutf8name,       // a name that is not UTF-8, which the XML header cannot hold
  nofolder,          // the archive's folder does not exist
  nothingtoarchive,  // none of the inputs exists: no archive is written

  // The command line
  noarchivename,       // "-d" or "-de" with nothing after it
  badheadername,       // a header name too short to give its data file's name
  emptypassphrase,     // "-p:" with no text
  longpassphrase,      // "-p:" with more than 12 characters when creating
  misplacedword,       // kavrelc: an option word after a name (option words come first)
  extraargument,       // kavrelc: an argument after what "-d" or "-de" reads
  viewwithoutextract,  // kavrelc: "-v" without "-d" or "-de"
  unknownword,         // a word the program does not take, such as the dialog program's "-dcm" given to kavrelc
};

// The text for a result about `subject` (a file, a name or a number), as a
// line without its line end; empty for ok.
std::string statustext(status result, std::string_view subject);
