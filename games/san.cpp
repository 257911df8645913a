// Standard algebraic notation: reading a move token against a position, and writing a
// move with its capture mark, disambiguation, promotion and check or mate suffix.
#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/makemove.h"
#include "board/move.h"
#include "games/pgn.h"
#include "protocol/text.h"
#include "protocol/ucitext.h"
#include "search/matesearch.h"

namespace varnholt::games {

namespace {

constexpr int PAWN_STEP[2] = {8, -8};  // one rank forward, by colour

// The square of a file letter and a rank digit, or NO_SQUARE.
Square parseSquareName(char file, char rank) {
  if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return NO_SQUARE;
  return makeSquare(file - 'a', rank - '1');
}

// Check, mate and annotation marks and a closing bracket end a token, so "Nf6#" and "Nf6)" both
// leave "Nf6", and the parsers can count the target or promotion letter from the end. '=' is not
// among them because parsePawnMoveSan reads it.
bool endsSanToken(char c) {
  return c == '\0' || protocol::isWhiteSpace(c) || c == '+' || c == '#' || c == '!' || c == '?' || c == ')';
}

// The piece kind that the token's first letter names; NO_PIECE for a pawn or castling.
PieceCode pieceKindOfLetter(char letter) {
  switch (letter) {
    case 'K': return KING;
    case 'Q': return QUEEN;
    case 'R': return ROOK;
    case 'B': return BISHOP;
    case 'N': return KNIGHT;
    default: return NO_PIECE;
  }
}

}  // namespace

// The letters are the text module's, filled before this one.
int initPgnModule() { return 0; }

// Copies the token out of the running text and lets its first letter choose the parser. The result
// is a reading, not a proven legal move: only the kind of man on the from square is compared. Any
// other first letter gives NO_MOVE.
Move parseSanMove(const char* san, const Position& position) {
  char token[SAN_TOKEN_LENGTH + 1];
  int length = 0;
  while (length < SAN_TOKEN_LENGTH && !endsSanToken(san[length])) {
    token[length] = san[length];
    length++;
  }
  token[length] = '\0';

  Move move = NO_MOVE;
  PieceCode kind = pieceKindOfLetter(token[0]);
  if (kind != NO_PIECE) {
    move = parsePieceMoveSan(position, token, kind);
  } else if (token[0] == 'O') {
    move = parseCastlingSan(position, token);
    kind = KING;
  } else if (token[0] >= 'a' && token[0] <= 'h') {
    move = parsePawnMoveSan(position, token);
    kind = PAWN;
  }
  // A move of another man from the named square is no reading of this text: "e4" must
  // not become a rook's move from e3, nor "O-O" one of a rook from e1.
  if (move != NO_MOVE && kindOf(position.board[board::getMoveFrom(move)]) != kind) return NO_MOVE;
  return move;
}

Move parseCastlingSan(const Position& position, const char* token) {
  Square king = position.activeColor == WHITE ? E1 : E8;
  // The whole token is compared, since "O-O" is also the start of "O-O-O". Only the king's
  // two-file step is packed, not the rook's move.
  Square target = std::strcmp(token, "O-O") == 0 ? king + 2 : king - 2;
  return board::packMove(king, target, 0);
}

Move parsePieceMoveSan(const Position& position, const char* token, PieceCode kind) {
  size_t length = std::strlen(token);
  if (length < 3) return NO_MOVE;
  Square to = parseSquareName(token[length - 2], token[length - 1]);
  if (to == NO_SQUARE) return NO_MOVE;
  int originFile = -1, originRank = -1;
  // Reads what stands between the piece letter and the target: in "Nbxd2" that is 'b' and 'x', and
  // 'x' falls in neither range, so it is passed over.
  for (size_t i = 1; i + 2 < length; i++) {
    if (token[i] >= 'a' && token[i] <= 'h') originFile = token[i] - 'a';
    if (token[i] >= '1' && token[i] <= '8') originRank = token[i] - '1';
  }
  if (originFile >= 0 && originRank >= 0) return board::packMove(makeSquare(originFile, originRank), to, 0);

  const Color us = position.activeColor;
  Bitboard candidates = board::getAttackers(position, to, us, position.allPieces) & position.piecesOfType[kind | us];
  if (originFile >= 0) {
    candidates &= board::fileMask[originFile];
  } else if (originRank >= 0) {
    candidates &= board::rankMask[originRank];
  }
  Move move = NO_MOVE;
  for (Square from = board::popHighestSquare(&candidates); from != NO_SQUARE; from = board::popHighestSquare(&candidates)) {
    move = board::packMove(from, to, 0);
    // Popping empties the set, so an empty set here means the last candidate, which is taken
    // untested; a legality test is spent only while there is a choice. If the first of two knights
    // is pinned, the loop goes on to the second. No candidate at all leaves NO_MOVE.
    if (candidates == 0 || board::isLegalMove(position, move)) break;
  }
  return move;
}

Move parsePawnMoveSan(const Position& position, const char* token) {
  size_t length = std::strlen(token);
  if (length < 2) return NO_MOVE;
  const int step = PAWN_STEP[position.activeColor];
  Square from, to;
  if (length >= 4 && token[1] == 'x') {
    // The origin is on the first letter's file, one rank behind the target.
    to = parseSquareName(token[2], token[3]);
    if (to == NO_SQUARE) return NO_MOVE;
    // For White's "exd5" the target's rank index is 4, so the digit is '1' + 4 - 1 = '4' and the
    // origin e4. For Black's "exd4" it is '1' + 3 + 1 = '5', giving e5.
    from = parseSquareName(token[0], static_cast<char>('1' + rankOf(to) - step / 8));
  } else {
    to = parseSquareName(token[0], token[1]);
    if (to == NO_SQUARE) return NO_MOVE;
    from = to - step;
    // An empty square behind the target means a double step: White's "e4" tries e3, then e2. The
    // range test comes first because a white target on the first rank puts from below 0, outside
    // the board array.
    if (from >= 0 && from < 64 && position.board[from] == NO_PIECE) from -= step;
  }
  if (from < 0 || from >= 64) return NO_MOVE;

  int promotion = 0;
  if (length >= 4 && token[length - 2] == '=') {
    switch (token[length - 1]) {
      case 'R': promotion = ROOK; break;
      case 'B': promotion = BISHOP; break;
      case 'N': promotion = KNIGHT; break;
      default: promotion = QUEEN; break;
    }
  }
  return board::packMove(from, to, promotion);
}

int getSanAmbiguity(const SearchContext& context, Move move) {
  const Position& position = context.position;
  const Square from = board::getMoveFrom(move), to = board::getMoveTo(move);
  const int promotion = board::getMovePromotion(move);
  const PieceCode piece = position.board[from];
  Bitboard rivals = board::getAttackers(position, to, position.activeColor, position.allPieces) &
                    position.piecesOfType[piece] & board::clearMask[from];
  int ambiguity = 0;
  for (Square rival = board::popHighestSquare(&rivals); rival != NO_SQUARE; rival = board::popHighestSquare(&rivals)) {
    if (!board::isLegalMove(position, board::packMove(rival, to, promotion))) continue;
    ambiguity |= SAN_RIVAL;
    if (fileOf(rival) == fileOf(from)) ambiguity |= SAN_RIVAL_ON_FILE;
    if (rankOf(rival) == rankOf(from)) ambiguity |= SAN_RIVAL_ON_RANK;
  }
  return ambiguity;
}

void formatMoveSan(SearchContext& context, Move move, char* out) {
  const Position& position = context.position;
  const Square from = board::getMoveFrom(move), to = board::getMoveTo(move);
  const int promotion = board::getMovePromotion(move);
  const PieceCode piece = position.board[from];
  char fromText[protocol::SQUARE_TEXT_SIZE], target[protocol::SQUARE_TEXT_SIZE];
  protocol::formatSquare(from, fromText);
  protocol::formatSquare(to, target);
  if (!board::isLegalMove(position, move)) {
    std::snprintf(out, SAN_TEXT_SIZE, "(illegal move: %s-%s)", fromText, target);
    return;
  }

  const char* suffix = "";
  board::makeMove(context, move);
  if (!board::isSideToMoveNotInCheck(context.position)) suffix = search::hasLegalReply(context.position) ? "+" : "#";
  board::unmakeMove(context);

  char letter[2] = {'\0', '\0'};
  char origin[protocol::SQUARE_TEXT_SIZE] = "";
  const char* capture = "";
  char promotionText[3] = "";
  const char* targetText = target;
  if (kindOf(piece) == PAWN) {
    if (fileOf(from) != fileOf(to)) {
      capture = "x";
      origin[0] = fromText[0];
      origin[1] = '\0';
    }
    if (promotion != 0) {
      promotionText[0] = '=';
      promotionText[1] = protocol::upperPieceLetter[promotion];
      promotionText[2] = '\0';
    }
  } else if (kindOf(piece) == KING && board::kingDistance[from][to] > 1) {
    targetText = fileOf(to) == fileOf(G1) ? "O-O" : "O-O-O";
  } else {
    letter[0] = protocol::upperPieceLetter[kindOf(piece)];
    if (position.board[to] != NO_PIECE) capture = "x";
    // The file letter tells the rivals apart unless one shares the file: then the rank
    // digit, and the whole square when others share the file and the rank.
    const int ambiguity = getSanAmbiguity(context, move);
    if (ambiguity & SAN_RIVAL) {
      if (ambiguity == (SAN_RIVAL | SAN_RIVAL_ON_FILE | SAN_RIVAL_ON_RANK)) {
        std::strcpy(origin, fromText);
      } else {
        origin[0] = ambiguity == (SAN_RIVAL | SAN_RIVAL_ON_FILE) ? fromText[1] : fromText[0];
        origin[1] = '\0';
      }
    }
  }
  std::snprintf(out, SAN_TEXT_SIZE, "%s%s%s%s%s%s", letter, origin, capture, targetText, promotionText, suffix);
}

}  // namespace varnholt::games
