// The score server behind a real nginx running the shipped
// deploy/nginx/zindle-scores.conf: every client stored and logged by its own
// address, a forged X-Forwarded-For never believed, kept connections to the
// server reused within the server's own limits, and a trickled body cut.
// Each client binds its own loopback address, so nginx sees distinct clients.
// Every test runs behind the system's nginx (Debian's, with its patches) and
// again behind one built from upstream's source without them, which
// scripts/upstream-nginx.sh builds into nginx-upstream/; where that one is
// missing its runs are skipped.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "nginx_proxy.h"
#include "server_test_support.h"

namespace {

using servertest::Clock;
using servertest::GamePayload;
using servertest::GameSide;
using servertest::TargetOf;

std::string Client(int n) { return "127.0." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 2); }

// Player n of up to 676, with a user ID of its own: the ID packs a letter
// in every five bits, and two of them (1..26 each) tell the players apart.
GameSide Player(int n) {
    GameSide g;
    g.id[1] = 32 * (n / 26 % 26 + 1) + n % 26 + 1;
    g.best[0] = 100 + n;
    return g;
}

enum class Nginx { kSystem, kUpstream };

std::string NginxName(const ::testing::TestParamInfo<Nginx>& info) {
    return info.param == Nginx::kSystem ? "System" : "Upstream";
}
void PrintTo(Nginx nginx, std::ostream* out) {
    *out << (nginx == Nginx::kSystem ? "the system's nginx" : "nginx built from upstream's source");
}

// Header lines an nginx that counts them takes: its own default, which the
// shipped file leaves alone so that nginxes without the count load it too.
constexpr size_t kNginxLineCap = 1000;

// Header lines of a request head: its lines, less the request line and the
// empty one that ends it.
size_t HeaderLineCount(const std::string& head) {
    const size_t breaks = static_cast<size_t>(std::count(head.begin(), head.end(), '\n'));
    return breaks < 2 ? 0 : breaks - 2;
}

// Behind nginx a client has two requests at once, then one a minute, so a
// client that the server took for another (nginx itself, or an address it
// made up) would show at once.
class ServerBehindNginx : public servertest::StoreTest, public ::testing::WithParamInterface<Nginx> {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        const std::string binary = GetParam() == Nginx::kSystem ? testsupport::FindNginx() : ZINDLE_NGINX_UPSTREAM;
        if (binary.empty())
            GTEST_SKIP() << "nginx is not installed (scripts/install-deps.sh --test installs it)";
        if (access(binary.c_str(), X_OK) != 0)
            GTEST_SKIP() << "no nginx built from upstream's source at " << binary
                         << " (scripts/upstream-nginx.sh builds it, or says why it could not)";
        server_ = std::make_unique<servertest::RunningServer>(store_, 1.0, burst_, "127.0.0.1");
        ASSERT_GT(server_->port(), 0);
        nginx_ = std::make_unique<testsupport::NginxProxy>(ZINDLE_NGINX_CONF, server_->port(), 1, binary);
        ASSERT_GT(nginx_->port(), 0) << nginx_->error();
        countsLines_ = nginx_->Takes("max_headers " + std::to_string(kNginxLineCap) + ";");
    }

    // Whether this nginx refuses a head of `head` for its count of header
    // lines, with its own 400.
    bool OverLineCap(const std::string& head) const {
        return countsLines_ && HeaderLineCount(head) > kNginxLineCap;
    }
    void TearDown() override {
        nginx_.reset();
        server_.reset();
        StoreTest::TearDown();
    }

    double burst_ = 2.0;
    bool countsLines_ = false;
    std::unique_ptr<servertest::RunningServer> server_;
    std::unique_ptr<testsupport::NginxProxy> nginx_;
};

INSTANTIATE_TEST_SUITE_P(Nginx, ServerBehindNginx, ::testing::Values(Nginx::kSystem, Nginx::kUpstream), NginxName);

// Who answered each request of `client` in nginx's access log, in order:
// "200 server" for an answer nginx passed on, "400 nginx" for its own.
std::vector<std::string> AnsweredFor(const std::string& access, const std::string& client) {
    std::vector<std::string> answers;
    std::istringstream lines(access);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(client + " ", 0) != 0) continue;
        std::istringstream fields(line.substr(client.size() + 1));
        std::string status, upstream;
        fields >> status >> upstream;
        answers.push_back(status + (upstream == "-" ? " nginx" : " server"));
    }
    return answers;
}

