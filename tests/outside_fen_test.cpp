// FEN text from outside: what the one reader for it accepts is a whole, freshly derived
// position, and what it refuses leaves the previous position (and game) as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movepicker.h"
#include "board/position.h"
#include "games/game.h"
#include "search/context.h"
#include "tests/board_fixtures.h"

using namespace varnholt;
using varnholt::testing::fenOf;

namespace {

// Each pair: a game the engine accepts, then a text whose half-read board looked
// searchable on a cleared position but not on top of the game before it.
struct EarlierGameCase {
  const char* earlier;
  const char* refused;
};
// The first refused text has nine ranks and a digit 9. The second has the rank P2KN3P, nine
// squares wide as 1 + 2 + 1 + 1 + 3 + 1, and another White king on b2.
const EarlierGameCase EARLIER_GAME_CASES[] = {
    {"2q1kb2/2pp1ppr/1p5p/1N2p2P/PPr1P3/6n1/2PP1PPn/1RB1K1NR b - -  18",
     "2Qbk1nr/8/4pp/1r1pPKP/19Pb3P1/8/P3pP/K1/R1N3NR w k - 1 34"},
    {"3q3N/3B1K2/p1p1R3/2Bb4/1P2PP1p/r3p3/3k4/n6Q b - - 2 57", "6rr/4k3/8/p1p3np/P2KN3P/3B4/1K1b4/8 b - - 0 61"},
    // A rank of nine squares: the reader stops at the ninth, after the White king on d4.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "4k3/8/8/8/P2KN3P/8/8/4K3 w - - 0 1"},
};

// Uses EXPECT because a failing ASSERT cannot leave a function that returns a value. After a
// refusal the failure is recorded and the caller still gets position back.
Position acceptedPosition(const char* fen) {
  Position position;
  EXPECT_EQ(board::readSearchableFen(fen, position), 1) << fen;
  return position;
}

// Mutations of the kinds a GUI, a file or a fuzzer produces.
class FenMutator {
 public:
  // The generator is the only source of choice, so a seed fixes the run of texts. Adding or
  // removing a pick changes the texts that come after it.
  explicit FenMutator(unsigned seed) : random(seed) {}

  // One to three edits, each made on the result of the one before, so the edit functions must cope
  // with empty and already broken text.
  std::string mutate(std::string fen) {
    int count = 1 + pick(3);
    for (int i = 0; i < count; ++i) {
      switch (pick(4)) {
        case 0: fen = editCharacters(fen); break;
        case 1: fen = editFields(fen); break;
        case 2: fen = editRanks(fen); break;
        default: fen = editBoard(fen); break;
      }
    }
    return fen;
  }

