// The program's spine seen from outside: start-up lines, the window and its
// full-screen round trip, real key presses, the close request and a clean
// farewell, also with damaged music in a game folder held in memory. Each
// test runs its own game and leaves no key held.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "e2e/harness.h"

namespace {

const char kSeparator[] = "-=-=-=-=-=-=-=-=-";

// True when every text appears in order in out.
::testing::AssertionResult InOrder(const std::string& out, const std::vector<std::string>& texts) {
    size_t at = 0;
    for (const std::string& t : texts) {
        size_t found = out.find(t, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << t << "\" missing (in order) from:\n" << out;
        at = found + t.size();
    }
    return ::testing::AssertionSuccess();
}

void ExpectStartUp(const std::string& out, const char* audioLine) {
    EXPECT_EQ(0u, out.find(std::string("\n") + kSeparator + "\nKUVOFrame - v0.95")) << out;
    EXPECT_TRUE(InOrder(out, {"> Opened Window\n", audioLine, "> Opened Window\n"}));
}

void ExpectFarewell(e2e::GameProcess& game) {
    EXPECT_EQ(0, game.WaitExit());
    std::string out = game.Stdout();
    EXPECT_TRUE(InOrder(out, {"> Closing OpenAL Audio\n", "> Closing OpenGL Window\n", "Runtime : ",
                              "\nFarewell happy gamer\n", std::string(kSeparator) + "\n\n"}));
    EXPECT_TRUE(std::regex_search(out, std::regex("\nRuntime : [0-9]+:[0-5][0-9]\n"))) << out;
}

// Starts a game and waits for its working window; returns the window id.
// The music decoder processes the game `parent` started, and their states.
std::vector<std::pair<long, char>> DecodersOf(long parent) {
    std::vector<std::pair<long, char>> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const long pid = std::strtol(entry.path().filename().c_str(), nullptr, 10);
        if (pid <= 0) continue;
        std::ifstream in(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        long ppid = 0;
        char state = 0;
        const size_t close = text.rfind(')');
        if (close == std::string::npos || text.find("(zindle-music)") == std::string::npos) continue;
        if (std::sscanf(text.c_str() + close + 1, " %c %ld", &state, &ppid) == 2 && ppid == parent)
            found.push_back({pid, state});
    }
    return found;
}

// True when process `pid` has gone within `seconds` (a zombie left to
// whatever reaps orphans here has gone too: it runs no more).
bool GoneWithin(long pid, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t close = text.rfind(')');
        if (!in.good() && text.empty()) return true;
        if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z') return true;
        if (std::chrono::steady_clock::now() > until) return false;
        e2e::Pause(0.02);
    }
}

std::string StartAndFindWindow(e2e::GameProcess& game, const e2e::LaunchOptions& options = e2e::LaunchOptions()) {
    if (!game.Start(options)) return std::string();
    if (!game.WaitFor("> Opened Window\n", 2)) return std::string();
    return game.FindWindow();
}

void ExpectSize(e2e::GameProcess& game, const std::string& window, int width, int height) {
    int w = 0, h = 0;
    ASSERT_TRUE(game.WindowSize(window, &w, &h)) << window;
    EXPECT_EQ(width, w);
    EXPECT_EQ(height, h);
}

TEST(E2ESpine, OpensTheWindowGoesFullScreenAndBackAndQuitsOnF4) {
    REQUIRE_DISPLAY();
    e2e::GameProcess game;
    std::string window = StartAndFindWindow(game);
    ASSERT_FALSE(window.empty()) << game.Stdout() << game.Stderr();
    ExpectStartUp(game.Stdout(), "> OpenAL Audio Engaged!\n");
    ExpectSize(game, window, 800, 600);

    ASSERT_TRUE(game.Focus(window));
    ASSERT_TRUE(game.PressUntil("F11", "> Opened Fullscreen\n")) << game.Stdout();
    window = game.FindWindow();
    ASSERT_FALSE(window.empty());
    std::string display = e2e::Run({"xdotool", "getdisplaygeometry"}).Out;
    int dw = 0, dh = 0;
    ASSERT_EQ(2, std::sscanf(display.c_str(), "%d %d", &dw, &dh)) << display;
    ExpectSize(game, window, dw, dh);

    ASSERT_TRUE(game.Focus(window));
    ASSERT_TRUE(game.PressUntil("F11", "> Opened Window\n", 3)) << game.Stdout();
    window = game.FindWindow();
    ASSERT_FALSE(window.empty());
    ExpectSize(game, window, 800, 600);
    EXPECT_EQ(1, game.Count("> Opened Fullscreen\n"));  // one switch per press

    ASSERT_TRUE(game.Focus(window));
    EXPECT_TRUE(game.PressUntil("F4", "Farewell happy gamer"));
    ExpectFarewell(game);
}

TEST(E2ESpine, CloseRequestEndsTheGameCleanly) {
    REQUIRE_DISPLAY();
    e2e::GameProcess game;
    std::string window = StartAndFindWindow(game);
    ASSERT_FALSE(window.empty()) << game.Stdout() << game.Stderr();
    e2e::Pause(0.5);  // let the loop run a while first
    EXPECT_TRUE(game.Running());
    ASSERT_TRUE(game.RequestClose(window));
    ExpectFarewell(game);
}

TEST(E2ESpine, CtrlCOrSigtermShutsDownAndSavesLikeAQuit) {
    REQUIRE_DISPLAY();
    for (int sig : {SIGINT, SIGTERM}) {
        e2e::GameProcess game;
        std::string window = StartAndFindWindow(game);
        ASSERT_FALSE(window.empty()) << game.Stdout() << game.Stderr();
        e2e::Pause(0.5);
        ASSERT_EQ(0, kill(game.Pid(), sig));
        ExpectFarewell(game);
        EXPECT_TRUE(std::ifstream(game.Dir() + "/Settings.sav").good()) << "signal " << sig;
    }
}

// The game folder in memory (tmpfs lets a seek run far past a file's end)
// with a damaged piece as the game's music: one that once froze the loop on
// tmpfs, one whose codebook crashes libvorbis at its start, and one whose
// second link's codebook kills its decoder after the first link's sound. Starting a game logs the
// piece's refusal or end and plays on silently, frames keep coming, and a
// close request still ends the game at once with its files saved.
TEST(E2ESpine, DamagedMusicInAFolderInMemoryNeitherFreezesAGameNorItsQuit) {
    REQUIRE_DISPLAY();
    struct Piece {
        const char* name;
        const char* line;
    };
    for (const Piece& piece : {Piece{"hang-on-loop.ogg", "> Error Opening Ogg\n"},
                               Piece{"crash-big-codebook.ogg", "> Error Opening Ogg\n"},
                               Piece{"../damaged-ogg-libraries/crash-after-a-good-link.ogg", "> Error Reading Ogg\n"}}) {
        SCOPED_TRACE(piece.name);
        e2e::GameProcess game("/dev/shm");
        e2e::LaunchOptions options;
        options.DataCopies.push_back({"audio/bloke.ogg", std::string(ZINDLE_FIXTURES "/damaged-ogg/") + piece.name});
        std::string window = StartAndFindWindow(game, options);
        ASSERT_FALSE(window.empty()) << game.Stdout() << game.Stderr();
        ASSERT_TRUE(game.Focus(window));
        e2e::Pause(2.0);  // past the loading screen
        game.HoldKey("Return");  // the set-up page
        e2e::Pause(0.5);
        EXPECT_TRUE(game.PressUntil("Return", piece.line)) << game.Stdout();  // the game starts
        EXPECT_FALSE(game.TakeShot("in-game").Path.empty()) << "no frame after the start";

        const int closeAt = game.Now();
        ASSERT_TRUE(game.RequestClose(window));
        EXPECT_EQ(0, game.WaitExit(5000)) << game.Stdout();
        EXPECT_LE(game.Now() - closeAt, 5000);
        EXPECT_EQ(1, game.Count("Farewell happy gamer"));
        EXPECT_TRUE(std::ifstream(game.Dir() + "/Settings.sav").good());
        EXPECT_TRUE(std::ifstream(game.Dir() + "/Save_559_Zindle_Flaps.sav").good());
    }
}

// The game's music decodes in a process of its own, which never outlives
// the game: it is gone at once when the game quits, and when the game is
// killed outright it dies with it.
TEST(E2ESpine, TheMusicDecoderNeverOutlivesTheGame) {
    REQUIRE_DISPLAY();
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "closed");
        e2e::GameProcess game;
        std::string window = StartAndFindWindow(game);
        ASSERT_FALSE(window.empty()) << game.Stdout() << game.Stderr();
        ASSERT_TRUE(game.Focus(window));
        e2e::Pause(2.0);  // past the loading screen
        std::vector<std::pair<long, char>> decoders;
        for (int tries = 0; tries < 5 && decoders.empty(); ++tries) {
            game.HoldKey("Return");  // the set-up page, then the game and its music
            e2e::Pause(1.0);
            decoders = DecodersOf(game.Pid());
        }
        ASSERT_EQ(decoders.size(), 1u) << game.Stdout();
        EXPECT_NE(decoders[0].second, 'Z');
        EXPECT_EQ(game.Count("Ogg"), 0) << game.Stdout();  // no refusal, no end
        if (killed) {
            ASSERT_EQ(0, kill(game.Pid(), SIGKILL));
            game.WaitExit(5000);
        } else {
            ASSERT_TRUE(game.RequestClose(window));
            EXPECT_EQ(0, game.WaitExit(5000)) << game.Stdout();
        }
        EXPECT_TRUE(GoneWithin(decoders[0].first, 2.0));
    }
}

