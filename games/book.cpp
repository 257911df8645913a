// The book builder's algorithms: games in, positions and moves found or created record
// by record in the two files (games/bookfile.cpp reads and writes the records).
#include "games/book.h"

#include <cstdlib>
#include <cstring>

#include "games/pgn.h"
#include "protocol/log.h"

namespace varnholt::games {

namespace {

constexpr int32_t MAX_RECORDS_PER_FILE = static_cast<int32_t>(BOOK_FILE_LIMIT / BOOK_RECORD_SIZE);
constexpr int BOOK_SCORE_MAX = INT16_MAX;
constexpr int BOOK_SCORE_MIN = INT16_MIN;

// The remainder is taken on all 64 bits before the cast. Key 10010 falls in bucket 3, offset 48;
// the largest result is 160096.
int32_t bucketOffset(uint64_t key) { return static_cast<int32_t>(key % BOOK_BUCKET_COUNT) * BOOK_RECORD_SIZE; }

// The byte offset of the next free record of a file, or BOOK_NO_RECORD (failed raised)
// when the file has reached the offsets' limit.
int32_t takeRecord(BookFile& book, int32_t& nextRecord) {
  if (nextRecord >= MAX_RECORDS_PER_FILE) {
    book.failed = 1;
    return BOOK_NO_RECORD;
  }
  // The counters count records, not bytes: counter 3 yields offset 48 and moves on to 4.
  return nextRecord++ * BOOK_RECORD_SIZE;
}

}  // namespace

int runBookBuilder(const char* pgnName) {
  // The source is opened and indexed before any book file is made.
  PgnFile file;
  if (int opened = openPgnFile(file, pgnName); opened != 0) {
    // A build that fails says why; the opener has already named a refused file.
    if (opened == PGN_NOT_OPENED) protocol::logAndPrint("### Book source '%s' could not be opened. ###\n", pgnName);
    return -1;
  }

  // Both suffixes have four characters, so one size serves both buffers, even when the suffix is
  // appended to the full name.
  size_t size = std::strlen(pgnName) + std::strlen(BOOK_INDEX_SUFFIX) + 1;
  char* indexName = static_cast<char*>(std::malloc(size));
  char* moveName = static_cast<char*>(std::malloc(size));
  if (indexName == nullptr || moveName == nullptr) protocol::exitOutOfMemory();
  makeBookFileName(pgnName, BOOK_INDEX_SUFFIX, indexName);
  makeBookFileName(pgnName, BOOK_MOVE_SUFFIX, moveName);

  BookFile book{};
  int result = openBookFiles(book, indexName, moveName);
  if (result == 0) {
    initBookIndex(book);
    buildBookFromPgn(book, file, BOOK_DEPTH_PLIES);
    // fclose flushes buffered writes, so an error that shows only there still raises failed before
    // finishBookFiles decides whether the new files replace the old ones.
    closeBookFiles(book);
    result = finishBookFiles(book, indexName, moveName);
  }
  closePgnFile(file);
  std::free(indexName);
  std::free(moveName);
  return result;
}

void initBookIndex(BookFile& book) {
  const BookIndexRecord empty{0, BOOK_NO_RECORD, BOOK_NO_RECORD};
  for (int bucket = 0; bucket < BOOK_BUCKET_COUNT && !book.failed; ++bucket)
    writeBookIndexRecord(book, empty, bucket * BOOK_RECORD_SIZE);
  // The buckets fill records 0 to 10006, so the first overflow record lies at byte 160112. Move
  // records have no buckets and start at offset 0.
  book.nextIndexRecord = BOOK_BUCKET_COUNT;
  book.nextMoveRecord = 0;
}

void buildBookFromPgn(BookFile& book, PgnFile& file, int depthPlies) {
  protocol::logAndPrint("\nProcessing book file '%s' [%ld game(s)]\n", file.fileName, static_cast<long>(file.gameCount));
  // Game numbers start at 1. The loop looks at failed between games only, so the remaining plies
  // of a game still run after a failure.
  for (uint64_t i = 1; i <= file.gameCount && !book.failed; ++i) {
    PgnGame* game = readGame(file, i);
    protocol::logAndPrint("Processing book game #%ld.\n", static_cast<long>(i));
    if (game == nullptr) continue;
    addGameToBook(book, *game, depthPlies);
    freeGame(game);
  }
}

int getBookResultCode(const char* resultTag) {
  if (std::strcmp(resultTag, "1-0") == 0) return BOOK_RESULT_WHITE_WINS;
  if (std::strcmp(resultTag, "1/2-1/2") == 0) return BOOK_RESULT_DRAW;
  if (std::strcmp(resultTag, "0-1") == 0) return BOOK_RESULT_BLACK_WINS;
  return BOOK_RESULT_NONE;
}

void addGameToBook(BookFile& book, const PgnGame& game, int depthPlies) {
  int result = getBookResultCode(game.tags[TAG_RESULT]);
  if (result == BOOK_RESULT_NONE || startsFromFen(game)) {
    protocol::printOrLog("Skipping book game %s-%s.\n", game.tags[TAG_WHITE], game.tags[TAG_BLACK]);
    return;
  }
  int plies = 0;
  // Each node holds the position before its move, and the move is filed under that position's key.
  // Following next alone leaves variations out.
  for (const GameNode* node = game.first; node != nullptr && plies < depthPlies; node = node->next, ++plies)
    addBookMove(book, node->position, getNodeMove(*node), result);
}

void addBookMove(BookFile& book, const Position& position, Move move, int result) {
  uint64_t key = position.hashValue;
  int32_t offset = findBookMove(book, key, move);
  if (offset == BOOK_NO_RECORD) {
    BookMoveRecord record{static_cast<uint16_t>(move), 0, 0, BOOK_NO_RECORD};
    countBookResult(record, position.activeColor, result);
    addBookMoveRecord(book, key, record);
  } else {
    // The whole record is read back so that nextMove survives the rewrite and the moves behind it
    // stay linked.
    BookMoveRecord record = readBookMoveRecord(book, offset);
    countBookResult(record, position.activeColor, result);
    writeBookMoveRecord(book, record, offset);
  }
}

void countBookResult(BookMoveRecord& record, Color side, int result) {
  record.count = static_cast<uint16_t>(record.count + 1);
  // The sum is formed in int, so 32767 + 1 gives 32768 and can be clamped instead of wrapping. A
  // draw raises count only: two wins, a loss and a draw for the mover give count 4, score 1.
  int score = record.score;
  if (result == BOOK_RESULT_WHITE_WINS) score += side == WHITE ? 1 : -1;
  if (result == BOOK_RESULT_BLACK_WINS) score += side == BLACK ? 1 : -1;
  // A score that would pass the 16-bit range stays at its end.
  record.score = static_cast<int16_t>(score > BOOK_SCORE_MAX ? BOOK_SCORE_MAX : score < BOOK_SCORE_MIN ? BOOK_SCORE_MIN : score);
}

// Keys 3 and 10010 share bucket 3: a search for 10010 starts at offset 48 and follows nextRecord
// until the key matches or the chain ends. A failed read ends the walk too, since the empty record
// it gives has no successor.
int32_t findBookPosition(BookFile& book, uint64_t key) {
  int32_t offset = bucketOffset(key);
  BookIndexRecord record = readBookIndexRecord(book, offset);
  while (record.key != key) {
    offset = record.nextRecord;
    if (offset == BOOK_NO_RECORD) return BOOK_NO_RECORD;
    record = readBookIndexRecord(book, offset);
  }
  // An empty bucket holds key 0, so a position whose hash is 0 would match it; only firstMove
  // tells the two apart.
  return record.firstMove != BOOK_NO_RECORD ? offset : BOOK_NO_RECORD;
}

int32_t findBookMove(BookFile& book, uint64_t key, Move move) {
  int32_t position = findBookPosition(book, key);
  if (position == BOOK_NO_RECORD) return BOOK_NO_RECORD;
  int32_t offset = readBookIndexRecord(book, position).firstMove;
  while (offset != BOOK_NO_RECORD) {
    BookMoveRecord record = readBookMoveRecord(book, offset);
    if (record.move == static_cast<uint16_t>(move)) return offset;
    offset = record.nextMove;
  }
  return BOOK_NO_RECORD;
}

void addBookMoveRecord(BookFile& book, uint64_t key, const BookMoveRecord& record) {
  // The record is reserved first, so a full move file leaves the index and the move lists
  // untouched.
  int32_t offset = takeRecord(book, book.nextMoveRecord);
  if (offset == BOOK_NO_RECORD) return;
  int32_t position = findBookPosition(book, key);
  writeBookMoveRecord(book, record, offset);
  if (position == BOOK_NO_RECORD) {
    addBookIndexRecord(book, BookIndexRecord{key, BOOK_NO_RECORD, offset});
    return;
  }
  int32_t last = readBookIndexRecord(book, position).firstMove;
  BookMoveRecord lastRecord = readBookMoveRecord(book, last);
  while (lastRecord.nextMove != BOOK_NO_RECORD) {
    last = lastRecord.nextMove;
    lastRecord = readBookMoveRecord(book, last);
  }
  // With moves at offsets 0 and 16 and the new one at 32, the record at 16 gets nextMove 32; its
  // count and score are written back unchanged.
  lastRecord.nextMove = offset;
  writeBookMoveRecord(book, lastRecord, last);
}

// The key is not looked for here: the caller must know it is absent, or a second record for it
// would join the chain and findBookPosition would stop at the first.
void addBookIndexRecord(BookFile& book, const BookIndexRecord& record) {
  int32_t last = bucketOffset(record.key);
  BookIndexRecord lastRecord = readBookIndexRecord(book, last);
  // The first position of a bucket is stored in the bucket itself and takes no overflow record.
  if (lastRecord.firstMove == BOOK_NO_RECORD) {
    writeBookIndexRecord(book, record, last);
    return;
  }
  int32_t offset = takeRecord(book, book.nextIndexRecord);
  if (offset == BOOK_NO_RECORD) return;
  writeBookIndexRecord(book, record, offset);
  while (lastRecord.nextRecord != BOOK_NO_RECORD) {
    last = lastRecord.nextRecord;
    lastRecord = readBookIndexRecord(book, last);
  }
  lastRecord.nextRecord = offset;
  writeBookIndexRecord(book, lastRecord, last);
}

}  // namespace varnholt::games
