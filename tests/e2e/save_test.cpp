// The settings and save files seen from outside: a first run leaves both next
// to the binary, and a second run started with them (settings changed by
// hand, some beyond their range) keeps the user ID and scores, shows the
// setting and writes every value back as it found it; a third shows that F1
// turns the statistics line on from a hand-edited switch value. Files kept
// in another folder behind symbolic links are written at the links' targets,
// and damaged ones are kept aside where they are, their mode passed on to the
// fresh files.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const char kSaveName[] = "Save_559_Zindle_Flaps.sav";
const std::string kNames[2] = {"Settings.sav", kSaveName};
const size_t kSizes[2] = {4496u, 90788u};

// A folder of the player's own, away from the game's.
struct Away {
    std::string Dir = testsupport::MakeTempDir("zindle-e2e-away");
    ~Away() { testsupport::RemoveTree(Dir); }
};

// Links the game's two files to the same names in the folder away: the
// settings through an absolute link, the save file through a relative one.
void LinkFilesAway(const std::string& gameDir, const std::string& awayDir) {
    fs::create_symlink(awayDir + "/" + kNames[0], gameDir + "/" + kNames[0]);
    fs::create_symlink(fs::relative(awayDir, gameDir) / kNames[1], gameDir + "/" + kNames[1]);
}

// Names in a folder that only a save under way would have left.
std::vector<std::string> PartFilesIn(const std::string& dir) {
    std::vector<std::string> parts;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".part") != std::string::npos) parts.push_back(e.path());
    return parts;
}

void PutIntAt(std::string& bytes, size_t offset, int value) {
    const unsigned v = static_cast<unsigned>(value);
    for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(v >> (8 * i));
}

// Runs the game until its menu has shown for a while, optionally presses F1
// (the statistics line) and holds F10 for screenshots, then quits with F4.
// Returns the game's standard output.
std::string RunAndQuit(e2e::GameProcess& game, bool screenshot, bool pressF1 = false) {
    if (!game.Start()) return "not started";
    if (!game.WaitFor("> Opened Window\n", 2)) return game.Stdout();
    std::string window = game.FindWindow();
    if (window.empty() || !game.Focus(window)) return game.Stdout();
    e2e::Pause(2.0);  // past the loading screen
    if (pressF1) {
        game.HoldKey("F1", 0.3);
        e2e::Pause(0.3);
    }
    for (int i = 0; screenshot && i < 5 && game.Screenshots().empty(); ++i) {
        game.HoldKey("F10", 0.3);
        e2e::Pause(0.5);
    }
    game.PressUntil("F4", "Farewell happy gamer");
    EXPECT_EQ(0, game.WaitExit());
    return game.Stdout();
}

// The first offset at which two files differ, or -1 when they are the same.
long FirstDifference(const std::string& a, const std::string& b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(n);
}

std::string UserIdOf(const std::string& out) {
    std::smatch m;
    return std::regex_search(out, m, std::regex("> User ID '([A-Z]+)'\n")) ? m[1].str() : std::string();
}

// Bright pixels in the strip along the bottom-left edge, where the
// statistics line is drawn and the menu is otherwise dark.
int BrightPixelsBottomLeft(const e2e::Image& image) {
    int n = 0;
    for (unsigned y = image.Height - 14; y < image.Height; ++y)
        for (unsigned x = 0; x < 300 && x < image.Width; ++x)
            if (image.At(x, y)[0] > 160 && image.At(x, y)[1] > 160 && image.At(x, y)[2] > 160) ++n;
    return n;
}

