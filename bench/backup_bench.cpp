// backup_bench: the README's backup line against the real zindle-scores over a
// large database (600,000 players by default, put in directly in the server's
// schema) while the server takes one score every 50 ms: how long the line
// takes, what its copy holds, what a kill 0.3 s in leaves at the backup's
// name; and the same for SQLite's .backup, the line the README gave before.
// Prints figures; it is run by hand, never as a test.
//
// Usage: backup_bench [players]   (default 600000)

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "payload_escape.h"
#include "score_bench_clients.h"
#include "score_keyword.h"
#include "scores_process.h"
#include "scramble_text.h"
#include "scratch_dir.h"

using scorebench::Clock;

namespace {

constexpr int kScoreEveryMs = 50;     // the load: one new player's score this often
constexpr int kKillAfterMs = 300;     // when the killed runs are killed
constexpr int kOldLineLimitS = 30;    // how long the old line is given
constexpr int kAnswerLimitMs = 5000;  // the game gives up on an answer after this

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Megabytes(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size / 1e6 : -1;
}

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string GameRequest(const std::string& payload) {
    signed char table[zcommon::kScrambleTableSize] = {};
    zcommon::BuildScrambleTable(zcommon::kScrambleKeyword, zcommon::kScrambleKeywordLength, 559, table);
    return "GET /Scores.php?Game=0559&Score=" + zcommon::EscapePayload(zcommon::ScrambleText(payload, table)) +
           " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
}

// One new player's score every kScoreEveryMs, each from an address of its
// own so the rate limit never answers; the players answered 200, in order.
class Load {
public:
    explicit Load(int port)
        : thread_([this, port] {
              const Clock::time_point start = Clock::now();
              for (int i = 0; !stop_; ++i) {
                  std::this_thread::sleep_until(start + std::chrono::milliseconds(kScoreEveryMs * i));
                  const std::string id = testsupport::LetterId('L', i);
                  char payload[128];
                  std::snprintf(payload, sizeof payload, "%s{Loaded%06d{0559{0001{0000{%d{1{0{0{0{0{KUVO{",
                                id.c_str(), i, 1000 + i);
                  std::string got;
                  scorebench::Exchange(scorebench::LoopbackAddress(5, i % 4000), port, GameRequest(payload), "", 0,
                                       Clock::now() + std::chrono::milliseconds(kAnswerLimitMs), got);
                  if (got.rfind("HTTP/1.1 200", 0) != 0) continue;
                  std::lock_guard<std::mutex> lock(mutex_);
                  answered_.push_back(id);
              }
          }) {}
    ~Load() {
        stop_ = true;
        thread_.join();
    }
    std::vector<std::string> Answered() {
        std::lock_guard<std::mutex> lock(mutex_);
        return answered_;
    }

private:
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> answered_;
    std::thread thread_;
};

// Runs `line`; killed after `limitMs`. True when it ended by itself, with its
// exit status and how long it took.
bool RunLine(const std::string& line, const std::string& dir, int limitMs, int& exitStatus, double& seconds) {
    testsupport::ShellLine run;
    const Clock::time_point start = Clock::now();
    int status = 0;
    const bool ended = run.Start(line, dir, dir + "/line.log") && run.Wait(limitMs, status);
    seconds = Seconds(Clock::now() - start);
    exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ended;
}

// What a copy holds, opened as an operator would open it (so a half-done
// write is rolled back first).
void PrintCopy(const std::string& path, const std::vector<std::string>& answered, long filled) {
    const double size = Megabytes(path);
    const Clock::time_point start = Clock::now();
    const testsupport::CopyCheck c = testsupport::CheckCopy(path, answered);
    const double took = Seconds(Clock::now() - start);
    std::printf("  copy %.1f MB: integrity_check %s (%.1f s), ", size, c.integrity.c_str(), took);
    if (c.filled < 0) std::printf("no players at all (%.1f MB once opened)\n", Megabytes(path));
    else std::printf("%ld of %ld filled players, %zu of %zu answered before the start missing\n", c.filled, filled,
                     c.missing, answered.size());
}

}  // namespace

