// The real zindle-scores killed with SIGKILL in the middle of a burst of
// writes, then started again on the same file: every request that was
// answered 200 is in the database, and SQLite finds the file intact.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scores_process.h"
#include "server_test_support.h"

namespace {

// Kills the running zindle-scores with SIGKILL while kSenders threads keep sending new players'
// scores, then starts it again on the same file and checks with SQLite that the file is intact and
// holds every score answered 200. Senders record a request number only after a whole answer, under
// a mutex. The main thread waits for kAnsweredBeforeKill of them, kills the server, then sets
// `killed` and joins the senders. Each number n gives both the user ID and the best score 1000 +
// n, so the final query can check each one.
constexpr int kSenders = 8;
constexpr int kAnsweredBeforeKill = 300;  // answers seen before the kill comes
constexpr int kPerAddress = 10;           // requests from one address, well inside its rate burst

using testsupport::ReadFile;

// Four base-26 letters of n, lowest first, after "K": n = 27 gives "KBBAA". The IDs are distinct
// below 26^4, far above the largest n, which is under 2000 * kSenders.
std::string UserId(int n) {
    std::string id = "K";
    for (int i = 0; i < 4; ++i) {
        id += static_cast<char>('A' + n % 26);
        n /= 26;
    }
    return id;
}

class ServerCrash : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::MakeTempDir("zindle-scores-crash");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override { testsupport::RemoveTree(dir_); }
    std::string dir_;
};

TEST_F(ServerCrash, EveryAnsweredScoreSurvivesAKill) {
    const std::string db = dir_ + "/scores.db", log = dir_ + "/server.log", log2 = dir_ + "/again.log";
    testsupport::ScoresProcess server;
    ASSERT_TRUE(server.Start(ZINDLE_SCORES_BINARY, db, log)) << ReadFile(log);

    std::mutex mutex;
    std::vector<int> answered;  // request numbers answered 200
    std::atomic<bool> killed{false};
    std::vector<std::thread> senders;
    for (int t = 0; t < kSenders; ++t) {
        senders.emplace_back([&, t] {
            for (int i = 0; i < 2000 && !killed; ++i) {
                // Interleaves the threads' numbers so they never collide: thread 3's fifth request
                // (i = 4) is 35.
                const int n = i * kSenders + t;
                char payload[128];
                std::snprintf(payload, sizeof payload, "%s{Player%04d  {0559{0001{0000{%d{1{0{0{0{0{KUVO{",
                              UserId(n).c_str(), n % 10000, 1000 + n);
                // Each thread has its own third octet, and the last octet moves on every
                // kPerAddress requests, so no address runs out of its rate allowance.
                const std::string from =
                    "127.0." + std::to_string(100 + t) + "." + std::to_string(1 + (i / kPerAddress) % 250);
                const servertest::HttpReply r = servertest::Get(server.port(), servertest::TargetOf(payload), from);
                // Only a reply carrying the end tag counts, so a reply cut short by the kill is
                // not taken as stored.
                if (r.status != 200 || r.body.find("[-\r\nEnd-]") == std::string::npos) continue;
                std::lock_guard<std::mutex> lock(mutex);
                answered.push_back(n);
            }
        });
    }
    // Waits at most about 30 s; the assertion after the kill reports a shortfall.
    for (int i = 0; i < 3000; ++i) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (answered.size() >= static_cast<size_t>(kAnsweredBeforeKill)) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The kill comes before `killed` is set, so writes are still in flight when the server dies.
    const int status = server.End(SIGKILL);
    killed = true;
    for (std::thread& t : senders) t.join();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_GE(answered.size(), static_cast<size_t>(kAnsweredBeforeKill)) << ReadFile(log);

    // Started again on the same file, it opens it and goes on serving.
    testsupport::ScoresProcess again;
    ASSERT_TRUE(again.Start(ZINDLE_SCORES_BINARY, db, log2)) << ReadFile(log2);
    servertest::GameSide g;
    g.best[0] = 5;
    // A stored score after the restart shows that the reopened file is still writable.
    EXPECT_EQ(servertest::Get(again.port(), servertest::TargetOf(servertest::GamePayload(g))).status, 200);
    const int stopped = again.End(SIGTERM);
    EXPECT_TRUE(WIFEXITED(stopped) && WEXITSTATUS(stopped) == 0) << ReadFile(log2);

    sqlite3* check = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.c_str(), &check, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(check, "PRAGMA integrity_check", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "ok");
    sqlite3_finalize(stmt);
    ASSERT_EQ(sqlite3_prepare_v2(check, "SELECT best FROM scores WHERE game = 559 AND user_id = ?1 AND board = 1", -1,
                                 &stmt, nullptr),
              SQLITE_OK);
    int missing = 0;
    for (int n : answered) {
        // SQLITE_TRANSIENT makes SQLite copy the text, because UserId's temporary string is gone
        // once the call returns.
        sqlite3_bind_text(stmt, 1, UserId(n).c_str(), -1, SQLITE_TRANSIENT);
        // A player counts as missing when its row is absent or its best differs from the one sent.
        if (sqlite3_step(stmt) != SQLITE_ROW || sqlite3_column_int(stmt, 0) != 1000 + n) ++missing;
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(check);
    EXPECT_EQ(missing, 0) << "of " << answered.size() << " answered";
}

}  // namespace
