// Endgame-table read speeds: a block-cache miss on a plain and on a compressed extent
// (one slot, so every read loads a block), a hit, and with "--tables DIR" (plain krk
// tables, for example from varnholt-tablegen) whole probes on one and four threads.
// It measures and checks nothing.
//   varnholt-speed-tables [--tables DIR]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/stopwatch.h"
#include "board/fen.h"
#include "board/position.h"
#include "protocol/startup.h"
#include "tables/cache.h"
#include "tables/catalogue.h"
#include "tables/tablebase.h"
#include "tables/tablestate.h"
#include "tests/table_encoder.h"

namespace {

using namespace varnholt;
using namespace varnholt::tables;
using bench::Stopwatch;

// Far fewer than the hits, because each of these reads loads a whole block.
constexpr int MISS_READS = 4000;
constexpr int HIT_READS = 2000000;
constexpr int PROBES_PER_THREAD = 400000;
constexpr uint32_t BENCH_BLOCKS = 64;

// Elapsed time divided by the number of operations: 4000 reads in 0.02 seconds give 5000 ns each.
double nanosecondsSince(Stopwatch::time_point start, double operations) {
  return 1e9 * bench::secondsSince(start) / operations;
}

// Builds an image from runs of equal bytes, so that the encoder has something to compress. The
// generator starts from a fixed number, which gives the same image, and so the same compressed
// size, on every run.
std::string tableLikeImage() {
  std::string image;
  uint32_t state = 12345;
  while (image.size() < BENCH_BLOCKS * TABLE_BLOCK_SIZE) {
    state = state * 1103515245u + 12345u;
    // Appends a run of 1 to 24 copies of one value between -20 and 19, with length and value taken
    // from different bits of the state.
    image.append(1 + (state >> 16) % 24, static_cast<char>(static_cast<int>((state >> 8) % 40) - 20));
  }
  // The last run may go past the end, so the image is cut back to a whole number of blocks.
  image.resize(BENCH_BLOCKS * TABLE_BLOCK_SIZE);
  return image;
}

// Enters a file into a table descriptor by hand, so readTableByte can be timed without a directory
// of real tables. A null info stands for a plain file. The path copy, the info and the bucket
// array are handed to the descriptor, and the () starts the buckets off as null.
void plant(int id, const std::string& path, CompressedTableInfo* info) {
  TableDescriptor& table = tableDescriptors[id];
  table.extentPath[0][0] = strdup(path.c_str());
  table.extentCompression[0][0] = info;
  table.blockBuckets[0] = new TablebaseCacheSlot*[TABLE_BUCKET_COUNT]();
}

double missNanoseconds(int id) {
  // Memory for exactly one slot. It belongs to this call, so the cache must not be read after the
  // return until another one is set up, as hitNanoseconds does first.
  std::vector<uint8_t> memory(CACHE_SLOT_CHARGE);
  setTablebaseCacheSize(memory.data(), memory.size());
  int sum = 0;
  auto start = Stopwatch::now();
  // The block number runs from 0 to 63 and starts again, so no two reads in a row ask for the same
  // block and the single slot never holds the one wanted.
  for (int i = 0; i < MISS_READS; ++i) sum += readTableByte(id, 0, static_cast<uint32_t>(i) % BENCH_BLOCKS, 100);
  double result = nanosecondsSince(start, MISS_READS);
  // Uses the sum, so that the optimiser cannot remove the reads; the same test stands in
  // hitNanoseconds.
  if (sum == 12345678) std::puts("");
  return result;
}

double hitNanoseconds(int id) {
  allocateTablebaseCache(4);
  int sum = 0;
  auto start = Stopwatch::now();
  for (int i = 0; i < HIT_READS; ++i) {
    // Taken for each read and not once around the loop, because the printed figure is for lock and
    // read together.
    tablebaseLock.lock();
    // Cycles through blocks 0 to 3 and offsets 0 to 8191. Only the first read of each block has to
    // load it, four out of two million.
    sum += readTableByte(id, 0, static_cast<uint32_t>(i) & 3, static_cast<uint32_t>(i) & 8191);
    tablebaseLock.unlock();
  }
  double result = nanosecondsSince(start, HIT_READS);
  if (sum == 12345678) std::puts("");
  return result;
}

// Probes of king-and-rook positions (all in cache after the first few) on n threads.
double probeNanoseconds(int threads) {
  const char* fens[] = {"8/8/8/4k3/8/8/8/R3K3 b - - 0 1", "8/8/3k4/8/8/5R2/8/4K3 w - - 0 1",
                        "k7/8/1K6/8/8/8/8/7R w - - 0 1", "8/8/8/8/8/2k5/8/K6R b - - 0 1"};
  // The positions are read before the clock starts, and the threads share them for reading only.
  std::vector<Position> positions(std::size(fens));
  for (size_t i = 0; i < positions.size(); ++i)
    if (!board::readSearchableFen(fens[i], positions[i])) {
      std::fprintf(stderr, "bad position %s\n", fens[i]);
      std::exit(1);
    }
  std::vector<std::thread> workers;
  // One element for each thread, sized before any thread starts, so no two threads write to the
  // same element and the vector never moves under them.
  std::vector<long> sums(threads, 0);
  auto start = Stopwatch::now();
  for (int t = 0; t < threads; ++t) {
    // t is captured by value because the loop goes on changing it while the threads run; the rest
    // is captured by reference and has to outlive them, which the joins below ensure.
    workers.emplace_back([&, t] {
      // Adding t starts each thread at a different position: thread 1 goes through 1, 2, 3, 0.
      for (int i = 0; i < PROBES_PER_THREAD; ++i) sums[t] += probeTablebase(positions[(i + t) % positions.size()]);
    });
  }
  for (std::thread& worker : workers) worker.join();
  // Divided by the probes of one thread, not of all. If threads did not hold each other up, four
  // would show the same figure as one; a higher figure is the price of sharing.
  return nanosecondsSince(start, PROBES_PER_THREAD);
}

}  // namespace

