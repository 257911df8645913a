// The round-trip program on whole files: the halt at an illegal move (its messages, its
// wait for RETURN, its status), games refused with a message, and the outcome of every
// game collection in tests/data/pgn that holds reader corner cases.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "games/pgn.h"
#include "tests/pgn_fixtures.h"
#include "tests/scratch_dir.h"

namespace varnholt::games {
namespace {

using testing::runPgnProgram;

// Put before the game under test, so the message must name game 2 while this game still comes out.
// It ends in a blank line because a game starts at a '[' that follows an empty line.
const char* const FIRST_GAME = "[Event \"first\"]\n[White \"W\"]\n\n1. e4 e5 *\n\n";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The message prints the movetext from the refused token onwards, as in "Ke3 Nc6 *", and the
// diagram shows the position before that token. When "0-0" is passed over, Black's Nf6 is tried
// for White, with f1 and g1 still empty.
TEST(PgnProgram, AnIllegalMoveHaltsNamingTheFileGameAndMove) {
  struct HaltCase {
    const char* what;
    std::string movetext;
    const char* message;
    // A '*' is an empty square, as in "RNB*KBNR" once the queen has left d1. In the last case
    // Black is to move because the variation replaces 1... e5, whatever its own number says.
    const char* board;  // the first rank of the diagram and the side to move
  } cases[] = {
      {"no king reaches the square", "1. e4 e5 2. Ke3 Nc6 *", "### Illegal move: Ke3 Nc6 *\n", "RNBQKBNR\nWhite to move"},
      {"castling written with zeros is skipped",
       "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. 0-0 Nf6 *", "### Illegal move: Nf6 *\n", "RNBQK**R\nWhite to move"},
      {"a promotion without '='", "1. e4 f5 2. exf5 g6 3. fxg6 Nf6 4. gxh7 Ng8 5. hxg8Q *", "### Illegal move: hxg8Q *\n",
       "RNBQKBNR\nWhite to move"},
      {"a pawn's move that only the queen could make", "1. e4 e5 2. Qh5 Nc6 3. h6 *", "### Illegal move: h6 *\n",
       "RNB*KBNR\nWhite to move"},
      {"a move token of any length", "1. e4 " + std::string(100000, 'e') + " *", "### Illegal move: eee", "Black to move"},
      {"a variation from the wrong side", "1. e4 e5 (2. d4) *", "### Illegal move: d4) *\n", "Black to move"},
  };
  ScratchDir dir(false);
  for (const HaltCase& test : cases) {
    SCOPED_TRACE(test.what);
    writeWholeFile(dir.file("halt.pgn"), std::string(FIRST_GAME) + "[Event \"second\"]\n\n" + test.movetext + "\n");
    RunResult run = runPgnProgram(dir, "halt.pgn");
    EXPECT_EQ(run.status, 255);
    EXPECT_TRUE(contains(run.output, "[Event \"first\"]\n[White \"W\"]\n\n1. e4 e5 *\n\n")) << run.output;
    EXPECT_TRUE(contains(run.output, test.message)) << run.output.substr(0, 2000);
    EXPECT_TRUE(contains(run.output, "### In game 2 of halt.pgn\n")) << run.output.substr(0, 2000);
    EXPECT_TRUE(contains(run.output, test.board)) << run.output.substr(0, 2000);
    EXPECT_TRUE(run.output.ends_with("\nProgram halted. Hit RETURN to continue.")) << run.output.substr(0, 2000);
    // The count line closes a run that gets through the file, so a halted run must not have one.
    EXPECT_FALSE(contains(run.output, "games ")) << run.output.substr(0, 2000);
  }
}

TEST(PgnProgram, TheHaltWaitsForReturnAndEndsAtTheEndOfInput) {
  ScratchDir dir(false);
  std::string file = dir.file("halt.pgn");
  // The pawn on e2 blocks 1. Ke2, so the program halts at the first move.
  writeWholeFile(file, "[Event \"x\"]\n\n1. Ke2 *\n");
  for (bool closeInput : {false, true}) {
    SCOPED_TRACE(closeInput ? "input closed" : "RETURN");
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(input[0], 0);
      // The child drops its copy of the write end; while it held one, its own read could never see
      // the end of input.
      close(input[1]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      execl(VARNHOLT_PGN_PATH, VARNHOLT_PGN_PATH, file.c_str(), static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit leaves without flushing stdio buffers copied from the
      // test process, and 127 then fails the check for 255.
      _exit(127);
    }
    close(input[0]);
    // Still waiting after a while; the sanitizer builds start slowly, so a generous pause.
    usleep(1500 * 1000);
    int status = 0;
    // With WNOHANG, 0 means the child is still running; its pid here would mean that it did not
    // wait for input.
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0);
    if (closeInput) {
      // This is the last write end, so the program's read now meets the end of input.
      close(input[1]);
    } else {
      EXPECT_EQ(write(input[1], "\n", 1), 1);
    }
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    // After RETURN the write end stays open until the program has ended, so the newline alone must
    // have released it. In the other case it is closed already, and a second close could hit a
    // reused descriptor.
    if (!closeInput) close(input[1]);
  }
}

TEST(PgnProgram, RefusedGamesAreSkippedWithAMessage) {
  std::string deep = "[Event \"deep\"]\n\n1. e4";
  for (int i = 0; i < 5000; i++) deep += " (1. d4";
  // A board with no kings: the FEN check refuses the game before 1. Kd2 can halt the program.
  std::string broken = "[Event \"fen\"]\n[SetUp \"1\"]\n[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n\n1. Kd2 *\n\n";
  ScratchDir dir(false);
  // Refused games keep their number in the file but are not counted: of these four, 2 and 3 are
  // skipped, and 1 and 4 make "games 2" with status 0.
  writeWholeFile(dir.file("refused.pgn"), std::string(FIRST_GAME) + deep + "\n\n" + broken + FIRST_GAME);
  RunResult run = runPgnProgram(dir, "refused.pgn");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(contains(run.output, "### Game 2 of refused.pgn skipped: its variations nest too deep ###\n")) << run.output;
  EXPECT_TRUE(contains(run.output, "### Game 3 of refused.pgn skipped: its FEN is not a position the engine can play ###\n"))
      << run.output;
  EXPECT_TRUE(run.output.ends_with("\ngames 2\n")) << run.output;

  run = runPgnProgram(dir, "missing.pgn");
  // A file that is not there gives 1, which keeps it apart from the 255 of a halt.
  EXPECT_EQ(run.status, 1);
}

// What the reader does with each file of collected corner cases: it reads every game, or
// it halts at an illegal move (castling of a random start position, UCI moves, null
// moves, variant games, text outside comments); never anything else.
TEST(PgnProgram, CornerCaseCollectionsReadOrHalt) {
  struct FileCase {
    const char* file;
    int status;
    int count;  // games written, or the game that halts
  } cases[] = {
      {"edge-cases/notnil-0001.pgn", 0, 1},
      {"edge-cases/notnil-0002.pgn", 0, 1},
      {"edge-cases/notnil-0003.pgn", 0, 1},
      {"edge-cases/notnil-0004.pgn", 0, 1},
      {"edge-cases/notnil-0005.pgn", 0, 1},
      {"edge-cases/notnil-0006.pgn", 0, 5},
      {"edge-cases/notnil-0007.pgn", 0, 5},
      {"edge-cases/notnil-0008.pgn", 0, 0},  // no tags: no game starts
      {"edge-cases/notnil-0009.pgn", 0, 0},
      {"edge-cases/notnil-0010.pgn", 0, 0},
      {"edge-cases/notnil-0011.pgn", 0, 1},
      {"edge-cases/notnil-0012.pgn", 0, 1},
      {"edge-cases/notnil-0013.pgn", 0, 3},
      {"edge-cases/notnil-0014.pgn", 0, 5},
      {"edge-cases/notnil-0015.pgn", 0, 0},
      {"edge-cases/pgn4web-gotd-minimal-tags.pgn", 0, 171},
      {"edge-cases/pgn4web-test.pgn", 255, 1},
      {"edge-cases/pychess-anastasian-lewis.pgn", 255, 1},
      {"edge-cases/pychess-antichess-programfox.pgn", 255, 1},
      {"edge-cases/pychess-chessbase-empty-line.pgn", 0, 2},  // an empty line among the tags
      {"edge-cases/pychess-cutechess-fischerrandom.pgn", 255, 1},
      {"edge-cases/pychess-kasparov-deep-blue-1997.pgn", 0, 6},
      {"edge-cases/pychess-knightvuillaume-jannlee-zh-lichess.pgn", 255, 1},
      {"edge-cases/pychess-molinari-bordais-1979.pgn", 0, 1},
      {"edge-cases/pychess-nepomniachtchi-liren-game1.pgn", 0, 1},
      {"edge-cases/pychess-saturs-jannlee-zh-lichess.pgn", 255, 1},
      {"edge-cases/pychess-stockfish-learning.pgn", 0, 1},
      {"edge-cases/pychess-uci-moves.pgn", 255, 1},
      {"edge-cases/pychess-utf8-bom.pgn", 0, 2},
      {"edge-cases/sunfish-movetext-only.pgn", 0, 0},
      {"fen-start/TCEC_Season_16_-_Frc_Sufi.pgn", 255, 1},
      {"fen-start/TCEC_Season_22_-_Dfrc_Unbust_Bonus.pgn", 255, 1},
      {"fen-start/chess960wch06.pgn", 255, 1},
      {"fen-start/pgn4web-tactics.pgn", 0, 928},
  };
  ScratchDir dir(false);
  for (const FileCase& test : cases) {
    SCOPED_TRACE(test.file);
    std::string path = testing::pgnData(test.file);
    RunResult run = runPgnProgram(dir, path);
    // A wrong status ends the whole test, since the count means something different for 0 and 255.
    // The message shows the last 3000 characters; the size check keeps the subtraction from
    // wrapping round on shorter output.
    ASSERT_EQ(run.status, test.status) << run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0);
    if (test.status == 0) {
      EXPECT_TRUE(run.output.ends_with("games " + std::to_string(test.count) + "\n"));
    } else {
      // The message repeats the file name as the program was given it, here the path from pgnData.
      EXPECT_TRUE(contains(run.output, "### In game " + std::to_string(test.count) + " of " + path + "\n"));
    }
  }
}

}  // namespace
}  // namespace varnholt::games
