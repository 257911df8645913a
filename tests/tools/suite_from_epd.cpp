// Turns an EPD file of test positions into a test suite in the runner's PGN form:
//   varnholt-suite-from-epd IN.epd OUT.pgn [COUNT]
// A line with "bm #N" becomes a mate problem ("[#N" in its White tag) whose main move and
// variations are every first move that mates within N, found by the brute-force finder
// of tests/mate_oracle.h; any other "bm" line a best-move position with its listed moves.
// Lines that cannot be used are named on standard error and left out. The summary on
// standard error counts the positions written and the mate problems that are unsound
// (a first move mates faster) or whose given key does not mate.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/move.h"
#include "games/pgn.h"
#include "protocol/startup.h"
#include "protocol/ucitext.h"
#include "search/context.h"
#include "tests/mate_oracle.h"

using namespace varnholt;

namespace {

uint16_t historyTable[HISTORY_TABLE_SIZE];

std::string trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  size_t end = text.find_last_not_of(" \t\r\n");
  return begin == std::string::npos ? "" : text.substr(begin, end - begin + 1);
}

// The value of an opcode ("bm", "id") among the ';'-separated fields, quotes removed.
std::string getOpcode(const std::vector<std::string>& fields, const std::string& name) {
  for (const std::string& field : fields) {
    std::string text = trim(field);
    if (text.compare(0, name.size() + 1, name + " ") != 0) continue;
    std::string value = trim(text.substr(name.size() + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return value;
  }
  return "";
}

std::string formatSan(SearchContext& context, Move move) {
  char san[games::SAN_TEXT_SIZE];
  games::formatMoveSan(context, move, san);
  return san;
}

// "1. a (1. b) *", or "1... a (1... b) *" with Black to move.
std::string writeMovetext(const std::vector<std::string>& moves, Color side) {
  const char* number = side == WHITE ? "1. " : "1... ";
  std::string text = number + moves[0];
  for (size_t i = 1; i < moves.size(); ++i) text += std::string(" (") + number + moves[i] + ")";
  return text + " *";
}

struct Counts {
  int written = 0, unusable = 0, mateProblems = 0, unsound = 0, keyNotMating = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s IN.epd OUT.pgn [COUNT]\n", argv[0]);
    return 2;
  }
  long limit = argc > 3 ? std::atol(argv[3]) : -1;
  protocol::initAllModules();
  std::ifstream in(argv[1]);
  std::FILE* out = std::fopen(argv[2], "w");
  if (!in.good() || out == nullptr) {
    std::fprintf(stderr, "cannot open %s or %s\n", argv[1], argv[2]);
    return 1;
  }
  Counts counts;
  std::string line;
  for (long number = 1; std::getline(in, line) && (limit < 0 || number <= limit); ++number) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, ';');) fields.push_back(field);
    if (fields.empty()) continue;
    // The four FEN fields come first; the first opcode follows them in the same field.
    std::stringstream head(fields[0]);
    std::string board, side, castling, passant;
    head >> board >> side >> castling >> passant;
    std::string rest;
    std::getline(head, rest);
    fields[0] = rest;
    std::string fen = board + " " + side + " " + castling + " " + passant + " 0 1";
    std::string best = getOpcode(fields, "bm");
    std::string id = getOpcode(fields, "id");
    if (id.empty()) id = std::string(argv[1]).substr(std::string(argv[1]).find_last_of('/') + 1) + " " + std::to_string(number);

    SearchContext context;
    if (best.empty() || !search::setUpRootPosition(context, fen.c_str())) {
      std::fprintf(stderr, "line %ld: no usable position or bm\n", number);
      counts.unusable++;
      continue;
    }
    context.historyTable = historyTable;
    std::vector<std::string> moves;
    std::string white = id;
    if (best[0] == '#') {
      int depth = protocol::parseSaturatedInt(best.c_str() + 1);
      counts.mateProblems++;
      std::map<uint16_t, int> winners = testing::findMatingFirstMoves(context, depth);
      bool unsound = false;
      for (auto [move, length] : winners) {
        moves.push_back(formatSan(context, move));
        unsound |= length < depth;
      }
      counts.unsound += unsound;
      // The key given in a "PV" opcode, in coordinates.
      std::string pv = getOpcode(fields, "PV:");
      Move key;
      if (!pv.empty() && protocol::parseCoordinateMove(pv.c_str(), std::min<size_t>(pv.find(' '), pv.size()), &key) &&
          winners.count(static_cast<uint16_t>(key)) == 0)
        counts.keyNotMating++;
      white += " [#" + std::to_string(depth) + "]";
    } else {
      std::stringstream sans(best);
      for (std::string san; sans >> san;) {
        Move move = games::parseSanMove(san.c_str(), context.position);
        if (board::isLegalMove(context.position, move)) moves.push_back(formatSan(context, move));
      }
    }
    if (moves.empty()) {
      std::fprintf(stderr, "line %ld: no legal solution\n", number);
      counts.unusable++;
      continue;
    }
    std::fprintf(out, "[Event \"%s\"]\n[White \"%s\"]\n[Black \"\"]\n[Result \"*\"]\n[SetUp \"1\"]\n[FEN \"%s\"]\n\n%s\n\n",
                 argv[1], white.c_str(), fen.c_str(), writeMovetext(moves, context.position.activeColor).c_str());
    counts.written++;
  }
  std::fclose(out);
  std::fprintf(stderr, "%d positions written, %d unusable; %d mate problems, %d unsound, %d with a key that does not mate\n",
               counts.written, counts.unusable, counts.mateProblems, counts.unsound, counts.keyNotMating);
  return 0;
}
