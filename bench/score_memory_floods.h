// The memory floods of the score-server bench: the real zindle-scores run as a
// child process, flooded at once with whole request heads of one shape, directly
// or through nginx, and its resident memory read before, at the peak and after.
// Prints figures; nothing here passes or fails on them.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "nginx_proxy.h"
#include "score_bench_clients.h"
#include "scores_process.h"
#include "scratch_dir.h"

namespace scorebench {

// Memory after the last answer is read this long after it.
constexpr int kSettleSeconds = 10;
// A flood's connections are opened, sent and answered within this, or
// counted as unanswered.
constexpr int kFloodDeadlineSec = 60;

// zindle-scores (`binary`) as a child on a free loopback port, over a fresh
// database in a private folder, trusting `trusted`; stopped with SIGTERM.
class ServerProcess {
public:
    ServerProcess(const std::string& binary, const std::vector<std::string>& trusted) {
        dir_ = testsupport::MakeTempDir("zindle-scores-memory");
        if (dir_.empty()) return;
        if (!process_.Start(binary, dir_ + "/memory.db", dir_ + "/server.log", trusted)) process_.End(SIGTERM);
    }
    ~ServerProcess() {
        process_.End(SIGTERM);
        testsupport::RemoveTree(dir_);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return process_.port() > 0 ? process_.port() : 0; }

