// The PGN writer: a game as text in memory. Every variation is its own text, wrapped
// before it goes into its parent's; the lines being written are kept on a heap stack,
// not by recursion, so a deeply nested tree cannot exhaust the program's stack.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/move.h"
#include "games/framestack.h"
#include "games/pgn.h"
#include "protocol/log.h"
#include "protocol/text.h"

namespace varnholt::games {

namespace {

// One line being written: its text so far and the next node to write.
struct WriterFrame {
  TextBuffer text;
  const GameNode* node;
  const char* termination;
  bool needNumber;
};

using WriterStack = FrameStack<WriterFrame>;

void pushWriterLine(WriterStack& stack, const GameNode* first, const char* termination) {
  WriterFrame& frame = pushFrame(stack);
  protocol::newString(frame.text);
  frame.node = first;
  frame.termination = termination;
  frame.needNumber = true;
}

// Appends the node's move with its number, NAGs and comment.
void writeNode(WriterFrame& frame, SearchContext& working) {
  const GameNode& node = *frame.node;
  const Position& position = node.position;
  if (frame.needNumber && position.activeColor == BLACK) protocol::appendFormatted(frame.text, " %d...", position.moveNumber);
  frame.needNumber = false;

  search::setContextPosition(working, position);
  char san[SAN_TEXT_SIZE];
  formatMoveSan(working, getNodeMove(node), san);
  if (position.activeColor == WHITE) {
    protocol::appendFormatted(frame.text, " %d. %s", position.moveNumber, san);
  } else {
    protocol::appendFormatted(frame.text, " %s", san);
  }
  // Comments and NAG texts can be of any length, so they are appended, not formatted.
  if (node.nag != nullptr) {
    protocol::appendString(frame.text, " ");
    protocol::appendString(frame.text, node.nag);
  }
  if (node.comment != nullptr) {
    protocol::appendString(frame.text, " {");
    protocol::appendString(frame.text, node.comment);
    protocol::appendString(frame.text, "}");
  }
}

// The frame's finished text: termination, trimmed, wrapped.
char* finishLine(WriterFrame& frame) {
  if (frame.termination[0] != '\0') {
    protocol::appendString(frame.text, " ");
    protocol::appendString(frame.text, frame.termination);
  }
  protocol::trimString(frame.text.text);
  protocol::wordWrap(frame.text.text, PGN_LINE_WIDTH);
  return frame.text.text;
}

// The token that ends the game's movetext: its Result tag when that is one of PGN's
// four, else "*", since any other text would be read back as moves.
const char* gameTermination(const char* result) {
  for (const char* token : {"1-0", "0-1", "1/2-1/2", "*"})
    if (std::strcmp(result, token) == 0) return token;
  return "*";
}

}  // namespace

char* gameToText(const PgnGame& game) {
  char* tags = tagsToText(game);
  char* moves = movetextToText(game.first, gameTermination(game.tags[TAG_RESULT]));
  TextBuffer text;
  protocol::newString(text);
  protocol::appendString(text, tags);
  protocol::appendString(text, "\n");
  protocol::appendString(text, moves);
  std::free(tags);
  std::free(moves);
  return text.text;
}

char* tagsToText(const PgnGame& game) {
  TextBuffer text;
  protocol::newString(text);
  char line[PGN_TAG_LINE_SIZE];
  for (int tag = 0; tag < PGN_TAG_COUNT; tag++) {
    formatTag(PGN_TAG_NAMES[tag], game.tags[tag], line);
    protocol::appendString(text, line);
  }
  return text.text;
}

void formatTag(const char* name, const char* value, char* out) {
  if (value[0] == '\0') {
    out[0] = '\0';
    return;
  }
  std::snprintf(out, PGN_TAG_LINE_SIZE, "[%s \"%s\"]\n", name, value);
}

char* movetextToText(const GameNode* first, const char* termination) {
  SearchContext working;
  search::setUpRootPosition(working, START_POSITION_FEN);

  WriterStack stack{nullptr, 0, 0};
  pushWriterLine(stack, first, termination);
  for (;;) {
    WriterFrame& frame = topFrame(stack);
    if (frame.node == nullptr) {
      char* text = finishLine(frame);
      stack.count--;
      if (stack.count == 0) {
        releaseFrames(stack);
        return text;
      }
      // The parent waits at the node whose alternatives this line began.
      WriterFrame& parent = topFrame(stack);
      protocol::appendString(parent.text, " (");
      protocol::appendString(parent.text, text);
      protocol::appendString(parent.text, ")");
      std::free(text);
      parent.needNumber = true;
      parent.node = parent.node->next;
      continue;
    }
    writeNode(frame, working);
    if (frame.node->alternative != nullptr) {
      pushWriterLine(stack, frame.node->alternative, "");  // may move the frames
    } else {
      frame.node = frame.node->next;
    }
  }
}

}  // namespace varnholt::games
