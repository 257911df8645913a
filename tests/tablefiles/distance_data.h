// The distances to mate that nobody here wrote (tests/data/SOURCES.md), read for the
// table tests: the KRK data set, the mate suites and the hand-picked positions. A line
// that does not read as its file's format fails the calling test and ends the list.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/board_fixtures.h"

namespace varnholt::testing {

// A KRK position, Black to move, with the moves White needs to mate (0: Black is mated
// now); none for a draw (Black takes the rook or is stalemated).
struct KrkCase {
  std::string fen;
  std::optional<int> whiteMatesIn;
};

// moves > 0: the side to move mates in moves; < 0: it is mated in -moves; 0: a draw.
struct DistanceCase {
  std::string fen;
  int moves;
};

inline std::ifstream openTestData(const std::string& name) {
  std::ifstream file(std::string(VARNHOLT_TEST_DATA) + "/" + name);
  EXPECT_TRUE(file.good()) << name;
  return file;
}

// Every line of krkopt.data: "a,1,b,3,c,2,draw", the White king, rook and Black king.
inline std::vector<KrkCase> readKrkCases() {
  static const std::map<std::string, int> moveWords = {
      {"zero", 0},    {"one", 1},       {"two", 2},       {"three", 3},    {"four", 4},    {"five", 5},
      {"six", 6},     {"seven", 7},     {"eight", 8},     {"nine", 9},     {"ten", 10},    {"eleven", 11},
      {"twelve", 12}, {"thirteen", 13}, {"fourteen", 14}, {"fifteen", 15}, {"sixteen", 16}};
  std::ifstream data = openTestData("krkopt.data");
  std::string line;
  std::getline(data, line);  // the column names
  std::vector<KrkCase> cases;
  while (std::getline(data, line)) {
    std::vector<std::string> fields;
    std::stringstream text(line);
    for (std::string field; std::getline(text, field, ',');) fields.push_back(field);
    const auto outcome = fields.size() == 7 ? moveWords.find(fields[6]) : moveWords.end();
    if (fields.size() != 7 || (fields[6] != "draw" && outcome == moveWords.end())) {
      ADD_FAILURE() << "not a KRK line: " << line;
      return {};
    }
    char board[64];
    std::fill(std::begin(board), std::end(board), '1');
    auto place = [&](const std::string& file, const std::string& rank, char letter) {
      board[(rank[0] - '1') * 8 + (file[0] - 'a')] = letter;
    };
    place(fields[0], fields[1], 'K');
    place(fields[2], fields[3], 'R');
    place(fields[4], fields[5], 'k');
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
      fen.append(board + rank * 8, 8);
      if (rank > 0) fen += '/';
    }
    cases.push_back({fen + " b - - 0 1", fields[6] == "draw" ? std::nullopt : std::optional<int>(outcome->second)});
  }
  return cases;
}

// A mate suite: every line "FEN bm #N;", N < 0 when the side to move is mated.
inline std::vector<DistanceCase> readMateSuite(const std::string& file) {
  std::ifstream data = openTestData("mate-dtm/" + file);
  std::vector<DistanceCase> cases;
  for (std::string line; std::getline(data, line);) {
    const size_t mark = line.find(" bm #");
    if (mark == std::string::npos) {
      ADD_FAILURE() << file << ": no \"bm #\" in " << line;
      return {};
    }
    cases.push_back({withClocks(line.substr(0, mark)), std::stoi(line.substr(mark + 5))});
  }
  return cases;
}

// endgame-dm-4.epd: "FEN dm N;" lines, beside comments and empty lines.
inline std::vector<DistanceCase> readHandPickedDistances() {
  std::ifstream data = openTestData("endgame-dm-4.epd");
  std::vector<DistanceCase> cases;
  for (std::string line; std::getline(data, line);) {
    const size_t mark = line.find(" dm ");
    if (line.empty() || line[0] == '#' || mark == std::string::npos) continue;
    cases.push_back({withClocks(line.substr(0, mark)), std::stoi(line.substr(mark + 4))});
  }
  return cases;
}

}  // namespace varnholt::testing
