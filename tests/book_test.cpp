// The opening-book builder against a reader of the two book files written here: it
// decodes the little-endian records itself and walks every bucket, chain and move list.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "board/makemove.h"
#include "board/move.h"
#include "board/movepicker.h"
#include "games/book.h"
#include "games/game.h"
#include "games/pgn.h"
#include "protocol/commandline.h"
#include "search/context.h"
#include "tests/scratch_dir.h"

using namespace varnholt;
using namespace varnholt::games;

namespace {

// These two numbers are written out here rather than taken from games/book.h, so a change of the
// file layout makes readBook fail instead of following along. The bucket records fill the first
// 10007 * 16 = 160112 bytes of the index file, and overflow records start there.
constexpr int BUCKETS = 10007;
constexpr int RECORD = 16;

// Works from the highest byte down, so the byte at the given offset ends up lowest: 70 71 02 00
// (hex) reads as 0x00027170 = 160112. The cast to uint8_t keeps bytes above 0x7F from
// sign-extending over the rest. The range is unchecked, so callers must keep at + width within the
// string.
uint64_t littleEndian(const std::string& bytes, size_t at, int width) {
  uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// The narrowing turns FF FF FF FF into -1, the mark that ends every chain in both files.
int32_t signed32(const std::string& bytes, size_t at) { return static_cast<int32_t>(littleEndian(bytes, at, 4)); }

// Both fields are wider than the 16-bit ones in the file, so ExpectedBook can sum in them without
// wrapping or clamping.
struct BookEntry {
  int count;
  int score;
};

// What the files hold: every (position key, move) with its count and score, each
// position's moves in list order, and the number of records of each file.
struct BookContents {
  std::map<std::pair<uint64_t, uint16_t>, BookEntry> entries;
  std::map<uint64_t, std::vector<uint16_t>> moveOrder;
  std::map<uint64_t, int64_t> indexOffset;  // byte offset of each position's record
  // Includes the bucket records, so a book without moves still counts 10007 here.
  size_t indexRecords = 0;
  size_t moveRecords = 0;
};

// Reads the book and checks its structure on the way: every position in the bucket of
// its key, chained once, every move record reached once, reserved bytes zero.
BookContents readBook(const std::string& indexName, const std::string& moveName) {
  std::string index = readWholeFile(indexName), moves = readWholeFile(moveName);
  BookContents book;
  EXPECT_EQ(index.size() % RECORD, 0u);
  EXPECT_EQ(moves.size() % RECORD, 0u);
  EXPECT_GE(index.size(), size_t{BUCKETS} * RECORD);
  book.indexRecords = index.size() / RECORD;
  book.moveRecords = moves.size() / RECORD;
  // Offsets visited so far, over all buckets together. A second visit means a loop or two chains
  // sharing a record, and the walk of that chain is then broken off so that it ends.
  std::set<int64_t> indexSeen, movesSeen;
  for (int bucket = 0; bucket < BUCKETS; ++bucket) {
    int64_t offset = int64_t{bucket} * RECORD;
    // An empty bucket is told by its missing first move, not by its key, since key 0 is a number
    // that bucket 0 could hold.
    if (signed32(index, offset + 12) == -1) {
      EXPECT_EQ(littleEndian(index, offset, 8), 0u) << "empty bucket " << bucket;
      EXPECT_EQ(signed32(index, offset + 8), -1) << "empty bucket " << bucket;
      continue;
    }
    while (offset != -1) {
      // Checked before anything is read at this offset, so a link beyond the file is reported
      // instead of followed.
      if (!indexSeen.insert(offset).second || offset % RECORD != 0 || offset >= static_cast<int64_t>(index.size())) {
        ADD_FAILURE() << "bad index offset " << offset;
        break;
      }
      uint64_t key = littleEndian(index, offset, 8);
      EXPECT_EQ(key % BUCKETS, static_cast<uint64_t>(bucket));
      EXPECT_EQ(book.indexOffset.count(key), 0u) << "position twice: " << key;
      book.indexOffset[key] = offset;
      // The list head sits at byte 12 of the index record and the link to the next move at byte 12
      // of the move record, but the first is read from one file and the rest from the other.
      for (int64_t move = signed32(index, offset + 12); move != -1; move = signed32(moves, move + 12)) {
        if (!movesSeen.insert(move).second || move % RECORD != 0 || move >= static_cast<int64_t>(moves.size())) {
          ADD_FAILURE() << "bad move offset " << move;
          break;
        }
        // A move record holds the move in bytes 0-1, the count in 2-3, the score in 4-5, zeros in
        // 6-11 and the link in 12-15.
        uint16_t code = static_cast<uint16_t>(littleEndian(moves, move, 2));
        EXPECT_EQ(littleEndian(moves, move + 6, 6), 0u) << "reserved bytes";
        // The count stays unsigned, up to 65535, while the score passes through int16_t so that FE
        // FF reads as -2.
        book.entries[{key, code}] = BookEntry{static_cast<int>(littleEndian(moves, move + 2, 2)),
                                              static_cast<int16_t>(littleEndian(moves, move + 4, 2))};
        book.moveOrder[key].push_back(code);
      }
      offset = signed32(index, offset + 8);
    }
  }
  EXPECT_EQ(indexSeen.size(), book.indexOffset.size());
  // Every overflow record and every move record is reached.
  size_t overflowReached = 0;
  // Adds 1 for each visited offset from byte 160112 on. Bucket records are left out because empty
  // ones are never put in indexSeen, so their number depends on the games.
  for (int64_t offset : indexSeen) overflowReached += offset >= int64_t{BUCKETS} * RECORD;
  EXPECT_EQ(overflowReached, book.indexRecords - BUCKETS);
  // The set holds distinct offsets, so equal sizes mean that no move record is left outside the
  // chains.
  EXPECT_EQ(movesSeen.size(), book.moveRecords);
  return book;
}

// What the book must hold for these games: the first 50 plies of each decided game that
// does not start from a set-up position.
struct ExpectedBook {
  std::map<std::pair<uint64_t, uint16_t>, BookEntry> entries;

  void add(const PgnGame& game) {
    int result = getBookResultCode(game.tags[TAG_RESULT]);
    // Any SetUp tag makes the reader start from the FEN.
    if (result == 0 || game.tags[TAG_SETUP][0] != '\0') return;
    int plies = 0;
    for (const GameNode* node = game.first; node != nullptr && plies < 50; node = node->next, ++plies) {
      BookEntry& entry = entries[{node->position.hashValue, static_cast<uint16_t>(getNodeMove(*node))}];
      entry.count++;
      bool whiteMoved = node->position.activeColor == WHITE;
      if (result == 1) entry.score += whiteMoved ? 1 : -1;
      if (result == 3) entry.score += whiteMoved ? -1 : 1;
    }
  }
};

// A game of the given length from the start position: each ply takes the legal move at a
// pseudo-random index (the first ply firstMove when one is given), so that two seeds part
// ways early. Repeated positions are avoided.
PgnGame makeWalkGame(int plies, unsigned seed, const char* result, Move firstMove = NO_MOVE) {
  PgnGame game;
  std::memset(&game, 0, sizeof game);
  resetGame(game);
  setGameTag(game, TAG_RESULT, result);
  setGameTag(game, TAG_WHITE, "Walker");
  setGameTag(game, TAG_BLACK, "Stepper");
  // With no position visited twice, each ply has its own key, which is what lets a test expect
  // exactly 50 positions from 50 plies.
  std::set<uint64_t> seen;
  static uint16_t history[HISTORY_TABLE_SIZE];
  for (int ply = 0; ply < plies; ++ply) {
    // The context is set up from the game again at each ply, so the moves appended so far are
    // already in its position.
    SearchContext context;
    prepareSearchPosition(context, game);
    context.historyTable = history;
    seen.insert(context.position.hashValue);
    MoveList list;
    board::generateLegalMoveList(context, list);
    // Taken as given, so it must be legal in the start position. It lets two games with different
    // seeds share their first ply.
    if (ply == 0 && firstMove != NO_MOVE) {
      appendMoveToGame(game, firstMove);
      continue;
    }
    // The sum wraps in 32-bit unsigned arithmetic and the remainder picks an index in the list:
    // seed 1 at ply 0 with 20 legal moves gives 2654435761 % 20 = 1. The walk relies on having at
    // least one legal move at every ply.
    int start = static_cast<int>((seed * 2654435761u + ply * 40503u) % static_cast<unsigned>(list.listCount));
    // Goes once round the list from the chosen index and takes the first move that leads to a new
    // position. If none does, nothing is appended and the game comes out shorter than asked, so a
    // test that needs the length has to check it.
    for (int i = 0; i < list.listCount; ++i) {
      Move move = list.moveList[(start + i) % list.listCount];
      board::makeMove(context, move);
      // Must be read between the make and the unmake, while the context holds the position after
      // the move.
      bool fresh = seen.count(context.position.hashValue) == 0;
      board::unmakeMove(context);
      if (fresh) {
        appendMoveToGame(game, move);
        break;
      }
    }
  }
  return game;
}

struct BookInScratch {
  ScratchDir dir{false};
  BookFile book{};
  std::string indexName = dir.file("book.bki"), moveName = dir.file("book.bkm");
  BookInScratch() {
    EXPECT_EQ(openBookFiles(book, indexName.c_str(), moveName.c_str()), 0);
    initBookIndex(book);
  }
  BookContents close() {
    closeBookFiles(book);
    EXPECT_FALSE(book.failed);
    EXPECT_EQ(finishBookFiles(book, indexName.c_str(), moveName.c_str()), 0);
    return readBook(indexName, moveName);
  }
};

// The two files as text: their sizes, every index record that is not an empty bucket
// and every move record, each as its offset and 16 bytes in hex.
std::string dumpBook(const std::string& indexName, const std::string& moveName) {
  std::ostringstream text;
  const std::string emptyBucket = std::string(8, '\0') + std::string(8, '\xff');
  for (const std::string& name : {indexName, moveName}) {
    std::string bytes = readWholeFile(name);
    text << (name == indexName ? "index " : "moves ") << bytes.size() << " bytes\n";
    for (size_t offset = 0; offset + RECORD <= bytes.size(); offset += RECORD) {
      std::string record = bytes.substr(offset, RECORD);
      if (name == indexName && record == emptyBucket) continue;
      text << offset << std::hex;
      for (char byte : record) text << ' ' << std::setw(2) << std::setfill('0') << (static_cast<int>(byte) & 0xFF);
      text << std::dec << '\n';
    }
  }
  return text.str();
}

// Every file of the directory with its bytes, but those that each run writes itself.
std::map<std::string, std::string> filesIn(const ScratchDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path)) {
    std::string name = entry.path().string().substr(dir.path.size() + 1);
    if (name == "output.txt" || name == "errors.txt" || name == "input.txt" || name == "varnholt.log") continue;
    files[name] = entry.is_regular_file() ? readWholeFile(entry.path().string()) : "(not a file)";
  }
  return files;
}

