#include "tables/catalogue.h"

#include <cstring>

namespace varnholt::tables {

// The records come from catalogue.inc, one line per table: id, name, flags, the entry
// counts of both sides, then the layout texts and range margins that only the tests read.
#define TABLE(id, name, flags, entries0, entries1, ...) {id, flags, {}, name, {entries0, entries1}, {}, {}, {}, {}},
TableDescriptor tableDescriptors[TABLE_COUNT] = {
    {0, TABLE_SYMMETRIC, {}, "kk", {0, 0}, {}, {}, {}, {}},
#include "tables/catalogue.inc"
};
#undef TABLE

int findTableByName(const char* name) {
  for (int id = 1; id <= LAST_TABLE_ID; ++id)
    if (std::strcmp(tableDescriptors[id].name, name) == 0) return id;
  return 0;
}

int tableMenCount(const TableDescriptor& table) { return static_cast<int>(std::strlen(table.name)); }

int tableExtentCount(const TableDescriptor& table, int side) {
  if ((table.flags & TABLE_SPLIT) == 0) return 1;
  const uint64_t width = (table.flags & TABLE_16BIT) != 0 ? 2 : 1;
  return static_cast<int>((static_cast<uint64_t>(table.entryCount[side]) * width) >> 31) + 1;
}

}  // namespace varnholt::tables
