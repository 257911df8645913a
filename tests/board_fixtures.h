// Shared by the board tests: the positions of the perft files in tests/data and a
// position set up from FEN the way the engine does it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/position.h"
#include "search/context.h"

namespace varnholt::testing {

struct EpdPosition {
  std::string fen;
  int64_t nodes[7] = {-1, -1, -1, -1, -1, -1, -1};  // by depth; -1 when the file has none
};

// The FEN is the text before the first ';', followed by items such as "D1 20".
inline std::vector<EpdPosition> loadEpd(const std::string& name) {
  std::vector<EpdPosition> positions;
  std::ifstream file(std::string(VARNHOLT_TEST_DATA) + "/" + name, std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    while (!line.empty() && (line.back() == '\0' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) continue;
    EpdPosition position;
    size_t end = line.find(';');
    position.fen = line.substr(0, end);
    while (!position.fen.empty() && position.fen.back() == ' ') position.fen.pop_back();
    while (end != std::string::npos) {
      size_t next = line.find(';', end + 1);
      std::string item = line.substr(end + 1, next == std::string::npos ? std::string::npos : next - end - 1);
      size_t d = item.find('D');
      if (d != std::string::npos && d + 1 < item.size()) {
        int depth = item[d + 1] - '0';
        if (depth >= 1 && depth <= 6) position.nodes[depth] = std::stoll(item.substr(d + 2));
      }
      end = next;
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

// A FEN without clocks gets "0 1", as the reader needs them.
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

// A zeroed context on the heap (it is large) holding the position at ply 0.
inline std::unique_ptr<SearchContext> makeContext(const Position& position) {
  auto context = std::make_unique<SearchContext>();
  context->ply = 0;
  context->position = position;
  context->rootPosition = position;
  return context;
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
