#pragma once

#include "cli/CliOptions.h"

namespace tavo::cli {

// The commands that draw pages, as tavo-print runs them.
int runReport(const CliOptions& options);
int runBook(const CliOptions& options);
// "photo add": reading the image needs Qt's image plugins.
int runPhotoAdd(const CliOptions& options);

} // namespace tavo::cli
