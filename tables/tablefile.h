// Table files on disk: opening (regular files only, paths of any length), their length
// and 64-bit positioning in both builds. Shared by registration, the decoder and the
// block cache; holds no state of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace varnholt::tables {

// Every table side's byte image is read in blocks of this many bytes.
constexpr uint32_t TABLE_BLOCK_SIZE = 8192;

// A binary read stream, or nullptr when the path does not name a readable regular file
// (a directory, a pipe or a device is never opened, so an open cannot hang).
std::FILE* openTableFile(const char* path);

// The stream's length in bytes, or -1 when it cannot be told.
int64_t tableFileLength(std::FILE* stream);

// Positions the stream at a byte offset from the file's start; false on failure.
bool seekTableFile(std::FILE* stream, uint64_t offset);

// Reads up to count bytes; returns how many were read.
size_t readTableFile(std::FILE* stream, void* buffer, size_t count);

}  // namespace varnholt::tables
