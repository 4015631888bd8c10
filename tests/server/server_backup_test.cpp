// The README's backup line, run by /bin/sh exactly as written but for its two
// paths, against the real zindle-scores while clients keep sending scores:
// it ends, its copy is whole and holds every answered player, and a run
// stopped part-way never leaves anything but the last backup at its name.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "scores_process.h"
#include "server_test_support.h"

namespace {

using testsupport::ReadFile;

constexpr long kFilledPlayers = 3000;  // in the database before the server starts
constexpr int kSenders = 4;            // clients sending new players' scores (IDs S..., T..., U..., V...)
constexpr int kPerAddress = 10;        // requests from one address, well inside its rate burst
constexpr int kAnsweredFirst = 100;    // answers seen before any backup starts
constexpr int kLineLimitMs = 60000;    // far past what one run costs (well under a second): a hang only

// Clients each sending one new player's score after another, on connections
// of their own, until the end of the test; the players answered 200 in order.
class Load {
public:
    explicit Load(int port) {
        for (int t = 0; t < kSenders; ++t) {
            threads_.emplace_back([this, port, t] {
                for (int i = 0; !stop_; ++i) {
                    const std::string id = testsupport::LetterId(static_cast<char>('S' + t), i);
                    char payload[128];
                    std::snprintf(payload, sizeof payload, "%s{Sender%06d{0559{0001{0000{%d{1{0{0{0{0{KUVO{",
                                  id.c_str(), i, 1000 + i);
                    const std::string from =
                        "127.0." + std::to_string(100 + t) + "." + std::to_string(1 + (i / kPerAddress) % 250);
                    const servertest::HttpReply r = servertest::Get(port, servertest::TargetOf(payload), from);
                    if (r.status != 200) continue;
                    std::lock_guard<std::mutex> lock(mutex_);
                    answered_.push_back(id);
                }
            });
        }
    }
    ~Load() {
        stop_ = true;
        for (std::thread& t : threads_) t.join();
    }
    std::vector<std::string> Answered() {
        std::lock_guard<std::mutex> lock(mutex_);
        return answered_;
    }
    // Waits (boundedly) until `count` more players than now are answered.
    bool WaitForMore(size_t count) {
        const size_t want = Answered().size() + count;
        for (int i = 0; i < 2000 && Answered().size() < want; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Answered().size() >= want;
    }

private:
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> answered_;
    std::vector<std::thread> threads_;
};

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

class ServerBackup : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::MakeTempDir("zindle-scores-backup");
        ASSERT_FALSE(dir_.empty());
        // The paths go into a shell line as they are: nothing to quote.
        ASSERT_TRUE(std::regex_match(dir_, std::regex("[A-Za-z0-9/._-]+"))) << dir_;
        ASSERT_EQ(mkdir((dir_ + "/lib").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((dir_ + "/backups").c_str(), 0755), 0);
        db_ = dir_ + "/lib/zindle-scores.db";
        backup_ = dir_ + "/backups/zindle-scores.db";
    }
    void TearDown() override { testsupport::RemoveTree(dir_); }

    // Runs the line to its end (or the hang limit); its wait status, or -1.
    int Run(const std::string& line, rlim_t fileSizeLimit = 0, bool ignoreFileSizeSignal = false) {
        testsupport::ShellLine run;
        if (!run.Start(line, dir_, dir_ + "/line.log", fileSizeLimit, ignoreFileSizeSignal)) return -1;
        int status = 0;
        return run.Wait(kLineLimitMs, status) ? status : -1;
    }

    std::string dir_, db_, backup_;
};

TEST_F(ServerBackup, ReadmeLineBacksUpABusyServerWholeOrNotAtAll) {
    ASSERT_EQ(testsupport::FillPlayers(db_, kFilledPlayers), "");
    std::string error;
    const std::string line = testsupport::ReadmeBackupLine(ZINDLE_README, db_, backup_, error);
    ASSERT_FALSE(line.empty()) << error;

    testsupport::ScoresProcess server;
    ASSERT_TRUE(server.Start(ZINDLE_SCORES_BINARY, db_, dir_ + "/server.log")) << ReadFile(dir_ + "/server.log");
    Load load(server.port());
    ASSERT_TRUE(load.WaitForMore(kAnsweredFirst)) << ReadFile(dir_ + "/server.log");

    // Stopped part-way: the file-size limit, at half the database, ends
    // whatever is writing the copy in the middle of it, by SIGXFSZ (as a
    // kill would) or by a failed write (as a full disk would).
    struct stat st;
    ASSERT_EQ(stat(db_.c_str(), &st), 0);
    const rlim_t half = static_cast<rlim_t>(st.st_size / 2);
    ASSERT_GT(half, 65536u);  // room for what else the line writes (SQLite's 32 KB shared-memory file)
    const struct {
        const char* how;
        bool ignoreSignal;
    } stops[] = {{"killed", false}, {"out of room", true}};

    // With no backup yet, nothing may be left at the backup's name.
    for (const auto& stop : stops) {
        EXPECT_NE(Run(line, half, stop.ignoreSignal), 0) << stop.how << ": " << ReadFile(dir_ + "/line.log");
        EXPECT_FALSE(Exists(backup_)) << stop.how << ", a file is left at the backup's name";
    }

    // A whole run, with leftovers of the stopped ones beside it.
    const std::vector<std::string> answered = load.Answered();
    const int status = Run(line);
    ASSERT_NE(status, -1) << "the backup line did not end within " << kLineLimitMs << " ms";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ": " << ReadFile(dir_ + "/line.log");
    const testsupport::CopyCheck copy = testsupport::CheckCopy(backup_, answered);
    EXPECT_EQ(copy.integrity, "ok");
    EXPECT_EQ(copy.filled, kFilledPlayers);
    EXPECT_EQ(copy.missing, 0u) << "of " << answered.size() << " players answered before the backup";
    ASSERT_TRUE(load.WaitForMore(kSenders)) << "the server stopped taking scores";

    // Stopped part-way again: the backup before stays as it was.
    const std::string before = ReadFile(backup_);
    for (const auto& stop : stops) {
        EXPECT_NE(Run(line, half, stop.ignoreSignal), 0) << stop.how << ": " << ReadFile(dir_ + "/line.log");
        EXPECT_TRUE(ReadFile(backup_) == before) << stop.how << ", the last backup was changed";
    }
}

}  // namespace