TEST(E2ESpine, RunsSilentlyWithoutASoundDevice) {
    REQUIRE_DISPLAY();
    e2e::GameProcess game;
    e2e::LaunchOptions options;
    options.Env.push_back({"ALSOFT_DRIVERS", "no-such-driver"});
    std::string window = StartAndFindWindow(game, options);
    ASSERT_FALSE(window.empty()) << game.Stdout() << game.Stderr();
    ExpectStartUp(game.Stdout(), "> Audio Device Error\n");
    EXPECT_EQ(0, game.Count("OpenAL Audio Engaged!"));
    EXPECT_EQ(0, game.Count("Audio Context Issue"));
    ASSERT_TRUE(game.Focus(window));
    EXPECT_TRUE(game.PressUntil("F4", "Farewell happy gamer"));
    ExpectFarewell(game);
}

TEST(E2ESpine, HeldF10SavesScreenshotsInTheProgramDirectory) {
    REQUIRE_DISPLAY();
    e2e::GameProcess game;
    std::string window = StartAndFindWindow(game);
    ASSERT_FALSE(window.empty()) << game.Stdout() << game.Stderr();
    ASSERT_TRUE(game.Focus(window));
    for (int i = 0; i < 5 && game.Screenshots().empty(); ++i) {
        game.HoldKey("F10", 0.3);
        e2e::Pause(0.5);
    }
    EXPECT_TRUE(game.PressUntil("F4", "Farewell happy gamer"));
    ExpectFarewell(game);

    std::vector<std::string> shots = game.Screenshots();
    ASSERT_FALSE(shots.empty()) << "no Screenshot_*.png in " << game.Dir();
    EXPECT_NE(std::string::npos, shots.front().find("/Screenshot_559_")) << shots.front();
    e2e::Image image;
    ASSERT_TRUE(e2e::ReadPng(shots.back(), &image)) << shots.back();
    EXPECT_EQ(800u, image.Width);
    EXPECT_EQ(600u, image.Height);
}

}  // namespace
