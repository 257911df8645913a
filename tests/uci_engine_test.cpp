// The engine program under a GUI's hand: commands over a pipe, answers line by line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "games/game.h"
#include "protocol/ucitext.h"
#include "tests/engine_process.h"
#include "tests/scratch_dir.h"

namespace varnholt {
namespace {

using testing::EngineProcess;

// Runs the real engine program and talks to it as a GUI would: a test sends command lines, waits
// for the answer a predicate or prefix picks out, then compares it or replays it on a PgnGame
// through the engine's own move code. The fixture owns the process, and its TearDown looks over
// all collected output, so a stray line or a sanitizer report fails a test whose own checks
// passed. An answered isready serves as a barrier before bestmove lines are counted. Tests end by
// sending quit and expecting exit status 0.
const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const MATE_IN_ONE_FEN = "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4";  // h5f7
const char* const MATE_IN_TWO_FEN = "kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1";  // a1a6 is the only first move
// A smothered mate: the knight on f7 gives check, and the black king's neighbouring squares g8, g7
// and h7 hold its own pieces.
const char* const CHECKMATED_FEN = "6rk/5Npp/8/8/8/8/8/6K1 b - - 0 1";
// The queen on f7 covers g8, g7 and h7 but does not attack h8, so Black has no move and is not in
// check.
const char* const STALEMATE_FEN = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
// The rook on h8 sees e8 along an empty rank with White to move, so the next move could take the
// king. The engine has to refuse such a position.
const char* const OPPOSITE_CHECK_FEN = "4k2R/8/8/8/8/8/8/4K3 w - - 0 1";  // the side not to move is in check

// Starting rfind at position 0 lets it match only at the front, so this is a prefix test that does
// not scan the rest of the line.
bool isBestMoveLine(const std::string& line) { return line.rfind("bestmove", 0) == 0; }

// The words of a line.
std::vector<std::string> splitWords(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream stream(line);
  std::string word;
  while (stream >> word) words.push_back(word);
  return words;
}

// Plays the moves on the FEN with the engine's own game record; false when one is illegal.
bool setUpGame(PgnGame& game, const std::string& fen, const std::vector<std::string>& moves) {
  // Clearing first lets callers reuse one record: expectLegalBestMove sets up the same game up to
  // three times, each time one move longer.
  games::clearGame(game);
  games::setGameTag(game, TAG_FEN, fen.c_str());
  // In PGN a FEN tag goes together with SetUp "1", which says that the game does not begin from
  // the usual start position.
  games::setGameTag(game, TAG_SETUP, "1");
  for (const std::string& text : moves) {
    Move move;
    // Parsing judges only the form of the text, so a1h8 passes here. Legality is decided by
    // appendMoveToGame, which returns nonzero for a move the position does not allow.
    if (!protocol::parseCoordinateMove(text.c_str(), text.size(), &move)) return false;
    if (games::appendMoveToGame(game, move) != 0) return false;
  }
  return true;
}

// "bestmove M [ponder P]" where M is legal after the moves and P legal after M.
void expectLegalBestMove(const std::string& line, const std::string& fen, std::vector<std::string> moves) {
  // The move list comes in by value because it is extended below. A failed ASSERT leaves only this
  // helper, so the calling test goes on to its next statement.
  std::vector<std::string> words = splitWords(line);
  // The size check comes before any indexing, so a bare "bestmove" stops here and words[1] is
  // never read out of range.
  ASSERT_TRUE(words.size() == 2 || (words.size() == 4 && words[2] == "ponder")) << line;
  ASSERT_EQ(words[0], "bestmove") << line;
  auto game = std::make_unique<PgnGame>();
  // The game is replayed without the answer first. A failure here points to the test's own FEN or
  // moves and not to the engine's choice.
  ASSERT_TRUE(setUpGame(*game, fen, moves));
  moves.push_back(words[1]);
  EXPECT_TRUE(setUpGame(*game, fen, moves)) << "best move not legal: " << line;
  if (words.size() == 4) {
    // The best move is already on the list, so the ponder move is tried in the position after it,
    // with the other side to move.
    moves.push_back(words[3]);
    EXPECT_TRUE(setUpGame(*game, fen, moves)) << "ponder move not legal: " << line;
  }
  games::clearGame(*game);
}

// The number after the word in an "info" line, when the line has the word.
std::optional<double> infoValue(const std::string& line, const std::string& word) {
  std::vector<std::string> words = splitWords(line);
  for (size_t i = 0; i + 1 < words.size(); ++i)
    if (words[i] == word) return std::stod(words[i + 1]);
  return std::nullopt;
}

bool isMoveText(const std::string& word) {
  // The length test guards the indexing that follows. Promotion letters must be lower case here,
  // although parseCoordinateMove also reads "e7e8Q": what the engine prints is held to a stricter
  // form than what it accepts.
  return word.size() >= 4 && word.size() <= 5 && word[0] >= 'a' && word[0] <= 'h' && word[1] >= '1' &&
         word[1] <= '8' && word[2] >= 'a' && word[2] <= 'h' && word[3] >= '1' && word[3] <= '8' &&
         (word.size() == 4 || std::string("qrbn").find(word[4]) != std::string::npos);
}

// Every line a GUI may see from this engine.
bool isProtocolLine(const std::string& line) {
  std::vector<std::string> words = splitWords(line);
  if (words.empty()) return false;
  // The whole line is compared, so "uciok" with anything after it falls through and is refused at
  // the end.
  if (line == "uciok" || line == "readyok") return true;
  if (words[0] == "id") return words.size() >= 3 && (words[1] == "name" || words[1] == "author");
  // The spaces around "type" keep a longer word that contains it from counting, and five words is
  // the least a line such as "option name Ponder type check" can have.
  if (words[0] == "option") return words.size() >= 5 && words[1] == "name" && line.find(" type ") != std::string::npos;
  if (words[0] == "info") return words.size() >= 3;
  if (words[0] != "bestmove") return false;
  // The null move 0000 may stand as the best move, for positions without moves and mate searches
  // that were cut short, but not as the ponder move.
  bool best = words.size() >= 2 && (isMoveText(words[1]) || words[1] == "0000");
  return best && (words.size() == 2 || (words.size() == 4 && words[2] == "ponder" && isMoveText(words[3])));
}

// Holds one engine at a time. Calling start again replaces the process, and references returned
// earlier are then no longer valid.
class UciSearchThreads : public ::testing::Test {
 protected:
  void TearDown() override {
    // Without an engine there is nothing to check. This also lets a test call TearDown itself and
    // reset the pointer, after which the framework's own call returns here.
    if (!engine) return;
    for (const std::string& line : engine->lines()) EXPECT_TRUE(isProtocolLine(line)) << line;
    std::string errors = engine->stderrText();
    // Address and thread sanitizers put "Sanitizer" in their report headings, while the undefined
    // behaviour sanitizer writes "runtime error". Both go to standard error, where no comparison
    // of protocol lines would notice them.
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
  }

