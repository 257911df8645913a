// The PGN round trip, for testing the reader and writer: indexes the file, reads every
// game and writes it back through the writer on standard output, then "games N" with
// the number of games written. An illegal move halts it as it halts the engine.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "games/game.h"
#include "games/pgn.h"
#include "protocol/commandline.h"
#include "protocol/startup.h"

using namespace varnholt;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  // Messages go to standard output, as in the engine's batch modes.
  protocol::programOptions.uciMode = 0;
  protocol::initAllModules();

  PgnFile file;
  if (games::openPgnFile(file, argv[1]) != 0) {
    std::fprintf(stderr, "Could not open or index %s\n", argv[1]);
    return 1;
  }
  uint64_t written = 0;
  for (uint64_t number = 1; number <= file.gameCount; number++) {
    PgnGame* game = games::readGame(file, number);
    if (game == nullptr) continue;
    char* text = games::gameToText(*game);
    std::printf("%s\n\n", text);
    std::free(text);
    games::freeGame(game);
    written++;
  }
  games::closePgnFile(file);
  std::printf("games %" PRIu64 "\n", written);
  return 0;
}
