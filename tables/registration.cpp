/*
 * Turns a directory list into registered table files. For each directory, table and side it tries
 * the extents in order: a file is found by name, checked for length and format, closed again, and
 * only then recorded in the table's descriptor together with a registry entry. Each call of
 * registerTablebases first drops what the previous one recorded, so the results of two lists never
 * mix. The block decoder is allocated after the scan, once it is known whether compressed files
 * turned up. The two init functions differ in what a broken file does, and raise the availability
 * flag last, when files and cache are ready.
 */
#include "tables/registration.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "protocol/commandline.h"
#include "protocol/log.h"
#include "tables/allocation.h"
#include "tables/cache.h"
#include "tables/catalogue.h"
#include "tables/indexfunctions.h"
#include "tables/registry.h"
#include "tables/tablebase.h"
#include "tables/tablestate.h"

namespace varnholt::tables {

uint8_t tablebasesAvailable = 0;
int32_t compressedFilesRegistered = 0;

namespace {

constexpr int FIRST_TABLE = 1;
constexpr int LAST_FIVE_MAN_TABLE = 145;  // the form {name}{tag}.emd stops here
// A directory whose name contains one of these characters cannot be given, as it is cut there.
const char* const LIST_SEPARATORS = ",;:";

bool isSymmetric(int id) { return (tableDescriptors[id].flags & TABLE_SYMMETRIC) != 0; }
bool isSplit(int id) { return (tableDescriptors[id].flags & TABLE_SPLIT) != 0; }
int entryWidth(int id) { return (tableDescriptors[id].flags & TABLE_16BIT) != 0 ? 2 : 1; }

// Broken files and exhausted memory: the message, then the fault mode decides.
// Returns false (the file is not registered) when the program goes on.
bool reportFileFault(FileFaults faults, const std::string& message) {
  if (faults == FileFaults::EndProgram) {
    std::fputs(("*** " + message + "\n").c_str(), stdout);
    std::fflush(stdout);
    std::exit(1);
  }
  protocol::printOrLog("### %s ###\n", message.c_str());
  return false;
}

std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats twice: the first pass only measures, the second writes into a string of that size. The
// first pass uses up its argument list, hence the copy. A failed measurement (negative length)
// gives an empty text.
std::string formatText(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  va_copy(again, arguments);
  int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

// A nullptr result makes checkTableFile print the bare error number instead.
const char* errorClassText(int code) {
  switch (tableErrorClass(code)) {
    case TB_ERROR_READ:
      return "read error";
    case TB_ERROR_MEMORY:
      return "out of memory";
    case TB_ERROR_BROKEN:
      return "file broken";
    default:
      return nullptr;
  }
}

// The full size of a split table's extent and the size of its last one, in entries.
struct ExtentSizes {
  uint64_t full;
  uint64_t rest;
};

// Sizes are in entries, not bytes, so a 16-bit split table has half as many per full extent as an
// 8-bit one. An unsplit table gets the same number twice, which lets checkTableLength treat both
// kinds alike.
ExtentSizes extentSizes(int id, int side) {
  uint64_t expected = static_cast<uint64_t>(tableDescriptors[id].entryCount[side]);
  if (!isSplit(id)) return {expected, expected};
  uint64_t full = TABLE_EXTENT_BYTES / entryWidth(id);
  return {full, expected % full};
}

// The length test: a found entry count that the catalogue does not give is a broken file.
bool checkTableLength(int id, int side, uint64_t found, bool whole, const std::string& path, FileFaults faults) {
  // With an entry count of 0 there is nothing to compare against, and any length passes.
  if (tableDescriptors[id].entryCount[side] == 0) return true;
  ExtentSizes sizes = extentSizes(id, side);
  if (whole && (found == sizes.full || found == sizes.rest)) return true;
  return reportFileFault(faults, formatText("%s corrupted %" PRIu64 " %" PRIu64 " %" PRIu64, path.c_str(), sizes.full,
                                            sizes.rest, found));
}

// The search result of one extent; a null stream means no name form opened. registerTableFile
// closes the stream after the tests.
struct FoundFile {
  std::string path;
  std::FILE* stream;
  bool compressed;
};

// The first name form that opens, in the fixed order.
FoundFile findTableFile(const std::string& directory, int id, int side, int extent) {
  const std::string name = tableDescriptors[id].name;
  const std::string tag = side == 0 ? "nbw" : "nbb";
  std::string base = name;
  // One character names the extent: 3 gives '3', 11 gives 'b', and 17, the last one possible,
  // gives 'h'.
  if (isSplit(id)) base += std::string(".") + "0123456789abcdefgh"[extent];
  // The uncompressed form must stay first, because the loop below takes every later position as
  // compressed. Forms that do not apply to the table are left empty and skipped.
  const std::string forms[] = {
      base + "." + tag,
      base + "." + tag + ".emd",
      isSplit(id) ? std::string() : name + "_" + tag + ".emd",
      isSplit(id) ? std::string() : name + "_" + tag + "_emd",
      id <= LAST_FIVE_MAN_TABLE ? name + tag + ".emd" : std::string(),
  };
  for (size_t form = 0; form < std::size(forms); ++form) {
    if (forms[form].empty()) continue;
    std::string path = directory + forms[form];
    if (std::FILE* stream = openTableFile(path.c_str())) return {path, stream, form > 0};
  }
  return {std::string(), nullptr, false};
}

// The header and length tests of one file; on success info holds a compressed file's
// decoding state.
bool checkTableFile(const FoundFile& file, int id, int side, std::unique_ptr<CompressedTableInfo>& info,
                    FileFaults faults) {
  const int width = entryWidth(id);
  if (!file.compressed) {
    int64_t bytes = tableFileLength(file.stream);
    if (bytes < 0) return reportFileFault(faults, formatText("Seek in %s failed", file.path.c_str()));
    // An odd length of a 16-bit table cannot be a whole table either.
    bool whole = static_cast<uint64_t>(bytes) % width == 0;
    return checkTableLength(id, side, static_cast<uint64_t>(bytes) / width, whole, file.path, faults);
  }
  ++compressedFilesRegistered;
  ExtentSizes sizes = extentSizes(id, side);
  // Rounded up to whole blocks: 5000 entries of 2 bytes are 10000 bytes, and (10000 + 8191) / 8192
  // gives 2 blocks.
  uint64_t maxBlocks = (std::max(sizes.full, sizes.rest) * width + TABLE_BLOCK_SIZE - 1) / TABLE_BLOCK_SIZE;
  if (int code = openCompressedTable(&info, file.stream, maxBlocks)) {
    const char* text = errorClassText(code);
    std::string reason = text != nullptr ? std::string(text) : formatText("error %d", code);
    return reportFileFault(faults, formatText("Unable to read %s - %s", file.path.c_str(), reason.c_str()));
  }
  // The entry count below and the decode block that registerTablebases allocates both assume this
  // one block size.
  if (info->blockSize != static_cast<int32_t>(TABLE_BLOCK_SIZE)) {
    // Copied out first, because the reset frees the struct that the message needs.
    int size = info->blockSize;
    info.reset();
    return reportFileFault(faults, formatText("%s: Unsupported block size %d", file.path.c_str(), size));
  }
  // All blocks but the last are full. Three blocks with 100 bytes in the last hold 2 * 8192 + 100
  // = 16484 one-byte entries, or 8192 + 50 = 8242 two-byte ones.
  uint64_t found = (uint64_t{info->blockCount} - 1) * TABLE_BLOCK_SIZE / width + uint64_t(info->lastBlockSize) / width;
  if (!checkTableLength(id, side, found, true, file.path, faults)) {
    info.reset();
    return false;
  }
  return true;
}

// The descriptor owns the copy, and releaseTableFiles gives it back with std::free.
char* copyOfText(const std::string& text) {
  char* copy = static_cast<char*>(allocateCounted(text.size() + 1));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// The descriptor is changed only after the file has passed its tests and its material has a
// registry entry, so a refused file leaves the extent free for a later directory. Within one
// directory the first form that opens decides: when it is refused, the other forms are not tried.
bool registerTableFile(const std::string& directory, int id, int side, int extent, FileFaults faults) {
  TableDescriptor& table = tableDescriptors[id];
  if (table.extentPath[side][extent] != nullptr) return true;  // the first directory that has it wins
  FoundFile file = findTableFile(directory, id, side, extent);
  if (file.stream == nullptr) return false;
  std::unique_ptr<CompressedTableInfo> info;
  bool sound = checkTableFile(file, id, side, info, faults);
  std::fclose(file.stream);
  if (!sound) return false;
  // Repeated for every extent and side of a table, which just stores the same ids again.
  if (!registerTableMaterial(table))
    return reportFileFault(faults, formatText("Unable to register %s", file.path.c_str()));
  table.extentPath[side][extent] = copyOfText(file.path);
  // One bucket array serves all extents of a side, so only the side's first registered file
  // allocates it.
  if (table.blockBuckets[side] == nullptr) {
    const size_t bytes = TABLE_BUCKET_COUNT * sizeof(TablebaseCacheSlot*);
    table.blockBuckets[side] = static_cast<TablebaseCacheSlot**>(allocateCounted(bytes));
    std::fill_n(table.blockBuckets[side], TABLE_BUCKET_COUNT, nullptr);
  }
  // Ownership passes to the descriptor, and releaseTableFiles deletes it. The pointer is null for
  // an uncompressed file.
  table.extentCompression[side][extent] = info.release();
  return true;
}

// Stops at the first extent that is missing or refused, so registered extents run from 0 without
// gaps. Extents from earlier directories count as present: with extent 0 in the first directory
// and 1 in the second, both are registered; the other way round only 0 is, because the first
// directory was left before 1 was tried.
bool registerTable(const std::string& directory, int id, int side, FileFaults faults) {
  const int extents = tableExtentCount(tableDescriptors[id], side);
  bool firstRegistered = false;
  for (int extent = 0; extent < extents; ++extent) {
    if (!registerTableFile(directory, id, side, extent, faults)) break;
    if (extent == 0) firstRegistered = true;
  }
  return firstRegistered;
}

// Every registration starts from no files at all; registry entries stay.
void releaseTableFiles() {
  closeAllTableFiles();
  for (TableDescriptor& table : tableDescriptors) {
    for (int side = 0; side < 2; ++side) {
      for (int extent = 0; extent < MAX_TABLE_EXTENTS; ++extent) {
        std::free(table.extentPath[side][extent]);
        // registerTableFile takes a non-null path as already registered, so a pointer left here
        // would keep the new list's file out.
        table.extentPath[side][extent] = nullptr;
        delete table.extentCompression[side][extent];
        table.extentCompression[side][extent] = nullptr;
      }
      std::free(table.blockBuckets[side]);
      table.blockBuckets[side] = nullptr;
    }
  }
  tableDecoder.reset();
  // No slot may keep a link into a bucket array just released.
  initTableCache();
}

void setAvailable(bool available) {
  std::atomic_ref<uint8_t>(tablebasesAvailable).store(available ? 1 : 0, std::memory_order_relaxed);
}

// Finding no table gives -1 in both fault modes; it does not end the program.
int initTablebasesWith(const char* directoryList, FileFaults faults) {
  if (registerTablebases(directoryList, faults) <= 0) {
    protocol::printOrLog("### Error while looking for tablebases in %s ###\n",
                         directoryList != nullptr ? directoryList : "");
    setAvailable(false);
    return -1;
  }
  if (allocateTablebaseCache(TABLEBASE_CACHE_DEFAULT_MB) != 0) {
    closeAllTableFiles();
    return -1;
  }
  setAvailable(true);
  return 0;
}

}  // namespace

int registerTablebases(const char* directoryList, FileFaults faults) {
  closeAllTableFiles();
  initIndexFunctions();
  // Must come before the scan: without the tree no material has a leaf, and every table would be
  // refused.
  initMaterialRegistry();
  releaseTableFiles();
  // A null list still has an effect: the files of the previous registration are already released
  // here.
  if (directoryList == nullptr) return 0;

  // Holds a table id, not a number of men. The result is right only while the catalogue gives
  // tables with more men the higher ids.
  int largest = 0;
  std::string list = directoryList;
  std::set<std::string> searched;
  size_t start = 0;
  while (true) {
    size_t end = list.find_first_of(LIST_SEPARATORS, start);
    // An empty piece stands for the working directory.
    std::string directory = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The added slash also makes "a" and "a/" the same entry in the searched set.
    if (!directory.empty() && directory.back() != '/') directory += '/';
    // A directory named again has nothing new to give, and searching it again would cost
    // a scan of every table name each time.
    bool repeated = !searched.insert(directory).second;
    // The repeat test sits in the loop condition so that the step to the next piece below still
    // runs.
    for (int id = FIRST_TABLE; id <= LAST_TABLE_ID && !repeated; ++id) {
      for (int side = 0; side < 2; ++side) {
        if (side == 1 && isSymmetric(id)) continue;
        if (registerTable(directory, id, side, faults)) largest = std::max(largest, id);
      }
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }

  // The count is never reset, so once it has risen, later registrations allocate the decoder again
  // even if their list has no compressed file.
  if (compressedFilesRegistered > 0 && !tableDecoder) {
    if (int code = allocateDecodeBlock(&tableDecoder, TABLE_BLOCK_SIZE)) {
      std::printf("*** Cannot allocate decode block: error code %d\n", code);
      std::exit(1);
    }
  }
  return largest == 0 ? 0 : tableMenCount(tableDescriptors[largest]);
}

// Without a start-up path this succeeds and builds nothing; the first initTablebases call then
// sets up the index functions and the registry.
int initTablebaseModule() {
  if (protocol::programOptions.tablebasePath == nullptr) return 0;
  return initTablebasesWith(protocol::programOptions.tablebasePath, FileFaults::EndProgram);
}

int initTablebases(const char* directoryList) { return initTablebasesWith(directoryList, FileFaults::LogAndSkip); }

}  // namespace varnholt::tables
