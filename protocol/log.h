// The message writers and the log file "varnholt.log" in the working directory.
// initToolsModule truncates the log at every start and fills the letter tables of
// protocol/text.h. Every write opens, appends and closes, so the file is always whole.
#pragma once

namespace varnholt::protocol {

constexpr const char* LOG_FILE_NAME = "varnholt.log";

// Fills the letter tables and truncates the log file (failure is not reported).
void initToolsModule();

// The program's message writer: standard output outside protocol mode, the log file in
// protocol mode (where standard output belongs to the GUI).
void printOrLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Always appends to the log file; also prints to standard output outside protocol mode.
void logAndPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The heap is exhausted: a fatal message, then exit status 1.
[[noreturn]] void exitOutOfMemory();

}  // namespace varnholt::protocol
