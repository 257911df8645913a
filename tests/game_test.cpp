// The game record: appending moves, the prepared search position and its key history,
// games from a principal variation, and freeing whole trees.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/move.h"
#include "games/game.h"
#include "tests/board_fixtures.h"

namespace varnholt::games {
namespace {

// Every legal move, found by trying each from/to pair (and each promotion of a pawn
// reaching the last rank) against the legality test.
std::vector<Move> findLegalMoves(const Position& position) {
  std::vector<Move> moves;
  for (Square from = 0; from < 64; from++) {
    if (position.board[from] == NO_PIECE || colorOf(position.board[from]) != position.activeColor) continue;
    // A pawn move onto the first or last rank is legal with a piece named and refused without one,
    // so the two cases need different packed moves. Testing both ranks serves both colours, since
    // the legality test rejects a pawn going the wrong way.
    bool pawn = kindOf(position.board[from]) == PAWN;
    for (Square to = 0; to < 64; to++) {
      if (pawn && (rankOf(to) == 0 || rankOf(to) == 7)) {
        for (int promotion : {QUEEN, ROOK, BISHOP, KNIGHT}) {
          Move move = board::packMove(from, to, promotion);
          if (board::isLegalMove(position, move)) moves.push_back(move);
        }
      } else {
        Move move = board::packMove(from, to, 0);
        if (board::isLegalMove(position, move)) moves.push_back(move);
      }
    }
  }
  return moves;
}

// A pseudo-random game from the start, replayed independently of the game record:
// the moves and the key of the position before each of them.
struct Replay {
  std::vector<Move> moves;
  std::vector<uint64_t> keysBefore;
  Position final;
};

// The same seed gives the same game, because the moves are listed in fixed square order before one
// is picked. The game ends early when the side to move has no legal move, so callers that rely on
// an exact length assert it first.
Replay playRandomGame(int plies, uint32_t seed) {
  auto context = varnholt::testing::makeContext(std::string(START_POSITION_FEN));
  Replay replay;
  for (int i = 0; i < plies; i++) {
    Position before = context->position;
    std::vector<Move> legal = findLegalMoves(before);
    if (legal.empty()) break;
    // Unsigned arithmetic wraps modulo 2^32, which is well defined. The lowest bits of such a
    // generator repeat quickly (the last one merely alternates), so they are shifted away before
    // the remainder is taken. Seed 7 becomes 1025555898, shifted 4006077, which picks entry 17 of
    // the 20 opening moves.
    seed = seed * 1664525u + 1013904223u;
    Move move = legal[(seed >> 8) % legal.size()];
    replay.moves.push_back(move);
    // Taken before the move is made, so keysBefore[i] belongs to the position in which moves[i] is
    // played. The key of the last position is therefore found in final alone.
    replay.keysBefore.push_back(before.hashValue);
    search::setContextPosition(*context, before);
    board::makeMove(*context, move);
  }
  replay.final = context->position;
  return replay;
}

std::unique_ptr<PgnGame> newEmptyGame() {
  auto game = std::make_unique<PgnGame>();
  resetGame(*game);
  return game;
}

// Follows next alone, so variations hanging from the nodes do not count.
int countMainLine(const PgnGame& game) {
  int count = 0;
  for (const GameNode* node = game.first; node != nullptr; node = node->next) count++;
  return count;
}

// The position is written out even when preparing fails, which lets a test check both the status
// and the position fallen back to.
std::string preparedFen(const PgnGame& game, int* result = nullptr) {
  auto context = std::make_unique<SearchContext>();
  int status = prepareSearchPosition(*context, game);
  if (result != nullptr) *result = status;
  char fen[board::FEN_MAX_LENGTH + 1];
  board::writeFen(context->position, fen);
  return fen;
}

TEST(GameRecord, EmptyGamesPrepareTheStartOrTheFenTag) {
  auto game = newEmptyGame();
  EXPECT_EQ(preparedFen(*game), START_POSITION_FEN);

  const char* fen = "4k3/8/8/8/8/8/4P3/4K3 b - - 3 41";
  setGameTag(*game, TAG_FEN, fen);
  EXPECT_EQ(preparedFen(*game), START_POSITION_FEN);  // without SetUp the tag is not read
  setGameTag(*game, TAG_SETUP, "1");
  // Starts at neither 0 nor -1, so the check below proves that the status was really delivered.
  int result = 1;
  EXPECT_EQ(preparedFen(*game, &result), fen);
  EXPECT_EQ(result, 0);

  // A FEN tag the engine cannot search is refused: the start position instead.
  for (const char* refused : {"4k2R/8/8/8/8/8/8/4K3 w - - 0 1", "8/8/8/8/8/8/8/8 w - - 0 1", "garbage", ""}) {
    setGameTag(*game, TAG_FEN, refused);
    EXPECT_EQ(preparedFen(*game, &result), START_POSITION_FEN) << refused;
    EXPECT_EQ(result, -1) << refused;
    // The move would be legal from the start position, so the refusal shows that appending to an
    // empty game also reads the FEN tag and does not fall back to the start.
    EXPECT_EQ(appendMoveToGame(*game, board::packMove(E2, E4, 0)), -1) << refused;
  }
  clearGame(*game);
}

TEST(GameRecord, MoveNumbersAdvanceAfterBlacksMoves) {
  auto game = newEmptyGame();
  ASSERT_EQ(appendMoveToGame(*game, board::packMove(E2, E4, 0)), 0);
  // The en-passant square is recorded after every double step here, although no black pawn could
  // capture on e3.
  EXPECT_EQ(preparedFen(*game), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  ASSERT_EQ(appendMoveToGame(*game, board::packMove(E7, E5, 0)), 0);
  EXPECT_EQ(preparedFen(*game), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
  // Each node keeps the position before its move, the move number already advanced.
  EXPECT_EQ(game->last->position.moveNumber, 1);
  EXPECT_EQ(game->last->position.activeColor, BLACK);
  EXPECT_EQ(game->first->next, game->last);
  EXPECT_EQ(game->last->previous, game->first);
  EXPECT_EQ(getNodeMove(*game->last), board::packMove(E7, E5, 0));
  clearGame(*game);
  EXPECT_EQ(game->first, nullptr);
  EXPECT_EQ(game->last, nullptr);
}

TEST(GameRecord, IllegalMovesLeaveTheGameUnchanged) {
  auto game = newEmptyGame();
  setGameTag(*game, TAG_FEN, "4k3/4P3/8/8/8/8/8/4K3 w - - 0 1");
  setGameTag(*game, TAG_SETUP, "1");
  ASSERT_EQ(appendMoveToGame(*game, board::packMove(E1, D1, 0)), 0);
  GameNode* first = game->first;
  const Move illegal[] = {
      board::packMove(E1, D1, 0),      // the king is no longer there
      board::packMove(E7, E8, QUEEN),  // White's pawn, but Black is to move
      board::packMove(E8, E6, 0),      // too far for a king
      board::packMove(E8, D8, 0),      // into the pawn's attack
  };
  for (Move move : illegal) {
    // A refused move must leave both ends of the list and the link after the last node alone; a
    // half-linked node would show up in one of these three checks.
    EXPECT_EQ(appendMoveToGame(*game, move), -1) << move;
    EXPECT_EQ(game->first, first);
    EXPECT_EQ(game->last, first);
    EXPECT_EQ(first->next, nullptr);
  }
  // The king steps off e8 without taking the pawn, which clears the promotion square for the cases
  // below.
  ASSERT_EQ(appendMoveToGame(*game, board::packMove(E8, F7, 0)), 0);

  // A pawn that reaches the last rank must name its piece; one that does not, must not.
  EXPECT_EQ(appendMoveToGame(*game, board::packMove(E7, E8, 0)), -1);
  EXPECT_EQ(appendMoveToGame(*game, board::packMove(D1, D2, QUEEN)), -1);
  EXPECT_EQ(countMainLine(*game), 2);
  EXPECT_EQ(appendMoveToGame(*game, board::packMove(E7, E8, KNIGHT)), 0);
  // Black's king move raised the move number from 1 to 2, and the pawn move set the halfmove clock
  // back to 0.
  EXPECT_EQ(preparedFen(*game), "4N3/5k2/8/8/8/8/8/3K4 b - - 0 2");
  clearGame(*game);
}

TEST(GameRecord, KeyHistoryHoldsTheHundredPositionsBeforeTheRoot) {
  Replay replay = playRandomGame(150, 7);
  ASSERT_EQ(replay.moves.size(), 150u);
  auto game = newEmptyGame();
  for (Move move : replay.moves) ASSERT_EQ(appendMoveToGame(*game, move), 0);
  EXPECT_EQ(countMainLine(*game), 150);

  auto context = std::make_unique<SearchContext>();
  ASSERT_EQ(prepareSearchPosition(*context, *game), 0);
  // Of the 150 keys the first 50 have dropped out: slot 0 holds the key before move index 50 and
  // slot 99 the key before index 149, one ply before the root. The root's own key is not part of
  // the history.
  for (int i = 0; i < GAME_HISTORY_KEYS; i++) EXPECT_EQ(context->keyHistory[i], replay.keysBefore[50 + i]) << i;
  EXPECT_EQ(context->position.hashValue, replay.final.hashValue);
  EXPECT_EQ(std::memcmp(context->position.board, replay.final.board, sizeof replay.final.board), 0);
  // Black has moved 75 times, and counting starts at 1.
  EXPECT_EQ(context->position.moveNumber, 76);
  EXPECT_EQ(context->ply, 0);
  EXPECT_EQ(context->rootPosition, context->position);

  // A short game prepared into the same context leaves no key of the long one.
  Replay shortReplay = playRandomGame(3, 11);
  auto shortGame = newEmptyGame();
  for (Move move : shortReplay.moves) ASSERT_EQ(appendMoveToGame(*shortGame, move), 0);
  Replay longReplay = playRandomGame(60, 13);
  auto longGame = newEmptyGame();
  for (Move move : longReplay.moves) ASSERT_EQ(appendMoveToGame(*longGame, move), 0);
  // The order matters: the long game must fill slots well below 97 first, otherwise the zeros
  // expected there would prove nothing.
  ASSERT_EQ(prepareSearchPosition(*context, *longGame), 0);
  ASSERT_EQ(prepareSearchPosition(*context, *shortGame), 0);
  for (int i = 0; i < 97; i++) EXPECT_EQ(context->keyHistory[i], 0u) << i;
  // Keys are aligned to the end of the array, so three moves occupy slots 97 to 99, oldest first.
  for (int i = 0; i < 3; i++) EXPECT_EQ(context->keyHistory[97 + i], shortReplay.keysBefore[i]) << i;

  // An empty game clears the history too.
  auto emptyGame = newEmptyGame();
  ASSERT_EQ(prepareSearchPosition(*context, *longGame), 0);
  ASSERT_EQ(prepareSearchPosition(*context, *emptyGame), 0);
  for (int i = 0; i < GAME_HISTORY_KEYS; i++) EXPECT_EQ(context->keyHistory[i], 0u) << i;

  clearGame(*game);
  clearGame(*shortGame);
  clearGame(*longGame);
}

TEST(GameRecord, PrincipalVariationsBecomeGamesOfAtMostEightMoves) {
  Replay replay = playRandomGame(12, 5);
  ASSERT_EQ(replay.moves.size(), 12u);
  auto context = varnholt::testing::makeContext(std::string(START_POSITION_FEN));
  // The cast keeps the low 16 bits of a move, which is why the comparison below strips the move
  // value from the full one.
  for (int i = 0; i < 12; i++) context->pv.moves[i] = static_cast<uint16_t>(replay.moves[i]);
  context->pv.length = 12;

  auto game = newEmptyGame();
  ASSERT_EQ(appendMoveToGame(*game, board::packMove(D2, D4, 0)), 0);  // replaced
  setGameFromPv(*context, *game);
  // Both tags are needed for the game to stand alone, because the FEN tag is ignored unless SetUp
  // is set.
  EXPECT_STREQ(game->tags[TAG_FEN], START_POSITION_FEN);
  EXPECT_STREQ(game->tags[TAG_SETUP], "1");
  ASSERT_EQ(countMainLine(*game), 8);
  int i = 0;
  for (const GameNode* node = game->first; node != nullptr; node = node->next, i++) {
    EXPECT_EQ(getNodeMove(*node), board::withoutMoveValue(replay.moves[i])) << i;
  }

  // The line stops at its first illegal move.
  context->pv.moves[2] = static_cast<uint16_t>(board::packMove(E1, E8, 0));
  setGameFromPv(*context, *game);
  EXPECT_EQ(countMainLine(*game), 2);
  // The old moves remain in the array; the length alone must make the line empty.
  context->pv.length = 0;
  setGameFromPv(*context, *game);
  EXPECT_EQ(countMainLine(*game), 0);
  clearGame(*game);
}

char* heapText(const char* text) {
  char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
  std::strcpy(copy, text);
  return copy;
}

TEST(GameRecord, ClearingFreesVariationsCommentsAndNags) {
  // Built as the PGN reader builds it; the leak checker of the sanitizer build sees
  // whatever clearGame misses.
  PgnGame* game = static_cast<PgnGame*>(std::malloc(sizeof(PgnGame)));
  // Memory from malloc is indeterminate, so it is zeroed before resetGame sees any pointers in it.
  std::memset(game, 0, sizeof(PgnGame));
  resetGame(*game);
  setGameTag(*game, TAG_WHITE, "Someone");
  game->movetext = heapText("1. e4 (1. d4 {queen's pawn} d5 (1... Nf6 $1)) e5 $2 $14");
  Position start;
  ASSERT_TRUE(board::readSearchableFen(START_POSITION_FEN, start));
  // All nodes share the start position, since this test concerns links and ownership and no move
  // is replayed.
  game->first = newGameNode(start, nullptr);
  game->first->next = newGameNode(start, game->first);
  GameNode* d4 = newGameNode(start, nullptr);
  d4->comment = heapText("queen's pawn");
  d4->next = newGameNode(start, d4);
  GameNode* nf6 = newGameNode(start, nullptr);
  nf6->nag = heapText("$1");
  appendVariation(d4->next, nf6);
  // A variation replaces the move it hangs from, so its previous is that move's predecessor, d4,
  // and not the move itself.
  EXPECT_EQ(nf6->previous, d4);
  appendVariation(game->first, d4);
  GameNode* c4 = newGameNode(start, nullptr);
  appendVariation(game->first, c4);
  // A second variation on the same move is chained behind the first through alternative, so
  // freeing must follow that chain as well as next.
  EXPECT_EQ(d4->alternative, c4);
  game->first->next->nag = heapText("$2 $14");
  clearGame(*game);
  EXPECT_EQ(game->movetext, nullptr);
  EXPECT_EQ(game->first, nullptr);
  // Clearing drops the moves and the movetext but keeps the tags; the structure itself is released
  // separately by freeGame.
  EXPECT_STREQ(game->tags[TAG_WHITE], "Someone");
  freeGame(game);
}

TEST(GameRecord, VeryLongGamesAppendAndFree) {
  auto game = newEmptyGame();
  const Move cycle[] = {board::packMove(G1, F3, 0), board::packMove(G8, F6, 0), board::packMove(F3, G1, 0),
                        board::packMove(F6, G8, 0)};
  for (int i = 0; i < 6000; i++) ASSERT_EQ(appendMoveToGame(*game, cycle[i % 4]), 0) << i;
  // Four plies bring the knights home, and 6000 is a multiple of 4, so the start position returns
  // with all castling rights. No pawn move or capture resets the halfmove clock, and 3000 black
  // moves give number 3001. Repetition and the clock do not stop moves from being appended.
  EXPECT_EQ(preparedFen(*game), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 6000 3001");
  clearGame(*game);
}

TEST(GameRecord, TagsThatDoNotFitAreRefused) {
  auto game = newEmptyGame();
  std::string longText(PGN_TAG_SIZE, 'x');
  // The size includes the terminating zero, so a text of exactly PGN_TAG_SIZE characters is one
  // too long. It is refused whole, not cut short, and the tag stays empty.
  EXPECT_EQ(setGameTag(*game, TAG_EVENT, longText.c_str()), -1);
  EXPECT_STREQ(game->tags[TAG_EVENT], "");
  longText.pop_back();
  EXPECT_EQ(setGameTag(*game, TAG_EVENT, longText.c_str()), 0);
  EXPECT_EQ(std::strlen(game->tags[TAG_EVENT]), 255u);
}

}  // namespace
}  // namespace varnholt::games