// A directory holding the previous books of games.pgn and the empty test suite.
struct PreviousBooks {
  ScratchDir dir{false};
  PreviousBooks() {
    writeWholeFile(dir.file("empty.pgn"), "");
    writeWholeFile(dir.file("games.pgn"), "[White \"a\"]\n[Black \"b\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n");
    EXPECT_EQ(runEngine(dir, "-t empty.pgn -b games.pgn", "").status, 0);
    EXPECT_EQ(readWholeFile(dir.file("games.bkm")).size(), 2u * RECORD);
  }
};

int countPlies(const PgnGame& game) {
  int plies = 0;
  for (const GameNode* node = game.first; node != nullptr; node = node->next) ++plies;
  return plies;
}

}  // namespace

// An extension starts at a dot after the last slash that is not the first character of the name,
// so "dir.v2/games" and ".pgn" gain a suffix and lose nothing. Where the replacement would give
// the input name back, the suffix is appended instead.
TEST(Book, FileNamesReplaceTheExtension) {
  const struct {
    const char* pgn;
    const char* index;
    const char* moves;
  } cases[] = {
      {"games.pgn", "games.bki", "games.bkm"},         {"games", "games.bki", "games.bkm"},
      {"dir.v2/games", "dir.v2/games.bki", "dir.v2/games.bkm"}, {"a/b.c.pgn", "a/b.c.bki", "a/b.c.bkm"},
      {".pgn", ".pgn.bki", ".pgn.bkm"},                {"/x/.games", "/x/.games.bki", "/x/.games.bkm"},
      // Never the PGN file itself.
      {"games.bki", "games.bki.bki", "games.bkm"},     {"games.bkm", "games.bki", "games.bkm.bkm"},
  };
  for (const auto& c : cases) {
    char index[64], moves[64];
    makeBookFileName(c.pgn, BOOK_INDEX_SUFFIX, index);
    makeBookFileName(c.pgn, BOOK_MOVE_SUFFIX, moves);
    EXPECT_STREQ(index, c.index) << c.pgn;
    EXPECT_STREQ(moves, c.moves) << c.pgn;
  }
}

