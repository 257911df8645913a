// The self-check's exercises: each calls its module's operations on fixed inputs and
// throws the results away; a group passes when they run through.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/position.h"
#include "evaluation/pawns.h"
#include "evaluation/records.h"
#include "games/game.h"
#include "games/pgn.h"
#include "games/selfcheck.h"
#include "protocol/commandline.h"
#include "protocol/text.h"
#include "protocol/ucitext.h"
#include "search/context.h"
#include "tables/tablebase.h"

namespace varnholt::games {

namespace {

constexpr const char* UNMAKE_WORD = "u";
// Exactly fits the longest text copied into such a buffer: three blanks, "abcd efgh", a newline
// and two blanks are 15 characters, plus the terminator. strcpy does not check the size, so a
// longer test text needs a larger constant.
constexpr int WRAP_COPY_SIZE = 16;

// Calls visit with each blank-separated word of the text.
template <typename Visit>
void forEachWord(const char* text, Visit visit) {
  // Every word is read into this one buffer, so visit must not keep the pointer it is given.
  char word[protocol::UCI_TOKEN_SIZE];
  for (const char* cursor = protocol::getNextToken(text, word, sizeof word); cursor != nullptr && word[0] != '\0';
       cursor = protocol::getNextToken(cursor, word, sizeof word))
    visit(word);
}

// Moves in coordinates, each made with testMakeMove, and UNMAKE_WORD for taking back the
// last move. A move that testMakeMove refused leaves nothing to take back.
void runMoveScript(SearchContext& context, const char* script) {
  // A stack with one flag for each move word that could be parsed, whether the move was made or
  // refused. UNMAKE_WORD pops one flag and calls unmakeMove only when it is true, which keeps
  // script and context in step.
  bool made[MAX_PLY] = {};
  int depth = 0;
  forEachWord(script, [&](const char* word) {
    if (std::strcmp(word, UNMAKE_WORD) == 0) {
      if (depth > 0 && made[--depth]) board::unmakeMove(context);
      return;
    }
    Move move;
    if (depth == MAX_PLY - 1 || !protocol::parseCoordinateMove(word, std::strlen(word), &move)) return;
    made[depth++] = testMakeMove(board::getMoveFrom(move), board::getMoveTo(move), board::getMovePromotion(move), context) != 0;
  });
}

void runMoveScriptFromStart(const char* script) {
  SearchContext context;
  search::setUpRootPosition(context, START_POSITION_FEN);
  runMoveScript(context, script);
}

void placeMen(Position& position, const char* placements) {
  // Words of a letter in piece-code order and a square name, such as "Ke1 kh8".
  const char* letters = "KkRrNnBbPpQq";
  forEachWord(placements, [&](const char* word) {
    // The offset in letters is the offset from WHITE_KING: 'K' gives 0, 'k' 1, 'R' 2. strchr would
    // also match an empty word at the terminator, but forEachWord never passes one.
    const char* letter = std::strchr(letters, word[0]);
    if (letter == nullptr || std::strlen(word) != 3 || word[1] < 'a' || word[1] > 'h' || word[2] < '1' || word[2] > '8') return;
    position.board[makeSquare(word[1] - 'a', word[2] - '1')] = WHITE_KING + static_cast<int>(letter - letters);
  });
}

// The pawn analysis alone writes the entry the evaluation would read from its pawn cache.
void analysePawns(const Position& position) {
  PawnEntryData entry{};
  EvalInfo info{};
  info.pawnEntry = &entry;
  evaluation::analysePawnStructure(position, info);
}

void analyseHandBuiltPawns(const char* placements) {
  Position position;
  board::clearPosition(position);
  placeMen(position, placements);
  board::derivePositionState(position);
  analysePawns(position);
}

// Every move is formatted from the same root position, because formatMoveSan takes back the move
// it tries. The words are therefore alternatives, not a sequence.
void formatSanMoves(const char* fen, const char* moves) {
  SearchContext context;
  if (!search::setUpRootPosition(context, fen)) return;
  char san[SAN_TEXT_SIZE];
  forEachWord(moves, [&](const char* word) {
    Move move;
    if (protocol::parseCoordinateMove(word, std::strlen(word), &move)) formatMoveSan(context, move, san);
  });
}

void writeAndReadGameOne() {
  PgnFile file;
  // When the file cannot be opened, the Pgn group still passes; the last group, which opens the
  // same file, is the one that fails.
  if (openPgnFile(file, MODULE_TEST_FILE) != 0) return;
  if (PgnGame* game = readGame(file, 1)) {
    char* text = gameToText(*game);
    PgnGame copy;
    resetGame(copy);
    parseGame(text, copy);
    char* again = gameToText(copy);
    // Both texts are heap copies owned by this function. The game from readGame is released with
    // freeGame, while copy lives on the stack and only its contents are cleared.
    std::free(text);
    std::free(again);
    clearGame(copy);
    freeGame(game);
  }
  closePgnFile(file);
}

}  // namespace

int testMakeMove(Square from, Square to, int promotion, SearchContext& context) {
  const Position& position = context.position;
  PieceCode mover = position.board[from], target = position.board[to];
  bool ownMan = mover != NO_PIECE && colorOf(mover) == position.activeColor;
  // Refusing a king as target keeps both kings on the board, which a script of unchecked moves
  // could not promise by itself.
  bool freeTarget = target == NO_PIECE || (colorOf(target) != position.activeColor && kindOf(target) != KING);
  if (!ownMan || !freeTarget || from == to) return 0;
  board::makeMove(context, board::packMove(from, to, promotion));
  return 1;
}

int testIoModule() {
  char text[protocol::THOUSANDS_TEXT_SIZE];
  for (uint64_t value : {123u, 1234u, 1234567u}) protocol::formatThousands(value, text);
  return 0;
}

int testToolsModule() {
  TextBuffer buffer;
  protocol::newString(buffer);
  protocol::appendFormatted(buffer, "test");
  protocol::appendFormatted(buffer, " %d", 123);
  std::free(buffer.text);
  const char* word = "abcdef";
  protocol::newStringFromRange(buffer, word, std::strchr(word, 'c'));
  std::free(buffer.text);

  // The widths lie below, at and above the length of the four-letter words; the last text has no
  // blank to break at. wordWrap works in place, so each literal is copied to a writable buffer
  // first.
  const struct {
    const char* text;
    uint32_t width;
  } wraps[] = {{"abcd efgh", 3}, {"abcd efgh", 4}, {"abcd efgh", 5}, {"abcdefgh", 3}};
  for (const auto& wrap : wraps) {
    char copy[WRAP_COPY_SIZE];
    std::strcpy(copy, wrap.text);
    protocol::wordWrap(copy, wrap.width);
  }
  for (const char* text : {"   abcd efgh\n  ", " "}) {
    char copy[WRAP_COPY_SIZE];
    std::strcpy(copy, text);
    protocol::trimString(copy);
  }
  // '6' is found at the last character; a blank does not occur in the text at all.
  for (const char* delimiters : {"6", " "}) std::free(protocol::copyUntilAnyOf("123456", delimiters));
  return 0;
}

int testPositionModule() {
  // Covers en passant for both colours (d5c6 after c7c5, e4f3 after f2f4) and capturing promotions
  // to rook and queen.
  runMoveScriptFromStart("e2e4 d7d5 e4d5 d8d5 d2d4 d5d8 d4d5 c7c5 d5c6 e7e5 c6b7 e5e4 f2f4 e4f3 b7c8r f3g2 c8b8 g2h1q d1d8q");
  runMoveScriptFromStart("e2e4 e7e5 g1f3 g8f6 f1c4 f8c5 e1g1 e8g8");
  runMoveScriptFromStart("d2d4 d7d5 b1c3 b8c6 c1f4 c8f5 d1d2 d8d7 e1c1 e8c8");
  // The first "u" takes back f8c5, so Black is to move and White's h2g3 is refused. The second "u"
  // then only drops that refusal, and h7g6 is made from the same position.
  runMoveScriptFromStart("e2e4 e7e5 g1f3 g8f6 f3e5 f6e4 e5g6 e4g3 f1c4 f8c5 u h2g3 u h7g6");
  // Three takebacks in a row return to the position after e4f6. There d2d3 is made and taken back,
  // d8e7 is refused because White is to move, and the last "u" undoes e4f6 so that Black can play
  // d7d6.
  runMoveScriptFromStart("e2e4 e7e5 g1f3 g8f6 f3e5 f6e4 e5f3 e4f6 f1c4 f8c5 d1e2 u u u d2d3 u d8e7 u u d7d6");
  return 0;
}

int testFenModule() {
  for (const char* fen : {START_POSITION_FEN, "rn3rk1/pbppq1pp/1p2pb2/4N2Q/3PN3/3B4/PPP2PPP/R3K2R w KQ - 4 11",
                          "8/8/1R5p/q5pk/PR3pP1/7P/8/7K b - g3 0 1"}) {
    Position position;
    board::clearPosition(position);
    board::readFen(fen, position);
    char text[board::FEN_MAX_LENGTH + 1];
    board::writeFen(position, text);
  }
  return 0;
}

int testPgnModule() {
  writeAndReadGameOne();
  const char* white = "r2qkb1r/ppp2ppp/3p4/5b2/3PN3/n4N2/PPP1QPPP/R3K2R w KQkq - 0 1";
  const char* black = "r3k2r/n3nppp/3n2P1/8/1q1q4/2B5/1q1pRPPP/5RK1 b kq - 0 1";
  // The castling moves cover both sides. e4f6 uncovers the queen's check and covers d7, so it
  // gives "Nf6#"; after e4d6 the king can still go to d7, so it gives "Nxd6+". Both knights reach
  // g5, hence "Nfg5" and "Neg5+".
  formatSanMoves(white, "d4d5 e1g1 e1c1 e4d6 e4f6 f3g5 e4g5 b2a3");
  // The knight on e7 is pinned by the rook on e2, so e7f5 takes the illegal-move text and d6f5
  // needs no origin: "Nf5". For d6c8 the knight on a7 is a legal rival, giving "Ndc8".
  formatSanMoves(black, "e7f5 d2d1b b4c3 b2c3 d4c3 d6f5 d6c8");
  for (const char* fen : {white, black}) {
    SearchContext context;
    search::setUpRootPosition(context, fen);
  }
  return 0;
}

int testEvaluationModule() {
  for (const char* fen : {"8/7p/5k2/5p2/p1p2P2/Pr1pPK2/1P1R3P/8 b - - 0 1", "4k3/2p5/p2p4/P2P4/1PP3p1/7p/7P/4K3 w - - 0 1"}) {
    Position position;
    if (!board::readSearchableFen(fen, position)) continue;
    analysePawns(position);
  }
  const char* kingsAndPawns = "Ke1 ke8 Ph2 Pa3 Pc4 Pe4 Pg4 Pb5 Pb6 pa4 pb7";
  analyseHandBuiltPawns(kingsAndPawns);
  analyseHandBuiltPawns("Ke1 ke8 Ph2 Pa3 Pc5 Pe4 Pg4 Pb5 Pb6 pa4 pb7");
  char placements[protocol::UCI_TOKEN_SIZE];
  std::snprintf(placements, sizeof placements, "%s pd6", kingsAndPawns);
  analyseHandBuiltPawns(placements);
  std::snprintf(placements, sizeof placements, "%s pd6 pg5", kingsAndPawns);
  analyseHandBuiltPawns(placements);
  SearchContext context;
  search::setUpRootPosition(context, START_POSITION_FEN);
  return 0;
}

int testTablebaseModule() {
  // Without tables or a configured path nothing is probed, and the group still counts as passed.
  if (!tables::tablebasesAvailable || protocol::programOptions.tablebasePath == nullptr) return 0;
  // The first two positions differ only in the side to move. The third is already checkmate, and
  // the fourth is the position one move earlier, with a1a8 to play.
  for (const char* fen : {"B6k/8/8/8/8/8/8/K6N w - - 0 1", "B6k/8/8/8/8/8/8/K6N b - - 0 1", "R6k/8/6K1/8/8/8/8/8 b - - 0 1",
                          "7k/8/6K1/8/8/8/8/R7 w - - 0 1"}) {
    Position position;
    if (board::readSearchableFen(fen, position)) tables::probeTablebase(position);
  }
  return 0;
}

}  // namespace varnholt::games
