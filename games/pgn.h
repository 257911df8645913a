// The game record's PGN side: the file index and the reader with its SAN parser
// (games/pgnindex.cpp, pgnreader.cpp, san.cpp), and the writer with its SAN formatter
// (pgnwriter.cpp, san.cpp). It has no tables of its own (initPgnModule has nothing to
// fill); all of it runs on the main thread. Texts handed out here are heap texts the caller frees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "board/position.h"
#include "board/types.h"
#include "games/game.h"
#include "search/context.h"

namespace varnholt {

// An opened PGN file with the positions of its game starts.
struct PgnFile {
  uint64_t* gameOffsets;    // the '[' of each game; entry gameCount holds the file length + 1
  uint64_t offsetCapacity;  // entries allocated
  uint64_t gameCount;
  std::FILE* stream;  // raw bytes
  char* fileName;     // owned copy, named in the messages
};

// Where a game text came from, so that a message can name the game.
struct PgnSource {
  const char* fileName;  // none for a text given directly
  uint64_t gameNumber;   // 1-based
};

}  // namespace varnholt

namespace varnholt::games {

constexpr int PGN_CHUNK_SIZE = 8192;            // bytes read per step of the index scan
constexpr uint64_t PGN_OFFSET_GROWTH = 1024;    // index entries added at a time
constexpr int SAN_TOKEN_LENGTH = 15;            // characters of a move token examined
constexpr int SAN_TEXT_SIZE = 24;               // "(illegal move: e2-e5)" and the terminator
constexpr int PGN_TAG_LINE_SIZE = 273;          // '[', name, blank, quoted value, ']', newline, terminator
constexpr uint32_t PGN_LINE_WIDTH = 79;         // the writer wraps its movetext here
// Deepest variation a game may hold, counted as the writer nests it: a variation is one
// level below its line, and every further alternative to the same move one more.
constexpr int MAX_VARIATION_NESTING = 256;

// Scanner states of the index; 3 and above are inside braces, one per depth.
constexpr int SCAN_IN_TEXT = 0;
constexpr int SCAN_AFTER_LINE_END = 1;
constexpr int SCAN_AFTER_BLANK_LINE = 2;
constexpr int SCAN_IN_COMMENT = 3;
constexpr int SCAN_FAILED = -1;  // the index could not grow

int initPgnModule();

// The file index (games/pgnindex.cpp).
// 0 after opening and indexing; PGN_NOT_OPENED when the file cannot be opened (nothing
// printed, the caller decides what to say); PGN_REFUSED after a message of its own: a
// directory, pipe or device (only a regular file is opened) or a file that could not
// be indexed.
constexpr int PGN_NOT_OPENED = -1;
constexpr int PGN_REFUSED = -2;
int openPgnFile(PgnFile& file, const char* fileName);
// Fills gameOffsets and gameCount in one scan; 0, or -1 (with a message) when the
// index cannot grow or the file cannot be read.
int indexPgnFile(PgnFile& file);
// Scans count bytes that start at file position offset; returns the new state.
int scanPgnChunk(PgnFile& file, int state, const char* bytes, size_t count, uint64_t offset);
void closePgnFile(PgnFile& file);
// Game number (1-based) as a trimmed heap text; none when out of range or unreadable.
char* readGameText(PgnFile& file, uint64_t number);

// The reader (games/pgnreader.cpp). An illegal or unreadable move halts the program
// (status 255); a game refused for its FEN or its nesting gives a message and none.
PgnGame* readGame(PgnFile& file, uint64_t number);
// Fills the tags, movetext and first; 0, or -1 when the game is refused (it then has
// its tags but no moves).
int parseGame(const char* text, PgnGame& game, const PgnSource& source = PgnSource{nullptr, 0});
// Fills slot (at most 255 characters) from the first "[name" of the text; empty when absent.
// The name matches as a prefix, so "White" also finds a "[WhiteElo" before it: meant.
void getTagValue(const char* text, const char* name, char* slot);
// Reads the line starting at text[cursor] with its variations, up to its ')' or the end;
// first is its first node (none without moves). 0, or -1 when it nests too deep (then
// nothing is kept).
int parseMovetext(const char* text, size_t& cursor, const Position& start, const PgnSource& source,
                  GameNode*& first);
int parseMovetextRoot(const char* movetext, const Position& start, const PgnSource& source, GameNode*& first);

// The SAN parser (games/san.cpp): the move the text at san names in the position, or
// NO_MOVE. The move still needs the legality test.
Move parseSanMove(const char* san, const Position& position);
Move parseCastlingSan(const Position& position, const char* token);
Move parsePieceMoveSan(const Position& position, const char* token, PieceCode kind);
Move parsePawnMoveSan(const Position& position, const char* token);

// The SAN formatter (games/san.cpp): the move in the context's current position.
void formatMoveSan(SearchContext& context, Move move, char* out);
// The SAN_RIVAL bits of the other pieces of the mover's code that can legally reach
// the target (0 when none can).
int getSanAmbiguity(const SearchContext& context, Move move);
constexpr int SAN_RIVAL = 1;          // some can
constexpr int SAN_RIVAL_ON_FILE = 2;  // one of them stands on the mover's file
constexpr int SAN_RIVAL_ON_RANK = 4;  // one of them stands on the mover's rank

// The writer (games/pgnwriter.cpp).
// Tags, an empty line, the movetext ended by the Result tag, or by "*" when the tag is
// not one of "1-0", "0-1", "1/2-1/2" and "*".
char* gameToText(const PgnGame& game);
char* tagsToText(const PgnGame& game);
// "[name \"value\"]\n" into out (PGN_TAG_LINE_SIZE bytes), or the empty text for an empty value.
void formatTag(const char* name, const char* value, char* out);
// The line from first with its variations, then termination; trimmed and wrapped.
char* movetextToText(const GameNode* first, const char* termination);

}  // namespace varnholt::games