TEST(Book, RecordsAreSixteenLittleEndianBytes) {
  uint8_t bytes[BOOK_RECORD_SIZE];
  encodeBookIndexRecord(BookIndexRecord{0x0102030405060708u, 160112, -1}, bytes);
  // 160112 is 0x00027170, stored as 70 71 02 00.
  const uint8_t index[] = {8, 7, 6, 5, 4, 3, 2, 1, 0x70, 0x71, 0x02, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(bytes, index, sizeof index), 0);
  BookIndexRecord back = decodeBookIndexRecord(bytes);
  EXPECT_EQ(back.key, 0x0102030405060708u);
  EXPECT_EQ(back.nextRecord, 160112);
  EXPECT_EQ(back.firstMove, -1);

  // The buffer still holds the index record, whose bytes 6 to 11 are not all zero, so the
  // comparison also shows that the encoder clears the reserved bytes itself.
  encodeBookMoveRecord(BookMoveRecord{0x0ABC, 65535, -2, 32}, bytes);
  const uint8_t move[] = {0xBC, 0x0A, 0xFF, 0xFF, 0xFE, 0xFF, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes, move, sizeof move), 0);
  BookMoveRecord moveBack = decodeBookMoveRecord(bytes);
  EXPECT_EQ(moveBack.move, 0x0ABC);
  EXPECT_EQ(moveBack.count, 65535);
  EXPECT_EQ(moveBack.score, -2);
  EXPECT_EQ(moveBack.nextMove, 32);
}

