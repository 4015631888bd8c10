// Clients as the limits count them: an IPv4 address (plain or IPv4-mapped) as
// itself, an IPv6 address by its /64. Checked on the key, and on the real
// zindle-scores bound to `::` in a network namespace of its own, where every
// address of 2001:db8::/32 is local and clients send from any of them.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scores_limits.h"
#include "server_test_support.h"
#include "trusted_proxies.h"

namespace {

TEST(ServerClient, IsTheIpv4AddressOrTheIpv6Slash64) {
    struct Case {
        const char* address;
        const char* client;
    };
    const Case cases[] = {
        {"192.0.2.7", "192.0.2.7"},
        {"::ffff:192.0.2.7", "192.0.2.7"},
        {"::FFFF:C000:207", "192.0.2.7"},
        {"::ffff:127.0.0.1", "127.0.0.1"},  // not the /64 of ::1
        // One /64 however it is spelled, and whatever its lower half.
        {"2001:db8:1:2::5", "2001:db8:1:2::/64"},
        {"2001:0DB8:0001:0002:0000:0000:0000:0005", "2001:db8:1:2::/64"},
        {"2001:db8:1:2::", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
        {"2001:db8:1:2::192.0.2.7", "2001:db8:1:2::/64"},
        // Its neighbours are others.
        {"2001:db8:1:3::5", "2001:db8:1:3::/64"},
        {"2001:db8:1:1:ffff:ffff:ffff:ffff", "2001:db8:1:1::/64"},
        {"2001:db8::1", "2001:db8::/64"},
        {"2001:db8:0:0:1::1", "2001:db8::/64"},
        {"::1", "::/64"},
        // A link-local peer, with the zone the listener gives it, is its own.
        {"fe80::1%2", "fe80::1%2"},
    };
    for (const Case& c : cases) EXPECT_EQ(zscores::ClientKey(c.address), c.client) << c.address;
}

// ---- the real server in a network namespace of its own

constexpr int kRunLimitSec = 300;  // a whole run; the slowest, under the sanitizers, takes seconds
constexpr int kRequests = 60;
constexpr int kFloodClients = 5000;
constexpr int kFloodThreads = 8;
constexpr const char* kProxy = "2001:db8:6:6::1";  // the server's trusted proxy

using Figure = std::function<void(const std::string& name, double value)>;
using Body = std::function<void(int port, const Figure& figure)>;

// What a run found: its figures by name, or why it could not run.
struct NetworkRun {
    std::map<std::string, double> figures;
    std::string skipped;
    std::string failed;
    std::string log;  // the server's output
    double operator[](const std::string& name) const {
        const auto it = figures.find(name);
        return it == figures.end() ? -1.0 : it->second;
    }
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFile(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

// Moves this (single-threaded) process into a network namespace of its own:
// directly as root, else inside a user namespace of its own where it is root.
bool EnterOwnNetwork(std::string& why) {
    if (unshare(CLONE_NEWNET) == 0) return true;
    const std::string direct = std::strerror(errno);
    const std::string uid = std::to_string(getuid()), gid = std::to_string(getgid());
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        why = "no network namespace of its own (" + direct + "; in a user namespace: " + std::strerror(errno) + ")";
        return false;
    }
    if (WriteFile("/proc/self/setgroups", "deny") && WriteFile("/proc/self/uid_map", "0 " + uid + " 1") &&
        WriteFile("/proc/self/gid_map", "0 " + gid + " 1"))
        return true;
    why = "a user namespace whose ids cannot be mapped";
    return false;
}

// The child's side: sets the namespace up, starts zindle-scores on `::` in
// it (trusting kProxy), runs `body` and stops the server. It tells the test
// what it found, a line at a time, on `out`, and never returns.
[[noreturn]] void RunInChild(int out, const std::string& dir, const Body& body) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // ends with the test, whatever happens to it
    const auto say = [out](const std::string& line) {
        const std::string l = line + "\n";
        if (write(out, l.data(), l.size()) < 0) _exit(1);
    };
    std::string why;
    if (!EnterOwnNetwork(why)) {
        say("skip " + why);
        _exit(0);
    }
    const int ip = std::system("ip link set lo up && ip -6 route add local 2001:db8::/32 dev lo");
    if (ip != 0) {
        say(WIFEXITED(ip) && WEXITSTATUS(ip) == 127 ? "skip iproute2's ip is not installed"
                                                     : "fail ip could not set up the namespace's loopback");
        _exit(0);
    }
    const std::string log = dir + "/server.log", db = dir + "/scores.db";
    const pid_t server = fork();
    if (server == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) _exit(126);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        execl(ZINDLE_SCORES_BINARY, ZINDLE_SCORES_BINARY, "--port", "0", "--db", db.c_str(), "--bind", "::",
              "--trusted-proxy", kProxy, static_cast<char*>(nullptr));
        _exit(127);
    }
    int port = -1;
    const std::regex listening("listening on :::([0-9]+),");
    for (int i = 0; i < 1500 && port < 0 && server > 0; ++i) {
        const std::string text = ReadAll(log);
        std::smatch m;
        if (std::regex_search(text, m, listening)) port = std::stoi(m[1].str());
        else std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (port < 0) {
        say("fail zindle-scores did not start on ::");
    } else {
        body(port, [&say](const std::string& name, double value) {
            std::ostringstream line;
            line << "figure " << name << " " << value;
            say(line.str());
        });
    }
    if (server > 0) {
        kill(server, SIGTERM);
        int status = 0;
        waitpid(server, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            say("fail zindle-scores ended with status " + std::to_string(status) + " on SIGTERM");
    }
    _exit(0);
}

// Runs `body` against zindle-scores in a namespace of its own, in a child
// process (a namespace can only be entered by a whole process).
NetworkRun RunInOwnNetwork(const Body& body) {
    NetworkRun run;
    const std::string dir = testsupport::MakeTempDir("zindle-scores-clients");
    int fds[2];
    if (dir.empty() || pipe2(fds, O_CLOEXEC) != 0) {
        run.failed = "no temporary folder or pipe";
        testsupport::RemoveTree(dir);
        return run;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        RunInChild(fds[1], dir, body);
    }
    close(fds[1]);
    std::string said;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kRunLimitSec);
    while (child > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        pollfd p{fds[0], POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
            kill(child, SIGKILL);
            run.failed = "no end within " + std::to_string(kRunLimitSec) + " s";
            break;
        }
        char block[4096];
        const ssize_t n = read(fds[0], block, sizeof block);
        if (n <= 0) break;
        said.append(block, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    if (child < 0) run.failed = "cannot fork";
    else if (waitpid(child, &status, 0) == child && !(WIFEXITED(status) && WEXITSTATUS(status) == 0) &&
             run.failed.empty())
        run.failed = "the namespace's process ended with status " + std::to_string(status);
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind, name, rest;
        double value = 0;
        words >> kind;
        if (kind == "figure" && words >> name >> value) run.figures[name] = value;
        std::getline(words >> std::ws, rest);
        if (kind == "skip") run.skipped = rest;
        if (kind == "fail") run.failed = rest;
    }
    run.log = ReadAll(dir + "/server.log");
    testsupport::RemoveTree(dir);
    return run;
}

std::string Hex(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", n);
    return text;
}

// A connection to the server from `from`: an address of 2001:db8::/32, or an
// IPv4 loopback address (which the server, on `::`, sees IPv4-mapped); -1
// when it cannot be made.
int ConnectFrom(int port, const std::string& from) {
    if (from.find(':') == std::string::npos) return servertest::ConnectFrom(port, from);
    const int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // The namespace routes the whole /32 to itself, but has none of it as an
    // interface's address.
    const int one = 1;
    sockaddr_in6 source{};
    source.sin6_family = AF_INET6;
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    to.sin6_port = htons(static_cast<uint16_t>(port));
    to.sin6_addr = in6addr_loopback;
    if (setsockopt(fd, SOL_IP, IP_FREEBIND, &one, sizeof one) != 0 ||
        inet_pton(AF_INET6, from.c_str(), &source.sin6_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// One request from `from` on a connection of its own: the answer's status,
// 0 for none. Any path will do: the rate limit comes before the 404.
int StatusFrom(int port, const std::string& from) {
    const int fd = ConnectFrom(port, from);
    if (fd < 0) return 0;
    servertest::SendAll(fd, servertest::GetRequest("/"));
    const int status = servertest::ReadReply(fd).status;
    close(fd);
    return status;
}

// How many of `fds` are open with nothing to read: a connection refused at
// once would have its 503 (or its end) waiting.
int StillOpen(const std::vector<int>& fds) {
    int open = 0;
    for (int fd : fds) {
        pollfd p{fd, POLLIN, 0};
        open += fd >= 0 && poll(&p, 1, 0) == 0;
    }
    return open;
}

bool Logged(const NetworkRun& run, const std::string& text) { return run.log.find(text) != std::string::npos; }

TEST(ServerClient, IPv6ClientsMeetTheLimitsByTheirSlash64) {
    const NetworkRun run = RunInOwnNetwork([](int port, const Figure& figure) {
        // kRequests requests, the i-th from(i), each as soon as the last is answered.
        const auto ask = [port, &figure](const std::string& name, const std::function<std::string(int)>& from) {
            int served = 0, limited = 0;
            for (int i = 0; i < kRequests; ++i) {
                const int status = StatusFrom(port, from(i));
                served += status == 404;
                limited += status == 429;
            }
            figure(name + "_served", served);
            figure(name + "_limited", limited);
        };
        ask("one64", [](int i) { return "2001:db8:1:1::" + Hex(i + 1); });
        ask("separate64s", [](int i) { return "2001:db8:2:" + Hex(i) + "::1"; });
        ask("ipv4", [](int i) { return "127.0.0." + std::to_string(i + 1); });

        // A /64's connections, each from an address of its own, up to its cap.
        std::vector<int> held;
        for (int i = 1; i <= static_cast<int>(zscores::kConnectionsPerAddressMax); ++i)
            held.push_back(ConnectFrom(port, "2001:db8:3:3::" + Hex(i)));
        const int extra = ConnectFrom(port, "2001:db8:3:3::ffff");
        // Answered 404 if it were let in; refused, it has a 503 or nothing.
        servertest::SendAll(extra, servertest::GetRequest("/"));
        const servertest::HttpReply r = servertest::ReadReply(extra);
        figure("cap_extra_refused", r.status == 503 || (r.status == 0 && r.closed));
        figure("cap_held", StillOpen(held));
        // A trusted proxy's pool, past the cap, is counted by the proxy's own
        // address, and leaves a neighbour in its /64 a place of its own.
        std::vector<int> pool;
        for (size_t i = 0; i < zscores::kConnectionsPerAddressMax + 4; ++i)
            pool.push_back(ConnectFrom(port, kProxy));
        figure("proxy_neighbour_status", StatusFrom(port, "2001:db8:6:6::2"));
        figure("proxy_pool_held", StillOpen(pool));
        for (const std::vector<int>* fds : {&held, &pool})
            for (int fd : *fds)
                if (fd >= 0) close(fd);
        if (extra >= 0) close(extra);
    });
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    ASSERT_TRUE(run.failed.empty()) << run.failed << "\n" << run.log;
    EXPECT_EQ(run["one64_served"] + run["one64_limited"], kRequests);
    EXPECT_GE(run["one64_limited"], 35) << "of " << kRequests << " from one /64";
    EXPECT_EQ(run["separate64s_served"], kRequests);
    EXPECT_EQ(run["ipv4_served"], kRequests);
    EXPECT_EQ(run["cap_held"], static_cast<double>(zscores::kConnectionsPerAddressMax));
    EXPECT_EQ(run["cap_extra_refused"], 1);
    EXPECT_EQ(run["proxy_pool_held"], static_cast<double>(zscores::kConnectionsPerAddressMax + 4));
    EXPECT_EQ(run["proxy_neighbour_status"], 404);
    // The log and the start-up lines.
    EXPECT_TRUE(Logged(run, " 2001:db8:1:1::3c GET / 429 too many requests from this address")) << run.log;
    EXPECT_TRUE(Logged(run, " 127.0.0.60 GET / 404 ")) << run.log;
    EXPECT_TRUE(Logged(run, " 2001:db8:3:3::ffff - - 503 too many connections from this address")) << run.log;
    EXPECT_TRUE(Logged(run, "connections 16 per client")) << run.log;
    EXPECT_TRUE(Logged(run, "(a client is an IPv4 address or an IPv6 /64)")) << run.log;
    EXPECT_TRUE(Logged(run, ":: is not loopback: open to the network, under the limits above")) << run.log;
    std::printf("%d requests from one /64: %g limited; from separate /64s: %g served; from IPv4 addresses: %g "
                "served; connections from one /64: %g held, one more refused: %g\n",
                kRequests, run["one64_limited"], run["separate64s_served"], run["ipv4_served"], run["cap_held"],
                run["cap_extra_refused"]);
}

// A client being limited keeps asking while kFloodClients new /64s ask once
// each, more than the rate table holds.
TEST(ServerClient, ALimitedClientStaysLimitedWhileNewSlash64sFlood) {
    const NetworkRun run = RunInOwnNetwork([](int port, const Figure& figure) {
        const std::string hot = "2001:db8:4:4::1";
        int burst = 0;
        while (burst < 2 * kRequests && StatusFrom(port, hot) == 404) ++burst;
        figure("hot_burst", burst);
        std::atomic<int> floodServed{0}, floodDone{0};
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> flood;
        for (int t = 0; t < kFloodThreads; ++t)
            flood.emplace_back([&, t] {
                for (int i = t; i < kFloodClients; i += kFloodThreads)
                    floodServed += StatusFrom(port, "2001:db8:5:" + Hex(i) + "::1") == 404;
                ++floodDone;
            });
        // As fast as it can, so that a table emptied under it shows.
        int asked = 0, served = 0;
        while (floodDone < kFloodThreads) {
            ++asked;
            served += StatusFrom(port, hot) == 404;
        }
        for (std::thread& t : flood) t.join();
        figure("flood_seconds", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        figure("flood_served", floodServed);
        figure("hot_asked", asked);
        figure("hot_served", served);
    });
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    ASSERT_TRUE(run.failed.empty()) << run.failed << "\n" << run.log;
    EXPECT_GE(run["hot_burst"], zscores::kRateBurst);
    EXPECT_LT(run["hot_burst"], 2 * kRequests) << "never limited";
    EXPECT_EQ(run["flood_served"], kFloodClients);
    EXPECT_GE(run["hot_asked"], 10);
    EXPECT_LE(run["hot_served"], run["flood_seconds"] + 3) << "asked " << run["hot_asked"] << " times";
    std::printf("flood of %d new /64s: %.2f s; the limited client asked %g times, served %g\n", kFloodClients,
                run["flood_seconds"], run["hot_asked"], run["hot_served"]);
}

}  // namespace