 private:
  // Gives 0 to n - 1. n must be above 0, because a remainder by zero is undefined.
  int pick(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
  template <size_t N>
  const char* pickFrom(const char* const (&choices)[N]) {
    return choices[pick(static_cast<int>(N))];
  }

  // Empty parts are kept: "a//b" gives "a", "" and "b", and an empty text gives one empty part.
  // The result is therefore never empty, callers may read its first part untested, and join
  // restores the same text.
  static std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
      size_t end = text.find(separator, start);
      parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) return parts;
      start = end + 1;
    }
  }
  static std::string join(const std::vector<std::string>& parts, char separator) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) text += (i ? std::string(1, separator) : "") + parts[i];
    return text;
  }

  std::string editCharacters(std::string text) {
    static const std::string alphabet = "pnbrqkPNBRQK0123456789/ -wbKQkqabcdefghx\t\x7f\xff";
    static const char* const tokens[] = {"9", "0", "//", "/8", "8/", "11111111", "44", "/", "X", "?"};
    // For an empty text this is 0, which avoids a remainder by zero. It never lies beyond the end,
    // so insert, substr and resize accept it; overwriting and erasing first test that there is a
    // character.
    size_t at = text.empty() ? 0 : random() % text.size();
    switch (pick(6)) {
      case 0: if (!text.empty()) text[at] = alphabet[random() % alphabet.size()]; break;
      case 1: if (!text.empty()) text.erase(at, 1); break;
      case 2: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
      case 3: text.insert(at, text.substr(at, 1 + pick(12))); break;
      case 4: text.resize(at); break;
      default: text.insert(at, pickFrom(tokens)); break;
    }
    return text;
  }

  std::string editFields(const std::string& fen) {
    static const char* const castling[] = {"KQkqKQkq", "kqKQ", "A", "HAha", "KQkq-", "-KQ", "KkQq", "QK", "KQ", "kq"};
    static const char* const squares[] = {"e4", "a9", "i3", "E3", "e", "--", "e3e6", "a1", "c6", "d3", "h6", "a3"};
    static const char* const counters[] = {"-1",  "2147483648", "99999999999", "1.5", "abc",
                                           "",    "+3",         "00001",       "0",   "100"};
    static const char* const sides[] = {"W", "B", "x", "-", "wb", "white", "0", "", "b", "w"};
    static const char* const extras[] = {"0", "moves", "e2e4", "fen", "startpos", "1", ";"};
    std::vector<std::string> fields = split(fen, ' ');
    while (fields.size() < 6) fields.push_back("1");
    // The list has been padded to at least six fields, so the indexes 0 to 5 used below exist. An
    // earlier edit may have left more than six.
    switch (pick(8)) {
      case 0: fields.erase(fields.begin() + pick(static_cast<int>(fields.size()))); break;
      case 1: {
        const std::string copy = fields[static_cast<size_t>(pick(6))];
        fields.insert(fields.begin() + pick(6), copy);
        break;
      }
      case 2: std::swap(fields[static_cast<size_t>(pick(6))], fields[static_cast<size_t>(pick(6))]); break;
      case 3: fields[2] = pickFrom(castling); break;
      case 4: fields[3] = pickFrom(squares); break;
      case 5: fields[static_cast<size_t>(4 + pick(2))] = pickFrom(counters); break;
      case 6: fields[1] = pickFrom(sides); break;
      default:
        if (pick(2)) fields.resize(static_cast<size_t>(1 + pick(5)));
        else fields.push_back(pickFrom(extras));
        break;
    }
    return join(fields, ' ');
  }

  std::string editRanks(const std::string& fen) {
    static const char* const inserted[] = {"8", "pppppppp", "PPPPPPPP", "K7"};
    static const char* const broken[] = {"9", "0", "00000000", "99", "18", "1111111111", "4a4", "8-", ""};
    static const char* const appended[] = {"1", "p", "Q", "8"};
    std::vector<std::string> fields = split(fen, ' ');
    // fields[0] can be empty, for example after an edit put a space in front. split still gives
    // one rank then, so pick is called with at least 1.
    std::vector<std::string> ranks = split(fields[0], '/');
    size_t i = static_cast<size_t>(pick(static_cast<int>(ranks.size())));
    switch (pick(5)) {
      case 0: ranks.insert(ranks.begin() + static_cast<long>(i), pickFrom(inserted)); break;
      case 1: if (ranks.size() > 1) ranks.erase(ranks.begin() + static_cast<long>(i)); break;
      case 2: ranks[i] += pickFrom(appended); break;
      // Dropping the last character turns "4pp" into "4p". A rank of one character would vanish,
      // so it becomes "7" instead, which is one square short where "8" stood.
      case 3: ranks[i] = ranks[i].size() > 1 ? ranks[i].substr(0, ranks[i].size() - 1) : "7"; break;
      default: ranks[i] = pickFrom(broken); break;
    }
    fields[0] = join(ranks, '/');
    return join(fields, ' ');
  }

  // Impossible boards: kings removed or added, swarms, pawns on the back ranks,
  // colours swapped, a knight checking the side not to move.
  std::string editBoard(const std::string& fen) {
    std::vector<std::string> fields = split(fen, ' ');
    Position position;
    board::clearPosition(position);
    // readFen reports success with 0, whereas readSearchableFen does so with 1. Only the men are
    // wanted, so the other fields are supplied here, and a board that cannot be read goes back
    // unedited.
    if (board::readFen((fields[0] + " w - - 0 1").c_str(), position) != 0) return fen;
    int32_t (&squares)[64] = position.board;
    // Tries 64 random squares, so on a crowded board it can give -1 although a square is free; the
    // callers then place nothing.
    auto emptySquare = [&] {
      for (int tries = 0; tries < 64; ++tries) {
        int square = pick(64);
        if (squares[square] == NO_PIECE) return square;
      }
      return -1;
    };
    switch (pick(6)) {
      case 0:
        for (int32_t& piece : squares)
          if (kindOf(piece) == KING && pick(2)) piece = NO_PIECE;
        break;
      case 1:
        for (int n = 1 + pick(3); n > 0; --n)
          if (int square = emptySquare(); square >= 0) squares[square] = KING | pick(2);
        break;
      case 2: {
        // Codes 6 to 15 are the rooks, knights, bishops, pawns and queens of both colours; the
        // kings are 4 and 5.
        const PieceCode swarm = static_cast<PieceCode>(6 + pick(10));
        if (kindOf(swarm) == KING) break;
        for (int n = 10 + pick(50); n > 0; --n)
          if (int square = emptySquare(); square >= 0) squares[square] = swarm;
        break;
      }
      case 3:
        for (int n = 1 + pick(8); n > 0; --n) {
          // Square 0 is a1 and 56 is a8, so the pawn lands on the first or the last rank. A king
          // standing there is left in place.
          int square = (pick(2) ? 0 : 56) + pick(8);
          if (kindOf(squares[square]) != KING) squares[square] = PAWN | pick(2);
        }
        break;
      case 4:
        // Flipping the lowest bit changes the colour: 12, a white pawn, becomes 13, a black one.
        // The squares stay, so the pawns of each side now stand where the other side's stood.
        for (int32_t& piece : squares)
          if (piece != NO_PIECE) piece ^= 1;
        break;
      default:
        for (Square square = 0; square < 64; ++square)
          if (squares[square] == (KING | BLACK) || squares[square] == KING) {
            // +17 is two ranks up and one file right, -15 two ranks down and one file right: a
            // king on e1, square 4, gets a knight on f3, square 21. From the h-file the jump lands
            // on the a-file and is no knight's move.
            const int jump = square + (pick(2) ? 17 : -15);
            if (jump >= 0 && jump < 64 && kindOf(squares[jump]) != KING) squares[jump] = KNIGHT | pick(2);
          }
        break;
    }
    char written[board::FEN_MAX_LENGTH + 1];
    board::writeFen(position, written);
    // Only the board text is replaced. Side to move, castling and the rest come from the incoming
    // text and may no longer fit the men.
    fields[0] = std::string(written).substr(0, std::string(written).find(' '));
    return join(fields, ' ');
  }

  std::mt19937 random;
};

