#include "tables/tablestate.h"

namespace varnholt::tables {

TableSideFiles tableSideFiles[TABLE_COUNT][2];
std::unique_ptr<TableDecoderState> tableDecoder;
TablebaseLock tablebaseLock;

void closeAllTableFiles() {
  for (auto& sides : tableSideFiles) {
    for (TableSideFiles& files : sides) {
      for (std::FILE*& stream : files.extentFile) {
        if (stream != nullptr) std::fclose(stream);
        stream = nullptr;
      }
    }
  }
}

void forgetTableExtent(int id, int side, int extent) {
  TableSideFiles& files = tableSideFiles[id][side];
  files.extentPath[extent].clear();
  files.extentPath[extent].shrink_to_fit();
  if (files.extentFile[extent] != nullptr) std::fclose(files.extentFile[extent]);
  files.extentFile[extent] = nullptr;
}

}  // namespace varnholt::tables
