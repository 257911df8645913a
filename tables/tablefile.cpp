#include "tables/tablefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

static_assert(sizeof(off_t) == 8, "table files need 64-bit file offsets");

namespace varnholt::tables {

std::FILE* openTableFile(const char* path) {
  // Non-blocking, so that a pipe left where a table was expected cannot stall the open;
  // anything but a regular file is then refused.
  int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  struct stat status;
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    return nullptr;
  }
  int flags = fcntl(descriptor, F_GETFL);
  if (flags >= 0) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* stream = fdopen(descriptor, "rb");
  if (stream == nullptr) close(descriptor);
  return stream;
}

int64_t tableFileLength(std::FILE* stream) {
  struct stat status;
  if (fstat(fileno(stream), &status) != 0) return -1;
  return static_cast<int64_t>(status.st_size);
}

bool seekTableFile(std::FILE* stream, uint64_t offset) {
  if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return false;
  return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
}

size_t readTableFile(std::FILE* stream, void* buffer, size_t count) {
  return std::fread(buffer, 1, count, stream);
}

}  // namespace varnholt::tables