// The statuses of every answer on one connection that sends `requests` at
// once, read until it is closed.
std::vector<int> PipelinedStatuses(int port, const std::string& requests, const std::string& from) {
    std::vector<int> statuses;
    const int fd = servertest::ConnectFrom(port, from);
    if (fd < 0) return statuses;
    std::string got;
    if (servertest::SendAll(fd, requests)) {
        bool timedOut = false;
        for (std::string more; !(more = servertest::ReceiveSome(fd, servertest::kClientLimitMs, timedOut)).empty();)
            got += more;
    }
    close(fd);
    // Each answer is a head and a body of its Content-Length.
    for (size_t at = 0; got.compare(at, 7, "HTTP/1.") == 0 && got.size() > at + 12;) {
        statuses.push_back(std::atoi(got.c_str() + at + 9));
        const size_t headEnd = got.find("\r\n\r\n", at);
        const size_t length = got.find("\r\nContent-Length: ", at);
        if (headEnd == std::string::npos || length == std::string::npos || length > headEnd) break;
        at = headEnd + 4 + std::strtoul(got.c_str() + length + 18, nullptr, 10);
    }
    return statuses;
}

TEST_P(ServerBehindNginx, TheShippedFilePassesNginxTestInsideHttp) {
    int status = -1;
    const std::string said = nginx_->Check(status);
    EXPECT_EQ(status, 0) << said;
    EXPECT_NE(said.find("test is successful"), std::string::npos) << said;
}

TEST_P(ServerBehindNginx, ManyClientsAreStoredAndLoggedByTheirOwnAddress) {
    constexpr int kClients = 120;
    constexpr int kThreads = 4;
    // Made here: the engine's text helpers share their scratch texts, so
    // they are not for the client threads.
    std::vector<std::string> targets;
    for (int i = 0; i < kClients; ++i) targets.push_back(TargetOf(GamePayload(Player(i))));
    std::vector<int> statuses(kClients, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (size_t i = static_cast<size_t>(t); i < targets.size(); i += kThreads)
                statuses[i] = servertest::Get(nginx_->port(), targets[i], Client(static_cast<int>(i))).status;
        });
    }
    for (std::thread& t : threads) t.join();
    std::multiset<std::string> clients;
    for (int i = 0; i < kClients; ++i) {
        EXPECT_EQ(statuses[static_cast<size_t>(i)], 200) << Client(i);
        clients.insert(Client(i));
        zscores::StoredScore s;
        ASSERT_TRUE(store_.Find(559, servertest::UserIdOf(Player(i)), 1, s)) << Client(i);
        EXPECT_EQ(s.best, 100 + i);
    }
    EXPECT_EQ(servertest::LoggedAddresses(servertest::WaitForLines(*server_, kClients)), clients);
}

// One client naming others in every way: the server counts each request
// against that client alone (its allowance of two is spent) and logs it so.
TEST_P(ServerBehindNginx, AForgedForwardedForIsNeverBelieved) {
    std::string many;
    for (int i = 0; i < 200; ++i) many += (i ? ", 10.0." : "10.0.") + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
    const std::string forged[] = {"203.0.113.9", "198.51.100.1, 203.0.113.9", "garbage", many, ""};
    const int expected[] = {200, 200, 429, 429, 429};
    const std::string client = Client(7);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(servertest::Exchange(nginx_->port(), servertest::Forwarded(forged[i]), client).status, expected[i])
            << forged[i].substr(0, 40);
    const std::vector<std::string> own(5, client);
    EXPECT_EQ(servertest::LoggedAddresses(servertest::WaitForLines(*server_, 5)),
              std::multiset<std::string>(own.begin(), own.end()));
}