    // A figure of /proc/PID/status in MB ("VmRSS", or "VmHWM" for the peak
    // so far); -1 when it cannot be read.
    double StatusMb(const std::string& field) const {
        std::ifstream status("/proc/" + std::to_string(process_.pid()) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.compare(0, field.size() + 1, field + ":") == 0)
                return std::atof(line.c_str() + field.size() + 1) / 1024.0;
        return -1;
    }

private:
    std::string dir_;
    testsupport::ScoresProcess process_;
};

// What a flood got back: each status as many times as it came, how many
// connections got none, and when the last answer came.
struct FloodResult {
    std::map<int, int> statuses;
    int unanswered = 0;
    int notConnected = 0;
    Clock::time_point lastAnswer;
    double seconds = 0;
};

// One connection from each of `sources` to 127.0.0.1:port, all opened before
// any sends, so that the server holds them at once; then `head` on each, and
// every answer read until the server closes.
inline FloodResult Flood(int port, const std::vector<uint32_t>& sources, const std::string& head) {
    struct Connection {
        int fd = -1;
        bool connected = false;
        size_t sent = 0;
        std::string got;
    };
    FloodResult result;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::seconds(kFloodDeadlineSec);
    result.lastAnswer = start;
    std::vector<Connection> all(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        int yes = 1;
        setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &yes, sizeof yes);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(sources[i]);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
            (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
            if (fd >= 0) close(fd);
            continue;
        }
        all[i].fd = fd;
    }
    // Connected first, all of them; then sent and read.
    for (bool sending = false;;) {
        std::vector<pollfd> polls;
        std::vector<size_t> which;
        for (size_t i = 0; i < all.size(); ++i) {
            const Connection& c = all[i];
            if (c.fd < 0 || (!sending && c.connected)) continue;
            short events = sending ? static_cast<short>(POLLIN | (c.sent < head.size() ? POLLOUT : 0)) : POLLOUT;
            polls.push_back(pollfd{c.fd, events, 0});
            which.push_back(i);
        }
        if (polls.empty()) {
            if (sending) break;
            sending = true;
            continue;
        }
        const int left = MillisLeft(deadline);
        if (left == 0) break;
        if (poll(polls.data(), polls.size(), left) <= 0) continue;
        for (size_t k = 0; k < polls.size(); ++k) {
            Connection& c = all[which[k]];
            const short got = polls[k].revents;
            if (got == 0) continue;
            if (!sending) {
                int error = 0;
                socklen_t size = sizeof error;
                if (getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
                    close(c.fd);
                    c.fd = -1;
                } else {
                    c.connected = true;
                }
                continue;
            }
            if (got & POLLOUT) {
                const ssize_t n = send(c.fd, head.data() + c.sent, head.size() - c.sent, MSG_NOSIGNAL);
                if (n > 0) c.sent += static_cast<size_t>(n);
                else if (n < 0 && errno != EAGAIN) c.sent = head.size();  // refused mid-way: read what came
            }
            if (got & (POLLIN | POLLHUP | POLLERR)) {
                char block[16384];
                const ssize_t n = recv(c.fd, block, sizeof block, 0);
                if (n > 0) {
                    if (c.got.empty()) result.lastAnswer = Clock::now();
                    if (c.got.size() < 64) c.got.append(block, static_cast<size_t>(n));
                } else if (n == 0 || errno != EAGAIN) {
                    close(c.fd);
                    c.fd = -1;
                    if (c.got.compare(0, 7, "HTTP/1.") == 0 && c.got.size() > 12)
                        ++result.statuses[std::atoi(c.got.c_str() + 9)];
                    else ++result.unanswered;
                }
            }
        }
    }
    for (Connection& c : all) {
        if (c.fd >= 0) {
            close(c.fd);
            ++result.unanswered;
        } else if (!c.connected) {
            ++result.notConnected;
        }
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

// `total` bytes: `start`, then as many `line`s as fit before `end`, the last
// of them made longer with `pad` to fill what is left.
inline std::string FilledHead(const std::string& start, const std::string& line, char pad, size_t total,
                              const std::string& end = "\r\n") {
    std::string head = start;
    while (head.size() + line.size() + end.size() <= total) head += line;
    const size_t eol = line.find_last_not_of("\r\n") + 1;
    head.insert(head.size() - (line.size() - eol), total - head.size() - end.size(), pad);
    return head + end;
}

// One shape of flood: what each connection sends, and where from.
struct FloodShape {
    std::string what;
    std::string head;
    std::vector<uint32_t> sources;
};

// `count` connections from addresses 127.group.x.y, `perAddress` each.
inline std::vector<uint32_t> Spread(int group, int count, int perAddress) {
    std::vector<uint32_t> sources;
    for (int i = 0; i < count; ++i) sources.push_back(LoopbackAddress(group, i / perAddress));
    return sources;
}

// Floods a fresh server with one shape, through `nginxBinary` when it is not
// empty, and prints its resident memory before, at the peak and
// kSettleSeconds after the last answer.
inline void MeasureFlood(const std::string& server, const std::vector<std::string>& trusted, const FloodShape& shape,
                         const std::string& nginxBinary = std::string()) {
    ServerProcess process(server, trusted);
    if (process.port() == 0) {
        std::printf("  %s: not run: the server did not start\n", shape.what.c_str());
        return;
    }
    std::unique_ptr<testsupport::NginxProxy> nginx;
    int port = process.port();
    if (!nginxBinary.empty()) {
        // Two connections a request (client and server), spread over the
        // workers unevenly.
        const int workers = 4;
        nginx = std::make_unique<testsupport::NginxProxy>(ZINDLE_NGINX_CONF, port, workers, nginxBinary,
                                                          static_cast<int>(shape.sources.size()) * 2);
        if (nginx->port() == 0) {
            std::printf("  %s: not run: %s\n", shape.what.c_str(), nginx->error().c_str());
            return;
        }
        port = nginx->port();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double before = process.StatusMb("VmRSS");
    const FloodResult r = Flood(port, shape.sources, shape.head);
    std::this_thread::sleep_until(r.lastAnswer + std::chrono::seconds(kSettleSeconds));
    const double peak = process.StatusMb("VmHWM");
    const double after = process.StatusMb("VmRSS");
    std::string statuses;
    for (const auto& s : r.statuses) statuses += " " + std::to_string(s.second) + "x" + std::to_string(s.first);
    std::printf("  %s\n    answers:%s, %d unanswered, %d not connected, in %.1f s\n"
                "    server resident memory: before %.1f MB, peak %.1f MB (+%.1f), %d s after the last answer "
                "%.1f MB (%+.1f)\n",
                shape.what.c_str(), statuses.c_str(), r.unanswered, r.notConnected, r.seconds, before, peak,
                peak - before, kSettleSeconds, after, after - before);
    std::fflush(stdout);
}

// Raises this process's open-file limit as far as it may go, for the
// flood's connections (nginx, a child, inherits it).
inline void RaiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

// Every flood: the three shapes directly (the last from a trusted proxy),
// then the client floods through the system's nginx and through one built
// from upstream's source, where each is there.
inline void RunMemoryFloods(const std::string& server) {
    RaiseFileLimit();
    constexpr int kGroup = 5, kNginxGroup = 6;
    const uint32_t proxy = LoopbackAddress(4, 0);
    const std::string proxyText = "127.4.0.1";
    // Each with a Host, so that nginx passes it on.
    const std::string start = "GET /Scores.php HTTP/1.1\r\nHost: localhost\r\n";
    const FloodShape lines{"4,000 connections from 500 addresses, each a whole 8,192-byte head of a:b lines",
                           FilledHead(start, "a:b\r\n", 'b', 8192), Spread(kGroup, 4000, 8)};
    const FloodShape oneLine{"4,000 connections from 500 addresses, each a whole 8,192-byte head in one line",
                             start + "a:" + std::string(8192 - start.size() - 6, 'b') + "\r\n\r\n",
                             Spread(kGroup, 4000, 8)};
    const FloodShape proxied{"1,000 connections of a trusted proxy, each a whole 44,000-byte head of \"a: \" lines",
                             FilledHead(start + "X-Forwarded-For: 192.0.2.1\r\n", "a: \r\n", 'a', 44000),
                             std::vector<uint32_t>(1000, proxy)};
    // The most a trusted proxy's head may cost: all of its bytes, in as few
    // lines as nginx passes on.
    const FloodShape proxiedLong{"1,000 connections of a trusted proxy, each a whole 44,000-byte head in 100 lines",
                                 FilledHead(start + "X-Forwarded-For: 192.0.2.1\r\n",
                                            "a: " + std::string(432, 'b') + "\r\n", 'b', 44000),
                                 std::vector<uint32_t>(1000, proxy)};
    std::printf("memory floods on the real server (%s), one fresh server each, all connections opened before any "
                "sends:\n",
                server.c_str());
    for (const FloodShape* s : {&lines, &oneLine, &proxied, &proxiedLong}) MeasureFlood(server, {proxyText}, *s);

    // Behind nginx a bare header name ("a" LF) goes on as "a: " CRLF, 5/2 as
    // long: nginx's 17,408 bytes of head arrive as about 43 KB.
    FloodShape bare{"1,000 connections from 125 addresses, each a 17,400-byte head of bare \"a\" lines",
                          FilledHead("GET /Scores.php HTTP/1.0\nHost: localhost\n", "a\n", 'a', 17400, "\n"),
                          Spread(kNginxGroup, 1000, 8)};
    FloodShape nginxLines = lines;
    FloodShape nginxOneLine = oneLine;
    nginxLines.sources = nginxOneLine.sources = Spread(kNginxGroup, 4000, 8);
    const std::pair<const char*, std::string> nginxes[] = {{"the system's nginx", testsupport::FindNginx()},
                                                           {"nginx built from upstream's source", ZINDLE_NGINX_UPSTREAM}};
    for (const auto& n : nginxes) {
        if (n.second.empty() || access(n.second.c_str(), X_OK) != 0) {
            std::printf("through %s: not run: not there\n", n.first);
            continue;
        }
        std::printf("through %s (%s), the shipped file:\n", n.first, n.second.c_str());
        for (const FloodShape* s : {&nginxLines, &nginxOneLine, &bare}) MeasureFlood(server, {"127.0.0.1"}, *s, n.second);
    }
}

}  // namespace scorebench
