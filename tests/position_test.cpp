/*
 * Checks how a chess position is read from FEN text, completed and written back. Text goes through
 * readFen, which stores the fields as written; derivePositionState then computes counts, keys and
 * balances from the board and drops castling rights or en passant squares the board does not
 * support; fenOf turns the result back into text for comparison. The order matters, because the
 * writer prints whatever the fields hold and the searchability check relies on the derived state.
 * Further tests pin the hash scheme, the colour symmetry of the derived fields and worked entries
 * of the constant tables.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "board/bitboard.h"
#include "board/fen.h"
#include "board/position.h"
#include "board/zobrist.h"
#include "evaluation/psqt.h"
#include "tests/board_fixtures.h"

using namespace varnholt;
using namespace varnholt::board;
using varnholt::testing::fenOf;
using varnholt::testing::readPosition;

namespace {

// Besides being an input, this is compared character for character with the writer's output, so it
// has to stay in exactly the form fenOf produces.
constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Reads text from a heap block of exactly its length, so that AddressSanitizer sees
// any read past the terminator.
int readExact(const std::string& text, Position& position) {
  std::unique_ptr<char[]> block(new char[text.size() + 1]);
  // The extra byte copies the terminator that c_str() guarantees. readFen receives no length, so
  // that zero is its sole sign of where the text ends.
  std::memcpy(block.get(), text.c_str(), text.size() + 1);
  return readFen(block.get(), position);
}

// Gives a failed read something recognisable to leave behind: a field that still holds its value
// from here was not reached. The filler makes a 32-bit field read 0x5A5A5A5A, which is how an
// untouched activeColor is recognised, while the fields set by name get ordinary values that
// differ from what the malformed texts would store.
Position filledPosition() {
  Position position;
  std::memset(static_cast<void*>(&position), 0x5A, sizeof position);
  position.castlingRights = 9;
  position.enPassantSquare = E3;
  position.halfMoveClock = 7;
  position.moveNumber = 33;
  return position;
}

}  // namespace

TEST(Fen, StartPositionDerivesEveryField) {
  Position position = readPosition(START_FEN);
  EXPECT_EQ(position.castlingRights, 15);
  EXPECT_EQ(position.enPassantSquare, NO_SQUARE);
  // 24 is the point where gamePhaseTable reaches 0, so the full set of men gives phase 0, the
  // opening end of a scale that runs to 256 with no phase material.
  EXPECT_EQ(position.phaseMaterial, 24);
  EXPECT_EQ(position.gamePhase, 0);
  EXPECT_EQ(position.numberOfPieces[WHITE], 16);
  EXPECT_EQ(position.numberOfPieces[BLACK], 16);
  EXPECT_EQ(position.numberOfPawns[WHITE], 8);
  EXPECT_EQ(position.numberOfPawns[BLACK], 8);
  // Queens 1, rooks 2, knights 2, bishops 2 on each side.
  EXPECT_EQ(position.materialSignature, 0x22212221u);
  EXPECT_EQ(position.kingSquare[WHITE], E1);
  EXPECT_EQ(position.kingSquare[BLACK], E8);
  EXPECT_EQ(position.allPieces, rankMask[0] | rankMask[1] | rankMask[6] | rankMask[7]);
  // Black's table entries are White's with the ranks flipped, so in a symmetrical set-up each man
  // is cancelled by its counterpart and the balance is exactly zero.
  EXPECT_EQ(position.pieceSquareBalance, PackedScore());
  // The king counts as a non-pawn here: 16 men less 8 pawns leaves 8.
  EXPECT_EQ(getNonPawnCount(position, WHITE), 8);
  EXPECT_EQ(getNonPawnCount(position, BLACK), 8);
  EXPECT_EQ(hasMajorPiece(position, BLACK), 1);
  EXPECT_EQ(fenOf(position), START_FEN);
}

// Each text must read successfully, but need not come back unchanged: the second string is the
// normal form, with unsupported rights and squares removed, spacing reduced and missing counters
// filled in.
TEST(Fen, ReadDeriveWriteCases) {
  struct Case {
    const char* text;
    const char* written;  // after derivePositionState
  };
  const Case cases[] = {
      // The pawn on g4 stands in front of g3 with Black to move: the square stays.
      {"8/8/1R5p/q5pk/PR3pP1/7P/8/7K b - g3 0 1", "8/8/1R5p/q5pk/PR3pP1/7P/8/7K b - g3 0 1"},
      // The White king is not on e1: only Black's rights survive.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1KNR w KQkq - 0 1",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1KNR w kq - 0 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 3 40", "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 3 40"},
      // A repeated letter does not add twice.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KK - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w K - 0 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w K-q - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w q - 0 1"},
      // No pawn in front of the square, or the wrong side to move: dropped.
      {"4k3/8/8/8/8/8/8/4K3 b - e3 0 1", "4k3/8/8/8/8/8/8/4K3 b - - 0 1"},
      {"4k3/8/8/8/4P3/8/8/4K3 w - e3 0 1", "4k3/8/8/8/4P3/8/8/4K3 w - - 0 1"},
      // Square or origin occupied: the pawn cannot just have made its double step.
      {"4k3/8/8/8/4P3/4N3/8/4K3 b - e3 0 1", "4k3/8/8/8/4P3/4N3/8/4K3 b - - 0 1"},
      {"4k3/4n3/8/3Pp3/8/8/8/4K3 w - e6 0 1", "4k3/4n3/8/3Pp3/8/8/8/4K3 w - - 0 1"},
      {"4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1", "4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1"},
      // Lenient spacing and short ranks, as the reader allows them.
      {"4k3/8/8/8/8/8/8/4K3   w   -   -   5   9", "4k3/8/8/8/8/8/8/4K3 w - - 5 9"},
      {"4k/8/8/8/8/8/8/4K w - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 x", "4k3/8/8/8/8/8/8/4K3 w - - 0 0"},
      // Counters left out read as a fresh game's.
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 ", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
      {"4k3/8/8/8/8/8/8/4K3 b - - 5", "4k3/8/8/8/8/8/8/4K3 b - - 5 1"},
      {"4k3/8/8/8/8/8/8/4K3 b - -", "4k3/8/8/8/8/8/8/4K3 b - - 0 1"},
      {"4k3/8/8/8/8/8/8/4K3 b - -   ", "4k3/8/8/8/8/8/8/4K3 b - - 0 1"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 -3", "4k3/8/8/8/8/8/8/4K3 w - - 0 -3"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 999999999", "4k3/8/8/8/8/8/8/4K3 w - - 0 999999999"},
      // Counters out of range are held at 999999999; the position is whole.
      {"4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999 1", "4k3/8/8/8/8/8/8/4K3 w - - 999999999 1"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 1000000000 1", "4k3/8/8/8/8/8/8/4K3 w - - 999999999 1"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 4294967297", "4k3/8/8/8/8/8/8/4K3 w - - 0 999999999"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 -18446744073709551616", "4k3/8/8/8/8/8/8/4K3 w - - 0 -999999999"},
  };
  for (const Case& c : cases) {
    Position position;
    clearPosition(position);
    ASSERT_EQ(readExact(c.text, position), 0) << c.text;
    // The dropping of rights and en passant squares happens here, not in the writer. Without this
    // call "KQkq" with the White king on g1 would be written back in full instead of as "kq".
    derivePositionState(position);
    EXPECT_EQ(fenOf(position), c.written) << c.text;
  }
}

// The reader stores fields from left to right and does not roll back on failure. What precedes the
// error therefore holds the new value, and what follows keeps the filler. In "b KX - 0 1" the K is
// already stored as 1 when X fails, so the rights are 1 while the square is still e3 and the clock
// still 7. A number is stored before what follows it is checked, hence clock 5 after "5x". An
// error in the board leaves the side to move untouched as well.
TEST(Fen, MalformedTextsFailAtTheirField) {
  struct Case {
    const char* text;
    int halfMoveClock, enPassantSquare, castlingRights, activeColor;  // after the failed read
  };
  // filledPosition() holds clock 7, square e3, rights 9, colour 0x5A5A5A5A.
  const int keep = 0x5A5A5A5A;
  // "KQ" yields rights 3 on a board without rooks, since reading alone does not compare the rights
  // with the men.
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 b - - 5x", 5, NO_SQUARE, 0, BLACK},
      {"4k3/8/8/8/8/8/8/4K3 b KQ", 7, E3, 3, BLACK},  // ends inside the rights
      {"4k3/8/8/8/8/8/8/4K3 b KQ ", 7, E3, 3, BLACK},  // ends after the rights
      {"4k3/8/8/8/8/8/8/4K3 b - e4 0 1", 7, E3, 0, BLACK},  // square on rank 4
      {"4k3/8/8/8/8/8/8/4K3 b - i3 0 1", 7, E3, 0, BLACK},
      {"4k3/8/8/8/8/8/8/4K3 b - - 1x 1", 1, NO_SQUARE, 0, BLACK},
      {"4k3/8/8/8/8/8/8/4K3 b - - -1 1", -1, NO_SQUARE, 0, BLACK},
      {"4k3/8/8/8/8/8/8/4K3 b KX - 0 1", 7, E3, 1, BLACK},
      {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", 7, E3, 9, keep},
      {"4k3/8/8/8/8/8/8/4K3", 7, E3, 9, keep},
      {"", 7, E3, 9, keep},
      {"4k3/8/8/8/8/8/8/4K3/8 w - - 0 1", 7, E3, 9, keep},  // eight slashes
      {"4k3/8/8/8/8/8/8/4K3/ w - - 0 1", 7, E3, 9, keep},
      {"4k3/8/8/8/8/8/4K3 w - - 0 1", 7, E3, 9, keep},  // six slashes
      {"rnbqkbnrp/8/8/8/8/8/8/4K3 w - - 0 1", 7, E3, 9, keep},  // nine men on rank 8
      {"4k3/8/8/8/8/8/PPPPPPPPP/4K3 w - - 0 1", 7, E3, 9, keep},  // nine men on rank 2
      {"4k3/8/8/8/8/8/8/44K w - - 0 1", 7, E3, 9, keep},  // man beyond the rank
      {"4k3/8/8/8/8/8/8/4K4 w - - 0 1", 7, E3, 9, keep},  // digits run past h
      {"4k3/8/8/8/8/8/8/9 w - - 0 1", 7, E3, 9, keep},
      {"4k3/8/8/8/8/8/8/0K7 w - - 0 1", 7, E3, 9, keep},
      {"4k3/8/8/8/8/8/8/4X3 w - - 0 1", 7, E3, 9, keep},
      {"4k3/8/8/8/8/8/8/4K\xC3\xA9 w - - 0 1", 7, E3, 9, keep},  // bytes above 127
  };
  for (const Case& c : cases) {
    Position position = filledPosition();
    EXPECT_EQ(readExact(c.text, position), -1) << c.text;
    EXPECT_EQ(position.halfMoveClock, c.halfMoveClock) << c.text;
    EXPECT_EQ(position.enPassantSquare, c.enPassantSquare) << c.text;
    EXPECT_EQ(position.castlingRights, c.castlingRights) << c.text;
    EXPECT_EQ(position.activeColor, c.activeColor) << c.text;
  }
}

TEST(Fen, NoInputReadsOrWritesOutsideItsBounds) {
  // Mutated and cut FEN texts from exact-size blocks: under AddressSanitizer any read
  // past the text or write past the board fails. What reads must also write back to a
  // text that reads again to the same position.
  std::mt19937 random(12345);
  // Holds valid letters and digits beside near misses such as 0, 9, x and a tab. The last two
  // bytes are above 127 and become negative where char is signed, which would expose a table
  // lookup indexed by a plain char.
  const std::string alphabet = "KQRBNPkqrbnp12345678/ -wbeh36x09\t\x80\xff";
  const std::string seeds[] = {START_FEN, "8/8/1R5p/q5pk/PR3pP1/7P/8/7K b - g3 0 1",
                               "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"};
  // The generator's seed is fixed, so each run builds the same 20000 texts and a failure can be
  // reproduced.
  for (int round = 0; round < 20000; ++round) {
    std::string text = seeds[round % 3];
    int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      // The range includes the end of the text, which is a valid place to insert or to cut. It
      // also keeps the divisor at 1 or more after a cut has emptied the text. Replacing needs a
      // real character, hence the extra test in case 0.
      size_t at = random() % (text.size() + 1);
      switch (random() % 3) {
        case 0: if (at < text.size()) text[at] = alphabet[random() % alphabet.size()]; break;
        case 1: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
        default: text.resize(at); break;
      }
    }
    Position position;
    clearPosition(position);
    // A rejected text has already served its purpose by being read without leaving its block; the
    // round trip applies to accepted ones.
    if (readExact(text, position) != 0) continue;
    derivePositionState(position);
    std::string written = fenOf(position);
    ASSERT_LE(written.size(), static_cast<size_t>(FEN_MAX_LENGTH));
    Position again;
    clearPosition(again);
    ASSERT_EQ(readExact(written, again), 0) << text;
    // The second position needs the same derivation as the first, otherwise the comparison would
    // set computed fields against cleared ones.
    derivePositionState(again);
    EXPECT_EQ(again, position) << text;
  }
}

TEST(Fen, LongestTextFitsTheLimit) {
  Position position = readPosition("qqqqqqqq/qqqqqqqq/qqqqqqqq/qqqqqqqq/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ w - - 0 1");
  // These fields are set after reading because neither reading nor deriving would let them
  // through: there are no kings to castle, White is to move, and counters are held at 999999999 in
  // size. INT32_MIN is the longest 32-bit number at 11 characters. The sum is 64 men and 7 slashes
  // (71), " w" (73), " KQkq" (78), " e3" (81) and twice 12 for the counters, 105 in all.
  position.castlingRights = 15;
  position.enPassantSquare = E3;
  position.halfMoveClock = INT32_MIN;
  position.moveNumber = INT32_MIN;
  std::string text = fenOf(position);
  EXPECT_EQ(text.size(), static_cast<size_t>(FEN_MAX_LENGTH));
  EXPECT_NE(text.find(" KQkq e3 -2147483648 -2147483648"), std::string::npos);
}

TEST(Fen, EveryPerftPositionRoundTrips) {
  auto positions = varnholt::testing::loadPerftPositions();
  // Guards against a short or empty list, with which the loop below would pass without testing
  // anything.
  ASSERT_GT(positions.size(), 250u);
  for (const auto& entry : positions) {
    std::string fen = varnholt::testing::withClocks(entry.fen);
    Position position = readPosition(fen);
    EXPECT_EQ(fenOf(position), fen);
    EXPECT_EQ(isSearchablePosition(position), 1) << fen;
    EXPECT_EQ(position.gamePhase, gamePhaseTable[position.phaseMaterial]) << fen;
  }
}

TEST(Position, KeysFollowTheZobristScheme) {
  Position white = readPosition("4k3/8/8/8/4p3/8/3P4/4K3 w - - 0 1");
  Position black = readPosition("4k3/8/8/8/4p3/8/3P4/4K3 b - - 0 1");
  // The side to move is encoded by inverting all 64 bits of the key, not by a key of its own. The
  // pawn key ignores it, so both sides share pawn entries.
  EXPECT_EQ(black.hashValue, ~white.hashValue);
  EXPECT_EQ(black.pawnHashValue, white.pawnHashValue);
  // No rights left: row 0, column 0 is part of the key.
  uint64_t men = zobristKeys[WHITE_KING][E1] ^ zobristKeys[BLACK_KING][E8] ^ zobristKeys[WHITE_PAWN][D2] ^
                 zobristKeys[BLACK_PAWN][E4];
  EXPECT_EQ(white.hashValue, men ^ zobristKeys[0][0]);
  EXPECT_EQ(white.pawnHashValue, zobristKeys[WHITE_PAWN][D2] ^ zobristKeys[BLACK_PAWN][E4]);
  EXPECT_EQ(zobristKeys[0][0], 0xA868CB4FC62E5B19ull);

  Position withSquare = readPosition("4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1");
  Position without = readPosition("4k3/8/8/8/3Pp3/8/8/4K3 b - - 0 1");
  // Row 0 belongs to no man and serves two purposes: columns 0 to 15 hold the castling rights, and
  // an en passant square uses its own column. Such squares lie on ranks 3 and 6, outside the first
  // 16 columns, so the two uses cannot collide. With no square set nothing is mixed in.
  EXPECT_EQ(withSquare.hashValue, without.hashValue ^ zobristKeys[0][D3]);
  Position rights = readPosition("r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1");
  Position noRights = readPosition("r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1");
  // K is 1 and q is 8, so "Kq" is column 9. The men cancel in the XOR, leaving the rights column 9
  // against column 0.
  EXPECT_EQ(rights.hashValue ^ noRights.hashValue, zobristKeys[0][0] ^ zobristKeys[0][9]);
}

TEST(Position, ColourFlipMirrorsTheDerivedState) {
  // Mirroring the board and swapping colours negates the balance and swaps the halves
  // of every per-colour field.
  Position position = readPosition("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  Position mirrored;
  clearPosition(mirrored);
  for (Square square = 0; square < 64; ++square) {
    PieceCode piece = position.board[square];
    // The lowest bit of a piece code is its colour and ^ 56 flips the rank. Empty squares must be
    // excluded, as flipping their bit would turn them into a different code.
    mirrored.board[square ^ 56] = piece == NO_PIECE ? NO_PIECE : piece ^ 1;
  }
  mirrored.activeColor = BLACK;
  mirrored.castlingRights = 15;
  derivePositionState(mirrored);
  EXPECT_EQ(mirrored.pieceSquareBalance, -position.pieceSquareBalance);
  // White's counts fill the low 16 bits and Black's the high 16, so swapping colours exchanges the
  // halves.
  EXPECT_EQ(mirrored.materialSignature, position.materialSignature >> 16 | position.materialSignature << 16);
  EXPECT_EQ(mirrored.numberOfPieces[BLACK], position.numberOfPieces[WHITE]);
  EXPECT_EQ(mirrored.numberOfPawns[WHITE], position.numberOfPawns[BLACK]);
  EXPECT_EQ(mirrored.kingSquare[BLACK], position.kingSquare[WHITE] ^ 56);
  EXPECT_EQ(mirrored.gamePhase, position.gamePhase);
  EXPECT_EQ(mirrored.castlingRights, 15);
}

TEST(Position, PositionsWithoutAKingKeepDefinedKingSquares) {
  Position cleared;
  // Filling with garbage first proves that the values checked below were set by clearPosition and
  // were not there by chance.
  std::memset(static_cast<void*>(&cleared), 0x7F, sizeof cleared);
  clearPosition(cleared);
  EXPECT_EQ(cleared.kingSquare[WHITE], A1);
  EXPECT_EQ(cleared.kingSquare[BLACK], A1);
  EXPECT_EQ(cleared.moveNumber, 1);
  EXPECT_EQ(cleared.enPassantSquare, NO_SQUARE);

  Position position;
  clearPosition(position);
  // Neither number is a board square. The text below has no Black king, so derivation must replace
  // the 1000 with A1 itself; left in place, it would index outside any table of 64 squares.
  position.kingSquare[WHITE] = -7;
  position.kingSquare[BLACK] = 1000;
  ASSERT_EQ(readFen("8/8/8/8/8/8/8/R3K3 w Q - 0 1", position), 0);
  derivePositionState(position);
  EXPECT_EQ(position.kingSquare[WHITE], E1);
  EXPECT_EQ(position.kingSquare[BLACK], A1);
  EXPECT_EQ(position.castlingRights, CASTLE_WHITE_QUEENSIDE);
  EXPECT_EQ(isSearchablePosition(position), 0);
}

// The positions here all read without error, since readFen judges the text and not whether the
// position is fit to search. That takes one king a side, at most 16 men and 8 pawns each, no pawn
// on the first or last rank, and the side not to move out of check. Seven knights beside eight
// pawns still pass, because the limits do not weigh promotions against missing pawns.
TEST(Position, OnlySearchablePositionsPassTheCheck) {
  struct Case {
    const char* fen;
    int searchable;
  };
  const Case cases[] = {
      {START_FEN, 1},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 1},
      {"4k3/8/8/8/8/8/8/8 w - - 0 1", 0},          // no White king
      {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", 0},       // two White kings
      {"4k1k1/8/8/8/8/8/8/4K3 w - - 0 1", 0},      // two Black kings
      {"4k3/8/8/8/8/8/PPPPPPPP/NNNNKNNN w - - 0 1", 1},  // 16 men
      {"4k3/8/8/8/8/N7/PPPPPPPP/NNNNKNNN w - - 0 1", 0},  // 17 men
      {"4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", 0},  // nine pawns
      {"4k3/8/8/8/8/pppppppp/8/4K3 b - - 0 1", 1},
      {"4k3/8/8/8/p7/pppppppp/8/4K3 b - - 0 1", 0},
      {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},        // pawn on rank 8
      {"4k3/8/8/8/8/8/8/p3K3 w - - 0 1", 0},        // pawn on rank 1
      {"4k3/8/8/8/8/8/8/4K2p b - - 0 1", 0},
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", 1},
      {"4k2R/8/8/8/8/8/8/4K3 w - - 0 1", 0},        // Black, not to move, in check
      {"4k2R/8/8/8/8/8/8/4K3 b - - 0 1", 1},        // the side to move may be in check
      {"4k3/8/8/8/8/8/3p4/4K3 b - - 0 1", 0},       // a pawn checks the king not to move
      {"4k3/8/8/8/8/8/8/3qK3 w - - 0 1", 1},
      {"4k3/8/8/8/8/3n4/8/4K3 b - - 0 1", 0},
      {"8/8/8/8/8/8/3k4/3K4 w - - 0 1", 0},       // kings side by side
      {"3k4/8/8/8/8/8/8/3K4 w - - 0 1", 1},
  };
  for (const Case& c : cases) {
    Position position = readPosition(c.fen);
    EXPECT_EQ(isSearchablePosition(position), c.searchable) << c.fen;
  }
}

TEST(Position, PositionTables) {
  EXPECT_EQ(pieceValue[WHITE_QUEEN], 1120);
  EXPECT_EQ(pieceValue[BLACK_ROOK], 560);
  EXPECT_EQ(pieceValue[WHITE_BISHOP], 352);
  EXPECT_EQ(pieceValue[BLACK_KNIGHT], 353);
  EXPECT_EQ(pieceValue[BLACK_PAWN], 112);
  EXPECT_EQ(pieceValue[WHITE_KING], 30000);
  EXPECT_EQ(pieceValue[0], 0);
  EXPECT_EQ(gamePhaseTable[0], 256);
  EXPECT_EQ(gamePhaseTable[12], 128);
  // The table falls evenly from 256 to 0 over 24 steps, rounded to nearest: 1 * 256 / 24 = 10.67
  // gives 11.
  EXPECT_EQ(gamePhaseTable[23], 11);
  // Promotions can lift the material above 24, so the entries beyond must exist and stay at 0.
  for (int material = 24; material < GAME_PHASE_TABLE_SIZE; ++material) ASSERT_EQ(gamePhaseTable[material], 0);
  // The mask holds the rights that survive a move touching the square: 3 on e8 keeps White's two,
  // and 14 on h1 removes just the 1 for White's king side.
  EXPECT_EQ(castlingRightsMask[E8], 3);
  EXPECT_EQ(castlingRightsMask[H1], 14);
  // Indexed by the square the king lands on, not by the one it leaves.
  EXPECT_EQ(castlingRookOrigin[C8], A8);
  // Each count takes four bits, Black's bishops the topmost. Pawns add nothing, so positions
  // differing just in pawns share a signature.
  EXPECT_EQ(materialSignatureIncrement[BLACK_BISHOP], 1u << 28);
  EXPECT_EQ(materialSignatureIncrement[WHITE_PAWN], 0u);
}

TEST(PieceSquareTable, WorkedValuesAndMirroring) {
  using evaluation::pieceSquareTable;
  struct Case {
    PieceCode piece;
    Square square;
    int opening, endgame;
  };
  // The entries are positive for both colours: a Black knight on d5 has the same 369 and 359 as a
  // White one on d4, so whoever sums them must subtract Black's. The king's 30000 is not part of
  // its entry.
  const Case cases[] = {
      {WHITE_KNIGHT, D4, 369, 359}, {BLACK_KNIGHT, D5, 369, 359}, {WHITE_KING, G1, 121, 30},
      {WHITE_PAWN, D4, 110, 109},   {WHITE_ROOK, A1, 524, 561},   {BLACK_ROOK, H8, 524, 561},
      {WHITE_KNIGHT, A8, 278, 312}, {WHITE_PAWN, A8, 88, 112},    {WHITE_QUEEN, E5, 1081, 1127},
      {BLACK_BISHOP, C8, 316, 339}, {BLACK_KING, E8, 83, 52},
  };
  for (const Case& c : cases) {
    PackedScore entry = pieceSquareTable[c.piece][c.square];
    EXPECT_EQ(packedOpeningValue(entry), c.opening) << c.piece << " " << c.square;
    EXPECT_EQ(packedEndgameValue(entry), c.endgame) << c.piece << " " << c.square;
  }
  for (PieceCode piece = 0; piece < 16; ++piece)
    for (Square square = 0; square < 64; ++square) {
      PackedScore entry = pieceSquareTable[piece][square];
      // Codes below 4 are not men, and their zero rows make an empty square worth nothing.
      if (piece < 4) {
        ASSERT_EQ(entry, PackedScore());
      } else if (piece & 1) {
        ASSERT_EQ(entry, pieceSquareTable[piece - 1][square ^ 56]);
      } else {
        // Just the White rows need this check, since the Black rows were compared with them above.
        // For example, e5 must equal d5.
        ASSERT_EQ(entry, pieceSquareTable[piece][square ^ 7]);  // files e-h mirror a-d
      }
    }
}
