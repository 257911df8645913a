// Table registration: finds the table files of a directory list, checks them and
// records each side's extents in the table state, the registry and the cache buckets.
// Runs on the main thread while no search runs; owns tablebasesAvailable's writes.
#pragma once

#include <cstdint>

namespace varnholt::tables {

// What a broken or unreadable table file does: at start-up ("-e") the program ends with
// the message and status 1; later ("NalimovPath") the message goes to the log and the
// file is left out.
enum class FileFaults { EndProgram, LogAndSkip };

// Compressed files registered since the start (never reset).
extern int32_t compressedFilesRegistered;

// Registers every table found, searching each directory of the list once however often
// it is named; returns the men (kings included) of the largest table registered (3 to
// 6), or 0 when none was found or the list is null.
int registerTablebases(const char* directoryList, FileFaults faults);

}  // namespace varnholt::tables
