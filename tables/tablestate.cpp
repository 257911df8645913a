/*
 * Holds the shared decoder and lock, and lets go of extent files: closing streams leaves the paths
 * in place, while forgetting an extent drops both. Neither function takes tablebaseLock itself.
 */
#include "tables/tablestate.h"

#include <cstdlib>

namespace varnholt::tables {

std::unique_ptr<TableDecoderState> tableDecoder;
TablebaseLock tablebaseLock;

void closeAllTableFiles() {
  for (TableDescriptor& table : tableDescriptors) {
    for (auto& streams : table.extentFile) {
      for (std::FILE*& stream : streams) {
        if (stream != nullptr) std::fclose(stream);
        stream = nullptr;
      }
    }
  }
}

void forgetTableExtent(int id, int side, int extent) {
  TableDescriptor& table = tableDescriptors[id];
  // Freed with free, so the path must come from malloc.
  std::free(table.extentPath[side][extent]);
  table.extentPath[side][extent] = nullptr;
  if (table.extentFile[side][extent] != nullptr) std::fclose(table.extentFile[side][extent]);
  table.extentFile[side][extent] = nullptr;
}

}  // namespace varnholt::tables