  // The prepare callback receives the engine's directory, so a test can plant files there. The
  // started check is an EXPECT because ASSERT returns without a value and cannot be used in a
  // function that returns one.
  EngineProcess& start(const std::function<void(const std::string&)>& prepare = nullptr) {
    engine = std::make_unique<EngineProcess>(prepare);
    EXPECT_TRUE(engine->started());
    return *engine;
  }

  void quitAndExpectStatusZero() {
    engine->send("quit");
    EXPECT_EQ(engine->waitForExit(), 0) << engine->stderrText();
  }

  std::unique_ptr<EngineProcess> engine;
};

TEST_F(UciSearchThreads, UciIsAnsweredLineByLine) {
  EngineProcess& e = start();
  e.send("uci");
  ASSERT_TRUE(e.waitForPrefix("uciok"));
  // Order, defaults and ranges are all fixed by this list. The piece value ranges are the default
  // less and plus ten percent with the fraction dropped: 88 gives 79.2 and 96.8, so min 79 and max
  // 96.
  const std::vector<std::string> expected = {
      "id name Varnholt 1.3.6 (rev 379) Linux QV",
      "id author the Varnholt authors",
      "option name Hash type spin default 16 min 8 max 4096",
      "option name NalimovPath type string default <empty>",
      "option name NalimovCache type spin default 4 min 1 max 64",
      "option name Ponder type check default true",
      "option name Number Of Threads type spin default 1 min 1 max 4",
      "option name Value Pawn Opening type spin default 88 min 79 max 96",
      "option name Value Pawn Endgame type spin default 112 min 100 max 123",
      "option name Value Knight Opening type spin default 353 min 317 max 388",
      "option name Value Knight Endgame type spin default 352 min 316 max 387",
      "option name Value Bishop Opening type spin default 329 min 296 max 361",
      "option name Value Bishop Endgame type spin default 352 min 316 max 387",
      "option name Value Rook Opening type spin default 528 min 475 max 580",
      "option name Value Rook Endgame type spin default 560 min 504 max 616",
      "option name Value Queen Opening type spin default 1078 min 970 max 1185",
      "option name Value Queen Endgame type spin default 1120 min 1008 max 1232",
      "option name Value Bishop pair Opening type spin default 52 min 46 max 57",
      "option name Value Bishop pair Endgame type spin default 67 min 60 max 73",
      "option name Threat Limit type spin default 20 min 1 max 600",
      "uciok",
  };
  // This compares everything collected so far, so it has to come before isReady asks the engine
  // for one more line.
  EXPECT_EQ(e.lines(), expected);
  EXPECT_TRUE(e.isReady());
  quitAndExpectStatusZero();
  // An ordinary handshake must leave no message behind. The log is read after the exit, when
  // nothing more can be written to it.
  EXPECT_EQ(e.readFile("varnholt.log"), "");
}

TEST_F(UciSearchThreads, ClockedGameMovesAreLegal) {
  EngineProcess& e = start();
  e.send("uci");
  e.send("ucinewgame");
  ASSERT_TRUE(e.isReady());
  e.send("position startpos moves e2e4 e7e5 g1f3");
  e.send("go wtime 3000 btime 3000 winc 100 binc 100");
  auto answer = e.waitFor(isBestMoveLine);
  ASSERT_TRUE(answer);
  expectLegalBestMove(*answer, START_FEN, {"e2e4", "e7e5", "g1f3"});
  EXPECT_GT(e.countLinesWithPrefix("info depth"), 0);
  // A GUI reads every token after "pv" as a move, so the score comes before it.
  for (const std::string& line : e.lines()) {
    // Lines that report the current move carry no variation, so they are left out of the checks on
    // score and pv.
    if (line.rfind("info depth", 0) != 0 || line.find(" currmove ") != std::string::npos) continue;
    size_t pv = line.find(" pv");
    ASSERT_NE(pv, std::string::npos) << line;
    // A missing score fails here too: find then returns npos, the largest size_t, which is not
    // less than pv.
    EXPECT_LT(line.find(" score "), pv) << line;
    // The three characters of " pv" are skipped, so the stream holds nothing but what follows it
    // up to the end of the line.
    std::istringstream moves(line.substr(pv + 3));
    Move parsed;
    for (std::string move; moves >> move;)
      EXPECT_EQ(protocol::parseCoordinateMove(move.c_str(), move.size(), &parsed), 1) << line;
  }

  // The next move of the same game, with the moves to go of a control.
  e.send("position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5");
  e.send("go wtime 2500 btime 2500 movestogo 38");
  // The wait goes on from where the last one ended, so this is the answer to the second go and not
  // the first bestmove again.
  answer = e.waitFor(isBestMoveLine);
  ASSERT_TRUE(answer);
  expectLegalBestMove(*answer, START_FEN, {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"});
  quitAndExpectStatusZero();
}

TEST_F(UciSearchThreads, IsreadyIsAnsweredDuringAnInfiniteSearchThatWaitsForStop) {
  EngineProcess& e = start();
  e.send("position startpos moves d2d4");
  e.send("go infinite");
  // Gives the search time to run, so that isready arrives in the middle of it.
  e.collect(300);
  ASSERT_TRUE(e.isReady());
  // Counted after readyok, so an answer sent too early, before or during the isready exchange,
  // would show.
  EXPECT_EQ(e.countLinesWithPrefix("bestmove"), 0);
  e.send("stop");
  auto answer = e.waitFor(isBestMoveLine);
  ASSERT_TRUE(answer);
  expectLegalBestMove(*answer, START_FEN, {"d2d4"});
  quitAndExpectStatusZero();
}

TEST_F(UciSearchThreads, SearchesThatEndOnTheirOwnHoldTheirAnswer) {
  EngineProcess& e = start();
  // A mate in one ends the search at once; under "go infinite" the answer waits for
  // "stop", under "go ponder" for "ponderhit".
  e.send(std::string("position fen ") + MATE_IN_ONE_FEN);
  e.send("go infinite");
  e.collect(1500);
  ASSERT_TRUE(e.isReady());
  // The mate was found long ago, yet an infinite search may not answer before stop, so the count
  // must still be zero.
  EXPECT_EQ(e.countLinesWithPrefix("bestmove"), 0);
  e.send("stop");
  auto answer = e.waitFor(isBestMoveLine);
  ASSERT_TRUE(answer);
  EXPECT_EQ(splitWords(*answer)[1], "h5f7");

  // No new position is sent: the engine keeps the one set before, so the same mate is searched
  // again.
  e.send("go ponder wtime 10000 btime 10000");
  e.collect(1500);
  ASSERT_TRUE(e.isReady());
  // The one counted line is the answer to the infinite search above. The ponder search has added
  // none yet.
  EXPECT_EQ(e.countLinesWithPrefix("bestmove"), 1);
  e.send("ponderhit");
  answer = e.waitFor(isBestMoveLine);
  ASSERT_TRUE(answer);
  EXPECT_EQ(splitWords(*answer)[1], "h5f7");
  ASSERT_TRUE(e.isReady());
  // A second isready round comes before the count, so an answer sent twice for one ponderhit would
  // be seen as a third line.
  EXPECT_EQ(e.countLinesWithPrefix("bestmove"), 2);
  quitAndExpectStatusZero();
}

TEST_F(UciSearchThreads, PonderhitTurnsAPonderSearchIntoAClockedOne) {
  EngineProcess& e = start();
  e.send("position startpos moves e2e4 c7c5");
  // The clock is given already now, but the engine may not answer on it until ponderhit says that
  // the expected move was played.
  e.send("go ponder wtime 2000 btime 2000");
  e.collect(300);
  ASSERT_TRUE(e.isReady());
  EXPECT_EQ(e.countLinesWithPrefix("bestmove"), 0);
  e.send("ponderhit");
  auto answer = e.waitFor(isBestMoveLine);
  ASSERT_TRUE(answer);
  expectLegalBestMove(*answer, START_FEN, {"e2e4", "c7c5"});

  // A ponder search that the GUI stops (the ponder move was not played).
  e.send("position startpos moves e2e4 c7c5 g1f3");
  e.send("go ponder wtime 2000 btime 2000");
  e.collect(200);
  e.send("stop");
  answer = e.waitFor(isBestMoveLine);
  ASSERT_TRUE(answer);
  expectLegalBestMove(*answer, START_FEN, {"e2e4", "c7c5", "g1f3"});
  quitAndExpectStatusZero();
}

TEST_F(UciSearchThreads, StrayPonderhitAndStopSendNoBestmove) {
  EngineProcess& e = start();
  const auto isReadyOk = [](const std::string& line) { return line == "readyok"; };
  e.send("ponderhit");
  e.send("stop");  // idle: only "readyok"
  // No isready was sent, so this readyok can only be the reply to the idle stop.
  ASSERT_TRUE(e.waitFor(isReadyOk));
  e.send("position startpos");
  e.send("go movetime 200");
  ASSERT_TRUE(e.waitFor(isBestMoveLine));
  e.send("ponderhit");
  e.send("stop");
  ASSERT_TRUE(e.waitFor(isReadyOk));
  e.send("ponderhit");
  ASSERT_TRUE(e.isReady());
  // Waits a little longer, so that a late bestmove caused by the stray commands would still be
  // counted.
  e.collect(300);
  EXPECT_EQ(e.countLinesWithPrefix("bestmove"), 1);

  // A ponderhit during a search that does not ponder sends nothing early.
  e.send("go infinite");
  e.collect(200);
  e.send("ponderhit");
  e.collect(300);
  ASSERT_TRUE(e.isReady());
  EXPECT_EQ(e.countLinesWithPrefix("bestmove"), 1);
  e.send("stop");
  ASSERT_TRUE(e.waitFor(isBestMoveLine));
  // A bestmove sent again shortly after the first would arrive in this pause and break the count
  // of two.
  e.collect(200);
  EXPECT_EQ(e.countLinesWithPrefix("bestmove"), 2);
  quitAndExpectStatusZero();
}

TEST_F(UciSearchThreads, MateSearchFindsTheMateInTwo) {
  EngineProcess& e = start();
  // After Ra6, bxa6 is met by b7 mate and a bishop move by Rxa7 mate. Black has nothing else, so
  // the answer can be compared with one move.
  e.send(std::string("position fen ") + MATE_IN_TWO_FEN);
  e.send("go mate 2");
  auto answer = e.waitFor(isBestMoveLine);
  ASSERT_TRUE(answer);
  EXPECT_EQ(splitWords(*answer)[1], "a1a6") << *answer;
  quitAndExpectStatusZero();
}

// Each timed "info" line against the window in which the reader saw it sent: the engine
// reads the clock as it sends the line, so the time is never more than a few ms below
// the reader's lower bound, nor above its upper bound. Bounds, not speeds: a loaded
// machine only widens them.
TEST_F(UciSearchThreads, InfoLinesReportTheTimeWhenTheyAreSent) {
  const struct {
    const char* position;
    const char* go;
    bool statistics;
  } searches[] = {
      {"position startpos", "go movetime 2000", true},
      // A mate search reads no clock of its own, so only the lines can.
      {"position fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "go mate 6", false},
  };
  constexpr double SLACK_MS = 5;
  auto toMs = [](testing::Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); };
  EngineProcess& e = start();
  for (const auto& search : searches) {
    SCOPED_TRACE(search.go);
    e.send(search.position);
    ASSERT_TRUE(e.isReady());
    const size_t first = e.lines().size();
    const testing::Clock::time_point sentGo = testing::Clock::now();
    e.send(search.go);
    ASSERT_TRUE(e.waitFor(isBestMoveLine));

    std::optional<testing::Clock::time_point> latestStart;  // the search started no later
    int timedLines = 0;
    std::string statistics;
    for (size_t i = first; i < e.lines().size(); ++i) {
      const std::string& line = e.lines()[i];
      std::optional<double> time = infoValue(line, "time");
      if (!time) continue;
      ++timedLines;
      const testing::LineTiming& seen = e.lineTimings()[i];
      if (!latestStart)
        latestStart = seen.receivedBy - std::chrono::duration_cast<testing::Clock::duration>(
                                            std::chrono::duration<double, std::milli>(*time));
      EXPECT_GE(*time, toMs(seen.notBefore - *latestStart) - SLACK_MS) << line;
      EXPECT_LE(*time, toMs(seen.receivedBy - sentGo) + 2) << line;  // whole ms at both ends
      if (line.rfind("info time ", 0) == 0) statistics = line;
    }
    EXPECT_GE(timedLines, 3);
    if (!search.statistics) continue;
    ASSERT_FALSE(statistics.empty());
    double nodes = *infoValue(statistics, "nodes"), time = *infoValue(statistics, "time");
    EXPECT_NEAR(*infoValue(statistics, "nps"), nodes * 1000 / time, nodes * 100 / time) << statistics;
  }
  quitAndExpectStatusZero();
}

TEST_F(UciSearchThreads, StopEndsADeepMateSearch) {
  EngineProcess& e = start();
  // Far too deep to finish: only "stop" or the next "go" can end it.
  e.send("position startpos moves e2e4 e7e5");
  e.send("go mate 30");
  e.collect(300);
  ASSERT_TRUE(e.isReady());
  e.send("stop");
  auto answer = e.waitFor(isBestMoveLine);
  ASSERT_TRUE(answer);
  // A mate search stopped before it found a mate has no move to offer and answers the null move,
  // unlike a clocked search, which must give a legal one.
  EXPECT_EQ(*answer, "bestmove 0000");

  // The depth is more than 32 bits can hold, so the reading of the number is tested along with the
  // long search.
  e.send("go mate 99999999999");
  e.collect(300);
  // No stop is sent in between. The new go has to end the running search, which still owes its own
  // bestmove, and only then start.
  e.send("go movetime 200");
  answer = e.waitFor(isBestMoveLine);
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, "bestmove 0000");
  // The second bestmove belongs to the movetime search. Answering just once for the two go
  // commands would leave this wait without a result.
  answer = e.waitFor(isBestMoveLine);
  ASSERT_TRUE(answer);
  expectLegalBestMove(*answer, START_FEN, {"e2e4", "e7e5"});
  ASSERT_TRUE(e.isReady());
  quitAndExpectStatusZero();
}

TEST_F(UciSearchThreads, PositionsWithoutMovesAnswerTheNullMove) {
  EngineProcess& e = start();
  // Mate and stalemate must both be answered at once with the null move, since a GUI that sent go
  // waits for a bestmove in any case.
  for (const char* fen : {CHECKMATED_FEN, STALEMATE_FEN}) {
    e.send(std::string("position fen ") + fen);
    e.send("go wtime 1000 btime 1000");
    auto answer = e.waitFor(isBestMoveLine);
    ASSERT_TRUE(answer) << fen;
    EXPECT_EQ(*answer, "bestmove 0000") << fen;
  }
  // A mate depth far beyond what a search can hold is cut to one it can.
  e.send(std::string("position fen ") + CHECKMATED_FEN);
  e.send("go mate 100000");
  auto answer = e.waitFor(isBestMoveLine);
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, "bestmove 0000");
  quitAndExpectStatusZero();
}

TEST_F(UciSearchThreads, LongMoveListsAreReadWhole) {
  EngineProcess& e = start();
  // 4,000 knight moves that come back to the start, then a mate in one: a line of
  // about 20,000 characters whose end alone decides the answer.
  std::string line = "position startpos moves";
  // Each round adds four moves of five characters, space included: 20 characters a round, 20,000
  // in all.
  for (int i = 0; i < 1000; i++) line += " g1f3 g8f6 f3g1 f6g8";
  // These six moves lead to the placing of MATE_IN_ONE_FEN. A line cut anywhere before them leaves
  // no h5f7 to be found, so the loss shows in the answer.
  line += " e2e4 e7e5 d1h5 b8c6 f1c4 g8f6";
  e.send(line);
  e.send("go mate 1");
  auto answer = e.waitFor(isBestMoveLine);
  ASSERT_TRUE(answer);
  EXPECT_EQ(splitWords(*answer)[1], "h5f7");
  quitAndExpectStatusZero();
}

TEST_F(UciSearchThreads, RefusedFenKeepsThePreviousGame) {
  EngineProcess& e = start();
  e.send("position startpos moves e2e4");
  // Four refusals in a row: a king that could be taken, a board of four ranks, no text at all, and
  // one far too long. None may touch the game after e2e4.
  e.send(std::string("position fen ") + OPPOSITE_CHECK_FEN);
  e.send("position fen 8/8/8/8 w - - 0 1 moves e2e4");
  e.send("position fen");
  e.send("position fen " + std::string(300, 'p'));
  e.send("go movetime 200");
  auto answer = e.waitFor(isBestMoveLine);
  ASSERT_TRUE(answer);
  // Black is to move after e2e4. Had a refused line put the game back to the start position, the
  // engine would answer with a White move and fail here.
  expectLegalBestMove(*answer, START_FEN, {"e2e4"});
  quitAndExpectStatusZero();
  std::string log = e.readFile("varnholt.log");
  EXPECT_NE(log.find("###"), std::string::npos) << log;
}

TEST_F(UciSearchThreads, MalformedFenAfterAGameSearchesThatGame) {
  // Each pair: the game, then a text that the reader stops inside (a digit 9, a rank of
  // nine squares) while the half it read looked searchable.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {START_FEN, "4k3/8/8/8/P2KN3P/8/8/4K3 w - - 0 1"},
      {"2q1kb2/2pp1ppr/1p5p/1N2p2P/PPr1P3/6n1/2PP1PPn/1RB1K1NR b - -  18",
       "2Qbk1nr/8/4pp/1r1pPKP/19Pb3P1/8/P3pP/K1/R1N3NR w k - 1 34"},
      {"3q3N/3B1K2/p1p1R3/2Bb4/1P2PP1p/r3p3/3k4/n6Q b - - 2 57", "6rr/4k3/8/p1p3np/P2KN3P/3B4/1K1b4/8 b - - 0 61"},
  };
  EngineProcess& e = start();
  e.send("uci");
  ASSERT_TRUE(e.waitForPrefix("uciok"));
  bool first = true;
  for (const auto& [game, malformed] : cases) {
    // The first case starts on a fresh engine, whose game is the start position.
    if (!first) {
      e.send("position fen " + game);
      e.send("go movetime 20");
      auto answer = e.waitFor(isBestMoveLine);
      ASSERT_TRUE(answer) << game;
      expectLegalBestMove(*answer, game, {});
    }
    first = false;
    e.send("position fen " + malformed);
    e.send("go movetime 20");
    auto answer = e.waitFor(isBestMoveLine);
    ASSERT_TRUE(answer) << malformed;
    // The answer is checked against the game and not the malformed text, so a half-read board left
    // in place would give a move that is illegal here.
    expectLegalBestMove(*answer, game, {});
    ASSERT_TRUE(e.isReady()) << malformed;
  }
  quitAndExpectStatusZero();
  std::string log = e.readFile("varnholt.log");
  for (const auto& [game, malformed] : cases) {
    size_t line = log.find(malformed);
    ASSERT_NE(line, std::string::npos) << log;
    // The last "###" before the text must stand at the start of the same log line. On the first
    // line of the log rfind finds no newline, and npos + 1 wraps to 0, which is again the line's
    // start.
    EXPECT_EQ(log.rfind("###", line), log.rfind('\n', line) + 1) << log;
  }
}

TEST_F(UciSearchThreads, MalformedLinesLeaveTheEngineAnswering) {
  EngineProcess& e = start();
  e.send("uci");
  ASSERT_TRUE(e.waitForPrefix("uciok"));
  // Missing parts, swapped parts, numbers beyond 32 bits, overlong words, control bytes, printf
  // directives and a line of 1,048,576 characters. None has to have an effect, but each must leave
  // the engine able to answer isready.
  const std::vector<std::string> lines = {
      "setoption",
      "setoption name",
      "setoption name value 5",
      "setoption name Hash value",
      "setoption name Hash",
      "setoption value 5 name Hash",
      "setoption name Threat Limit value 99999999999",
      "setoption name Number Of Threads value -99999999999",
      "setoption name NalimovCache value 99999999999",
      "setoption name " + std::string(5000, 'n') + " value " + std::string(5000, 'v'),
      "position",
      "position startpos moves",
      "position startpos moves e2e4 e7e5 E2E4 xx",
      "position startpos moves e2e4 e7e5 e7e8k e2-e4 O-O Nf3 0000",
      "position startpos moves e2e4 " + std::string(100000, 'e'),
      "position moves e2e4 fen",
      "position fen 8/8/8/8/8/8/8/8 w - - 0 1",
      "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves a1a1 e2e4",
      "{ isready }",
      "   ",
      "\t\x0b\x0c",
      "\x01\xff\xfe garbage \x7f",
      "%s%s%s%n",
      std::string(1 << 20, 'a'),
  };
  for (const std::string& line : lines) {
    e.send(line);
    // The readiness check after each line ties a hang or crash to the line that caused it. The
    // message is cut to 80 characters because some lines are huge.
    ASSERT_TRUE(e.isReady()) << line.substr(0, 80);
  }
  // Surplus carriage returns at the end must be dropped, or the word would not be recognised as
  // isready.
  e.send("isready\r\r\r");
  ASSERT_TRUE(e.waitFor([](const std::string& line) { return line == "readyok"; }));

  // Odd clocks: each search is stopped and must still answer with a legal move.
  const std::vector<std::string> goLines = {
      "go movestogo 0 wtime 0 btime 0 winc -5 binc -5",
      "go wtime 99999999999 btime -99999999999 movestogo -3 winc 99999999999",
      "go movetime 99999999999",
      "go movestogo 99999999999 wtime 1000 btime 1000",
      "go movetime -5",
      std::string("go\0 movetime 99999", 18),
  };
  for (const std::string& line : goLines) {
    e.send("position startpos moves g1f3");
    e.send(line);
    e.send("stop");
    auto answer = e.waitFor(isBestMoveLine);
    ASSERT_TRUE(answer) << line;
    // Stop follows go at once, so the engine needs a legal move ready even when it has had almost
    // no time to search.
    expectLegalBestMove(*answer, START_FEN, {"g1f3"});
    e.collect(100);  // an early end makes "stop" answer "readyok"
    ASSERT_TRUE(e.isReady()) << line;
  }

  e.send("position startpos moves e2e4");
  e.send("go movetime 200");
  auto answer = e.waitFor(isBestMoveLine);
  ASSERT_TRUE(answer);
  expectLegalBestMove(*answer, START_FEN, {"e2e4"});
  quitAndExpectStatusZero();
}

TEST_F(UciSearchThreads, UnwritableLogPutsNothingOnStandardOutput) {
  // A directory where the log should be: no log file can be opened, even by root.
  EngineProcess& e = start([](const std::string& directory) { mkdir((directory + "/varnholt.log").c_str(), 0755); });
  e.send("uci");
  // The refused position makes the engine write to its log. With the log unavailable the message
  // has to be dropped, since on standard output a GUI would read it as an answer.
  e.send(std::string("position fen ") + OPPOSITE_CHECK_FEN);  // writes a log line
  e.send("position startpos");
  e.send("go movetime 100");
  ASSERT_TRUE(e.waitFor(isBestMoveLine));
  ASSERT_TRUE(e.isReady());
  quitAndExpectStatusZero();
  // TearDown checks that every line was a protocol line.
}

TEST_F(UciSearchThreads, QuitEndsTheProcessWhileSearching) {
  // The lowest and the highest thread count the option allows: quit has to end helper threads as
  // well as a single searcher.
  for (int threads : {1, 4}) {
    EngineProcess& e = start();
    e.send("setoption name Number Of Threads value " + std::to_string(threads));
    e.send("position startpos");
    e.send("go infinite");
    e.collect(300);
    e.send("quit");
    EXPECT_EQ(e.waitForExit(), 0) << threads;
    // The next round's start would replace this engine with its output unread, so the checks are
    // run by hand. The reset then keeps the framework's own TearDown from repeating them after the
    // last round.
    TearDown();
    engine.reset();
  }
}

TEST_F(UciSearchThreads, OptionChangesWaitForTheSearch) {
  EngineProcess& e = start();
  e.send("setoption name Number Of Threads value 4");
  e.send("position startpos moves e2e4");
  e.send("go wtime 2000 btime 2000");
  auto answer = e.waitFor(isBestMoveLine);
  ASSERT_TRUE(answer);
  expectLegalBestMove(*answer, START_FEN, {"e2e4"});

  // Options sent while a search runs (against the protocol) stop it first.
  e.send("go infinite");
  e.collect(200);
  e.send("setoption name Hash value 32");
  e.send("setoption name Number Of Threads value 2");
  ASSERT_TRUE(e.isReady());
  e.collect(200);
  // One bestmove from the clocked search and one from the infinite search, which the first
  // setoption ended without a stop. The second setoption finds nothing running and adds none.
  EXPECT_EQ(e.countLinesWithPrefix("bestmove"), 2);
  // No position is sent again: the game after e2e4 has to outlive the change of hash size and
  // thread count.
  e.send("go movetime 300");
  answer = e.waitFor(isBestMoveLine);
  ASSERT_TRUE(answer);
  expectLegalBestMove(*answer, START_FEN, {"e2e4"});
  quitAndExpectStatusZero();
}

// Tables of draws for kqk (every entry 0) and a kpk.nbw one byte short.
void plantDrawTablesAndABrokenOne(const std::string& directory) {
  // The tables go into a tb directory below the engine's own, the path the test later names as
  // NalimovPath.
  std::filesystem::create_directories(directory + "/tb");
  writeWholeFile(directory + "/tb/kqk.nbw", std::string(25629, '\0'));
  writeWholeFile(directory + "/tb/kqk.nbb", std::string(28644, '\0'));
  // One byte less than the 81664 the engine expects for this table, the two sizes that its log
  // line below has to report.
  writeWholeFile(directory + "/tb/kpk.nbw", std::string(81663, '\0'));
}

TEST_F(UciSearchThreads, NalimovPathDuringASearchStopsItAndLogsABrokenFile) {
  EngineProcess& e = start(plantDrawTablesAndABrokenOne);
  const std::string queenEnding = "8/8/8/4k3/8/8/8/3QK3 w - - 0 1";
  e.send("position fen " + queenEnding);
  e.send("go infinite");
  e.collect(200);
  e.send("setoption name NalimovPath value " + e.directory() + "/tb");
  ASSERT_TRUE(e.isReady());
  EXPECT_EQ(e.countLinesWithPrefix("bestmove"), 1);
  // The engine is still running, so its message must have reached the file by the time it answers
  // isready.
  EXPECT_NE(e.readFile("varnholt.log").find("### " + e.directory() + "/tb/kpk.nbw corrupted 81664 81664 81663 ###"),
            std::string::npos);
  // The planted tables say draw: the search takes their word after the first moves.
  size_t first = e.lines().size();
  e.send("go depth 6");
  auto answer = e.waitFor(isBestMoveLine);
  ASSERT_TRUE(answer);
  bool sawHits = false;
  for (size_t i = first; i < e.lines().size(); ++i) {
    const std::string& line = e.lines()[i];
    size_t at = line.find(" tbhits ");
    if (line.rfind("info depth 6 ", 0) == 0 && at != std::string::npos) {
      // The number begins eight characters on, after " tbhits ". Each later line of depth 6
      // overwrites the result, so the last one decides.
      sawHits = std::stoull(line.substr(at + 8)) > 0;
      // A queen against a bare king is a win, so a score of 0 shows that the search believed the
      // planted tables.
      EXPECT_NE(line.find(" score cp 0 "), std::string::npos) << line;
    }
  }
  // Without this the test would pass if no line of depth 6 with a tbhits field ever came and the
  // loop checked nothing.
  EXPECT_TRUE(sawHits);
  quitAndExpectStatusZero();
}

}  // namespace
}  // namespace varnholt
