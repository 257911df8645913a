/*
 * Runs parseCommandLine over lists of words and compares the resulting options with a table. Each
 * case gets its own argument vector and its own ProgramOptions, so a field the parser leaves alone
 * shows its default and no case sees another's result. Two further tests check what the table
 * cannot show: that a stored text is the caller's own pointer, and that the first word is parsed
 * like the others.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/commandline.h"

using namespace varnholt::protocol;

namespace {

struct CommandLineCase {
  std::vector<const char*> words;  // after the program's name
  // uciMode is 1 unless -m, or -t with a word after it, turns it off; -b, -d and -e leave it
  // alone.
  int moduleTest, uciMode, evaluateOnly;
  const char* testSuiteFile;
  const char* bookFile;
  const char* tablebasePath;
};

// Building a std::string from a null pointer is undefined, so an option that is not set gets a
// text of its own to compare.
std::string textOrNone(const char* text) { return text != nullptr ? text : "(none)"; }

}  // namespace

TEST(CommandLine, ReadsOptionsAsTheyStand) {
  const CommandLineCase cases[] = {
      {{}, 0, 1, 0, nullptr, nullptr, nullptr},
      {{"-m"}, 1, 0, 0, nullptr, nullptr, nullptr},
      {{"-t"}, 0, 1, 0, nullptr, nullptr, nullptr},  // no argument: ignored entirely
      {{"-t", "suite.pgn"}, 0, 0, 0, "suite.pgn", nullptr, nullptr},
      {{"-t", "-m"}, 0, 0, 0, "-m", nullptr, nullptr},  // a consumed word is no option
      {{"-t", "a.pgn", "-t", "b.pgn"}, 0, 0, 0, "b.pgn", nullptr, nullptr},
      {{"-b", "games.pgn"}, 0, 1, 0, nullptr, "games.pgn", nullptr},
      {{"-d"}, 0, 1, 1, nullptr, nullptr, nullptr},
      {{"-e", "/tb1,/tb2"}, 0, 1, 0, nullptr, nullptr, "/tb1,/tb2"},
      {{"-m", "-t", "s.pgn", "-d", "-b", "g.pgn", "-e", "/tb"}, 1, 0, 1, "s.pgn", "g.pgn", "/tb"},
      {{"-e", "/tb", "-b"}, 0, 1, 0, nullptr, nullptr, "/tb"},
      {{"-M", "-mm", "m", "--t", "x.pgn", "-x"}, 0, 1, 0, nullptr, nullptr, nullptr},
  };
  for (const CommandLineCase& c : cases) {
    std::vector<char*> argv{const_cast<char*>("varnholt")};
    std::string shown = "varnholt";
    for (const char* word : c.words) {
      argv.push_back(const_cast<char*>(word));
      shown += std::string(" ") + word;
    }
    ProgramOptions options;
    parseCommandLine(static_cast<int>(argv.size()), argv.data(), options);
    SCOPED_TRACE(shown);
    EXPECT_EQ(options.moduleTest, c.moduleTest);
    EXPECT_EQ(options.uciMode, c.uciMode);
    EXPECT_EQ(options.evaluateOnly, c.evaluateOnly);
    EXPECT_EQ(textOrNone(options.testSuiteFile), textOrNone(c.testSuiteFile));
    EXPECT_EQ(textOrNone(options.bookFile), textOrNone(c.bookFile));
    EXPECT_EQ(textOrNone(options.tablebasePath), textOrNone(c.tablebasePath));
  }
}

TEST(CommandLine, TextsPointIntoTheArgumentVector) {
  char name[] = "varnholt", option[] = "-t", file[] = "suite.pgn";
  char* argv[] = {name, option, file};
  ProgramOptions options;
  parseCommandLine(3, argv, options);
  // Compares addresses, not letters: the options hold no copy, so the argument vector must outlive
  // them.
  EXPECT_EQ(options.testSuiteFile, file);
}

TEST(CommandLine, ProgramNameIsReadToo) {
  char name[] = "-m";
  char* argv[] = {name};
  ProgramOptions options;
  parseCommandLine(1, argv, options);
  EXPECT_EQ(options.moduleTest, 1);
}