TEST(E2ESave, FilesLandBesideTheBinaryAndSurviveARestart) {
    REQUIRE_DISPLAY();
    e2e::GameProcess first;
    const std::string out1 = RunAndQuit(first, true);
    const std::string settings = e2e::ReadBytes(first.Dir() + "/Settings.sav");
    const std::string save = e2e::ReadBytes(first.Dir() + "/" + kSaveName);
    ASSERT_EQ(4496u, settings.size()) << out1;
    ASSERT_EQ(90788u, save.size()) << out1;
    EXPECT_NE(std::string::npos, out1.find("> Reset User\n")) << out1;
    const std::string id = UserIdOf(out1);
    ASSERT_FALSE(id.empty()) << out1;
    EXPECT_EQ(7, e2e::IntAt(settings, 0));  // effects volume at its default
    EXPECT_EQ(0, e2e::IntAt(settings, 4 * 22));
    EXPECT_EQ(e2e::IntAt(settings, 4 * 24), e2e::IntAt(save, 4 * 24));  // the save file keeps a copy of the user ID
    ASSERT_FALSE(first.Screenshots().empty());
    e2e::Image before;
    ASSERT_TRUE(e2e::ReadPng(first.Screenshots().back(), &before));
    EXPECT_LT(BrightPixelsBottomLeft(before), 200);  // a stray sparkle at most

    // The player turns on the statistics line and lowers the effects volume,
    // and puts values beyond their range into the music volume, two switches
    // and, in the save file, the board number and a spare slot.
    std::string changed = settings;
    PutIntAt(changed, 4 * 22, 1);
    PutIntAt(changed, 0, 3);
    PutIntAt(changed, 4 * 1, 25);
    PutIntAt(changed, 4 * 13, 4);
    PutIntAt(changed, 4 * 23, 9);
    std::string changedSave = save;
    PutIntAt(changedSave, 4 * (101 - 100), 7);
    PutIntAt(changedSave, 4 * (150 - 100), -40000);
    e2e::GameProcess second;
    std::ofstream(second.Dir() + "/Settings.sav", std::ios::binary) << changed;
    std::ofstream(second.Dir() + "/" + kSaveName, std::ios::binary) << changedSave;
    const std::string out2 = RunAndQuit(second, true);

    EXPECT_EQ(id, UserIdOf(out2)) << out2;
    for (const char* absent : {"Reset User", "Checksum Error", "Clearing Scoreboard", "Error Reading File",
                               "Error Writing File"})
        EXPECT_EQ(std::string::npos, out2.find(absent)) << absent << "\n" << out2;
    ASSERT_FALSE(second.Screenshots().empty());
    e2e::Image after;
    ASSERT_TRUE(e2e::ReadPng(second.Screenshots().back(), &after));
    EXPECT_GT(BrightPixelsBottomLeft(after), 500) << second.Screenshots().back();
    EXPECT_EQ(-1, FirstDifference(changed, e2e::ReadBytes(second.Dir() + "/Settings.sav")));
    // The save file's settings checksum at 400 follows the edited slots; the
    // rest is as it was.
    std::string save2 = e2e::ReadBytes(second.Dir() + "/" + kSaveName);
    ASSERT_EQ(save.size(), save2.size());
    EXPECT_EQ(7, e2e::IntAt(save2, 4 * 1));
    EXPECT_EQ(-40000, e2e::IntAt(save2, 4 * 50));
    save2.replace(400, 4, changedSave, 400, 4);
    EXPECT_EQ(-1, FirstDifference(changedSave, save2));
    // Nothing is left beside the files but what the game writes.
    EXPECT_EQ(std::vector<std::string>(), PartFilesIn(second.Dir()));

    // A statistics switch of 5 reads as off, so F1 turns the line on; the
    // value stays in the file.
    std::string odd = changed;
    PutIntAt(odd, 4 * 22, 5);
    e2e::GameProcess third;
    std::ofstream(third.Dir() + "/Settings.sav", std::ios::binary) << odd;
    std::ofstream(third.Dir() + "/" + kSaveName, std::ios::binary) << changedSave;
    const std::string out3 = RunAndQuit(third, true, true);
    ASSERT_FALSE(third.Screenshots().empty()) << out3;
    e2e::Image pressed;
    ASSERT_TRUE(e2e::ReadPng(third.Screenshots().back(), &pressed));
    EXPECT_GT(BrightPixelsBottomLeft(pressed), 500) << third.Screenshots().back();
    EXPECT_EQ(5, e2e::IntAt(e2e::ReadBytes(third.Dir() + "/Settings.sav"), 4 * 22));
}

