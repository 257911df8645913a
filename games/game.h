// The game record: PGN tags in fixed slots, the movetext as read, and the tree of move
// nodes, each keeping the Position before its move. The protocol, the PGN reader and
// writer, the test-suite runner and the book builder build and read games on the main
// thread; the search only ever sees the SearchContext that prepareSearchPosition fills.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/types.h"
#include "search/context.h"

namespace varnholt {

constexpr int PGN_TAG_COUNT = 17;
constexpr int PGN_TAG_SIZE = 256;  // 255 characters and the terminator

// Tag slots, also the order in which the PGN writer prints them.
enum PgnTag : int {
  TAG_EVENT,
  TAG_SITE,
  TAG_DATE,
  TAG_ROUND,
  TAG_WHITE,
  TAG_BLACK,
  TAG_RESULT,
  TAG_SETUP,
  TAG_FEN,
  TAG_WHITE_TITLE,
  TAG_BLACK_TITLE,
  TAG_WHITE_ELO,
  TAG_BLACK_ELO,
  TAG_ECO,
  TAG_NIC,
  TAG_TIME_CONTROL,
  TAG_TERMINATION,
};

struct GameNode {
  int32_t from;       // -1 in a fresh node
  int32_t to;         // -1 in a fresh node
  int32_t promotion;  // White piece code, 0 none
  Position position;  // before this move
  GameNode* previous;
  GameNode* next;
  GameNode* alternative;  // first move of a variation replacing this move
  char* comment;          // owned, without braces
  char* nag;              // owned, "$n" texts separated by blanks
};

struct PgnGame {
  char tags[PGN_TAG_COUNT][PGN_TAG_SIZE];  // empty text = tag absent
  char* movetext;                          // owned
  GameNode* first;
  GameNode* last;  // built by appendMoveToGame; none in a game read from PGN
};

}  // namespace varnholt

namespace varnholt::games {

extern const char* const PGN_TAG_NAMES[PGN_TAG_COUNT];
extern const char* const START_POSITION_FEN;

// Building and freeing.
// Empties the FEN and SetUp tags and forgets movetext and nodes without freeing them.
void resetGame(PgnGame& game);
// Frees the movetext and every node, then resetGame.
void clearGame(PgnGame& game);
// clearGame, then frees the heap record itself.
void freeGame(PgnGame* game);
// A fresh node (from and to -1) holding a copy of position; ends the process when the
// heap is exhausted.
GameNode* newGameNode(const Position& position, GameNode* previous);
// A node for move from position, linked as previous's next (or, without previous, as
// first); returns it.
GameNode* appendMoveNode(const Position& position, Move move, GameNode* previous, GameNode*& first);
// Hangs variation at the end of node's alternative chain.
void appendVariation(GameNode* node, GameNode* variation);
// Sets the working context to position and makes move there; the move number counts on
// after Black's move, as in a game record.
void playGameMove(SearchContext& working, const Position& position, Move move);
// Frees node, its next subtree, its alternative chain and its texts.
void freeGameNodes(GameNode* node);
// The node's move word, without an ordering value.
Move getNodeMove(const GameNode& node);
// Copies text into a tag slot; returns 0, or -1 (slot emptied) when it does not fit.
int setGameTag(PgnGame& game, int tag, const char* text);

// Whether the game's moves start from its FEN tag rather than the start position: so
// they do whenever its SetUp tag is not empty, whatever it holds.
bool startsFromFen(const PgnGame& game);

// Moves and the search.
// Appends a legal move to the main line: 0; an illegal move: -1, game unchanged.
int appendMoveToGame(PgnGame& game, Move move);
// Sets the context to the game's current position, with the keys of up to 100 earlier
// positions. Returns 0, or -1 when the game's FEN tag is refused (board::readSearchableFen):
// the context then holds the start position.
int prepareSearchPosition(SearchContext& context, const PgnGame& game);
// Replaces the game by the context's root position and the first (at most 8) legal moves
// of its principal variation.
void setGameFromPv(const SearchContext& context, PgnGame& game);

}  // namespace varnholt::games
