// The opening-book builder ("-b"): reads the games of a PGN file into an index file and
// a move file of 16-byte records. The engine never reads a book.
#pragma once

#include <cstdint>
#include <cstdio>

namespace varnholt::games {

struct BookFile {
  std::FILE* indexFile;
  std::FILE* moveFile;
  int32_t nextIndexRecord;
  int32_t nextMoveRecord;
};

constexpr int BOOK_DEPTH_PLIES = 50;

// Writes the empty buckets and rewinds the record counters.
void initBookIndex(BookFile& book);
// Adds the first depthPlies plies of every game of the file.
void buildBookFromPgn(BookFile& book, const char* fileName, int depthPlies);
// Closes each of the two files that is open.
void closeBookFiles(BookFile& book);

}  // namespace varnholt::games
