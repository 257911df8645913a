// The opening-book builder ("-b"): records the moves of the first plies of decided PGN
// games in an index file (10007 buckets of positions with overflow chains) and a move
// file, both of 16-byte little-endian records worked on by seek, read and write. It has
// no tables and no initialiser; the one BookFile lives in runBookBuilder's frame, and
// the names of its temporary files are kept by games/bookfile.cpp until they are renamed
// or removed.
#pragma once

#include <cstdint>
#include <cstdio>

#include "board/position.h"
#include "board/types.h"
#include "games/game.h"
#include "games/pgn.h"

namespace varnholt::games {

constexpr int BOOK_BUCKET_COUNT = 10007;
constexpr int BOOK_RECORD_SIZE = 16;  // bytes, both files
constexpr int BOOK_DEPTH_PLIES = 50;
constexpr int32_t BOOK_NO_RECORD = -1;  // offset of no record: end of a chain, empty bucket
// Offsets are signed 32-bit byte offsets: a file ends before 2 GiB.
constexpr int64_t BOOK_FILE_LIMIT = int64_t{INT32_MAX} + 1;

constexpr const char* BOOK_INDEX_SUFFIX = ".bki";
constexpr const char* BOOK_MOVE_SUFFIX = ".bkm";

// Result codes of a game, from its Result tag.
constexpr int BOOK_RESULT_NONE = 0;
constexpr int BOOK_RESULT_WHITE_WINS = 1;
constexpr int BOOK_RESULT_DRAW = 2;
constexpr int BOOK_RESULT_BLACK_WINS = 3;

// A position of the index file. An empty bucket holds key 0 and two BOOK_NO_RECORDs.
struct BookIndexRecord {
  uint64_t key;        // hashValue of the position
  int32_t nextRecord;  // byte offset in the index file of the next of the bucket's chain
  int32_t firstMove;   // byte offset in the move file of the position's first move
};

// A position's move in the move file; six zero bytes lie between score and nextMove.
struct BookMoveRecord {
  uint16_t move;      // low 16 bits of the Move word
  uint16_t count;     // games that played it; wraps at 65,536
  int16_t score;      // +1 per game won by the mover, -1 per game lost; saturates
  int32_t nextMove;   // byte offset in the move file of the position's next move
};

struct BookFile {
  std::FILE* indexFile;
  std::FILE* moveFile;
  int32_t nextIndexRecord;  // next free overflow record of the index file
  int32_t nextMoveRecord;   // next free record of the move file
  // Raised by the first record that could not be read or written, or a file that is
  // full; the builder stops at the end of the game and reports it.
  uint8_t failed;
};

// The book of the PGN file pgnName: its name with the extension replaced by the suffix
// (games.pgn -> games.bki), or the suffix appended when there is no extension or the
// replacement would give pgnName itself. out holds at least strlen(pgnName) + 5 bytes.
void makeBookFileName(const char* pgnName, const char* suffix, char* out);

// The whole "-b" job: builds the book files beside pgnName. Returns 0, or -1 when the
// PGN file is not a regular file that can be read and indexed (nothing is created; only
// a file that does not exist or may not be opened is passed over without a message, as
// a missing test suite is) or when a book file cannot be created, read, written or put
// in place (with a message). A build that fails or halts leaves the previous books.
int runBookBuilder(const char* pgnName);

// Both files created empty under temporary names beside indexName and moveName, for
// reading and writing as raw bytes; refused when a book of either name exists and is no
// regular file this program may write. Returns 0, or -1 with a message naming the book
// file (nothing is left behind). Should the process end before finishBookFiles, the
// temporary files are removed on the way out.
int openBookFiles(BookFile& book, const char* indexName, const char* moveName);
// Writes the empty buckets and rewinds the record counters.
void initBookIndex(BookFile& book);
// Adds the first depthPlies plies of every decided game of the opened file.
void buildBookFromPgn(BookFile& book, PgnFile& file, int depthPlies);
// Closes each of the two files that is open; a failed close raises failed.
void closeBookFiles(BookFile& book);
// After closeBookFiles: a book that never failed replaces the files indexName and
// moveName; otherwise the temporary files are removed. 0, or -1 with a message.
int finishBookFiles(BookFile& book, const char* indexName, const char* moveName);

// Adds the first depthPlies plies of the game's main line, or writes the skipping notice
// for a game without a decided result or from a set-up position.
void addGameToBook(BookFile& book, const PgnGame& game, int depthPlies);
// BOOK_RESULT_* of a Result tag.
int getBookResultCode(const char* resultTag);
// Creates or updates the record of move from position.
void addBookMove(BookFile& book, const Position& position, Move move, int result);
// Counts one game for the record of a move that side played.
void countBookResult(BookMoveRecord& record, Color side, int result);

// Byte offset of the position's index record when it has moves, else BOOK_NO_RECORD.
int32_t findBookPosition(BookFile& book, uint64_t key);
// Byte offset of the record of that move of that position, else BOOK_NO_RECORD.
int32_t findBookMove(BookFile& book, uint64_t key, Move move);
// Appends the record and links it at the end of its position's move list.
void addBookMoveRecord(BookFile& book, uint64_t key, const BookMoveRecord& record);
// Stores a new position in its bucket, or chains it behind the bucket's last record.
void addBookIndexRecord(BookFile& book, const BookIndexRecord& record);

// One record at a byte offset. A read that fails gives an empty record; either failure
// raises failed.
BookIndexRecord readBookIndexRecord(BookFile& book, int32_t offset);
void writeBookIndexRecord(BookFile& book, const BookIndexRecord& record, int32_t offset);
BookMoveRecord readBookMoveRecord(BookFile& book, int32_t offset);
void writeBookMoveRecord(BookFile& book, const BookMoveRecord& record, int32_t offset);

// The 16 little-endian bytes of a record and back.
void encodeBookIndexRecord(const BookIndexRecord& record, uint8_t bytes[BOOK_RECORD_SIZE]);
BookIndexRecord decodeBookIndexRecord(const uint8_t bytes[BOOK_RECORD_SIZE]);
void encodeBookMoveRecord(const BookMoveRecord& record, uint8_t bytes[BOOK_RECORD_SIZE]);
BookMoveRecord decodeBookMoveRecord(const uint8_t bytes[BOOK_RECORD_SIZE]);

}  // namespace varnholt::games
