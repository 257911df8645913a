// Drives the engine program as a GUI does: a child process in a fresh temporary
// directory, commands on its standard input, answers read line by line from its
// standard output with generous timeouts (the sanitizer builds are slow).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace varnholt::testing {

constexpr int ANSWER_TIMEOUT_MS = 60000;
// The longest wait in one poll: each empty poll shows that no line had been written when
// it began, which bounds the sending time of the next line from below.
constexpr int QUIET_SLICE_MS = 1;

using Clock = std::chrono::steady_clock;

// When a line was sent, as the reader saw it: after notBefore (the pipe was empty then)
// and before receivedBy.
struct LineTiming {
  Clock::time_point notBefore;
  Clock::time_point receivedBy;
};

class EngineProcess {
 public:
  // prepare runs in the new directory before the engine starts (to plant files).
  explicit EngineProcess(const std::function<void(const std::string&)>& prepare = nullptr) {
    signal(SIGPIPE, SIG_IGN);
    char pattern[] = "/tmp/varnholt-uci-XXXXXX";
    directory_ = mkdtemp(pattern);
    if (prepare) prepare(directory_);
    int toEngine[2];
    int fromEngine[2];
    if (pipe(toEngine) != 0 || pipe(fromEngine) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(toEngine[0], 0);
      dup2(fromEngine[1], 1);
      int err = open((directory_ + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err >= 0) dup2(err, 2);
      close(toEngine[1]);
      close(fromEngine[0]);
      if (chdir(directory_.c_str()) != 0) _exit(127);
      execl(VARNHOLT_ENGINE_PATH, VARNHOLT_ENGINE_PATH, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(toEngine[0]);
    close(fromEngine[1]);
    input_ = toEngine[1];
    output_ = fromEngine[0];
  }

  ~EngineProcess() {
    if (input_ >= 0) close(input_);
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
    std::error_code ignored;
    std::filesystem::permissions(directory_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(directory_, ignored);
  }

  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  bool started() const { return pid_ > 0 && input_ >= 0; }
  const std::string& directory() const { return directory_; }

  void send(const std::string& line) { sendRaw(line + "\n"); }
  void sendRaw(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(input_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  void closeInput() {
    close(input_);
    input_ = -1;
  }

  // The first line since the last match that satisfies the test; none at the timeout
  // or when the engine closed its output.
  std::optional<std::string> waitFor(const std::function<bool(const std::string&)>& test,
                                     int timeoutMs = ANSWER_TIMEOUT_MS) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      for (; cursor_ < lines_.size(); cursor_++) {
        if (test(lines_[cursor_])) return lines_[cursor_++];
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) return std::nullopt;
    }
  }
  std::optional<std::string> waitForPrefix(const std::string& prefix, int timeoutMs = ANSWER_TIMEOUT_MS) {
    return waitFor([&](const std::string& line) { return line.rfind(prefix, 0) == 0; }, timeoutMs);
  }
  // Reads whatever arrives during ms.
  void collect(int ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) return;
    }
  }
  // Syncs with "isready"; true when "readyok" came.
  bool isReady(int timeoutMs = ANSWER_TIMEOUT_MS) {
    send("isready");
    return waitFor([](const std::string& line) { return line == "readyok"; }, timeoutMs).has_value();
  }

  const std::vector<std::string>& lines() const { return lines_; }
  const std::vector<LineTiming>& lineTimings() const { return timings_; }
  int countLinesWithPrefix(const std::string& prefix) const {
    int count = 0;
    for (const std::string& line : lines_) count += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
  }

  // The exit status, or -1 when the process did not end in time or died of a signal.
  int waitForExit(int timeoutMs = ANSWER_TIMEOUT_MS) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  std::string readFile(const std::string& name) const {
    std::ifstream file(directory_ + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  std::string stderrText() const { return readFile("stderr.txt"); }

 private:
  // Appends the complete lines that arrive within ms; false at the end of output.
  bool readSome(int ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    pollfd request{output_, POLLIN, 0};
    for (;;) {
      auto polled = Clock::now();
      int ready = poll(&request, 1, std::min(ms, QUIET_SLICE_MS));
      if (ready < 0) return false;
      if (ready > 0) break;
      quietSince_ = polled;
      if (Clock::now() >= deadline) return true;
    }
    char buffer[65536];
    auto reading = Clock::now();
    ssize_t n = read(output_, buffer, sizeof buffer);
    auto received = Clock::now();
    if (n <= 0) return false;
    for (ssize_t i = 0; i < n; i++) {
      if (!lineStarted_) partialNotBefore_ = quietSince_;
      lineStarted_ = true;
      if (buffer[i] == '\n') {
        lines_.push_back(partial_);
        timings_.push_back({partialNotBefore_, received});
        partial_.clear();
        lineStarted_ = false;
      } else {
        partial_ += buffer[i];
      }
    }
    // A read that left nothing behind saw everything written before it began.
    if (static_cast<size_t>(n) < sizeof buffer) quietSince_ = reading;
    return true;
  }

  std::string directory_;
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  bool exited_ = false;
  std::vector<std::string> lines_;
  std::vector<LineTiming> timings_;
  std::string partial_;
  bool lineStarted_ = false;
  Clock::time_point partialNotBefore_;
  Clock::time_point quietSince_ = Clock::now();
  size_t cursor_ = 0;
};

}  // namespace varnholt::testing