// Which checks nginx makes itself and which it leaves to the server, each
// request from a client of its own: what nginx answers never reaches the
// server and is logged by nginx with its client; everything else reaches the
// server, with the client's own Host, and is logged by both with the
// client's address. The heads' bytes are nginx's to limit: the server takes
// from nginx any head nginx passes on that is not over the count of header
// lines, and refuses one that is, as it would directly. An nginx that counts
// header lines answers a head of more than 1,000 itself, with 400.
TEST_P(ServerBehindNginx, EachCheckIsMadeByNginxOrByTheServerAndLoggedWithItsClient) {
    const std::string target = TargetOf(GamePayload(GameSide()));
    auto get = [&](const std::string& version, const std::string& headers) {
        return "GET " + target + " " + version + "\r\n" + headers + "Connection: close\r\n\r\n";
    };
    auto at = [&](const std::string& path) { return get("HTTP/1.1", "Host: localhost\r\n").replace(4, 11, path); };
    // Just under what nginx's buffers hold (less a line break it may waste
    // where a buffer ends), in the shortest header lines of `sep`, each
    // with a bare LF: "X" + sep + LF, now and then with a "v". nginx passes
    // each on as "X: " with CRLF, 5 bytes, and adds a Host and
    // X-Forwarded-For: a bare name "X" (2 bytes) comes out 5/2 as long.
    auto shortLines = [&](const std::string& sep) {
        const std::string line = "GET " + target + " HTTP/1.0\n";
        const size_t bytes = zscores::kNginxHeadMax - 8 - line.size() - 1;
        return line + servertest::HeaderLines(bytes, bytes / (2 + sep.size()), sep, "\n") + "\n";
    };
    // Who answers, and with what, behind an nginx that does not count header
    // lines; one that does answers a head of more than 1,000 itself.
    struct Row {
        const char* what;
        std::string request;
        int status;
        bool server;  // answered by the server rather than by nginx
    };
    const Row rows[] = {
        {"the game's request", get("HTTP/1.1", "Host: localhost\r\n"), 200, true},
        {"a Host the server refuses", get("HTTP/1.1", "Host: user@localhost\r\n"), 400, true},
        {"a Host with a port", get("HTTP/1.1", "Host: localhost:8080\r\n"), 200, true},
        {"HTTP/1.0 without a Host", get("HTTP/1.0", ""), 200, true},
        {"a Content-Length of 00", get("HTTP/1.1", "Host: localhost\r\nContent-Length: 00\r\n"), 200, true},
        // What nginx takes where the server alone would not, and passes on as
        // the server takes it.
        {"lines ending in a bare LF", "GET " + target + " HTTP/1.1\nHost: localhost\nConnection: close\n\n", 200, true},
        {"an absolute target", "GET http://localhost" + target + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n",
         200, true},
        {"a head of 16,000 bytes in 60 lines", servertest::RequestOfSize(target, 16000, 58), 200, true},
        {"as many header lines as a head may have",
         servertest::RequestOfSize(target, 6000, zscores::kHeaderLinesMax - 2), 200, true},
        // nginx drops the client's Connection and adds X-Forwarded-For.
        {"more header lines than a trusted proxy's head may have",
         servertest::RequestOfSize(target, 6000, zscores::kProxyHeaderLinesMax - 1), 431, true},
        {"a head of 17,400 bytes in lines of \"X:\"", shortLines(":"), 431, true},
        {"a head of 17,400 bytes in lines of a bare name, passed on 5/2 as long", shortLines(""), 431, true},
        {"1,000 header lines", servertest::RequestOfSize(target, 6000, kNginxLineCap - 2), 431, true},
        {"1,001 header lines", servertest::RequestOfSize(target, 6000, kNginxLineCap - 1), 431, true},
        {"HTTP/1.1 without a Host", get("HTTP/1.1", ""), 400, false},
        {"two Hosts", get("HTTP/1.1", "Host: localhost\r\nHost: localhost\r\n"), 400, false},
        {"a head past nginx's buffers", servertest::RequestOfSize(target, 17409, 20), 400, false},
        {"a header line of 8,200 bytes", get("HTTP/1.1", "Host: localhost\r\nX-Long: " + std::string(8200, 'l') + "\r\n"),
         400, false},
        {"a URI of 8,500 bytes", "GET /Scores.php?" + std::string(8500, 'u') + " HTTP/1.1\r\nHost: localhost\r\n\r\n",
         414, false},
        {"a Content-Length of 5", get("HTTP/1.1", "Host: localhost\r\nContent-Length: 5\r\n"), 413, false},
        {"two Content-Lengths", get("HTTP/1.1", "Host: localhost\r\nContent-Length: 0\r\nContent-Length: 0\r\n"), 400,
         false},
        {"Content-Length and Transfer-Encoding",
         get("HTTP/1.1", "Host: localhost\r\nContent-Length: 0\r\nTransfer-Encoding: chunked\r\n"), 400, false},
        {"another transfer encoding", get("HTTP/1.1", "Host: localhost\r\nTransfer-Encoding: gzip\r\n"), 501, false},
        {"HTTP/9.9", get("HTTP/9.9", "Host: localhost\r\n"), 505, false},
        {"another path", "GET /other HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n", 404, false},
        // Spellings nginx normalises to /Scores.php.
        {"//Scores.php", at("//Scores.php"), 404, false},
        {"/./Scores.php", at("/./Scores.php"), 404, false},
        {"/x/../Scores.php", at("/x/../Scores.php"), 404, false},
        {"/Scores%2Ephp", at("/Scores%2Ephp"), 404, false},
    };
    constexpr size_t kRows = sizeof rows / sizeof *rows;
    std::string answered[kRows];  // each row's line in nginx's log
    std::multiset<std::string> byServer;
    for (size_t i = 0; i < kRows; ++i) {
        SCOPED_TRACE(rows[i].what);
        const bool counted = OverLineCap(rows[i].request);
        const int status = counted ? 400 : rows[i].status;
        answered[i] = std::to_string(status) + (rows[i].server && !counted ? " server" : " nginx");
        const std::string client = Client(int(100 + i));
        EXPECT_EQ(servertest::Exchange(nginx_->port(), rows[i].request, client).status, status);
        if (rows[i].server && !counted) byServer.insert(client);
    }
    EXPECT_EQ(servertest::LoggedAddresses(servertest::WaitForLines(*server_, byServer.size())), byServer);
    // nginx logged every request with its own client, and who answered it.
    const std::string access = nginx_->AccessLog(kRows);
    for (size_t i = 0; i < kRows; ++i)
        EXPECT_EQ(AnsweredFor(access, Client(int(100 + i))), std::vector<std::string>{answered[i]})
            << rows[i].what << "\n" << access;
}

