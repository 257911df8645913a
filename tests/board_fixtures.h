// Shared by the board and search tests: the positions of the perft files in tests/data,
// a position read from FEN the way the engine reads one, and a context set up on it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movepicker.h"
#include "board/position.h"
#include "search/context.h"

namespace varnholt::testing {

constexpr int EPD_MAX_DEPTH = 9;

struct EpdPosition {
  std::string fen;
  int64_t nodes[EPD_MAX_DEPTH + 1];  // by depth; -1 when the file has none
};

inline std::string trimmed(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  size_t end = text.find_last_not_of(" \t\r\n");
  return begin == std::string::npos ? "" : text.substr(begin, end - begin + 1);
}

// The one EPD reader of the tests: lines "FEN ;D1 20 ;D2 400" (either spacing round
// ';'); stray NUL bytes are ignored.
inline std::vector<EpdPosition> loadEpd(const std::string& name) {
  std::vector<EpdPosition> positions;
  std::ifstream file(std::string(VARNHOLT_TEST_DATA) + "/" + name, std::ios::binary);
  EXPECT_TRUE(file.good()) << name;
  std::string line;
  while (std::getline(file, line)) {
    line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
    std::stringstream fields(line);
    std::string fen, field;
    if (!std::getline(fields, fen, ';') || trimmed(fen).empty()) continue;
    EpdPosition position;
    position.fen = trimmed(fen);
    for (int64_t& nodes : position.nodes) nodes = -1;
    while (std::getline(fields, field, ';')) {
      int depth = 0;
      long long nodes = 0;
      if (std::sscanf(trimmed(field).c_str(), "D%d %lld", &depth, &nodes) == 2 && depth >= 1 && depth <= EPD_MAX_DEPTH)
        position.nodes[depth] = nodes;
    }
    positions.push_back(position);
  }
  return positions;
}

inline std::vector<EpdPosition> loadPerftPositions() {
  std::vector<EpdPosition> all = loadEpd("perftsuite.epd");
  std::vector<EpdPosition> more = loadEpd("perft.epd");
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

// A FEN without clocks gets "0 1", so that it writes back as it reads.
inline std::string withClocks(const std::string& fen) {
  int fields = 0;
  bool inField = false;
  for (char c : fen) {
    if (c != ' ' && !inField) ++fields;
    inField = c != ' ';
  }
  return fields >= 6 ? fen : fen + " 0 1";
}

inline Position readPosition(const std::string& fen) {
  Position position;
  board::clearPosition(position);
  EXPECT_EQ(board::readFen(fen.c_str(), position), 0) << fen;
  board::derivePositionState(position);
  return position;
}

inline std::string fenOf(const Position& position) {
  char text[board::FEN_MAX_LENGTH + 1];
  board::writeFen(position, text);
  return text;
}

// The one way the tests set a context on a position: as the engine prepares a root
// (ply 0, the root copy, empty killers, the default table, draw scores 0).
inline void setUpContext(SearchContext& context, const Position& position) {
  search::setContextPosition(context, position);
  search::initSearchContext(context);
}

// A context on the heap (it is large) set up on a position, with a zeroed history table
// of its own.
struct TestContext {
  std::unique_ptr<SearchContext> context = std::make_unique<SearchContext>();
  std::unique_ptr<uint16_t[]> history = std::make_unique<uint16_t[]>(HISTORY_TABLE_SIZE);

  explicit TestContext(const Position& position) {
    setUpContext(*context, position);
    context->historyTable = history.get();
  }
  SearchContext& operator*() const { return *context; }
  SearchContext* operator->() const { return context.get(); }
};

inline TestContext makeContext(const Position& position) { return TestContext(position); }
// The one FEN-to-context builder: readPosition, then setUpContext.
inline TestContext makeContext(const std::string& fen) { return TestContext(readPosition(fen)); }

// Calls visit(context) at every node of the perft positions' trees down to plies below
// them, the positions themselves included; returns the number of nodes visited.
template <typename Visit>
int visitPerftTrees(int plies, Visit visit) {
  int nodes = 0;
  auto walk = [&](auto& self, SearchContext& context, int pliesLeft) -> void {
    visit(context);
    ++nodes;
    if (pliesLeft == 0) return;
    MovePicker legal;
    board::generateLegalMoveList(context, legal);
    for (int i = 0; i < legal.listCount; ++i) {
      board::makeMove(context, legal.moveList[i]);
      self(self, context, pliesLeft - 1);
      board::unmakeMove(context);
    }
  };
  for (const EpdPosition& epd : loadPerftPositions()) {
    TestContext context = makeContext(withClocks(epd.fen));
    walk(walk, *context, plies);
  }
  return nodes;
}

}  // namespace varnholt::testing

namespace varnholt::testing {

// Long algebraic text ("e2e4", "a7a8q", "0000" for the null move) as a move word.
inline Move moveFromText(const std::string& text) {
  if (text == "0000") return NULL_MOVE;
  int from = (text[0] - 'a') + 8 * (text[1] - '1');
  int to = (text[2] - 'a') + 8 * (text[3] - '1');
  int promotion = 0;
  if (text.size() > 4) {
    switch (text[4]) {
      case 'q': promotion = QUEEN; break;
      case 'r': promotion = ROOK; break;
      case 'b': promotion = BISHOP; break;
      case 'n': promotion = KNIGHT; break;
      default: ADD_FAILURE() << "bad promotion in " << text;
    }
  }
  return static_cast<Move>(from | to << 6 | promotion << 12);
}

// Every (from, to, promotion) word a position could be asked about; the promotion
// field takes the codes a move can carry.
template <typename Visit>
inline void forEveryMoveWord(Visit visit) {
  const int promotions[5] = {0, ROOK, KNIGHT, BISHOP, QUEEN};
  for (int from = 0; from < 64; ++from)
    for (int to = 0; to < 64; ++to)
      for (int promotion : promotions) visit(static_cast<Move>(from | to << 6 | promotion << 12));
}

}  // namespace varnholt::testing
