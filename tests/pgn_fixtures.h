// Shared by the PGN tests: a game tree described in coordinates, games parsed from
// texts, and runs of the round-trip program on a file.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "games/game.h"
#include "games/pgn.h"
#include "tests/scratch_dir.h"

namespace varnholt::testing {

// Moves in coordinates; after a move its comment in braces, its NAG text in brackets,
// then each variation that replaces it in parentheses: "e2e4 (d2d4 d7d5) (c2c4) e7e5".
inline std::string describeLine(const GameNode* first, bool withFirstAlternatives = true) {
  std::string text;
  for (const GameNode* node = first; node != nullptr; node = node->next) {
    if (!text.empty()) text += ' ';
    text += static_cast<char>('a' + fileOf(node->from));
    text += static_cast<char>('1' + rankOf(node->from));
    text += static_cast<char>('a' + fileOf(node->to));
    text += static_cast<char>('1' + rankOf(node->to));
    if (node->promotion != 0) text.append("=").append(std::to_string(node->promotion));
    if (node->comment != nullptr) text.append("{").append(node->comment).append("}");
    if (node->nag != nullptr) text.append("[").append(node->nag).append("]");
    if (node != first || withFirstAlternatives) {
      for (const GameNode* alternative = node->alternative; alternative != nullptr;
           alternative = alternative->alternative)
        text.append(" (").append(describeLine(alternative, false)).append(")");
    }
  }
  return text;
}

struct GameDeleter {
  void operator()(PgnGame* game) const { games::freeGame(game); }
};
using GamePointer = std::unique_ptr<PgnGame, GameDeleter>;

// A heap game parsed from a whole game text (tags, empty line, movetext).
inline GamePointer parseGameText(const std::string& text, int* result = nullptr) {
  auto* game = static_cast<PgnGame*>(std::malloc(sizeof(PgnGame)));
  games::resetGame(*game);
  int status = games::parseGame(text.c_str(), *game);
  if (result != nullptr) *result = status;
  return GamePointer(game);
}

// The movetext alone, from the start position.
inline GamePointer parseMoves(const std::string& movetext) { return parseGameText("[Event \"x\"]\n\n" + movetext); }

// The round-trip program on file, with an empty standard input; a run that hangs ends
// after a generous time with status 124.
inline RunResult runPgnProgram(const ScratchDir& dir, const std::string& file) {
  return runInDirectory(dir, "timeout 300 '" VARNHOLT_PGN_PATH "' '" + file + "' < /dev/null");
}

inline std::string pgnData(const std::string& name) { return std::string(VARNHOLT_TEST_DATA) + "/pgn/" + name; }

}  // namespace varnholt::testing