// Pipelined requests, each on a connection of its own, sent at once: heads
// the server takes from a client directly (up to its limit, their lines
// however spaced) pass nginx too, and one of more header lines than a head
// may have is refused as it is directly; but for one of more than 1,000
// header lines on an nginx that counts them, which it answers itself with 400
// and then closes the connection. Each client may have all its requests at once.
class PipelinedBehindNginx : public ServerBehindNginx {
protected:
    PipelinedBehindNginx() { burst_ = zscores::kKeepAliveMax; }
};

INSTANTIATE_TEST_SUITE_P(Nginx, PipelinedBehindNginx, ::testing::Values(Nginx::kSystem, Nginx::kUpstream), NginxName);

TEST_P(PipelinedBehindNginx, AHeadIsAnsweredAsDirectlyAloneOrPipelined) {
    const std::string target = TargetOf(GamePayload(GameSide()));
    using zscores::kHeaderLinesMax;
    struct Row {
        const char* what;
        int requests;
        size_t head;   // bytes of each head
        size_t lines;  // header lines of each, Host and Connection aside
        const char* sep;
        int status;    // the server's answer to each, directly and through nginx
    };
    const Row rows[] = {
        {"2 heads of 4,500 bytes", 2, 4500, 45, ": ", 200},
        {"3 heads of 3,000 bytes", 3, 3000, 30, ": ", 200},
        {"5 heads of 1,800 bytes", 5, 1800, 18, ": ", 200},
        {"5 heads of 8,192 bytes", 5, zscores::kHeadMax, 80, ": ", 200},
        {"5 heads of 8,192 bytes in lines of 4,000", 5, zscores::kHeadMax, 2, ": ", 200},
        {"5 heads of one 8,000-byte line", 5, zscores::kHeadMax, 1, ": ", 200},
        {"8,000 bytes in as many Name:value lines as a head may have", 1, 8000, kHeaderLinesMax - 2, ":", 200},
        {"8,000 bytes of Name:value lines, 3 more", 1, 8000, kHeaderLinesMax + 1, ":", 431},
        {"1,000 short header lines, Host and Connection among them", 1, 5400, kNginxLineCap - 2, ":", 431},
        {"the most lines 8,192 bytes carry", 1, zscores::kHeadMax, 1990, ":", 431},
    };
    constexpr size_t kRows = sizeof rows / sizeof *rows;
    std::vector<std::string> answered[kRows];  // nginx's log of each row's requests through it
    size_t logged = 0;
    std::multiset<std::string> byServer;
    for (size_t i = 0; i < kRows; ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.what);
        std::string requests;
        std::vector<int> directly;      // up to the first the server refuses, after which it closes
        std::vector<int> throughNginx;  // up to the first that nginx refuses
        for (int k = 0; k < r.requests; ++k) {
            const std::string one = servertest::RequestOfSize(target, r.head, r.lines, r.sep, k == r.requests - 1);
            ASSERT_EQ(one.size(), r.head);
            requests += one;
            if (directly.empty() || directly.back() == 200) directly.push_back(r.status);
            if (throughNginx.empty() || throughNginx.back() != 400)
                throughNginx.push_back(OverLineCap(one) ? 400 : r.status);
        }
        const std::string direct = Client(int(200 + 2 * i)), proxied = Client(int(201 + 2 * i));
        EXPECT_EQ(PipelinedStatuses(server_->port(), requests, direct), directly) << "directly";
        EXPECT_EQ(PipelinedStatuses(nginx_->port(), requests, proxied), throughNginx) << "through nginx";
        for (size_t k = 0; k < directly.size(); ++k) byServer.insert(direct);
        for (int status : throughNginx) {
            const bool nginxItself = status == 400;
            if (!nginxItself) byServer.insert(proxied);
            answered[i].push_back(std::to_string(status) + (nginxItself ? " nginx" : " server"));
        }
        logged += throughNginx.size();
    }
    EXPECT_EQ(servertest::LoggedAddresses(servertest::WaitForLines(*server_, byServer.size())), byServer);
    const std::string log = nginx_->AccessLog(logged);
    for (size_t i = 0; i < kRows; ++i)
        EXPECT_EQ(AnsweredFor(log, Client(int(201 + 2 * i))), answered[i]) << rows[i].what << "\n" << log;
}