// The player keeps both files in another folder, behind symbolic links in
// the game's folder: the settings through an absolute link, the save file
// through a relative one. The first run writes the files at the targets,
// where nothing was yet; the next, from another game folder with links of
// its own, loads through them (a hand-edited setting included) and replaces
// the targets with what it saves. The links stay links throughout.
TEST(E2ESave, FilesBehindSymbolicLinksAreWrittenAtTheirTargets) {
    REQUIRE_DISPLAY();
    Away away;
    ASSERT_FALSE(away.Dir.empty());
    auto inode = [&](int f) {
        struct stat st {};
        return stat((away.Dir + "/" + kNames[f]).c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    std::string id;
    ino_t before[2] = {0, 0};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "the first run" : "the second run");
        e2e::GameProcess game;
        LinkFilesAway(game.Dir(), away.Dir);
        const std::string out = RunAndQuit(game, false);
        for (const char* absent : {"Error Writing File", "Kept Rejected"})
            EXPECT_EQ(std::string::npos, out.find(absent)) << absent << "\n" << out;
        for (int f = 0; f < 2; ++f) {
            EXPECT_TRUE(fs::is_symlink(game.Dir() + "/" + kNames[f])) << kNames[f];
            EXPECT_EQ(kSizes[f], e2e::ReadBytes(away.Dir + "/" + kNames[f]).size()) << kNames[f];
            EXPECT_NE(before[f], inode(f)) << kNames[f] << " was not written";
        }
        for (const std::string& dir : {away.Dir, game.Dir()}) EXPECT_EQ(std::vector<std::string>(), PartFilesIn(dir));
        const std::string settings = e2e::ReadBytes(away.Dir + "/" + kNames[0]);
        if (run == 0) {
            EXPECT_NE(std::string::npos, out.find("> Reset User\n")) << out;
            id = UserIdOf(out);
            ASSERT_FALSE(id.empty()) << out;
            // The player lowers the effects volume in the file kept away.
            std::string changed = settings;
            PutIntAt(changed, 0, 3);
            std::ofstream(away.Dir + "/" + kNames[0], std::ios::binary | std::ios::trunc) << changed;
        } else {
            EXPECT_EQ(id, UserIdOf(out)) << out;
            for (const char* absent : {"Reset User", "Error Reading File", "Checksum Error"})
                EXPECT_EQ(std::string::npos, out.find(absent)) << absent << "\n" << out;
            EXPECT_EQ(3, e2e::IntAt(settings, 0));
        }
        for (int f = 0; f < 2; ++f) before[f] = inode(f);
    }
}

// Both files are damaged (the settings cut short, the save file's checksums
// wrong), the settings shared with a group at 0640 and the scores private at
// 0600: once in the game's folder, once kept away behind links. The game
// keeps each aside beside itself (behind a link, in the folder away) and
// writes the fresh file in its place, through the link, which stays as it
// was, with the damaged file's mode. The game's folder gets neither the kept
// copies nor files in place of the links.
TEST(E2ESave, ADamagedFileIsKeptAsideAndTheFreshOneKeepsItsMode) {
    REQUIRE_DISPLAY();
    const std::string damaged[2] = {std::string(100, 'Z'), std::string(kSizes[1], 'Z')};
    const int modes[2] = {0640, 0600};
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "behind links" : "in the game's folder");
        Away away;
        ASSERT_FALSE(away.Dir.empty());
        e2e::GameProcess game;
        const std::string dir = linked ? away.Dir : game.Dir();
        for (int f = 0; f < 2; ++f) {
            std::ofstream(dir + "/" + kNames[f], std::ios::binary) << damaged[f];
            ASSERT_EQ(0, chmod((dir + "/" + kNames[f]).c_str(), modes[f]));
        }
        if (linked) LinkFilesAway(game.Dir(), away.Dir);
        std::string links[2];
        for (int f = 0; linked && f < 2; ++f) links[f] = fs::read_symlink(game.Dir() + "/" + kNames[f]).string();

        const std::string out = RunAndQuit(game, false);
        for (const char* absent : {"Error Writing File", "Error Keeping Rejected"})
            EXPECT_EQ(std::string::npos, out.find(absent)) << absent << "\n" << out;
        for (int f = 0; f < 2; ++f) {
            SCOPED_TRACE(kNames[f]);
            const std::string rejected = kNames[f] + ".rejected";
            EXPECT_NE(std::string::npos, out.find("> Kept Rejected " + kNames[f] + " as " + rejected + "\n")) << out;
            if (linked) {
                std::error_code notALink;
                EXPECT_EQ(links[f], fs::read_symlink(game.Dir() + "/" + kNames[f], notALink).string());
                EXPECT_FALSE(fs::exists(fs::symlink_status(game.Dir() + "/" + rejected)));
            }
            EXPECT_EQ(damaged[f], e2e::ReadBytes(dir + "/" + rejected));
            EXPECT_EQ(kSizes[f], e2e::ReadBytes(dir + "/" + kNames[f]).size());
            struct stat st {};
            ASSERT_EQ(0, lstat((dir + "/" + kNames[f]).c_str(), &st));
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(modes[f], int(st.st_mode & 07777)) << std::oct << (st.st_mode & 07777);
        }
        for (const std::string& folder : {away.Dir, game.Dir()})
            EXPECT_EQ(std::vector<std::string>(), PartFilesIn(folder));
    }
}

}  // namespace
