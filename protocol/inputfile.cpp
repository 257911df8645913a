#include "protocol/inputfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnholt::protocol {

std::FILE* openRegularFile(const char* path, bool* notRegular) {
  if (notRegular != nullptr) *notRegular = false;
  // Non-blocking, so that opening a pipe returns at once; anything but a regular file is
  // then refused, and the stream reads blocking as usual.
  int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  struct stat status;
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    if (notRegular != nullptr) *notRegular = true;
    close(descriptor);
    return nullptr;
  }
  int flags = fcntl(descriptor, F_GETFL);
  if (flags >= 0) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* stream = fdopen(descriptor, "rb");
  if (stream == nullptr) close(descriptor);
  return stream;
}

}  // namespace varnholt::protocol