// Requests one after another go over a few kept connections, each carrying
// fewer requests than the server allows one; one that comes after nginx's
// idle limit and before the server's takes a new connection, so nginx never
// sends on one the server is closing.
TEST_P(ServerBehindNginx, NginxKeepsConnectionsToTheServerWithinItsLimits) {
    // Not a multiple of nginx's requests a connection, so the last one is
    // still kept when the late request comes.
    constexpr int kRequests = 38;
    std::multiset<std::string> clients;
    for (int i = 0; i < kRequests; ++i) {
        clients.insert(Client(i));
        EXPECT_EQ(servertest::Get(nginx_->port(), TargetOf(GamePayload(GameSide())), Client(i)).status, 200) << i;
    }
    const size_t pooled = server_->ConnectionsAccepted();
    EXPECT_LE(pooled, static_cast<size_t>(kRequests / 2));
    EXPECT_GE(pooled, static_cast<size_t>(kRequests / (zscores::kKeepAliveMax - 1)));
    EXPECT_EQ(servertest::LoggedAddresses(servertest::WaitForLines(*server_, kRequests)), clients);

    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(servertest::Get(nginx_->port(), TargetOf(GamePayload(GameSide())), Client(kRequests)).status, 200);
    EXPECT_EQ(server_->ConnectionsAccepted(), pooled + 1);
}

// What a connection that trickles its body one byte a second gets: the
// status it was answered (0 for none) and the seconds until it was closed
// (past `limitSec` when it was not).
struct Trickled {
    int status = 0;
    double closedAfter = 0;
};

Trickled TrickleBody(int port, const std::string& from, const std::string& head, int limitSec) {
    Trickled t;
    const int fd = servertest::ConnectFrom(port, from);
    if (fd < 0) return t;
    const Clock::time_point start = Clock::now();
    std::string got;
    bool closed = !servertest::SendAll(fd, head);
    for (int second = 0; second <= limitSec && !closed; ++second) {
        closed = !servertest::SendAll(fd, "x");
        const Clock::time_point next = Clock::now() + std::chrono::seconds(1);
        while (!closed && Clock::now() < next) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
            bool timedOut = false;
            const std::string more = servertest::ReceiveSome(fd, static_cast<int>(left) + 1, timedOut);
            if (timedOut) break;
            closed = more.empty();
            got += more;
        }
    }
    t.closedAfter = closed ? std::chrono::duration<double>(Clock::now() - start).count() : limitSec + 1.0;
    close(fd);
    if (got.rfind("HTTP/1.", 0) == 0 && got.size() > 12) t.status = std::atoi(got.c_str() + 9);
    return t;
}

TEST_P(ServerBehindNginx, ATrickledBodyIsCutWithinTenSeconds) {
    constexpr int kLimitSec = 10;
    const std::string target = TargetOf(GamePayload(GameSide()));
    const std::string heads[] = {
        "POST /Scores.php HTTP/1.1\r\nHost: localhost\r\nContent-Length: 900\r\n\r\n",
        "GET " + target + " HTTP/1.1\r\nHost: localhost\r\nContent-Length: 900\r\n\r\n",
        "POST /Scores.php HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n384\r\n",
    };
    constexpr size_t kCases = sizeof heads / sizeof *heads;
    Trickled results[kCases];
    std::vector<std::thread> threads;
    for (size_t i = 0; i < kCases; ++i)
        threads.emplace_back([&, i] {
            results[i] = TrickleBody(nginx_->port(), Client(static_cast<int>(i)), heads[i], kLimitSec + 2);
        });
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < kCases; ++i) {
        std::printf("trickled body %zu: answered %d, closed after %.1f s\n", i, results[i].status,
                    results[i].closedAfter);
        EXPECT_LT(results[i].closedAfter, kLimitSec) << heads[i];
        EXPECT_GE(results[i].status, 400) << heads[i];
    }
}

}  // namespace
