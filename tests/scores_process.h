// The real zindle-scores binary and shell command lines as child processes of
// a test or benchmark, the README's backup line made runnable on private
// paths, and databases filled and examined directly with SQLite. Everything
// here acts only on its own children and on the paths it is given.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "sqlite_store.h"

namespace testsupport {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// zindle-scores on any free loopback port over `db`, its output in `log`,
// trusting the proxies `trusted`. It ends with the thread that started it, so
// a test or bench stopped by hand takes its server with it.
class ScoresProcess {
public:
    // Waits (boundedly) for the line that names the port it listens on.
    bool Start(const std::string& binary, const std::string& db, const std::string& log,
               const std::vector<std::string>& trusted = {}) {
        std::vector<std::string> args{binary, "--port", "0", "--db", db, "--bind", "127.0.0.1"};
        for (const std::string& t : trusted) args.insert(args.end(), {"--trusted-proxy", t});
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0) _exit(126);
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            // Nothing of the caller's: a client socket held open here would
            // outlive the caller's own close.
            closefrom(3);
            execv(argv[0], argv.data());
            _exit(127);
        }
        const std::regex listening("listening on 127\\.0\\.0\\.1:([0-9]+),");
        for (int i = 0; i < 1500; ++i) {
            const std::string text = ReadFile(log);
            std::smatch m;
            if (std::regex_search(text, m, listening)) {
                port_ = std::stoi(m[1].str());
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Sends `sig` and waits for the end; the exit status as waitpid tells it.
    int End(int sig) {
        if (pid_ <= 0) return -1;
        kill(pid_, sig);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }
    ~ScoresProcess() { End(SIGKILL); }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int port_ = -1;
};

// A command line run by /bin/sh in a process group of its own, as a terminal
// or a service manager runs it, so that a kill reaches every program of the
// line at once. The group is signalled only while its leader is unreaped,
// so its number can never be another's.
class ShellLine {
public:
    // Starts `line` with its output in `log`, in the folder `dir` (any core
    // file goes nowhere: its limit is 0). `fileSizeLimit` > 0 caps the size
    // of every file the line writes: past it a write kills the writer
    // (SIGXFSZ), or, with `ignoreFileSizeSignal`, fails as on a full disk.
    bool Start(const std::string& line, const std::string& dir, const std::string& log, rlim_t fileSizeLimit = 0,
               bool ignoreFileSizeSignal = false) {
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            setpgid(0, 0);
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            if (fileSizeLimit > 0) {
                const rlimit size{fileSizeLimit, fileSizeLimit};
                setrlimit(RLIMIT_FSIZE, &size);
            }
            if (ignoreFileSizeSignal) signal(SIGXFSZ, SIG_IGN);
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (out < 0 || chdir(dir.c_str()) != 0) _exit(126);
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        setpgid(pid_, pid_);  // also here, so a kill right after the fork finds the group
        return true;
    }
    // Waits up to `limitMs` for the line to end: true with its wait status,
    // or false when the limit came first and the whole group was killed.
    bool Wait(int limitMs, int& status) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (pid_ > 0) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            if (std::chrono::steady_clock::now() >= end) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        Kill();
        return false;
    }
    // SIGKILL to every program of the line; returns once they have all
    // ended (their locks let go, their files closed), then reaps the leader.
    void Kill() {
        if (pid_ <= 0) return;
        kill(-pid_, SIGKILL);
        for (int i = 0; i < 2500 && GroupAlive(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    ~ShellLine() { Kill(); }

private:
    // Whether a process of the group has yet to die (a zombie has died).
    bool GroupAlive() const {
        DIR* proc = opendir("/proc");
        if (proc == nullptr) return false;
        bool alive = false;
        while (dirent* entry = readdir(proc)) {
            if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;  // not a process
            // A process may end while it is read: then its line is short or empty.
            char stat[1024] = {};
            std::FILE* f = std::fopen((std::string("/proc/") + entry->d_name + "/stat").c_str(), "r");
            if (f == nullptr) continue;
            const bool read = std::fgets(stat, sizeof stat, f) != nullptr;
            std::fclose(f);
            const char* after = read ? std::strrchr(stat, ')') : nullptr;  // the name before it may hold anything
            char state = 0;
            long parent = 0, group = 0;
            if (after != nullptr && std::sscanf(after + 1, " %c %ld %ld", &state, &parent, &group) == 3 &&
                group == pid_ && state != 'Z' && state != 'X') {
                alive = true;
                break;
            }
        }
        closedir(proc);
        return alive;
    }

    pid_t pid_ = -1;
};

// Where the README's backup line reads and writes on a real host.
constexpr const char* kReadmeDatabase = "/var/lib/zindle-scores/zindle-scores.db";
constexpr const char* kReadmeBackup = "/var/backups/zindle-scores.db";

// The README's backup command: the one indented (code) line that names both
// paths above, with them replaced by `db` and `backup` and nothing else
// changed. "" with `error` set when there is not exactly one such line.
inline std::string ReadmeBackupLine(const std::string& readme, const std::string& db, const std::string& backup,
                                    std::string& error) {
    std::ifstream in(readme);
    std::vector<std::string> found;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("    ", 0) == 0 && line.find(kReadmeDatabase) != std::string::npos &&
            line.find(kReadmeBackup) != std::string::npos)
            found.push_back(line.substr(4));
    }
    if (found.size() != 1) {
        error = std::to_string(found.size()) + " backup lines in " + readme;
        return std::string();
    }
    std::string line = found[0];
    for (const auto& swap : {std::make_pair(std::string(kReadmeDatabase), db),
                             std::make_pair(std::string(kReadmeBackup), backup)}) {
        for (size_t at = line.find(swap.first); at != std::string::npos;
             at = line.find(swap.first, at + swap.second.size()))
            line.replace(at, swap.first.size(), swap.second);
    }
    return line;
}

// A user ID as the server takes one: `lead` and n in five letters (n under
// 26^5).
inline std::string LetterId(char lead, long n) {
    std::string id(1, lead);
    for (int i = 0; i < 5; ++i, n /= 26) id += static_cast<char>('A' + n % 26);
    return id;
}

// Makes a new database at `path` in the server's own schema (the store makes
// it) and puts `count` players in it in one transaction, each with a score
// on the first board and every third on the second as well. Their IDs are
// LetterId('F', 1 to count) and twelve letters more, as long as the game's
// longest. "" or the error.
inline std::string FillPlayers(const std::string& path, long count) {
    {
        zscores::SqliteStore store;
        std::string error;
        if (!store.Open(path, error)) return error;
    }
    const std::string filledId =
        "'F' || char(65 + n % 26, 65 + n / 26 % 26, 65 + n / 676 % 26, 65 + n / 17576 % 26, 65 + n / 456976 % 26)"
        " || 'ZINDLEFLAPSX'";
    sqlite3* db = nullptr;
    std::string error;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "cannot open";
    } else {
        const std::string sql =
            "BEGIN;"
            "WITH RECURSIVE c(n) AS (VALUES(1) UNION ALL SELECT n + 1 FROM c WHERE n < " + std::to_string(count) + ")"
            " INSERT INTO players SELECT 559, " + filledId + ", printf('Filled%06d', n % 1000000),"
            " 1700000000 + n, 1700000000 + n FROM c;"
            "WITH RECURSIVE c(n) AS (VALUES(1) UNION ALL SELECT n + 1 FROM c WHERE n < " + std::to_string(count) + ")"
            " INSERT INTO scores SELECT 559, " + filledId + ", b.board, (n * 7919 + b.board) % 500000 + 1,"
            " (n * 31) % 500000 + 1, 2 * n + b.board, 1700000000 + n, 1700000000 + n"
            " FROM c JOIN (SELECT 1 AS board UNION ALL SELECT 2) b ON b.board = 1 OR n % 3 = 0;"
            "COMMIT;";
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
            error = message ? message : "cannot fill";
        sqlite3_free(message);
    }
    sqlite3_close(db);
    return error;
}

// What a backup holds, read as an operator would check it with the sqlite3
// shell (which rolls back what a killed writer left half-done).
struct CopyCheck {
    std::string integrity;  // PRAGMA integrity_check's first line ("ok"), or why it could not run
    long filled = -1;       // players put in by FillPlayers
    size_t missing = 0;     // of the `ids` asked about, those without their player and score
};

inline CopyCheck CheckCopy(const std::string& path, const std::vector<std::string>& ids) {
    CopyCheck c;
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) != SQLITE_OK) {
        c.integrity = db ? sqlite3_errmsg(db) : "cannot open";
    } else if (sqlite3_step(stmt) == SQLITE_ROW) {
        c.integrity = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    } else {
        c.integrity = sqlite3_errmsg(db);
    }
    sqlite3_finalize(stmt);
    stmt = nullptr;
    const char* filled = "SELECT count(*) FROM players WHERE user_id GLOB 'F*ZINDLEFLAPSX'";
    if (c.integrity == "ok" && sqlite3_prepare_v2(db, filled, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        c.filled = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    stmt = nullptr;
    c.missing = ids.size();
    if (c.integrity == "ok" &&
        sqlite3_prepare_v2(db,
                           "SELECT count(*) FROM players p JOIN scores s ON s.game = p.game AND s.user_id = p.user_id"
                           " WHERE p.game = 559 AND p.user_id = ?1",
                           -1, &stmt, nullptr) == SQLITE_OK) {
        c.missing = 0;
        for (const std::string& id : ids) {
            sqlite3_bind_text(stmt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(stmt) != SQLITE_ROW || sqlite3_column_int(stmt, 0) == 0) ++c.missing;
            sqlite3_reset(stmt);
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return c;
}

}  // namespace testsupport