TEST(Book, OneGameAndTheSameGameTwice) {
  PgnGame game = makeWalkGame(60, 1, "1-0");
  ASSERT_EQ(countPlies(game), 60);
  // Adding the game a second time must raise the counts in the existing records and create no new
  // ones.
  for (int times : {1, 2}) {
    SCOPED_TRACE(times);
    BookInScratch scratch;
    for (int i = 0; i < times; ++i) addGameToBook(scratch.book, game, BOOK_DEPTH_PLIES);
    BookContents book = scratch.close();
    EXPECT_EQ(book.indexOffset.size(), 50u);
    EXPECT_EQ(book.moveRecords, 50u);
    int ply = 0;
    for (const GameNode* node = game.first; ply < 50; node = node->next, ++ply) {
      const BookEntry& entry = book.entries.at({node->position.hashValue, static_cast<uint16_t>(getNodeMove(*node))});
      EXPECT_EQ(entry.count, times);
      // White moves at even plies and wins, so after two rounds ply 0 has score 2 and ply 1 has
      // -2.
      EXPECT_EQ(entry.score, (ply % 2 == 0 ? 1 : -1) * times) << ply;
    }
  }
  clearGame(game);
}

TEST(Book, GamesThatPartKeepTheirMovesInOrder) {
  PgnGame first = makeWalkGame(12, 7, "0-1");
  PgnGame second = makeWalkGame(12, 8, "1/2-1/2", getNodeMove(*first.first));
  // The rest of the test needs the games to part at Black's first reply. Different seeds make that
  // likely but do not ensure it.
  ASSERT_NE(getNodeMove(*first.first->next), getNodeMove(*second.first->next));
  BookInScratch scratch;
  addGameToBook(scratch.book, first, BOOK_DEPTH_PLIES);
  addGameToBook(scratch.book, second, BOOK_DEPTH_PLIES);
  BookContents book = scratch.close();
  uint64_t start = first.first->position.hashValue;
  ASSERT_EQ(book.moveOrder[start].size(), 1u);
  const BookEntry& opening = book.entries[{start, static_cast<uint16_t>(getNodeMove(*first.first))}];
  EXPECT_EQ(opening.count, 2);
  // 0-1 counts against White's first move, the draw adds nothing.
  EXPECT_EQ(opening.score, -1);
  uint64_t afterFirst = first.first->next->position.hashValue;
  // The reply met first must stay first in the list, and the later one goes behind it.
  std::vector<uint16_t> replies = {static_cast<uint16_t>(getNodeMove(*first.first->next)),
                                   static_cast<uint16_t>(getNodeMove(*second.first->next))};
  EXPECT_EQ(book.moveOrder[afterFirst], replies);
  // The extra parentheses keep the preprocessor from splitting the argument at the comma inside
  // the braces.
  EXPECT_EQ((book.entries[{afterFirst, replies[0]}].score), 1);
  EXPECT_EQ((book.entries[{afterFirst, replies[1]}].score), 0);
  clearGame(first);
  clearGame(second);
}