// An accepted text must describe the whole board and the side to move it was read as:
// eight ranks, none running past h, the men where the text puts them.
void expectTextDescribesPosition(const std::string& text, const Position& position) {
  // The index in this string plus 4 is the piece code: K is 4, k is 5, P is 12 and q is 15. A
  // change of the codes has to be followed here.
  const std::string letters = "KkRrNnBbPpQq";
  size_t at = text.find_first_not_of(' ');
  int rank = 7, file = 0;
  for (; at < text.size() && text[at] != ' '; ++at) {
    const char c = text[at];
    if (c == '/') {
      ASSERT_LE(file, 8) << text;
      --rank;
      file = 0;
    } else if (c >= '1' && c <= '8') {
      // file goes on counting past h while the board is read only below 8. An overlong rank thus
      // causes no read outside its rank and fails at the next slash or after the loop.
      for (int n = c - '0'; n > 0; --n, ++file) {
        if (file < 8) {
          EXPECT_EQ(position.board[rank * 8 + file], NO_PIECE) << text;
        }
      }
    } else {
      const size_t letter = letters.find(c);
      ASSERT_NE(letter, std::string::npos) << text;
      ASSERT_LT(file, 8) << text;
      EXPECT_EQ(position.board[rank * 8 + file], static_cast<int>(4 + letter)) << text;
      ++file;
    }
  }
  // Seven slashes bring rank from 7 down to 0. The last rank has no slash behind it, so its width
  // is checked here and not in the loop.
  ASSERT_EQ(rank, 0) << text;
  ASSERT_LE(file, 8) << text;
  at = text.find_first_not_of(' ', at);
  ASSERT_LT(at, text.size()) << text;
  EXPECT_EQ(position.activeColor, text[at] == 'b' ? BLACK : WHITE) << text;
}

