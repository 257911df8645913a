// The PGN reader: tags, the movetext and the move tree of one game. Variations are read
// with a stack of lines on the heap rather than by recursion, so no nesting can exhaust
// the program's stack; a game nested deeper than the writer can sensibly nest is refused.
#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/move.h"
#include "games/framestack.h"
#include "games/pgn.h"
#include "protocol/log.h"
#include "protocol/text.h"
#include "protocol/ucitext.h"

namespace varnholt::games {

namespace {

// One line being read: its first and latest node and the position after the latest move.
struct LineFrame {
  GameNode* first;
  GameNode* current;
  Position position;
  int nesting;         // 0 for the main line
  size_t nagLength;    // of the latest node's NAG text, which grows by doubling
  size_t nagCapacity;
};

using LineStack = FrameStack<LineFrame>;

LineFrame& pushLine(LineStack& stack) {
  LineFrame& frame = pushFrame(stack);
  frame.first = nullptr;
  frame.current = nullptr;
  frame.nagLength = 0;
  frame.nagCapacity = 0;
  return frame;
}

char* copyRange(const char* begin, size_t length) {
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr) protocol::exitOutOfMemory();
  std::memcpy(copy, begin, length);
  copy[length] = '\0';
  return copy;
}

// Appends a NAG to the latest node's text, one blank between; thousands of NAGs on one
// move cost no more than their length.
void appendNag(LineFrame& frame, const char* begin, size_t length) {
  GameNode& node = *frame.current;
  size_t separator = node.nag != nullptr ? 1 : 0;
  size_t needed = frame.nagLength + separator + length + 1;
  if (node.nag == nullptr || needed > frame.nagCapacity) {
    void* grown = std::realloc(node.nag, 2 * needed);
    if (grown == nullptr) protocol::exitOutOfMemory();
    node.nag = static_cast<char*>(grown);
    frame.nagCapacity = 2 * needed;
  }
  if (separator != 0) node.nag[frame.nagLength++] = ' ';
  std::memcpy(node.nag + frame.nagLength, begin, length);
  frame.nagLength += length;
  node.nag[frame.nagLength] = '\0';
}

bool isMoveLetter(char c) {
  return (c >= 'a' && c <= 'h') || c == 'K' || c == 'Q' || c == 'R' || c == 'B' || c == 'N' || c == 'O';
}

// A second '$' ends a NAG as well: each '$' of a run would otherwise take the whole rest
// of the run, and a short text would become a huge one.
bool endsNag(char c) { return c == '\0' || c == ' ' || c == ')' || c == '\r' || c == '\n' || c == '$'; }

void printSource(const PgnSource& source) {
  if (source.fileName != nullptr)
    protocol::printOrLog("### In game %" PRIu64 " of %s\n", source.gameNumber, source.fileName);
}

void printRefusal(const PgnSource& source, const char* reason) {
  if (source.fileName != nullptr) {
    protocol::printOrLog("### Game %" PRIu64 " of %s skipped: %s ###\n", source.gameNumber, source.fileName, reason);
  } else {
    protocol::printOrLog("### Game skipped: %s ###\n", reason);
  }
}

[[noreturn]] void haltOnIllegalMove(const char* moveText, Move move, const Position& position,
                                    const PgnSource& source) {
  protocol::printOrLog("### Illegal move: %s\n", moveText);
  printSource(source);
  protocol::printMoveWithValue(move);
  protocol::logBoardAndHalt(position);
  std::exit(255);
}

// The number of alternatives that already follow node in its chain.
int countLaterAlternatives(const GameNode* node) {
  int count = 0;
  for (const GameNode* alternative = node->alternative; alternative != nullptr; alternative = alternative->alternative)
    count++;
  return count;
}

// Reads the move at text[cursor - 1] onto the frame's line; halts when it is not legal.
void readMove(const char* text, size_t& cursor, LineFrame& frame, SearchContext& working, const PgnSource& source) {
  const char* moveText = text + cursor - 1;
  Move move = parseSanMove(moveText, frame.position);
  if (!board::isLegalMove(frame.position, move)) haltOnIllegalMove(moveText, move, frame.position, source);

  frame.current = appendMoveNode(frame.position, move, frame.current, frame.first);
  frame.nagLength = 0;
  frame.nagCapacity = 0;

  playGameMove(working, frame.position, move);
  frame.position = working.position;

  while (text[cursor] != '\0' && !protocol::isWhiteSpace(text[cursor]) && text[cursor] != ')') cursor++;
}

}  // namespace

