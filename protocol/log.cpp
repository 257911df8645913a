/*
 * Formats the program's messages and sends them to standard output, the log file or both, as
 * programOptions.uciMode decides at each write. No file handle is kept between calls: a writer
 * opens the log, appends and closes it. A log that cannot be opened or closed does not stop the
 * program; at most a notice is printed.
 */
#include "protocol/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "protocol/commandline.h"
#include "protocol/text.h"

namespace varnholt::protocol {

namespace {

constexpr int LOG_AND_PRINT_BUFFER_SIZE = 1024;

bool inProtocolMode() { return programOptions.uciMode != 0; }

// A failing log must not put stray text into the GUI's stream, so in protocol mode
// the notice is dropped.
void reportLogFailure(const char* format) {
  if (!inProtocolMode()) std::printf(format, LOG_FILE_NAME);
}

void closeLog(std::FILE* file) {
  if (std::fclose(file) != 0) reportLogFailure("Could not close file '%s'.");
}

}  // namespace

void initToolsModule() {
  initLetterTables();
  std::FILE* file = std::fopen(LOG_FILE_NAME, "w");
  if (file != nullptr) std::fclose(file);
}

void printOrLog(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  if (!inProtocolMode()) {
    std::vprintf(format, arguments);
  } else if (std::FILE* file = std::fopen(LOG_FILE_NAME, "a")) {
    std::vfprintf(file, format, arguments);
    std::fflush(file);
    closeLog(file);
  }
  va_end(arguments);
}

void logAndPrint(const char* format, ...) {
  std::FILE* file = std::fopen(LOG_FILE_NAME, "a");
  char buffer[LOG_AND_PRINT_BUFFER_SIZE];
  va_list arguments;
  va_start(arguments, format);
  // A message of 1024 bytes or more comes back in a heap block, hence the pointer comparison
  // before the free below.
  char* message = formatIntoBuffer(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  if (!inProtocolMode()) std::fputs(message, stdout);
  if (file != nullptr) {
    std::fputs(message, file);
    closeLog(file);
  } else {
    reportLogFailure("Could not open file '%s'.");
  }
  if (message != buffer) std::free(message);
}

void exitOutOfMemory() {
  const char* message = "*** Out of memory. ***\n";
  // allocateText ends up here when it fails; printOrLog formats straight into its stream without
  // calling allocateText, so the two cannot recurse.
  printOrLog("%s", message);
  if (inProtocolMode()) std::fputs(message, stderr);
  std::exit(1);
}

}  // namespace varnholt::protocol
