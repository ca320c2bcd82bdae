#pragma once

#include "CliOptions.h"

#include <atomic>
#include <cstdio>

namespace orlin::cli {

enum ExitCode { ExitSuccess = 0, ExitRunFailed = 1, ExitUsage = 2 };

// Runs orlin-sheet with parsed options: collects the images, applies the
// folder rules, draws and writes the pages. Messages go to err (one line
// each, naming the file at fault), the progress bar too when err is a
// terminal. cancel, when set, stops the run before the next image.
int runCli(const CliOptions &options, std::FILE *err, const std::atomic<bool> *cancel = nullptr);

// The whole tool from its arguments: parse, help, version, run.
int cliMain(const QStringList &arguments, std::FILE *out, std::FILE *err, const std::atomic<bool> *cancel = nullptr);

}  // namespace orlin::cli