int main(int argc, char** argv) {
  protocol::initAllModules();
  const char* tables = nullptr;
  // Stops one short of the end, so argv[i + 1] is always a real argument.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--tables") == 0) tables = argv[i + 1];

  // mkdtemp writes the final name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char pattern[] = "/tmp/varnholt-speed-tables-XXXXXX";
  std::string directory = mkdtemp(pattern);
  std::string image = tableLikeImage();
  std::string plainPath = directory + "/plain.nbw";
  std::string packedPath = directory + "/packed.nbw.emd";
  static const std::array<uint8_t, 64> banner = testing::testBanner();
  testing::TableEncoding encoding;
  encoding.banner = banner;
  testing::EncodedTable packed = testing::encodeTableFile(image, encoding);
  for (const auto& [path, bytes] : {std::pair{plainPath, image}, std::pair{packedPath, packed.file}}) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  // The compressed file was written with the test banner, so that one is put in place while the
  // file is opened. The former banner comes back afterwards, before any tables from --tables are
  // opened.
  const uint8_t* savedBanner = tableBanner;
  tableBanner = banner.data();
  std::FILE* stream = openTableFile(packedPath.c_str());
  std::unique_ptr<CompressedTableInfo> info;
  if (stream == nullptr || openCompressedTable(&info, stream, BENCH_BLOCKS) != 0) {
    std::printf("could not read the compressed file\n");
    return 1;
  }
  std::fclose(stream);
  tableBanner = savedBanner;
  // Set up by hand, since the compressed reads below come before any call to initTablebases.
  allocateDecodeBlock(&tableDecoder, TABLE_BLOCK_SIZE);
  const int plainId = 1;
  const int packedId = 2;
  plant(plainId, plainPath, nullptr);
  // release() gives up ownership, so the info passes to the descriptor and is not freed at the end
  // of main by the unique_ptr.
  plant(packedId, packedPath, info.release());
  std::printf("compressed file: %zu bytes for %zu (%.1f%%)\n", packed.file.size(), image.size(),
              100.0 * double(packed.file.size()) / double(image.size()));
  std::printf("miss, plain block:      %8.0f ns\n", missNanoseconds(plainId));
  std::printf("miss, compressed block: %8.0f ns\n", missNanoseconds(packedId));
  std::printf("hit (lock and read):    %8.1f ns\n", hitNanoseconds(plainId));
  // Closes the planted files before their directory is removed and before initTablebases sets up
  // real tables.
  closeAllTableFiles();
  std::string command = "rm -rf '" + directory + "'";
  if (std::system(command.c_str()) != 0) return 1;

  if (tables != nullptr) {
    if (initTablebases(tables) != 0) {
      std::printf("no tables in %s\n", tables);
      return 1;
    }
    // The single thread goes first and so bears the first loads of the blocks; the run on four
    // threads finds them in the cache.
    for (int threads : {1, 4})
      std::printf("probe, %d thread%s:       %8.1f ns a probe (wall time over each thread's probes)\n", threads,
                  threads == 1 ? " " : "s", probeNanoseconds(threads));
  }
  return 0;
}
