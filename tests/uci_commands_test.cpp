// Command handlers driven in-process (option setters, new-game detection, the game that
// "position" builds) and the texts of the search reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "board/fen.h"
#include "board/move.h"
#include "board/position.h"
#include "protocol/parameters.h"
#include "protocol/uci.h"
#include "protocol/ucitext.h"
#include "search/hashtable.h"
#include "search/search.h"
#include "search/threads.h"

namespace varnholt::protocol {
namespace {

// Feeds one command line to the handler and expects it to return 0. The text is copied first
// because handleUciLine takes a writable buffer. A failed ASSERT_EQ leaves only this helper, so
// the calling test carries on with its next statement. Commands act on global state that later
// tests also see, which is why the tests put back what they change.
void handle(const std::string& text) {
  std::string line = text;
  ASSERT_EQ(handleUciLine(line.data()), 0) << text;
}

// Reads the game back through the same preparation a search uses, so the FEN shows the position
// after the accepted moves, including the side to move, castling rights, en passant square and
// both move counters.
std::string currentFen() {
  auto context = std::make_unique<SearchContext>();
  games::prepareSearchPosition(*context, protocolState.game);
  char fen[board::FEN_MAX_LENGTH + 1];
  board::writeFen(context->position, fen);
  return fen;
}

// The announced default of every spin option in the "uci" answer, by option name.
std::map<std::string, int> announcedSpinDefaults() {
  ::testing::internal::CaptureStdout();
  sendUciIdentification();
  // The name is the text between the two markers, and std::stoi stops at the first character after
  // the number, so "option name X type spin default 5 min 1" gives X the value 5. Lines of other
  // option types lack the second marker and are passed over.
  std::istringstream answer(::testing::internal::GetCapturedStdout());
  const std::string option = "option name ", spin = " type spin default ";
  std::map<std::string, int> defaults;
  for (std::string line; std::getline(answer, line);) {
    const size_t at = line.find(spin);
    if (line.rfind(option, 0) == 0 && at != std::string::npos)
      defaults[line.substr(option.size(), at - option.size())] = std::stoi(line.substr(at + spin.size()));
  }
  return defaults;
}

// Views the record as a plain array so that two records can be compared field by field. This needs
// queenOpening to be the first member and each member to be an int32_t: the count is the record's
// size divided by four bytes, and a field of another type would be misread.
std::vector<int32_t> fieldsOf(const EvaluationParameters& parameters) {
  const int32_t* first = &parameters.queenOpening;
  return std::vector<int32_t>(first, first + sizeof parameters / sizeof *first);
}

TEST(UciCommands, TheEngineStartsWithTheDefaultsItAnnounces) {
  // Each "Value" option and "Threat Limit" set to its announced default, over a cleared
  // record, gives back the record the engine starts with: a default announced wrong, or
  // two options on one field, leaves a field apart.
  const std::map<std::string, int> announced = announcedSpinDefaults();
  evaluationParameters = EvaluationParameters{};
  for (const auto& [name, value] : announced)
    if (name.starts_with("Value ") || name == "Threat Limit")
      handle("setoption name " + name + " value " + std::to_string(value));
  EXPECT_EQ(fieldsOf(evaluationParameters), fieldsOf(DEFAULT_EVALUATION_PARAMETERS));
  // A plain copy runs no option setter, so the checks below still see what the setoption lines
  // left in board::pieceValue.
  evaluationParameters = DEFAULT_EVALUATION_PARAMETERS;

  // The exchange values took the larger half of each announced pair.
  for (const auto& [piece, name] : {std::pair{WHITE_QUEEN, "Queen"}, std::pair{BLACK_ROOK, "Rook"},
                                    std::pair{WHITE_BISHOP, "Bishop"}, std::pair{BLACK_KNIGHT, "Knight"},
                                    std::pair{WHITE_PAWN, "Pawn"}}) {
    const std::string value = std::string("Value ") + name;
    // With at(), a missing Opening or Endgame option throws and fails the test instead of counting
    // as 0.
    EXPECT_EQ(board::pieceValue[piece], std::max(announced.at(value + " Opening"), announced.at(value + " Endgame")))
        << name;
  }
}

TEST(UciCommands, OptionSettersClampTheirValues) {
  struct Case {
    const char* line;
    // Points into the global record, so reading it after the command gives the value just stored.
    const int32_t* field;
    int32_t value;
  };
  EvaluationParameters& parameters = evaluationParameters;
  // The rows run in order and build on each other: the last two expect 80 because an earlier row
  // stored it and their misspelt names must change nothing. Zero, negative and too large requests
  // each have their own outcome: Threat Limit turns 0 into 20, -4 into 1 and 5000 into 1100.
  const Case cases[] = {
      {"setoption name Threat Limit value 0", &parameters.threatLimit, 20},
      {"setoption name Threat Limit value 5000", &parameters.threatLimit, 1100},
      {"setoption name Threat Limit value 700", &parameters.threatLimit, 700},
      {"setoption name Threat Limit value -4", &parameters.threatLimit, 1},
      {"setoption name Value Pawn Opening value 200", &parameters.pawnOpening, 96},
      {"setoption name Value Pawn Opening value 0", &parameters.pawnOpening, 88},
      {"setoption name Value Pawn Opening value 80", &parameters.pawnOpening, 80},
      {"setoption name Value Bishop pair Endgame value 1", &parameters.bishopPairEndgame, 60},
      {"setoption name Value Queen Endgame value 99999999999", &parameters.queenEndgame, 1232},
      {"setoption name value pawn opening value 90", &parameters.pawnOpening, 80},  // names are exact
      {"setoption name Value Pawn Opening  value 90", &parameters.pawnOpening, 80},
  };
  for (const Case& c : cases) {
    handle(c.line);
    EXPECT_EQ(*c.field, c.value) << c.line;
  }
  evaluationParameters = DEFAULT_EVALUATION_PARAMETERS;

  for (const auto& [line, count] : {std::pair{"setoption name Number Of Threads value 0", 1},
                                    std::pair{"setoption name Number Of Threads value 3", 3},
                                    std::pair{"setoption name Number Of Threads value 9", 4},
                                    std::pair{"setoption name Number Of Threads value 1", 1}}) {
    handle(line);
    EXPECT_EQ(search::threadCount, count) << line;
  }

  // "Hash" takes the largest power of two not above the request, at least 8 MB.
  for (const auto& [line, sizeLog2] : {std::pair{"setoption name Hash value 3", 19},
                                       std::pair{"setoption name Hash value -7", 19},
                                       std::pair{"setoption name Hash value 100", 22},
                                       std::pair{"setoption name Hash value 16", 20}}) {
    // sizeLog2 counts entries of 16 bytes: a request for 100 MB is rounded down to 64 MB, which is
    // 2^22 entries, while 3 and -7 are raised to 8 MB, or 2^19.
    handle(line);
    EXPECT_EQ(search::sharedHashTable.sizeLog2, sizeLog2) << line;
    EXPECT_NE(search::sharedHashTable.entries, nullptr);
  }
  search::setHashSizeMb(4);
}

TEST(UciCommands, ShorterMoveListsStartNewGames) {
  struct Step {
    const char* line;
    int newGame;
  };
  const Step steps[] = {
      {"position startpos moves e2e4 e7e5 g1f3", 1},  // the first list always counts
      {"position startpos moves e2e4 e7e5", 0},       // one shorter: a take-back
      {"position startpos moves e2e4 e7e5 g1f3 b8c6", 0},
      {"position startpos moves e2e4 e7e5", 1},       // two shorter
      {"position startpos", 0},                       // no list: nothing known
      {"position startpos moves e2e4 e7e5 g1f3", 0},
      {"position startpos moves", 1},  // an empty list after three moves
      {"position startpos moves e2e4 e7e5 g1f3 b8c6", 0},
      {"ucinewgame", 1},
      {"position startpos moves e2e4", 0},  // the new game's lists count afresh
  };
  // A count this high makes the first list, with three moves, more than one move shorter than the
  // one before, which is the condition for a new game.
  previousMoveCount = 1000;
  // The 55 is a marker: a new game resets prevSearchValue to 0, so a surviving 55 shows that none
  // was detected. It is set again after each step, or one reset would hide the results of the
  // following steps.
  protocolState.mainContext.prevSearchValue = 55;
  for (const Step& step : steps) {
    handle(step.line);
    EXPECT_EQ(protocolState.mainContext.prevSearchValue, step.newGame ? 0 : 55) << step.line;
    // Without a running search the new game's clearing is done at once.
    EXPECT_EQ(search::newGameFlag, 0) << step.line;
    protocolState.mainContext.prevSearchValue = 55;
  }
}

TEST(UciCommands, PositionBuildsTheGameAndStopsAtTheFirstBadMove) {
  handle("position startpos moves e2e4 e7e5");
  EXPECT_EQ(currentFen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
  // Runs of spaces and tabs separate moves like a single space. E2E4 cannot be played, as e2 is
  // already empty, and the valid g1f3 after it must not be played either.
  handle("position startpos moves e2e4  \t e7e5 E2E4 g1f3");
  EXPECT_EQ(currentFen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
  handle("position startpos moves e2e4 e7e5 g1f4 g1f3");
  EXPECT_EQ(currentFen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
  // The promotion letter is accepted in upper case. The pawn move resets the halfmove counter and
  // the king's reply raises it to 1, while Black's move takes the move number to 2.
  handle("position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8N e8d7");
  EXPECT_EQ(currentFen(), "N7/3k4/8/8/8/8/8/4K3 w - - 1 2");
  handle("position fen 4k3/8/8/8/8/8/8/R3K3\tb\t\tQ -\v0 1");
  EXPECT_EQ(currentFen(), "4k3/8/8/8/8/8/8/R3K3 b Q - 0 1");
  // This position, with White to move, is the one the refused commands below must leave in place.
  handle("position   fen   4k3/8/8/8/8/8/8/R3K3 w Q - 0 1   ");
  EXPECT_EQ(currentFen(), "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");

  // Refused positions leave the game as it was.
  for (const char* refused : {"position fen 4k2R/8/8/8/8/8/8/4K3 w - - 0 1", "position fen",
                              "position fen 8/8/8/8/8/8/8/8 w - - 0 1 moves e2e4", "position fen nonsense",
                              "position fen 4k3/8/8/8/P2KN3P/8/8/4K3 w - - 0 1"}) {
    // The refusals include a black king in check with White to move, a board without kings, and a
    // rank that adds up to nine squares beside a second white king. In the third command the moves
    // after the bad FEN must not reach the old game.
    handle(refused);
    EXPECT_EQ(currentFen(), "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1") << refused;
  }
  // An overlong board field must be refused in the same way, without disturbing the game.
  handle("position fen " + std::string(300, 'K'));
  EXPECT_EQ(currentFen(), "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
  // Leaves the start position and a lowered flag for whatever test runs next in this process.
  handle("position startpos");
  search::newGameFlag = 0;
}

}  // namespace
}  // namespace varnholt::protocol

namespace varnholt::protocol {
namespace {

TEST(UciReports, ScoreAndMoveTexts) {
  const std::pair<int, const char*> scores[] = {
      {29999, "mate 1"}, {29997, "mate 2"},   {29998, "mate 1"},      {-29998, "mate -1"}, {-29995, "mate -2"},
      {29500, "cp 29500"}, {-29500, "cp -29500"}, {29501, "mate 250"}, {0, "cp 0"},         {-35, "cp -35"},
  };
  // A value beyond 29500 on either side is a mate, its distance to 30000 counted in plies. For the
  // winning side plies round up to moves: 29997 is 3 plies, so mate 2, and 29501 is 499 plies, so
  // mate 250. For the losing side they round down: -29995 is 5 plies, so mate -2. Exactly 29500 is
  // still a centipawn score.
  for (const auto& [value, text] : scores) {
    char out[UCI_SCORE_TEXT_SIZE];
    formatUciScore(value, out);
    EXPECT_STREQ(out, text) << value;
  }
  const std::pair<Move, const char*> moves[] = {
      {board::packMove(E2, E4, 0), "e2e4"},
      {board::packMove(E7, E8, KNIGHT), "e7e8n"},
      {board::packMove(B2, A1, QUEEN), "b2a1q"},
      {board::packMove(G7, G8, ROOK), "g7g8r"},
      {board::packMove(C2, C1, BISHOP), "c2c1b"},
      {board::packMoveWithValue(A1, H8, 0, -123), "a1h8"},
  };
  // The longest text is five characters with its promotion letter, which fits the buffer with its
  // terminator. The last move carries a value of -123 that must not show in the text.
  for (const auto& [move, text] : moves) {
    char out[8];
    formatMoveCoordinate(move, out);
    EXPECT_STREQ(out, text);
  }
}

}  // namespace
}  // namespace varnholt::protocol
