#include "protocol/uci.h"

#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "protocol/log.h"

namespace varnholt::protocol {

// Placeholder until the protocol is built.
int initXboardModule() { return 0; }

int runUciLoop() {
  // getline grows its buffer, so a line of any length is read whole.
  char* line = nullptr;
  size_t capacity = 0;
  ssize_t length;
  errno = 0;
  while ((length = getline(&line, &capacity, stdin)) >= 0) {
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = '\0';
    if (std::strcmp(line, "quit") == 0) break;
  }
  if (length < 0 && errno == ENOMEM) exitOutOfMemory();
  std::free(line);
  return 0;
}

}  // namespace varnholt::protocol
