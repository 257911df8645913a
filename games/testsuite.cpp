// The test-suite runner's loop: each game of the file is one position, searched for its
// best move or, when its White tag holds "[#N", for the mates in N.
#include "games/testsuite.h"

#include <cstdlib>
#include <cstring>

#include "board/movelist.h"
#include "evaluation/evaluation.h"
#include "evaluation/records.h"
#include "games/game.h"
#include "games/pgn.h"
#include "protocol/commandline.h"
#include "protocol/log.h"
#include "protocol/text.h"
#include "protocol/ucitext.h"
#include "search/matesearch.h"
#include "search/search.h"
#include "search/threads.h"

namespace varnholt::games {

namespace {

constexpr const char* MATE_PROBLEM_MARK = "[#";

// What the runner keeps for one file. Static: the context and the job's lists are large.
struct TestSuiteRun {
  PgnFile file;
  SearchContext context;
  SearchJob job;
  TextBuffer unsolved;  // game numbers, each followed by a blank
  int32_t solvedCount;
  uint64_t nodeTotal;
};
TestSuiteRun run;

// The evaluation's caches for "-d", which runs no search thread: made at the first use.
PawnHashEntry* evaluationPawnCache = nullptr;
ShelterHashEntry* evaluationShelterCache = nullptr;

void prepareContext(SearchContext& context) {
  context = SearchContext{};
  context.targetMs = TEST_POSITION_MS;
  context.limitMs = TEST_POSITION_MS;
  context.ponderMode = 0;
  context.prevSearchValue = 0;
  context.eventCallback = onTestSearchEvent;
}

// The game's first move and the first moves of its variations, each once. 0, or -1 when
// they do not fit the list.
int collectSolutions(const GameNode& first, MoveList& solutions) {
  solutions.listCount = 0;
  for (const GameNode* node = &first; node != nullptr; node = node->alternative) {
    Move move = getNodeMove(*node);
    if (board::isMoveInList(solutions, move)) continue;
    if (solutions.listCount == MAX_MOVES) return -1;
    solutions.moveList[solutions.listCount++] = move;
  }
  return 0;
}

// Why the game cannot be searched as a test position, or none. Sets up the context's
// root and the job's solutions on the way.
const char* findUnusableReason(const PgnGame& game, int mateDepth) {
  if (game.first == nullptr) return "it has no first move";
  if (!search::setUpRootPosition(run.context, game.tags[TAG_FEN])) return "it has no FEN tag the engine can search";
  // The solutions are moves of the position the movetext starts from.
  if (game.first->position.hashValue != run.context.rootPosition.hashValue)
    return "its moves do not start from its FEN position";
  if (collectSolutions(*game.first, run.job.solutionList) != 0) return "it has more solutions than a move list holds";
  if (mateDepth > search::MAX_MATE_DEPTH) return "its mate is deeper than the mate search reaches";
  return nullptr;
}

// The mate search just run ended at the position's time limit, before its last iteration.
bool mateSearchRanOutOfTime() { return search::loadRelaxed(search::getMainSearchContext().timeUp) != 0; }

void listUnsolved(uint64_t number) { protocol::appendFormatted(run.unsolved, "%ld ", static_cast<long>(number)); }

void skipGame(uint64_t number, const char* reason) {
  protocol::logAndPrint("Game %ld skipped: %s.\n", static_cast<long>(number), reason);
  listUnsolved(number);
}

void runTestGame(uint64_t number, const PgnGame& game) {
  protocol::logAndPrint("\n%ld (%ld): %s-%s\n", static_cast<long>(number), static_cast<long>(run.file.gameCount),
                        game.tags[TAG_WHITE], game.tags[TAG_BLACK]);
  const char* mateMark = std::strstr(game.tags[TAG_WHITE], MATE_PROBLEM_MARK);
  // Text without digits gives 0, which searches nothing.
  int mateDepth = mateMark != nullptr ? protocol::parseSaturatedInt(mateMark + std::strlen(MATE_PROBLEM_MARK)) : 0;
  prepareContext(run.context);
  if (const char* reason = findUnusableReason(game, mateDepth)) {
    skipGame(number, reason);
    return;
  }
  protocol::logBoard(game.first->position);
  search::newGameFlag = 1;
  SearchJob& job = run.job;
  job.context = &run.context;

  if (mateMark != nullptr) {
    job.type = JOB_TEST_MATE_SEARCH;
    job.mateDepth = mateDepth;
    int solved = checkMateSolutions(job);
    run.nodeTotal += job.nodeTotal;
    if (mateSearchRanOutOfTime()) {
      protocol::logAndPrint("Game %ld not solved: its mate search reached the time limit of %ld ms.\n",
                            static_cast<long>(number), static_cast<long>(run.context.limitMs));
      return;
    }
    // Every append was kept only while the list had room.
    if (job.mateList.listCount == MAX_MOVES) {
      skipGame(number, "its mate list filled up, so its count cannot be judged");
      return;
    }
    run.solvedCount += solved;
    return;
  }
  job.type = JOB_TEST_SEARCH;
  job.mateDepth = 0;
  if (protocol::programOptions.evaluateOnly) {
    evaluateTestPosition(job);
    return;
  }
  if (checkBestMoveSolution(job))
    run.solvedCount++;
  else
    listUnsolved(number);
  run.nodeTotal += job.nodeTotal;
}

}  // namespace

int runTestSuite(const char* fileName) {
  if (int opened = openPgnFile(run.file, fileName); opened != 0) return opened;
  protocol::newString(run.unsolved);
  run.solvedCount = 0;
  run.nodeTotal = 0;
  protocol::logAndPrint("\nProcessing file '%s' [%ld game(s)]\n", fileName, static_cast<long>(run.file.gameCount));

  for (uint64_t i = 1; i <= run.file.gameCount; ++i) {
    PgnGame* game = readGame(run.file, i);
    if (game == nullptr) {
      skipGame(i, "it could not be read");
      continue;
    }
    runTestGame(i, *game);
    freeGame(game);
  }

  char nodes[protocol::THOUSANDS_TEXT_SIZE];
  protocol::formatThousands(run.nodeTotal, nodes);
  protocol::logAndPrint("\nTestsuite '%s': %d/%d solved, %s nodes\n", fileName, run.solvedCount,
                        static_cast<int>(run.file.gameCount), nodes);
  protocol::logAndPrint("Not solved: %s\n", run.unsolved.text);
  std::free(run.unsolved.text);
  closePgnFile(run.file);
  return 0;
}

void runSearchAndWait(SearchJob& job) {
  search::startSearchThreads(job);
  search::waitForSearchThreads();
}

int checkBestMoveSolution(SearchJob& job) {
  runSearchAndWait(job);
  return board::isMoveInList(job.solutionList, job.result);
}

int checkMateSolutions(SearchJob& job) {
  runSearchAndWait(job);
  if (mateSearchRanOutOfTime()) return 0;
  if (job.mateList.listCount != job.solutionList.listCount) return 0;
  for (int i = 0; i < job.solutionList.listCount; ++i)
    if (!board::isMoveInList(job.mateList, job.solutionList.moveList[i])) return 0;
  return 1;
}

int evaluateTestPosition(SearchJob& job) {
  if (evaluationPawnCache == nullptr) {
    evaluationPawnCache = static_cast<PawnHashEntry*>(std::calloc(PAWN_CACHE_SIZE, sizeof(PawnHashEntry)));
    evaluationShelterCache = static_cast<ShelterHashEntry*>(std::calloc(SHELTER_CACHE_SIZE, sizeof(ShelterHashEntry)));
    if (evaluationPawnCache == nullptr || evaluationShelterCache == nullptr) protocol::exitOutOfMemory();
  }
  SearchContext& context = *job.context;
  search::initSearchContext(context);
  EvalInfo info{};
  return evaluation::evaluatePosition(context.rootPosition, info, evaluationPawnCache, evaluationShelterCache);
}

}  // namespace varnholt::games
