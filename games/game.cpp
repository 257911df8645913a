/*
 * Keeps a game as a linked line of moves in which each node stores the position before its move
 * and variations hang from the move they replace. A line grows at its end: appendMoveToGame has
 * prepareSearchPosition play the last node's move to reach the current position, tests the new
 * move there and links a node for it. The same preparation hands a search its position and the
 * keys of earlier ones. Nodes and texts are heap blocks owned by the game, so a new record needs
 * resetGame before its first clearGame.
 */
#include "games/game.h"

#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/move.h"
#include "protocol/log.h"

namespace varnholt::games {

// The order must follow PgnTag, since a slot number picks its name here: TAG_FEN is 8 and entry 8
// is "FEN".
const char* const PGN_TAG_NAMES[PGN_TAG_COUNT] = {
    "Event",      "Site",     "Date", "Round", "White",       "Black",      "Result",
    "SetUp",      "FEN",      "WhiteTitle",    "BlackTitle",  "WhiteElo",   "BlackElo",
    "ECO",        "NIC",      "TimeControl",   "Termination",
};

const char* const START_POSITION_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

void resetGame(PgnGame& game) {
  game.tags[TAG_FEN][0] = '\0';
  // A SetUp text left over from an earlier game would make startsFromFen true. The other tags keep
  // their texts.
  game.tags[TAG_SETUP][0] = '\0';
  game.movetext = nullptr;
  game.first = nullptr;
  game.last = nullptr;
}

void clearGame(PgnGame& game) {
  std::free(game.movetext);
  freeGameNodes(game.first);
  resetGame(game);
}

void freeGame(PgnGame* game) {
  if (game == nullptr) return;
  clearGame(*game);
  std::free(game);
}

GameNode* newGameNode(const Position& position, GameNode* previous) {
  auto* node = static_cast<GameNode*>(std::malloc(sizeof(GameNode)));
  if (node == nullptr) protocol::exitOutOfMemory();
  node->from = -1;
  node->to = -1;
  node->promotion = 0;
  node->position = position;
  node->previous = previous;
  node->next = nullptr;
  node->alternative = nullptr;
  node->comment = nullptr;
  node->nag = nullptr;
  return node;
}

GameNode* appendMoveNode(const Position& position, Move move, GameNode* previous, GameNode*& first) {
  GameNode* node = newGameNode(position, previous);
  node->from = board::getMoveFrom(move);
  node->to = board::getMoveTo(move);
  node->promotion = board::getMovePromotion(move);
  if (previous != nullptr) {
    previous->next = node;
  } else {
    // Whatever first held is overwritten, so a null previous is right only for an empty line.
    first = node;
  }
  return node;
}

void appendVariation(GameNode* node, GameNode* variation) {
  while (node->alternative != nullptr) node = node->alternative;
  node->alternative = variation;
  // Alternatives share one predecessor, so the variation's first move follows the same move as the
  // one it replaces.
  variation->previous = node->previous;
}

void freeGameNodes(GameNode* node) {
  // The main line is walked iteratively: a game of thousands of moves must not recurse
  // once per move. Variations are nested only as deep as the movetext nests them.
  while (node != nullptr) {
    GameNode* next = node->next;
    GameNode* alternative = node->alternative;
    while (alternative != nullptr) {
      GameNode* following = alternative->alternative;
      // Cut off from its siblings, the alternative is freed alone; otherwise the recursive call
      // would free the siblings too and this loop would free them again.
      alternative->alternative = nullptr;
      freeGameNodes(alternative);
      alternative = following;
    }
    std::free(node->comment);
    std::free(node->nag);
    std::free(node);
    node = next;
  }
}

void playGameMove(SearchContext& working, const Position& position, Move move) {
  search::setContextPosition(working, position);
  board::makeMove(working, move);
  // White to move means Black has just moved: after 1. e4 the number stays 1, after 1... e5 it
  // becomes 2.
  if (working.position.activeColor == WHITE) working.position.moveNumber++;
}

Move getNodeMove(const GameNode& node) { return board::packMove(node.from, node.to, node.promotion); }

int setGameTag(PgnGame& game, int tag, const char* text) {
  size_t length = std::strlen(text);
  // 255 characters fit with the terminator. A longer text is dropped whole, not cut short.
  if (length >= PGN_TAG_SIZE) {
    game.tags[tag][0] = '\0';
    return -1;
  }
  std::memcpy(game.tags[tag], text, length + 1);
  return 0;
}

bool startsFromFen(const PgnGame& game) { return game.tags[TAG_SETUP][0] != '\0'; }

int prepareSearchPosition(SearchContext& context, const PgnGame& game) {
  const GameNode* last = game.last;
  if (last == nullptr) {
    const bool fromFen = startsFromFen(game);
    const bool refused = fromFen && !search::setUpRootPosition(context, game.tags[TAG_FEN]);
    if (!fromFen || refused) search::setUpRootPosition(context, START_POSITION_FEN);
    for (int i = 0; i < GAME_HISTORY_KEYS; i++) context.keyHistory[i] = 0;
    return refused ? -1 : 0;
  }

  playGameMove(context, last->position, getNodeMove(*last));
  Position current = context.position;
  search::setContextPosition(context, current);
  search::initSearchContext(context);

  const GameNode* node = last;
  // Filled from the end, newest first: after three moves the last three slots hold the keys before
  // moves 1, 2 and 3, and the slots below them hold 0. The current position's key is not among
  // them.
  for (int i = GAME_HISTORY_KEYS - 1; i >= 0; i--) {
    if (node != nullptr) {
      context.keyHistory[i] = node->position.hashValue;
      node = node->previous;
    } else {
      context.keyHistory[i] = 0;
    }
  }
  return 0;
}

int appendMoveToGame(PgnGame& game, Move move) {
  SearchContext working;
  if (prepareSearchPosition(working, game) != 0) return -1;
  if (!board::isLegalMove(working.position, move)) return -1;

  game.last = appendMoveNode(working.position, move, game.last, game.first);
  return 0;
}

void setGameFromPv(const SearchContext& context, PgnGame& game) {
  clearGame(game);
  char fen[board::FEN_MAX_LENGTH + 1];
  board::writeFen(context.rootPosition, fen);
  setGameTag(game, TAG_FEN, fen);
  // Must be set before the first append, which reads the FEN tag only when SetUp is not empty.
  setGameTag(game, TAG_SETUP, "1");
  int count = context.pv.length < 8 ? context.pv.length : 8;
  for (int i = 0; i < count; i++) {
    if (appendMoveToGame(game, context.pv.moves[i]) != 0) break;
  }
}

}  // namespace varnholt::games
