// The book's two files: their names, building them under temporary names that replace
// the books only when the whole build succeeded, and one 16-byte record at a time in
// little-endian order whatever the machine's.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "games/book.h"
#include "protocol/log.h"

namespace varnholt::games {

namespace {

constexpr char TEMPORARY_SUFFIX[] = ".XXXXXX";  // mkstemp's pattern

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

// The temporary files of the book being built. An illegal move halts the program from
// inside the PGN reader, so whatever the build has not yet put in place or removed is
// removed when the process exits.
char* temporaryNames[2] = {nullptr, nullptr};
bool atExitRegistered = false;

void removeTemporaryBook() {
  for (char*& name : temporaryNames) {
    if (name != nullptr) std::remove(name);
    std::free(name);
    name = nullptr;
  }
}

// A book may take the name when nothing has it yet, or a regular file that could be
// rewritten in place: the build renames over it, so it must not be a directory, a
// device or a file kept from writing.
bool isReplaceableBook(const char* name) {
  struct stat status;
  if (stat(name, &status) != 0) return errno == ENOENT;
  return S_ISREG(status.st_mode) && access(name, W_OK) == 0;
}

// A new empty file "name.XXXXXX" (a unique suffix) with the permissions a new book
// gets, open for reading and writing; its name goes to temporary. None on failure.
std::FILE* createTemporaryFile(const char* name, char*& temporary) {
  size_t length = std::strlen(name);
  temporary = static_cast<char*>(std::malloc(length + sizeof TEMPORARY_SUFFIX));
  if (temporary == nullptr) protocol::exitOutOfMemory();
  std::memcpy(temporary, name, length);
  std::memcpy(temporary + length, TEMPORARY_SUFFIX, sizeof TEMPORARY_SUFFIX);
  int descriptor = mkstemp(temporary);
  if (descriptor < 0) {
    std::free(temporary);
    temporary = nullptr;
    return nullptr;
  }
  // The mask is read by setting it; no other thread creates files while a book is built.
  mode_t mask = umask(0);
  umask(mask);
  std::FILE* file = fchmod(descriptor, 0666 & ~mask) == 0 ? fdopen(descriptor, "w+b") : nullptr;
  if (file == nullptr) close(descriptor);
  return file;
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
  book.indexFile = nullptr;
  book.moveFile = nullptr;
  if (!atExitRegistered) {
    std::atexit(removeTemporaryBook);
    atExitRegistered = true;
  }
  removeTemporaryBook();  // one book is built at a time
  const char* names[2] = {indexName, moveName};
  std::FILE** files[2] = {&book.indexFile, &book.moveFile};
  for (int i = 0; i < 2; ++i) {
    if (isReplaceableBook(names[i])) *files[i] = createTemporaryFile(names[i], temporaryNames[i]);
    if (*files[i] != nullptr) continue;
    protocol::logAndPrint("### Book file '%s' could not be opened. ###\n", names[i]);
    closeBookFiles(book);
    removeTemporaryBook();
    return -1;
  }
  return 0;
}

void closeBookFiles(BookFile& book) {
  for (std::FILE** file : {&book.indexFile, &book.moveFile}) {
    if (*file != nullptr && std::fclose(*file) != 0) book.failed = 1;
    *file = nullptr;
  }
}

int finishBookFiles(BookFile& book, const char* indexName, const char* moveName) {
  const char* names[2] = {indexName, moveName};
  for (int i = 0; i < 2 && !book.failed; ++i) {
    if (temporaryNames[i] == nullptr || std::rename(temporaryNames[i], names[i]) != 0) {
      book.failed = 1;
    } else {
      std::free(temporaryNames[i]);
      temporaryNames[i] = nullptr;
    }
  }
  removeTemporaryBook();
  if (!book.failed) return 0;
  protocol::logAndPrint("### Book files '%s' and '%s' could not be written. ###\n", indexName, moveName);
  return -1;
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