// Makes and unmakes every legal move: each made position is a fresh derivation of its
// board, and each unmake gives back the position exactly.
void expectMovesKeepTheDerivedState(const Position& position, const std::string& text) {
  auto context = varnholt::testing::makeContext(position);
  MoveList list;
  board::generateLegalMoveList(*context, list);
  for (int i = 0; i < list.listCount; ++i) {
    board::makeMove(*context, list.moveList[i]);
    EXPECT_EQ(board::findStaleDerivedField(context->position), nullptr) << text << " move " << i;
    board::unmakeMove(*context);
    // This has to stop the loop: the remaining moves of the list belong to this position, and
    // after a bad unmake they would be played on another board.
    ASSERT_EQ(context->position, position) << text;
  }
}

}  // namespace

TEST(OutsideFen, MalformedTextsAreRefusedWhereverTheyArrive) {
  auto context = std::make_unique<SearchContext>();
  auto game = std::make_unique<PgnGame>();
  games::resetGame(*game);
  for (const EarlierGameCase& c : EARLIER_GAME_CASES) {
    SCOPED_TRACE(c.refused);
    const Position earlier = acceptedPosition(c.earlier);
    Position position = earlier;
    EXPECT_EQ(board::readSearchableFen(c.refused, position), 0);
    EXPECT_EQ(position, earlier);

    ASSERT_EQ(search::setUpRootPosition(*context, c.earlier), 1);
    EXPECT_EQ(search::setUpRootPosition(*context, c.refused), 0);
    EXPECT_EQ(context->position, earlier);
    EXPECT_EQ(context->rootPosition, earlier);

    games::setGameTag(*game, TAG_SETUP, "1");
    games::setGameTag(*game, TAG_FEN, c.refused);
    // A refusal ends differently here: the call returns -1 and leaves the context on the start
    // position, while setUpRootPosition keeps the earlier game.
    EXPECT_EQ(games::prepareSearchPosition(*context, *game), -1);
    EXPECT_EQ(fenOf(context->position), games::START_POSITION_FEN);
  }
  // The first two games above lack counters or a move number: they read as a fresh game's.
  EXPECT_EQ(fenOf(acceptedPosition(EARLIER_GAME_CASES[0].earlier)),
            "2q1kb2/2pp1ppr/1p5p/1N2p2P/PPr1P3/6n1/2PP1PPn/1RB1K1NR b - - 18 1");
  // With both counters missing the half-move clock reads as 0 and the move number as 1. The lone
  // 18 of the text before is taken as the clock.
  EXPECT_EQ(fenOf(acceptedPosition("4k3/8/8/8/8/8/8/4K3 b - -")), "4k3/8/8/8/8/8/8/4K3 b - - 0 1");
}

