#include "games/book.h"

namespace varnholt::games {

// The book files are neither created nor filled yet.
void initBookIndex(BookFile& book) {
  book.indexFile = nullptr;
  book.moveFile = nullptr;
  book.nextIndexRecord = 0;
  book.nextMoveRecord = 0;
}

void buildBookFromPgn(BookFile&, const char*, int) {}

void closeBookFiles(BookFile& book) {
  if (book.indexFile != nullptr) std::fclose(book.indexFile);
  if (book.moveFile != nullptr) std::fclose(book.moveFile);
  book.indexFile = nullptr;
  book.moveFile = nullptr;
}

}  // namespace varnholt::games
