#include "board/fen.h"

#include <algorithm>

namespace varnholt::board {

namespace {

// Built on the first read or write.
bool fenTablesBuilt = false;
int fenPieceCode[256];
char fenPieceLetter[16];

// Larger counters are read as this, which leaves make and the game record room to count on.
constexpr int32_t FEN_MAX_COUNTER = 999999999;

void buildFenTables() {
  if (fenTablesBuilt) return;
  const char letters[] = "....KkRrNnBbPpQq";  // by piece code
  for (int& code : fenPieceCode) code = 0;
  for (char& letter : fenPieceLetter) letter = 0;
  for (PieceCode piece = 4; piece < 16; ++piece) {
    fenPieceLetter[piece] = letters[piece];
    fenPieceCode[static_cast<unsigned char>(letters[piece])] = piece;
  }
  fenTablesBuilt = true;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
const char* skipSpaces(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

// Reads a decimal number the way the C library's text-to-integer conversion does
// (leading white space, an optional sign, digits; 0 when none stand there), but holds a
// larger magnitude at FEN_MAX_COUNTER instead of overflowing: the position is whole,
// only its counter is out of range.
int32_t readCounter(const char* p) {
  while (isBlank(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  int64_t magnitude = 0;
  for (; isDigit(*p); ++p) magnitude = std::min<int64_t>(magnitude * 10 + (*p - '0'), FEN_MAX_COUNTER);
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

// The board field: returns the character after it, or null when it is malformed.
const char* readBoard(const char* p, Position& position) {
  int base = A8, file = 0, slashes = 0;
  for (;; ++p) {
    char c = *p;
    if (c == ' ' || c == '\0') break;
    if (c == '/') {
      // An eighth slash would leave the board.
      if (++slashes > 7) return nullptr;
      base -= 8;
      file = 0;
    } else if (c >= '1' && c <= '8') {
      file += c - '0';
      if (file > 8) return nullptr;
    } else {
      PieceCode piece = fenPieceCode[static_cast<unsigned char>(c)];
      if (piece == NO_PIECE || file >= 8) return nullptr;
      position.board[base + file] = piece;
      ++file;
    }
  }
  return slashes == 7 ? p : nullptr;
}

}  // namespace

int readFen(const char* text, Position& position) {
  buildFenTables();
  for (int32_t& square : position.board) square = NO_PIECE;

  const char* p = readBoard(text, position);
  if (p == nullptr) return -1;

  p = skipSpaces(p);
  if (*p != 'w' && *p != 'b') return -1;
  position.activeColor = *p == 'w' ? WHITE : BLACK;
  ++p;

  p = skipSpaces(p);
  // Letters combine, so a repeated one cannot push the rights out of 0..15.
  position.castlingRights = 0;
  for (; *p != ' '; ++p) {
    switch (*p) {
      case 'K': position.castlingRights |= CASTLE_WHITE_KINGSIDE; break;
      case 'Q': position.castlingRights |= CASTLE_WHITE_QUEENSIDE; break;
      case 'k': position.castlingRights |= CASTLE_BLACK_KINGSIDE; break;
      case 'q': position.castlingRights |= CASTLE_BLACK_QUEENSIDE; break;
      case '-': position.castlingRights = 0; break;
      default: return -1;  // also the end of the text
    }
  }
  p = skipSpaces(p);

  if (*p == '-') {
    position.enPassantSquare = NO_SQUARE;
    ++p;
  } else if (*p >= 'a' && *p <= 'h' && (p[1] == '3' || p[1] == '6')) {
    position.enPassantSquare = (p[1] == '3' ? A3 : A6) + (*p - 'a');
    p += 2;
  } else {
    return -1;
  }

  // Counters that are left out (a text that ends after the square or after the clock)
  // read as a fresh game's: GUIs send such texts, and the position itself is whole.
  p = skipSpaces(p);
  int32_t clock = 0, moveNumber = 1;
  if (*p != '\0') {
    clock = readCounter(p);
    position.halfMoveClock = clock;  // stays when the rest of the field is malformed
    for (; *p != ' ' && *p != '\0'; ++p)
      if (!isDigit(*p)) return -1;
    p = skipSpaces(p);
    if (*p != '\0') moveNumber = readCounter(p);
  }
  position.halfMoveClock = clock;
  position.moveNumber = moveNumber;
  return 0;
}

int readSearchableFen(const char* text, Position& position) {
  Position read;
  clearPosition(read);
  if (readFen(text, read) != 0) return 0;
  derivePositionState(read);
  VARNHOLT_CHECK_DERIVED_STATE(read);
  if (!isSearchablePosition(read)) return 0;
  position = read;
  return 1;
}

void writeFen(const Position& position, char* out) {
  buildFenTables();
  char* p = out;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      PieceCode piece = position.board[makeSquare(file, rank)];
      if (piece == NO_PIECE) {
        ++empty;
        continue;
      }
      if (empty > 0) *p++ = static_cast<char>('0' + empty);
      empty = 0;
      *p++ = fenPieceLetter[piece & 15];
    }
    if (empty > 0) *p++ = static_cast<char>('0' + empty);
    if (rank > 0) *p++ = '/';
  }
  *p++ = ' ';
  *p++ = position.activeColor == WHITE ? 'w' : 'b';
  *p++ = ' ';
  int rights = position.castlingRights;
  if (rights == 0) *p++ = '-';
  if (rights & CASTLE_WHITE_KINGSIDE) *p++ = 'K';
  if (rights & CASTLE_WHITE_QUEENSIDE) *p++ = 'Q';
  if (rights & CASTLE_BLACK_KINGSIDE) *p++ = 'k';
  if (rights & CASTLE_BLACK_QUEENSIDE) *p++ = 'q';
  *p++ = ' ';
  Square square = position.enPassantSquare;
  if (square < 0 || square > 63) {
    *p++ = '-';
  } else {
    *p++ = static_cast<char>('a' + fileOf(square));
    *p++ = static_cast<char>('1' + rankOf(square));
  }
  // Two counters of at most 11 characters each keep the text within FEN_MAX_LENGTH.
  const int32_t counters[2] = {position.halfMoveClock, position.moveNumber};
  for (int32_t counter : counters) {
    *p++ = ' ';
    uint32_t magnitude = counter < 0 ? 0u - static_cast<uint32_t>(counter) : static_cast<uint32_t>(counter);
    if (counter < 0) *p++ = '-';
    char digits[10];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0) *p++ = digits[--count];
  }
  *p = '\0';
}

}  // namespace varnholt::board