TEST(OutsideFen, MutatedFensRoundTripOrLeaveThePreviousPosition) {
  std::vector<std::string> seeds;
  for (const auto& entry : varnholt::testing::loadPerftPositions())
    seeds.push_back(varnholt::testing::withClocks(entry.fen));
  FenMutator mutator(20260316);
  auto context = std::make_unique<SearchContext>();
  auto game = std::make_unique<PgnGame>();
  games::resetGame(*game);
  games::setGameTag(*game, TAG_SETUP, "1");
  Position previous = acceptedPosition(games::START_POSITION_FEN);
  ASSERT_EQ(search::setUpRootPosition(*context, games::START_POSITION_FEN), 1);
  int accepted = 0, refused = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::string text = mutator.mutate(seeds[static_cast<size_t>(round) % seeds.size()]);
    SCOPED_TRACE(text);
    // Reading starts on top of the last accepted position, so a man or a field that the reader
    // fails to reset shows up in the checks below.
    Position position = previous;
    const int result = board::readSearchableFen(text.c_str(), position);
    // The search context, set up on the game before, takes the same decision.
    ASSERT_EQ(search::setUpRootPosition(*context, text.c_str()), result);
    if (result == 0) {
      ++refused;
      ASSERT_EQ(position, previous);
      ASSERT_EQ(context->position, previous);
      continue;
    }
    ++accepted;
    ASSERT_EQ(context->position, position);
    ASSERT_EQ(board::findStaleDerivedField(position), nullptr);
    ASSERT_EQ(board::isSearchablePosition(position), 1);
    expectTextDescribesPosition(text, position);
    // Read again over a position full of garbage: nothing of it may show through.
    const std::string written = fenOf(position);
    Position again;
    std::memset(static_cast<void*>(&again), 0x5A, sizeof again);
    ASSERT_EQ(board::readSearchableFen(written.c_str(), again), 1) << written;
    ASSERT_EQ(again, position) << written;
    ASSERT_EQ(fenOf(again), written);

    games::setGameTag(*game, TAG_FEN, text.c_str());
    ASSERT_EQ(games::prepareSearchPosition(*context, *game), 0);
    ASSERT_EQ(context->position, position);
    expectMovesKeepTheDerivedState(position, text);
    // A failed ASSERT inside a helper leaves only that helper, so the loop has to look for it and
    // stop by itself.
    if (::testing::Test::HasFatalFailure()) return;
    // The context already holds this position. Without this step the next refused text would be
    // compared with an older game and fail.
    previous = position;
  }
  // Both outcomes must be common for the property to say anything.
  EXPECT_GT(accepted, 2000);
  EXPECT_GT(refused, 2000);
}

TEST(OutsideFen, StaleDerivedFieldsAreNamed) {
  const Position start = acceptedPosition(games::START_POSITION_FEN);
  EXPECT_EQ(board::findStaleDerivedField(start), nullptr);
  struct Case {
    void (*spoil)(Position&);
    const char* field;
  };
  // One name comes back even when several fields disagree. Clearing h1 puts allPieces out of step
  // just as clearing e2 does, yet castlingRights is the name expected, so this table also fixes
  // the order of the tests inside findStaleDerivedField.
  const Case cases[] = {
      {[](Position& p) { p.numberOfPawns[BLACK] = -1; }, "numberOfPawns"},
      {[](Position& p) { p.materialSignature += 1; }, "materialSignature"},
      {[](Position& p) { p.hashValue ^= 1; }, "hashValue"},
      {[](Position& p) { p.pawnHashValue ^= 1; }, "pawnHashValue"},
      {[](Position& p) { p.gamePhase = 3; }, "gamePhase"},
      {[](Position& p) { p.phaseMaterial = 23; }, "phaseMaterial"},
      {[](Position& p) { p.piecesOfType[WHITE_PAWN] = 0; }, "piecesOfType"},
      {[](Position& p) { p.kingSquare[WHITE] = D1; }, "kingSquare"},
      {[](Position& p) { p.board[E2] = NO_PIECE; }, "allPieces"},
      {[](Position& p) { p.enPassantSquare = E3; }, "enPassantSquare"},
      {[](Position& p) { p.board[H1] = NO_PIECE; }, "castlingRights"},
  };
  for (const Case& c : cases) {
    Position spoilt = start;
    c.spoil(spoilt);
    const char* stale = board::findStaleDerivedField(spoilt);
    ASSERT_NE(stale, nullptr) << c.field;
    EXPECT_STREQ(stale, c.field);
  }
}