TEST(Book, UndecidedAndSetUpGamesAreSkipped) {
  PgnGame game = makeWalkGame(6, 3, "*");
  // Result and SetUp tags of games that add nothing: any SetUp tag at all means that the
  // reader took the moves from the FEN.
  const std::pair<const char*, const char*> skipped[] = {
      {"*", ""}, {"1-0 ", ""}, {"1-0", "1"}, {"0-1", "0"}, {"1/2-1/2", "no"}};
  // A game that the reader did read from its FEN, although its SetUp tag says "0".
  PgnGame fromFen;
  resetGame(fromFen);
  ASSERT_EQ(parseGame("[White \"Walker\"]\n[Black \"Stepper\"]\n[Result \"1-0\"]\n[SetUp \"0\"]\n"
                      "[FEN \"4k3/8/8/8/8/8/8/R3K3 w - - 0 1\"]\n\n1. Ra8+ Kd7 2. Ra7+ 1-0",
                      fromFen),
            0);
  ASSERT_NE(fromFen.first, nullptr);
  ASSERT_EQ(fromFen.first->from, A1);
  BookInScratch scratch;
  // The notice goes through the batch modes' message writer, which prints.
  uint8_t savedMode = protocol::programOptions.uciMode;
  protocol::programOptions.uciMode = 0;
  ::testing::internal::CaptureStdout();
  for (const auto& [result, setUp] : skipped) {
    setGameTag(game, TAG_RESULT, result);
    setGameTag(game, TAG_SETUP, setUp);
    addGameToBook(scratch.book, game, BOOK_DEPTH_PLIES);
  }
  addGameToBook(scratch.book, fromFen, BOOK_DEPTH_PLIES);
  std::string notices = ::testing::internal::GetCapturedStdout();
  protocol::programOptions.uciMode = savedMode;
  std::string expected;
  for (size_t i = 0; i <= std::size(skipped); ++i) expected += "Skipping book game Walker-Stepper.\n";
  EXPECT_EQ(notices, expected);
  BookContents book = scratch.close();
  EXPECT_EQ(book.moveRecords, 0u);
  EXPECT_EQ(book.indexRecords, size_t{BUCKETS});
  clearGame(game);
  clearGame(fromFen);
}

TEST(Book, KeysOfOneBucketChainThroughOverflowRecords) {
  BookInScratch scratch;
  Position position{};
  // All three keys leave 1234 modulo 10007. The third exceeds 32 bits: cut to its low half it
  // would fall in bucket 5393, so it also shows that the full key is used.
  const uint64_t keys[] = {1234, 1234 + BUCKETS, 1234 + uint64_t{BUCKETS} * 1000003};
  for (uint64_t key : keys) {
    position.hashValue = key;
    addBookMove(scratch.book, position, board::packMove(E2, E4, 0), BOOK_RESULT_WHITE_WINS);
  }
  BookContents book = scratch.close();
  EXPECT_EQ(book.indexOffset[keys[0]], 1234 * RECORD);
  EXPECT_EQ(book.indexOffset[keys[1]], 160112);  // record 10007, the first overflow record
  EXPECT_EQ(book.indexOffset[keys[2]], 160128);
  std::string index = readWholeFile(scratch.indexName);
  // The chain grows at its tail: the bucket record links to 160112, and that one to 160128.
  EXPECT_EQ(signed32(index, 1234 * RECORD + 8), 160112);
  EXPECT_EQ(signed32(index, 160112 + 8), 160128);
  EXPECT_EQ(book.moveRecords, 3u);
}

