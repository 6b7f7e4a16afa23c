// The generated workloads of the whole-program benchmark: folders in the
// shapes users archive, made from the project's seeded generators, so the
// same sizes give the same bytes on every machine. Texts are prose, markup
// and tables with CR LF line ends; binaries mix noise, machine code, runs,
// few-valued stretches and copies from near and far. No two files are the
// same, so none is stored as a duplicate of another.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

enum class workload {
  small,  // 16 files of 1 MiB, half text, half binary
  large,  // a few large files, half text, half binary
  text,   // one large text file
  tiny,   // many files of 50 to 500 bytes, 100 to a folder
};

// What the scalable workloads hold.
struct workloadsizes {
  unsigned largefiles = 8;
  unsigned largemib = 40;  // each
  unsigned textmib = 64;
  unsigned tinyfiles = 20000;
};

// The workload's name on the command line and in the report.
std::string_view nameof(workload kind);
std::optional<workload> workloadnamed(std::string_view name);

// What it holds, in words ("8 files of 40 MiB, half text, half binary").
std::string describe(workload kind, const workloadsizes& sizes);

// Writes the workload into the new folder `folder` from a child process,
// so that this one holds none of it. Throws when a file cannot be written,
// or when the run is interrupted.
void makeworkload(workload kind, const workloadsizes& sizes, const std::filesystem::path& folder);
