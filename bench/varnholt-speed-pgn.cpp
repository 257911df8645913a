// Measures the PGN code by hand: indexing a file, reading every game, and writing every
// game back to text. Prints the best of several runs of each; not run by CI.
//   varnholt-speed-pgn FILE [RUNS]
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "bench/stopwatch.h"
#include "games/game.h"
#include "games/pgn.h"
#include "protocol/commandline.h"
#include "protocol/startup.h"

using namespace varnholt;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [RUNS]\n", argv[0]);
    return 2;
  }
  int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  protocol::programOptions.uciMode = 0;
  protocol::initAllModules();

  // Far above any real time in milliseconds, so the first run replaces all three.
  double bestIndex = 1e18, bestRead = 1e18, bestWrite = 1e18;
  uint64_t games = 0, nodes = 0, bytes = 0;
  for (int run = 0; run < runs; run++) {
    auto start = bench::Stopwatch::now();
    PgnFile file;
    if (games::openPgnFile(file, argv[1]) != 0) {
      std::fprintf(stderr, "Could not open or index %s\n", argv[1]);
      return 1;
    }
    double index = 1000 * bench::secondsSince(start);

    start = bench::Stopwatch::now();
    // Games are numbered from 1, so slot 0 stays unused and the array has one entry more than
    // there are games. All games are held at once, which lets reading and writing be timed apart.
    PgnGame** read = static_cast<PgnGame**>(std::calloc(file.gameCount + 1, sizeof(PgnGame*)));
    for (uint64_t number = 1; number <= file.gameCount; number++) read[number] = games::readGame(file, number);
    double reading = 1000 * bench::secondsSince(start);

    start = bench::Stopwatch::now();
    // Set back in each run, as nodes is below, so the figures printed at the end describe one pass
    // over the file and not the sum of the runs.
    bytes = 0;
    for (uint64_t number = 1; number <= file.gameCount; number++) {
      // A game that could not be read has a null entry; it is skipped here and again when the
      // games are freed.
      if (read[number] == nullptr) continue;
      char* text = games::gameToText(*read[number]);
      // Counting the bytes and freeing the text fall inside the writing time.
      for (const char* c = text; *c != '\0'; c++) bytes++;
      std::free(text);
    }
    double writing = 1000 * bench::secondsSince(start);

    games = file.gameCount;
    nodes = 0;
    // Counting and freeing come after the last clock reading, so they are in none of the three
    // times.
    for (uint64_t number = 1; number <= file.gameCount; number++) {
      if (read[number] == nullptr) continue;
      // Follows only the next links, so moves in side lines are not counted.
      for (const GameNode* node = read[number]->first; node != nullptr; node = node->next) nodes++;
      games::freeGame(read[number]);
    }
    std::free(read);
    games::closePgnFile(file);
    // Each minimum is taken on its own, so the printed sum of index and read may join the indexing
    // time of one run with the reading time of another.
    if (index < bestIndex) bestIndex = index;
    if (reading < bestRead) bestRead = reading;
    if (writing < bestWrite) bestWrite = writing;
  }
  std::printf("%" PRIu64 " games, %" PRIu64 " main-line moves, %" PRIu64 " bytes written\n", games, nodes, bytes);
  std::printf("index %.1f ms, read %.1f ms, index and read %.1f ms, write %.1f ms (best of %d)\n", bestIndex, bestRead,
              bestIndex + bestRead, bestWrite, runs);
  return 0;
}