int main(int argc, char** argv) {
    const long players = argc > 1 ? std::atol(argv[1]) : 600000;
    const std::string dir = testsupport::MakeTempDir("zindle-backup-bench");
    if (dir.empty() || mkdir((dir + "/lib").c_str(), 0755) != 0 || mkdir((dir + "/backups").c_str(), 0755) != 0) {
        std::fprintf(stderr, "backup_bench: cannot make a scratch folder\n");
        return 1;
    }
    const std::string db = dir + "/lib/zindle-scores.db", backup = dir + "/backups/zindle-scores.db";
    const std::string old = dir + "/backups/old.db";
    std::string error;
    const std::string line = testsupport::ReadmeBackupLine(ZINDLE_README, db, backup, error);
    const std::string oldLine = "sqlite3 " + db + " \".backup '" + old + "'\"";
    Clock::time_point start = Clock::now();
    if (line.empty() || !(error = testsupport::FillPlayers(db, players)).empty()) {
        std::fprintf(stderr, "backup_bench: %s\n", error.c_str());
        testsupport::RemoveTree(dir);
        return 1;
    }
    std::printf("%ld players, %.1f MB, put in in %.1f s\n", players, Megabytes(db), Seconds(Clock::now() - start));

    int status = 0;
    double seconds = 0;
    bool ended = RunLine(line, dir, 3600 * 1000, status, seconds);
    std::printf("README line with no server: %s in %.2f s (exit %d)\n", ended ? "finished" : "not finished", seconds,
                status);
    std::remove(backup.c_str());
    ended = RunLine(oldLine, dir, kOldLineLimitS * 1000, status, seconds);
    std::printf("old .backup line with no server: %s in %.2f s (exit %d)\n", ended ? "finished" : "not finished",
                seconds, status);
    std::remove(old.c_str());

    testsupport::ScoresProcess server;
    if (!server.Start(ZINDLE_SCORES_BINARY, db, dir + "/server.log")) {
        std::fprintf(stderr, "backup_bench: the server did not start\n%s",
                     testsupport::ReadFile(dir + "/server.log").c_str());
        testsupport::RemoveTree(dir);
        return 1;
    }
    {
        Load load(server.port());
        std::printf("with the server taking one score every %d ms:\n", kScoreEveryMs);
        std::this_thread::sleep_for(std::chrono::seconds(1));

        ended = RunLine(line, dir, kKillAfterMs, status, seconds);
        std::printf("README line killed %d ms in: %s; at the backup's name: %s\n", kKillAfterMs,
                    ended ? "it had already finished" : "it was still running", Exists(backup) ? "a file" : "nothing");

        std::vector<std::string> answered = load.Answered();
        size_t before = answered.size();
        ended = RunLine(line, dir, 3600 * 1000, status, seconds);
        std::printf("README line: %s in %.2f s (exit %d), %zu scores answered meanwhile\n",
                    ended ? "finished" : "not finished", seconds, status, load.Answered().size() - before);
        PrintCopy(backup, answered, players);

        struct stat was, is;
        stat(backup.c_str(), &was);
        ended = RunLine(line, dir, kKillAfterMs, status, seconds);
        const bool same = stat(backup.c_str(), &is) == 0 && is.st_ino == was.st_ino && is.st_size == was.st_size &&
                          is.st_mtim.tv_sec == was.st_mtim.tv_sec && is.st_mtim.tv_nsec == was.st_mtim.tv_nsec;
        std::printf("README line killed %d ms in again: %s; the last backup %s\n", kKillAfterMs,
                    ended ? "it had already finished" : "it was still running", same ? "unchanged" : "changed");

        answered = load.Answered();
        before = answered.size();
        ended = RunLine(oldLine, dir, kOldLineLimitS * 1000, status, seconds);
        std::printf("old .backup line: %s in %.2f s, %zu scores answered meanwhile\n",
                    ended ? "finished" : "killed, not finished", seconds, load.Answered().size() - before);
        if (Exists(old)) PrintCopy(old, answered, players);
    }
    server.End(SIGTERM);
    testsupport::RemoveTree(dir);
    return 0;
}