TEST(Book, ScoreSaturatesAndCountWraps) {
  BookMoveRecord record{0, 0, 0, BOOK_NO_RECORD};
  for (int i = 0; i < 40000; ++i) countBookResult(record, WHITE, BOOK_RESULT_WHITE_WINS);
  EXPECT_EQ(record.score, INT16_MAX);
  EXPECT_EQ(record.count, 40000);
  for (int i = 0; i < 30000; ++i) countBookResult(record, WHITE, BOOK_RESULT_DRAW);
  // The 16-bit count wraps: 70000 - 65536 = 4464. The draws leave the score at its ceiling.
  EXPECT_EQ(record.count, (40000 + 30000) % 65536);
  EXPECT_EQ(record.score, INT16_MAX);
  // Each of these takes one off the score. From 32767 down to -32768 is 65535 steps, so 70000
  // calls reach the floor and then have to stay there.
  for (int i = 0; i < 70000; ++i) countBookResult(record, BLACK, BOOK_RESULT_WHITE_WINS);
  EXPECT_EQ(record.score, INT16_MIN);
}

TEST(Book, FailedRecordInputAndOutputIsNoticed) {
  ScratchDir dir(false);
  std::string name = dir.file("readonly.bki");
  writeWholeFile(name, std::string(RECORD, '\0'));
  BookFile book{};
  book.indexFile = std::fopen(name.c_str(), "rb");
  book.moveFile = std::fopen(name.c_str(), "rb");
  readBookIndexRecord(book, 0);
  EXPECT_FALSE(book.failed);
  readBookMoveRecord(book, RECORD);  // past the end
  EXPECT_TRUE(book.failed);
  // Cleared by hand, so that only the write below can raise it again.
  book.failed = 0;
  writeBookMoveRecord(book, BookMoveRecord{1, 1, 1, -1}, 0);  // a stream opened for reading
  EXPECT_TRUE(book.failed);
  closeBookFiles(book);
}

TEST(Book, UnopenableBookFilesStopTheRunAndLeaveThePreviousBooks) {
  PreviousBooks previous;
  const ScratchDir& dir = previous.dir;
  std::filesystem::remove(dir.file("games.bkm"));
  std::filesystem::create_directory(dir.file("games.bkm"));
  const auto before = filesIn(dir);
  RunResult run = runEngine(dir, "-t empty.pgn -b games.pgn", "");
  EXPECT_EQ(run.status, 255);
  EXPECT_NE(run.output.find("### Book file 'games.bkm' could not be opened. ###\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Main thread terminated."), std::string::npos);
  EXPECT_EQ(filesIn(dir), before);
}

// Sources that are not a regular file, or cannot be opened, are refused at once, before
// any book file is made and without touching the previous books.
TEST(Book, ASourceThatIsNoRegularFileIsRefused) {
  PreviousBooks previous;
  const ScratchDir& dir = previous.dir;
  std::filesystem::create_directory(dir.file("adir"));
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  const std::pair<const char*, const char*> cases[] = {
      {"adir", "### adir is not a regular file ###\n"},
      {"adir/", "### adir/ is not a regular file ###\n"},
      {"fifo", "### fifo is not a regular file ###\n"},
      {"/dev/null", "### /dev/null is not a regular file ###\n"},
      {"/dev/zero", "### /dev/zero is not a regular file ###\n"},
      {"missing.pgn", "### Book source 'missing.pgn' could not be opened. ###\n"},
  };
  const auto before = filesIn(dir);
  for (const auto& [source, message] : cases) {
    SCOPED_TRACE(source);
    RunResult run = runInDirectory(
        dir, "timeout 120 '" VARNHOLT_ENGINE_PATH "' -t empty.pgn -b " + std::string(source) + " < /dev/null");
    EXPECT_EQ(run.status, 255);
    EXPECT_TRUE(run.output.ends_with("\nNot solved: \n" + std::string(message))) << run.output;
    EXPECT_EQ(filesIn(dir), before);
  }
  EXPECT_FALSE(fileExists("/dev/null.bki"));
}