PgnGame* readGame(PgnFile& file, uint64_t number) {
  char* text = readGameText(file, number);
  if (text == nullptr) return nullptr;
  auto* game = static_cast<PgnGame*>(std::malloc(sizeof(PgnGame)));
  if (game == nullptr) {
    std::free(text);
    return nullptr;
  }
  resetGame(*game);
  int result = parseGame(text, *game, PgnSource{file.fileName, number});
  std::free(text);
  if (result != 0) {
    freeGame(game);
    return nullptr;
  }
  return game;
}

int parseGame(const char* text, PgnGame& game, const PgnSource& source) {
  for (int tag = 0; tag < PGN_TAG_COUNT; tag++) getTagValue(text, PGN_TAG_NAMES[tag], game.tags[tag]);
  game.movetext = nullptr;
  game.first = nullptr;

  SearchContext working;
  if (prepareSearchPosition(working, game) != 0) {
    printRefusal(source, "its FEN is not a position the engine can play");
    return -1;
  }
  const char* start = std::strstr(text, "\n\n");
  if (start == nullptr) start = std::strstr(text, "\r\n\r\n");
  if (start == nullptr) return 0;

  game.movetext = copyRange(start, std::strlen(start));
  protocol::trimString(game.movetext);
  if (parseMovetextRoot(game.movetext, working.position, source, game.first) != 0) {
    std::free(game.movetext);
    game.movetext = nullptr;
    return -1;
  }
  return 0;
}

void getTagValue(const char* text, const char* name, char* slot) {
  slot[0] = '\0';
  char opening[PGN_TAG_SIZE];
  size_t nameLength = std::strlen(name);
  if (nameLength + 2 > sizeof opening) return;
  opening[0] = '[';
  std::memcpy(opening + 1, name, nameLength + 1);

  // Anywhere in the text, movetext included, and whatever follows the name: on purpose.
  const char* tag = std::strstr(text, opening);
  if (tag == nullptr) return;
  const char* open = std::strchr(tag, '"');
  if (open == nullptr) return;
  const char* close = open;
  while ((close = std::strchr(close, '"')) != nullptr && close[1] != ']') close++;
  if (close == nullptr || close == open) return;
  size_t length = static_cast<size_t>(close - open - 1);
  if (length > PGN_TAG_SIZE - 1) length = PGN_TAG_SIZE - 1;
  std::memcpy(slot, open + 1, length);
  slot[length] = '\0';
}

int parseMovetextRoot(const char* movetext, const Position& start, const PgnSource& source, GameNode*& first) {
  size_t cursor = 0;
  return parseMovetext(movetext, cursor, start, source, first);
}

int parseMovetext(const char* text, size_t& cursor, const Position& start, const PgnSource& source,
                  GameNode*& first) {
  SearchContext working;
  search::setContextPosition(working, start);
  search::initSearchContext(working);

  LineStack stack{nullptr, 0, 0};
  LineFrame& root = pushLine(stack);
  root.position = working.position;
  root.nesting = 0;

  for (;;) {
    LineFrame& frame = topFrame(stack);
    const char c = text[cursor];
    if (c != '\0') cursor++;
    if (c == '\0' || c == ')') {
      // The line ends; a variation without moves is dropped.
      LineFrame ended = frame;
      stack.count--;
      if (stack.count == 0) {
        releaseFrames(stack);
        first = ended.first;
        return 0;
      }
      if (ended.first != nullptr) appendVariation(topFrame(stack).current, ended.first);
      continue;
    }
    switch (c) {
      case '{': {
        const char* end = std::strchr(text + cursor, '}');
        size_t length = end != nullptr ? static_cast<size_t>(end - (text + cursor)) : std::strlen(text + cursor);
        if (frame.current != nullptr) {
          std::free(frame.current->comment);
          frame.current->comment = copyRange(text + cursor, length);
        }
        cursor += length;
        break;
      }
      case '(': {
        if (frame.current == nullptr) break;  // the moves that follow belong to this line
        int nesting = frame.nesting + countLaterAlternatives(frame.current) + 1;
        if (nesting > MAX_VARIATION_NESTING) {
          for (int i = 0; i < stack.count; i++) freeGameNodes(stack.frames[i].first);
          releaseFrames(stack);
          first = nullptr;
          printRefusal(source, "its variations nest too deep");
          return -1;
        }
        const Position& before = frame.current->position;
        LineFrame& variation = pushLine(stack);  // may move the frames
        variation.position = before;
        variation.nesting = nesting;
        break;
      }
      case '$': {
        size_t length = 1;
        while (!endsNag(text[cursor - 1 + length])) length++;
        if (frame.current != nullptr) appendNag(frame, text + cursor - 1, length);
        break;
      }
      default:
        if (isMoveLetter(c)) readMove(text, cursor, frame, working, source);
        break;
    }
  }
}

}  // namespace varnholt::games
