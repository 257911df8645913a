// Mutated PGN texts through the round-trip program: whatever the bytes, it reads and
// writes every game or halts at an illegal move, within the time limit. In the sanitizer
// build the program is the sanitized one, so any memory or undefined-behaviour fault
// fails the case. VARNHOLT_PGN_FUZZ_CASES and VARNHOLT_PGN_FUZZ_SEED set the run's size
// and seed; a failing input is kept in /tmp and named in the message.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/pgn_fixtures.h"
#include "tests/scratch_dir.h"

namespace varnholt::games {
namespace {

constexpr int DEFAULT_CASES = 120;
constexpr int SEED_SLICE = 6000;  // bytes taken from each real file

// A small generator of its own, so that a seed gives the same cases in every build.
struct Random {
  uint64_t state;
  uint32_t next() {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<uint32_t>(state >> 33);
  }
  size_t below(size_t n) { return n == 0 ? 0 : next() % n; }
};

std::vector<std::string> seedTexts() {
  std::vector<std::string> seeds = {
      "[Event \"a\"]\n[White \"W\"]\n[Result \"1-0\"]\n\n1. e4 e5 (1... c5 2. Nf3 (2. c3) d6) 2. Nf3 $1 {good} Nc6 "
      "3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 1-0\n\n"
      "[Event \"b\"]\n[SetUp \"1\"]\n[FEN \"4k3/P7/8/3pP3/8/8/8/R3K2R w KQ d6 0 1\"]\n\n1. exd6 Kd7 2. a8=N Ke6 3. O-O-O *\n",
      "\xEF\xBB\xBF[Event \"c\"]\r\n\r\n1. d4 {x\r\n\r\n[y]} d5 2. c4 $14 $3 e6 3. Nc3 Nf6 ( 3... c5 ) 4. Bg5 *\r\n",
  };
  const char* files[] = {"annotated/chess-informant-sample.pgn", "annotated/TCEC_Season_4_-_Superfinal.pgn",
                         "edge-cases/pgn4web-test.pgn", "fen-start/pgn4web-tactics.pgn", "twic944.pgn"};
  for (const char* file : files) seeds.push_back(readWholeFile(testing::pgnData(file)).substr(0, SEED_SLICE));
  return seeds;
}

std::string mutate(std::string text, const std::vector<std::string>& seeds, Random& random) {
  static const std::string specials = "[]{}()$\"\n\r\t .-+#=!?;%*/0123456789abcdefghxKQRBNOP";
  int edits = 1 + static_cast<int>(random.below(6));
  for (int i = 0; i < edits; i++) {
    size_t at = random.below(text.size() + 1);
    switch (random.below(9)) {
      case 0:  // one byte replaced, often by a character the reader treats specially
        if (at < text.size()) text[at] = random.below(2) ? specials[random.below(specials.size())] : char(random.next());
        break;
      case 1: text.erase(at, random.below(40)); break;
      case 2: text.insert(at, 1, specials[random.below(specials.size())]); break;
      case 3: {  // a piece of the text repeated
        std::string piece = text.substr(at, random.below(200));
        for (size_t n = random.below(20); n > 0; n--) text.insert(at, piece);
        break;
      }
      case 4: {  // a long run of one character
        static const char runs[] = "({[$e\"\n)x1";
        text.insert(at, 1 + random.below(20000), runs[random.below(sizeof runs - 1)]);
        break;
      }
      case 5: text.resize(at); break;
      case 6: {  // a splice from another seed
        const std::string& other = seeds[random.below(seeds.size())];
        size_t from = random.below(other.size());
        text.insert(at, other.substr(from, random.below(600)));
        break;
      }
      case 7: {  // deep nesting of variations that replace the same move
        std::string nest;
        for (size_t n = random.below(600); n > 0; n--) nest += " (1. Nf3";
        text.insert(at, nest);
        break;
      }
      default:  // a byte that is no text: NUL, a high byte, a byte-order mark
        text.insert(at, random.below(3) == 0 ? std::string(1, '\0') : random.below(2) ? "\xFF\xFE" : "\xEF\xBB\xBF");
        break;
    }
  }
  return text;
}

TEST(PgnFuzz, MutatedTextsReadOrHaltAndNeverCrash) {
  const char* count = std::getenv("VARNHOLT_PGN_FUZZ_CASES");
  const char* seed = std::getenv("VARNHOLT_PGN_FUZZ_SEED");
  int cases = count != nullptr ? std::atoi(count) : DEFAULT_CASES;
  Random random{seed != nullptr ? std::strtoull(seed, nullptr, 10) : 2026};

  std::vector<std::string> seeds = seedTexts();
  ScratchDir dir(false);
  int halted = 0;
  for (int i = 0; i < cases; i++) {
    std::string text = mutate(seeds[random.below(seeds.size())], seeds, random);
    writeWholeFile(dir.file("case.pgn"), text);
    RunResult run = testing::runPgnProgram(dir, "case.pgn");
    size_t lastLine = run.output.size() < 2 ? 0 : run.output.rfind('\n', run.output.size() - 2) + 1;
    bool clean = run.status == 0 && run.output.compare(lastLine, 6, "games ") == 0 && run.output.back() == '\n';
    bool halt = run.status == 255 && run.output.ends_with("Program halted. Hit RETURN to continue.");
    halted += halt ? 1 : 0;
    if (!clean && !halt) {
      std::string kept = "/tmp/varnholt-pgn-fuzz-" + std::to_string(i) + ".pgn";
      writeWholeFile(kept, text);
      ADD_FAILURE() << "case " << i << ": status " << run.status << ", input kept in " << kept << "\n"
                    << run.output.substr(run.output.size() > 1500 ? run.output.size() - 1500 : 0);
    }
  }
  // Both outcomes occur, or the mutations would not be reaching the reader's paths.
  EXPECT_GT(halted, 0);
  EXPECT_LT(halted, cases);
}

}  // namespace
}  // namespace varnholt::games