// The halt ends the program from inside the reader: the books of the games before it
// are not kept, and the previous books stay.
TEST(Book, IllegalMoveHaltsTheBuilder) {
  PreviousBooks previous;
  const ScratchDir& dir = previous.dir;
  writeWholeFile(dir.file("games.pgn"), "[White \"a\"]\n[Black \"b\"]\n[Result \"1-0\"]\n\n1. d4 d5 1-0\n\n"
                                        "[White \"a\"]\n[Black \"b\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Ke3 1-0\n");
  const auto before = filesIn(dir);
  RunResult run = runEngine(dir, "-t empty.pgn -b games.pgn", "\n");
  EXPECT_EQ(run.status, 255);
  EXPECT_NE(run.output.find("### Illegal move: Ke3"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("### In game 2 of games.pgn"), std::string::npos);
  EXPECT_EQ(filesIn(dir), before);
}

// The books of a fixture file, byte for byte as the builder has always written them.
TEST(Book, FixtureGamesGiveTheGoldenBook) {
  ScratchDir dir(false);
  std::string golden = std::string(VARNHOLT_TEST_DATA) + "/golden/";
  writeWholeFile(dir.file("book-games.pgn"), readWholeFile(golden + "book-games.pgn"));
  writeWholeFile(dir.file("empty.pgn"), "");
  // Earlier books of the name are replaced whole.
  writeWholeFile(dir.file("book-games.bki"), std::string(200000, 'i'));
  writeWholeFile(dir.file("book-games.bkm"), std::string(200000, 'm'));
  RunResult run = runEngine(dir, "-t empty.pgn -b book-games.pgn", "");
  ASSERT_EQ(run.status, 0) << run.output;
  std::string dump = dumpBook(dir.file("book-games.bki"), dir.file("book-games.bkm"));
  EXPECT_EQ(dump, readWholeFile(golden + "book-games.book"));
  EXPECT_EQ(filesIn(dir).size(), 4u);  // the source, the suite and the two books
}

TEST(Book, TwicGamesThroughTheProgram) {
  ScratchDir dir(false);
  std::string source = std::string(VARNHOLT_TEST_DATA) + "/pgn/twic944.pgn";
  // The book files are written next to the PGN file, so the program works on a copy and the test
  // data stays as it is.
  writeWholeFile(dir.file("twic944.pgn"), readWholeFile(source));
  writeWholeFile(dir.file("empty.pgn"), "");
  RunResult run = runEngine(dir, "-t empty.pgn -b twic944.pgn", "");
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("\nProcessing book file 'twic944.pgn' [2953 game(s)]\n"), std::string::npos);
  EXPECT_NE(run.output.find("Processing book game #2953.\n"), std::string::npos);

  ExpectedBook expected;
  PgnFile file;
  ASSERT_EQ(openPgnFile(file, source.c_str()), 0);
  for (uint64_t i = 1; i <= file.gameCount; ++i) {
    PgnGame* game = readGame(file, i);
    ASSERT_NE(game, nullptr) << i;
    expected.add(*game);
    freeGame(game);
  }
  closePgnFile(file);

  BookContents book = readBook(dir.file("twic944.bki"), dir.file("twic944.bkm"));
  // Equal sizes together with every expected pair being found mean that the book holds no pair
  // beyond the expected ones.
  ASSERT_EQ(book.entries.size(), expected.entries.size());
  for (const auto& [key, entry] : expected.entries) {
    auto found = book.entries.find(key);
    ASSERT_NE(found, book.entries.end()) << key.first << " " << key.second;
    // ExpectedBook neither wraps nor clamps, so this comparison relies on each total fitting the
    // 16-bit fields.
    EXPECT_EQ(found->second.count, entry.count);
    EXPECT_EQ(found->second.score, entry.score);
  }
}
