// The real binary, run in a scratch directory: run modes, exit statuses, standard output
// and the log file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>

#include "tests/scratch_dir.h"

// The second input is empty and the last has no newline, so the end of input must stop the program
// with status 0 just as "quit" does.
TEST(Program, ProtocolModeEndsWithZeroAndTruncatesTheLog) {
  ScratchDir dir(false);
  const std::pair<const char*, const char*> runs[] = {
      {"quit\n", ""}, {"", ""}, {"isready\nquit\nnever read\n", "readyok\n"}, {"no newline at the end", ""}};
  for (const auto& [input, output] : runs) {
    SCOPED_TRACE(input);
    // Written anew before each run: an empty file afterwards shows that this run cut it, not that
    // an earlier one had left it empty.
    writeWholeFile(dir.file("varnholt.log"), "left over from an earlier run\n");
    RunResult run = runEngine(dir, "", input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, output);
    EXPECT_TRUE(fileExists(dir.file("varnholt.log")));
    EXPECT_EQ(readWholeFile(dir.file("varnholt.log")), "");
  }
}

TEST(Program, ReadsLinesOfAnyLength) {
  ScratchDir dir(false);
  // 2^20 characters, so a reader that took pieces of 4096 or 65536 would start a new piece exactly
  // at "quit" and take it for a command.
  std::string longLine(1 << 20, 'x');
  // A cut line would leave "quit" inside its tail and end the loop early or never.
  RunResult run = runEngine(dir, "", longLine + "quit\n" + std::string(100000, 'y') + "\nquit\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "");
}

TEST(Program, ProtocolModeWhateverTheBatchOptionsSay) {
  ScratchDir dir(false);
  writeWholeFile(dir.file("games.pgn"), "");
  const char* argumentLists[] = {"-t", "-b games.pgn", "-d", "-e /nonexistent", "unknown words"};
  for (const char* arguments : argumentLists) {
    SCOPED_TRACE(arguments);
    RunResult run = runEngine(dir, arguments, "quit\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
  }
}

// The last -t counts: a good suite before a missing one does not help here, while
// BatchModesEndWithTheFarewell shows the reverse order succeeding.
TEST(Program, MissingTestSuiteEndsWith255AndPrintsNothing) {
  ScratchDir dir(false);
  writeWholeFile(dir.file("suite.pgn"), "");
  const char* argumentLists[] = {"-t missing.pgn", "-t suite.pgn -t missing.pgn", "-t missing.pgn -b suite.pgn"};
  for (const char* arguments : argumentLists) {
    SCOPED_TRACE(arguments);
    RunResult run = runEngine(dir, arguments, "");
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.output, "");
  }
}

// A test suite that is a directory, a pipe or a device is refused at once with a message:
// it could block the open or be read for ever.
TEST(Program, ATestSuiteThatIsNoRegularFileIsRefusedAtOnce) {
  ScratchDir dir(false);
  ASSERT_EQ(mkdir(dir.file("adir").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  for (const char* suite : {"adir", "fifo", "/dev/zero", "/dev/null"}) {
    SCOPED_TRACE(suite);
    // The names are relative to the scratch directory the command runs in. Should the engine hang,
    // timeout ends it after 120 seconds with status 124, so the test fails instead of blocking.
    RunResult run = runInDirectory(dir, "timeout 120 '" VARNHOLT_ENGINE_PATH "' -t " + std::string(suite) + " < /dev/null");
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.output, "### " + std::string(suite) + " is not a regular file ###\n");
  }
}

TEST(Program, BatchModesEndWithTheFarewell) {
  ScratchDir dir(false);
  writeWholeFile(dir.file("suite.pgn"), "");
  const char* argumentLists[] = {"-t suite.pgn", "-t missing.pgn -t suite.pgn", "-d -t suite.pgn -b suite.pgn"};
  for (const char* arguments : argumentLists) {
    SCOPED_TRACE(arguments);
    RunResult run = runEngine(dir, arguments, "");
    EXPECT_EQ(run.status, 0);
    const std::string farewell = "Main thread terminated.\n";
    // With a shorter output the subtraction below would wrap round and substr would throw.
    ASSERT_GE(run.output.size(), farewell.size());
    EXPECT_EQ(run.output.substr(run.output.size() - farewell.size()), farewell);
  }
}

TEST(Program, ABrokenTableFileAtStartUpEndsTheProgram) {
  ScratchDir dir(false);
  writeWholeFile(dir.file("kqk.nbw"), std::string(25629, '\0'));
  RunResult good = runEngine(dir, "-e '" + dir.path + "'", "isready\nquit\n");
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.output, "readyok\n");
  // One byte short of 81664. The good kqk.nbw stays beside it, so this file alone makes the
  // difference, and the missing "readyok" shows that the program ends before it answers a command.
  writeWholeFile(dir.file("kpk.nbw"), std::string(81663, '\0'));
  RunResult broken = runEngine(dir, "-e '" + dir.path + "'", "isready\nquit\n");
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.output, "*** " + dir.path + "/kpk.nbw corrupted 81664 81664 81663\n");
}
