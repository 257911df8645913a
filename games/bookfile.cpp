// The book's two files: their names, opening and closing, and one 16-byte record at a
// time in little-endian order whatever the machine's.
#include <cstring>

#include "games/book.h"
#include "protocol/log.h"

namespace varnholt::games {

namespace {

// Byte i takes bits 8i to 8i+7, so 0x0102 at width 2 becomes 02 01. Bits above the width are
// dropped silently.
void putLittleEndian(uint8_t* bytes, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The cast precedes the shift because a byte promoted to int cannot be shifted by 32 or more, as
// an 8-byte key needs. The result is not sign-extended; the decoders' casts restore a sign.
uint64_t getLittleEndian(const uint8_t* bytes, int width) {
  uint64_t value = 0;
  for (int i = 0; i < width; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return value;
}

// A record lies wholly below the 2 GiB that signed 32-bit offsets reach.
bool isRecordOffset(int32_t offset) { return offset >= 0 && offset % BOOK_RECORD_SIZE == 0; }

// A failure sets book.failed and no later success clears it, so a caller may do many transfers and
// test once. After false, bytes may be partly filled and must not be decoded.
bool readRecordBytes(BookFile& book, std::FILE* file, int32_t offset, uint8_t bytes[BOOK_RECORD_SIZE]) {
  if (file == nullptr || !isRecordOffset(offset) || std::fseek(file, offset, SEEK_SET) != 0 ||
      std::fread(bytes, 1, BOOK_RECORD_SIZE, file) != BOOK_RECORD_SIZE) {
    book.failed = 1;
    return false;
  }
  return true;
}

// book.failed is the only sign of trouble. Since the stream buffers, a full disk may show only
// when closeBookFiles flushes it.
void writeRecordBytes(BookFile& book, std::FILE* file, int32_t offset, const uint8_t bytes[BOOK_RECORD_SIZE]) {
  // The seek also lets reads and writes alternate: a C update stream needs a reposition or flush
  // between them.
  if (file == nullptr || !isRecordOffset(offset) || std::fseek(file, offset, SEEK_SET) != 0 ||
      std::fwrite(bytes, 1, BOOK_RECORD_SIZE, file) != BOOK_RECORD_SIZE)
    book.failed = 1;
}

}  // namespace

// out must hold both texts and a terminator. With suffix ".x", "a.b/games.pgn" gives
// "a.b/games.x", but "games.x" gives "games.x.x", so the result never equals the input name, which
// openBookFiles would truncate.
void makeBookFileName(const char* pgnName, const char* suffix, char* out) {
  const char* slash = std::strrchr(pgnName, '/');
  const char* base = slash != nullptr ? slash + 1 : pgnName;
  const char* dot = std::strrchr(base, '.');
  // A leading dot names a hidden file; it starts no extension.
  size_t stem = dot != nullptr && dot != base && std::strcmp(dot, suffix) != 0 ? static_cast<size_t>(dot - pgnName)
                                                                              : std::strlen(pgnName);
  std::memcpy(out, pgnName, stem);
  std::strcpy(out + stem, suffix);
}

int openBookFiles(BookFile& book, const char* indexName, const char* moveName) {
  book.failed = 0;
  book.indexFile = std::fopen(indexName, "w+b");
  book.moveFile = book.indexFile != nullptr ? std::fopen(moveName, "w+b") : nullptr;
  if (book.moveFile != nullptr) return 0;
  // The message comes before closeBookFiles, which nulls indexFile and so would lose which of the
  // two names failed.
  protocol::logAndPrint("### Book file '%s' could not be opened. ###\n", book.indexFile == nullptr ? indexName : moveName);
  closeBookFiles(book);
  return -1;
}

void closeBookFiles(BookFile& book) {
  for (std::FILE** file : {&book.indexFile, &book.moveFile}) {
    if (*file != nullptr && std::fclose(*file) != 0) book.failed = 1;
    *file = nullptr;
  }
}

void encodeBookIndexRecord(const BookIndexRecord& record, uint8_t bytes[BOOK_RECORD_SIZE]) {
  putLittleEndian(bytes, record.key, 8);
  putLittleEndian(bytes + 8, static_cast<uint32_t>(record.nextRecord), 4);
  putLittleEndian(bytes + 12, static_cast<uint32_t>(record.firstMove), 4);
}

BookIndexRecord decodeBookIndexRecord(const uint8_t bytes[BOOK_RECORD_SIZE]) {
  return BookIndexRecord{getLittleEndian(bytes, 8), static_cast<int32_t>(getLittleEndian(bytes + 8, 4)),
                         static_cast<int32_t>(getLittleEndian(bytes + 12, 4))};
}

void encodeBookMoveRecord(const BookMoveRecord& record, uint8_t bytes[BOOK_RECORD_SIZE]) {
  // No field covers bytes 6 to 11; zeroing them keeps stack leftovers out of the file.
  std::memset(bytes, 0, BOOK_RECORD_SIZE);
  putLittleEndian(bytes, record.move, 2);
  putLittleEndian(bytes + 2, record.count, 2);
  putLittleEndian(bytes + 4, static_cast<uint16_t>(record.score), 2);
  putLittleEndian(bytes + 12, static_cast<uint32_t>(record.nextMove), 4);
}

BookMoveRecord decodeBookMoveRecord(const uint8_t bytes[BOOK_RECORD_SIZE]) {
  return BookMoveRecord{static_cast<uint16_t>(getLittleEndian(bytes, 2)), static_cast<uint16_t>(getLittleEndian(bytes + 2, 2)),
                        static_cast<int16_t>(getLittleEndian(bytes + 4, 2)),
                        static_cast<int32_t>(getLittleEndian(bytes + 12, 4))};
}

BookIndexRecord readBookIndexRecord(BookFile& book, int32_t offset) {
  uint8_t bytes[BOOK_RECORD_SIZE];
  // Both links are BOOK_NO_RECORD, so a failed read gives no offset to follow; book.failed tells
  // it from a real record.
  if (!readRecordBytes(book, book.indexFile, offset, bytes)) return BookIndexRecord{0, BOOK_NO_RECORD, BOOK_NO_RECORD};
  return decodeBookIndexRecord(bytes);
}

void writeBookIndexRecord(BookFile& book, const BookIndexRecord& record, int32_t offset) {
  uint8_t bytes[BOOK_RECORD_SIZE];
  encodeBookIndexRecord(record, bytes);
  writeRecordBytes(book, book.indexFile, offset, bytes);
}

BookMoveRecord readBookMoveRecord(BookFile& book, int32_t offset) {
  uint8_t bytes[BOOK_RECORD_SIZE];
  if (!readRecordBytes(book, book.moveFile, offset, bytes)) return BookMoveRecord{0, 0, 0, BOOK_NO_RECORD};
  return decodeBookMoveRecord(bytes);
}

void writeBookMoveRecord(BookFile& book, const BookMoveRecord& record, int32_t offset) {
  uint8_t bytes[BOOK_RECORD_SIZE];
  encodeBookMoveRecord(record, bytes);
  writeRecordBytes(book, book.moveFile, offset, bytes);
}

}  // namespace varnholt::games
