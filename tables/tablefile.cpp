/*
 * Wraps the stream calls that table reading needs, with failures reported through the return
 * values.
 */
#include "tables/tablefile.h"

#include <sys/stat.h>

#include <limits>

#include "protocol/inputfile.h"

static_assert(sizeof(off_t) == 8, "table files need 64-bit file offsets");

namespace varnholt::tables {

std::FILE* openTableFile(const char* path) { return protocol::openRegularFile(path); }

int64_t tableFileLength(std::FILE* stream) {
  struct stat status;
  if (fstat(fileno(stream), &status) != 0) return -1;
  return static_cast<int64_t>(status.st_size);
}

bool seekTableFile(std::FILE* stream, uint64_t offset) {
  // A larger offset would not fit the signed off_t of the cast below.
  if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return false;
  return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
}

// A short count can mean the end of the file or a read error.
size_t readTableFile(std::FILE* stream, void* buffer, size_t count) {
  return std::fread(buffer, 1, count, stream);
}

}  // namespace varnholt::tables
