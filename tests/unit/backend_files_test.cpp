// The backend's single open file: byte order, short and missing files, lines,
// positions, a written file that replaces the old one only once complete
// (keeping its mode and owner, whoever else saves it at the same moment,
// leaving nothing when killed), one left open at the end, and a file kept
// aside. Every file lives in the test's own scratch folder.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <future>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "sys_internal.h"

namespace {

using Bytes = std::vector<unsigned char>;

const KuvoSaveSeams kDefaultSeams = KuvoSaveSeam;

// Every name a save drew for its part file, and whether it was to link an
// unnamed file in. At the first, a link to PlantTo is planted just before
// the save tries it, when PlantTo is set.
struct Draws {
    std::vector<std::string> Names;
    std::vector<bool> Linking;
    std::string PlantTo;
};
Draws Drawn;
void NoteDraw(const std::string& name, bool linking) {
    if (Drawn.Names.empty() && !Drawn.PlantTo.empty()) symlink(Drawn.PlantTo.c_str(), name.c_str());
    Drawn.Names.push_back(name);
    Drawn.Linking.push_back(linking);
}

class BackendFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::MakeTempDir("kuvo-files");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override {
        ASys.CloseFile_Sys();
        KuvoSaveSeam = kDefaultSeams;
        testsupport::RemoveTree(dir_);
    }
    // Whether the scratch folder's file system has unnamed files, which a
    // save then uses.
    bool UnnamedFiles() const {
        const int fd = open(dir_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) close(fd);
        return fd >= 0;
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    Bytes Contents(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Put(const std::string& name, const std::string& bytes) const {
        std::ofstream out(Path(name), std::ios::binary);
        out << bytes;
    }
    // The names in a folder: what a save left there.
    std::set<std::string> Names(const std::string& folder) const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Path(folder))) names.insert(e.path().filename());
        return names;
    }
    std::string dir_;
};

// What an open printed.
template <typename F>
std::string Printed(F&& call) {
    testing::internal::CaptureStdout();
    call();
    return testing::internal::GetCapturedStdout();
}

TEST_F(BackendFiles, IntegersAreLittleEndianTwosComplementBothWays) {
    const struct {
        int Value;
        Bytes Stored;
    } cases[] = {
        {1, {0x01, 0x00, 0x00, 0x00}},
        {-1, {0xFF, 0xFF, 0xFF, 0xFF}},
        {305419896, {0x78, 0x56, 0x34, 0x12}},
        {0, {0x00, 0x00, 0x00, 0x00}},
        {INT_MAX, {0xFF, 0xFF, 0xFF, 0x7F}},
        {INT_MIN, {0x00, 0x00, 0x00, 0x80}},
        {-37171, {0xCD, 0x6E, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(1, ASys.WriteFile_Sys(Path("int").c_str()));
        ASys.WriteInt_Sys(c.Value);
        ASys.CloseFile_Sys();
        EXPECT_EQ(c.Stored, Contents("int")) << c.Value;
        ASSERT_EQ(1, ASys.ReadFile_Sys(Path("int").c_str()));
        EXPECT_EQ(c.Value, ASys.ReadInt_Sys());
        EXPECT_EQ(kuvo::kMissingInt, ASys.ReadInt_Sys());  // nothing more
        ASys.CloseFile_Sys();
    }
}

TEST_F(BackendFiles, ShortFilesGiveTheSentinelAndEndOfFile) {
    Put("short", std::string("\x2A\x00\x00\x00\x07\x08\x09", 7));
    const struct {
        const char* What;
        int (KUVOSys::*Read)();
        std::vector<int> Expected;
    } cases[] = {
        {"ReadInt", &KUVOSys::ReadInt_Sys, {42, kuvo::kMissingInt, kuvo::kMissingInt}},
        {"ReadIntb", &KUVOSys::ReadIntb_Sys, {42, kuvo::kMissingInt}},
        {"ReadByte", &KUVOSys::ReadByte_Sys, {42, 0, 0, 0, 7, 8, 9, -1, -1}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(1, ASys.ReadFile_Sys(Path("short").c_str()));
        for (int expected : c.Expected) EXPECT_EQ(expected, (ASys.*c.Read)()) << c.What;
        ASys.CloseFile_Sys();
    }
    Put("high", "\xFF\x80");
    ASSERT_EQ(1, ASys.ReadFile_Sys(Path("high").c_str()));
    EXPECT_EQ(255, ASys.ReadByte_Sys());
    EXPECT_EQ(128, ASys.ReadByte_Sys());
    EXPECT_EQ(-1, ASys.ReadByte_Sys());
}

TEST_F(BackendFiles, FailedOpensReportAndLeaveNoFileOpen) {
    int result = -1;
    EXPECT_EQ("Error Reading File\n", Printed([&] { result = ASys.ReadFile_Sys(Path("missing").c_str()); }));
    EXPECT_EQ(0, result);
    EXPECT_EQ(0, FileOpen);
    EXPECT_EQ("Error Writing File\n", Printed([&] { result = ASys.WriteFile_Sys(Path("no/such/dir").c_str()); }));
    EXPECT_EQ(0, result);
    EXPECT_EQ(0, FileOpen);
    EXPECT_EQ(nullptr, MyOpenFile);
    EXPECT_EQ("Error Reading File\n", Printed([&] { result = ASys.ReadFile_Sys(nullptr); }));
    EXPECT_EQ(0, result);
    // A failed open also ends work on the file that was open.
    ASSERT_EQ(1, ASys.WriteFile_Sys(Path("kept").c_str()));
    ASys.WriteInt_Sys(5);
    Printed([&] { ASys.ReadFile_Sys(Path("missing").c_str()); });
    EXPECT_EQ(Bytes({5, 0, 0, 0}), Contents("kept"));
}

TEST_F(BackendFiles, WithNoFileOpenReadsGiveNeutralValuesAndWritesNothing) {
    ASys.CloseFile_Sys();
    ASys.WriteInt_Sys(1);
    ASys.WriteByte_Sys('x');
    ASys.WriteString_Sys("text");
    EXPECT_EQ(0, ASys.ReadInt_Sys());
    EXPECT_EQ(0, ASys.ReadIntb_Sys());
    EXPECT_EQ(0, ASys.ReadByte_Sys());
    EXPECT_EQ(nullptr, ASys.ReadString_Sys());
    EXPECT_EQ(-1, ASys.FilePos_Sys());
    EXPECT_NE(0, ASys.FileSeek_Sys(0));
    ASys.CloseFile_Sys();  // closing twice is harmless
    EXPECT_EQ(0, FileOpen);
}

TEST_F(BackendFiles, OpeningAnotherFileCompletesTheWrittenOne) {
    ASSERT_EQ(1, ASys.WriteFile_Sys(Path("a").c_str()));
    for (int i = 0; i < 1000; i++) ASys.WriteInt_Sys(i);
    ASSERT_EQ(1, ASys.ReadFile_Sys(Path("a").c_str()));
    EXPECT_EQ(4000u, Contents("a").size());
    for (int i = 0; i < 1000; i++) ASSERT_EQ(i, ASys.ReadInt_Sys());
}

TEST_F(BackendFiles, BytesAndLinesAreWrittenUnchanged) {
    ASSERT_EQ(1, ASys.WriteFile_Sys(Path("lines").c_str()));
    ASys.WriteString_Sys("");
    ASys.WriteString_Sys("abc");
    ASys.WriteByte_Sys('\r');
    ASys.WriteByte_Sys(static_cast<char>(0xE9));
    ASys.WriteByte_Sys('\0');
    ASys.CloseFile_Sys();
    EXPECT_EQ(Bytes({'\n', 'a', 'b', 'c', '\n', '\r', 0xE9, 0}), Contents("lines"));

    // A line longer than the shared buffer is still written whole.
    const std::string lng(3000, 'q');
    ASSERT_EQ(1, ASys.WriteFile_Sys(Path("long").c_str()));
    ASys.WriteString_Sys(lng.c_str());
    ASys.CloseFile_Sys();
    EXPECT_EQ(3001u, Contents("long").size());
}

TEST_F(BackendFiles, ReadStringTakesOffOnlyTheLineFeed) {
    const struct {
        std::string File;
        std::vector<std::string> Lines;
    } cases[] = {
        {"abc\r\ndef", {"abc\r", "def", "", ""}},
        {"one\n\ntwo\n", {"one", "", "two", ""}},
        {"", {""}},
        {"x", {"x", ""}},
        {"end\r", {"end\r", ""}},
        // Longer than the buffer: pieces of 1,023 bytes, none lost.
        {std::string(1500, 'x') + "\n", {std::string(1023, 'x'), std::string(477, 'x'), ""}},
        {std::string(1023, 'y') + "\nz", {std::string(1023, 'y'), "", "z", ""}},
        {std::string(2100, 'w'), {std::string(1023, 'w'), std::string(1023, 'w'), std::string(54, 'w'), ""}},
    };
    for (const auto& c : cases) {
        Put("text", c.File);
        ASSERT_EQ(1, ASys.ReadFile_Sys(Path("text").c_str()));
        for (const std::string& line : c.Lines) {
            const char* got = ASys.ReadString_Sys();
            ASSERT_NE(nullptr, got);
            EXPECT_EQ(line, got);
        }
        ASys.CloseFile_Sys();
    }
}

TEST_F(BackendFiles, PositionAndSeekCountBytesFromTheStart) {
    ASSERT_EQ(1, ASys.WriteFile_Sys(Path("pos").c_str()));
    EXPECT_EQ(0, ASys.FilePos_Sys());
    for (int v : {10, 20, 30}) ASys.WriteInt_Sys(v);
    EXPECT_EQ(12, ASys.FilePos_Sys());
    ASSERT_EQ(1, ASys.ReadFile_Sys(Path("pos").c_str()));
    EXPECT_EQ(0, ASys.FileSeek_Sys(4));
    EXPECT_EQ(4, ASys.FilePos_Sys());
    EXPECT_EQ(20, ASys.ReadInt_Sys());
    EXPECT_EQ(0, ASys.FileSeek_Sys(40));  // past the end: reads then find nothing
    EXPECT_EQ(kuvo::kMissingInt, ASys.ReadInt_Sys());
    EXPECT_EQ(40, ASys.FilePos_Sys());
    EXPECT_EQ(0, ASys.FileSeek_Sys(48));  // from past the end to past it
    EXPECT_EQ(48, ASys.FilePos_Sys());
    EXPECT_EQ(kuvo::kMissingInt, ASys.ReadInt_Sys());
    EXPECT_EQ(-1, ASys.ReadByte_Sys());
    EXPECT_EQ(0, ASys.FileSeek_Sys(8));  // and back into the file
    EXPECT_EQ(30, ASys.ReadInt_Sys());
    EXPECT_EQ(12, ASys.FilePos_Sys());
    EXPECT_EQ(0, ASys.FileSeek_Sys(12));  // where reading stands, at the end
    EXPECT_EQ(kuvo::kMissingInt, ASys.ReadInt_Sys());
    EXPECT_EQ(12, ASys.FilePos_Sys());
    EXPECT_NE(0, ASys.FileSeek_Sys(-4));
    ASys.CloseFile_Sys();

    // A short read moves the position by what it took; a line, zero bytes
    // and all, by its whole length.
    Put("lines", std::string("ab\0c\nxy", 8));
    ASSERT_EQ(1, ASys.ReadFile_Sys(Path("lines").c_str()));
    ASys.ReadString_Sys();
    EXPECT_EQ(5, ASys.FilePos_Sys());
    EXPECT_EQ(kuvo::kMissingInt, ASys.ReadInt_Sys());
    EXPECT_EQ(8, ASys.FilePos_Sys());
    ASys.CloseFile_Sys();
}

// What the system itself answers for the same calls, through a stdio
// stream of its own on the same file: the answers the primitives must give.
struct SystemAnswers {
    FILE* f;
    int ReadInt() {
        uint32_t v = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const int b = std::fgetc(f);
            if (b == EOF) return kuvo::kMissingInt;
            v |= uint32_t(b) << shift;
        }
        return int32_t(v);
    }
    int ReadByte() {
        const int b = std::fgetc(f);
        return b == EOF ? -1 : b;
    }
    std::string ReadString() {
        char line[kuvo::kSysTextSize];
        if (!std::fgets(line, sizeof line, f)) return "";
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }
    int FilePos() {
        const long at = std::ftell(f);
        return at < 0 ? -1 : at > INT_MAX ? INT_MAX : int(at);
    }
    int FileSeek(int offset) { return offset < 0 || std::fseek(f, offset, SEEK_SET) != 0 ? -1 : 0; }
};

// A read file answers every call as the system would, whatever it is: a
// plain file (whose position the primitives count themselves), one that
// another program makes longer while it is read, a character device and a
// named pipe (where only the system's answers hold).
TEST_F(BackendFiles, EveryAnswerIsTheSystemsWhateverTheFileIs) {
    // Each step: a call and its argument, or "grow" (another program adds
    // eight bytes to the file), run on both and compared.
    struct Case {
        const char* what;
        std::string path;
        std::vector<std::pair<std::string, int>> steps;
    };
    const std::vector<std::pair<std::string, int>> plainSteps = {
        {"pos", 0},  {"int", 0},   {"pos", 0},  {"seek", 4},  {"int", 0},  {"seek", 40}, {"int", 0}, {"pos", 0},
        {"seek", 48}, {"pos", 0},  {"int", 0},  {"byte", 0},  {"seek", 8}, {"int", 0},   {"pos", 0}, {"seek", 12},
        {"int", 0},  {"pos", 0},   {"seek", -4}, {"pos", 0},  {"seek", 0}, {"line", 0},  {"pos", 0},
    };
    const std::vector<std::pair<std::string, int>> growSteps = {
        {"int", 0},  {"int", 0},  {"grow", 0}, {"seek", 4},  {"int", 0},  {"pos", 0},  {"int", 0}, {"int", 0},
        {"pos", 0},  {"grow", 0}, {"seek", 16}, {"int", 0}, {"seek", 40}, {"int", 0}, {"grow", 0}, {"seek", 40},
        {"int", 0},  {"pos", 0},  {"grow", 0}, {"seek", 24}, {"line", 0}, {"pos", 0},
    };
    const std::vector<std::pair<std::string, int>> streamSteps = {
        {"int", 0}, {"pos", 0}, {"seek", 0}, {"line", 0}, {"pos", 0}, {"byte", 0}, {"pos", 0},
        {"seek", 1}, {"pos", 0}, {"int", 0}, {"line", 0}, {"pos", 0},
    };
    Put("plain", std::string("\x0a\0\0\0\x14\0\0\0\x1e\0\0\0", 12));
    Put("grown", std::string("\x01\0\0\0", 4));
    const std::string fifoA = Path("fifo-a"), fifoB = Path("fifo-b");
    ASSERT_EQ(0, mkfifo(fifoA.c_str(), 0600));
    ASSERT_EQ(0, mkfifo(fifoB.c_str(), 0600));
    const std::vector<Case> cases = {
        {"a plain file", Path("plain"), plainSteps},
        {"a file another program makes longer", Path("grown"), growSteps},
        {"a character device", "/dev/zero", streamSteps},
        {"a named pipe", fifoA, streamSteps},
    };
    const std::string piped = std::string("\x07\0\0\0line one\nline two\n", 22);
    // A pipe's writer, to a pipe of each reader's own: the bytes are all
    // there before either reads, so what each gets never depends on timing.
    auto writePipe = [&](const std::string& path) {
        return std::async(std::launch::async, [path, piped] {
            const int fd = open(path.c_str(), O_WRONLY);
            if (fd < 0) return false;
            const bool ok = write(fd, piped.data(), piped.size()) == ssize_t(piped.size());
            close(fd);
            return ok;
        });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool pipe = c.path == fifoA;
        std::future<bool> writerA, writerB;
        if (pipe) writerA = writePipe(fifoA);
        ASSERT_EQ(1, ASys.ReadFile_Sys(c.path.c_str()));
        if (pipe) writerB = writePipe(fifoB);
        SystemAnswers system{std::fopen(pipe ? fifoB.c_str() : c.path.c_str(), "rb")};
        ASSERT_NE(system.f, nullptr);
        if (pipe) {
            ASSERT_TRUE(writerA.get());
            ASSERT_TRUE(writerB.get());
        }
        int grown = 0;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const std::string& call = c.steps[i].first;
            const int arg = c.steps[i].second;
            SCOPED_TRACE(::testing::Message() << "step " << i << ": " << call << " " << arg);
            if (call == "grow") {
                std::ofstream out(c.path, std::ios::binary | std::ios::app);
                const int32_t more[2] = {100 + grown, 200 + grown};
                out.write(reinterpret_cast<const char*>(more), sizeof more);
                ++grown;
            } else if (call == "int") {
                EXPECT_EQ(system.ReadInt(), ASys.ReadInt_Sys());
            } else if (call == "byte") {
                EXPECT_EQ(system.ReadByte(), ASys.ReadByte_Sys());
            } else if (call == "line") {
                EXPECT_EQ(system.ReadString(), std::string(ASys.ReadString_Sys()));
            } else if (call == "pos") {
                EXPECT_EQ(system.FilePos(), ASys.FilePos_Sys());
            } else {
                EXPECT_EQ(system.FileSeek(arg), ASys.FileSeek_Sys(arg));
            }
        }
        std::fclose(system.f);
        ASys.CloseFile_Sys();
    }
}

// A named pipe nobody writes to never keeps an open waiting; the game's own
// files (read plain only) refuse it and a device, as files that cannot be
// read.
TEST_F(BackendFiles, APipeNeverKeepsAnOpenWaitingAndPlainReadsRefuseWhatIsNotAFile) {
    const std::string fifo = Path("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    std::filesystem::create_symlink("/dev/zero", Path("zero"));
    Put("plain", "abcd");
    std::future<int> opened = std::async(std::launch::async, [&] { return ASys.ReadFile_Sys(fifo.c_str()); });
    ASSERT_EQ(std::future_status::ready, opened.wait_for(std::chrono::seconds(60))) << "the open waits for a writer";
    EXPECT_EQ(1, opened.get());
    EXPECT_EQ(-1, ASys.ReadByte_Sys());  // nobody writes: the end, at once
    for (const std::string& name : {std::string("fifo"), std::string("zero"), std::string(".")}) {
        SCOPED_TRACE(name);
        const std::string out = Printed([&] { EXPECT_EQ(0, ASys.ReadPlainFile_Sys(Path(name).c_str())); });
        EXPECT_EQ("Error Reading File\n", out);
        EXPECT_EQ(0, FileOpen);
    }
    EXPECT_EQ(1, ASys.ReadPlainFile_Sys(Path("plain").c_str()));
    EXPECT_EQ(int('a'), ASys.ReadByte_Sys());
}

TEST_F(BackendFiles, AWrittenFileReplacesTheOldOneOnlyWhenComplete) {
    Put("save", "old contents");
    ASSERT_EQ(1, ASys.WriteFile_Sys(Path("save").c_str()));
    ASys.WriteInt_Sys(7);
    // Until the close the old file stands untouched.
    EXPECT_EQ(Bytes({'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't', 's'}), Contents("save"));
    ASys.CloseFile_Sys();
    EXPECT_EQ(Bytes({7, 0, 0, 0}), Contents("save"));
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()));
}

TEST_F(BackendFiles, AWriteFailingMidwayKeepsThePreviousFile) {
    Put("save", "previous");
    // The disk "fills up" after 1,000 bytes of any file this process writes.
    rlimit saved{};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    tight.rlim_cur = 1000;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &tight));
    ASSERT_EQ(1, ASys.WriteFile_Sys(Path("save").c_str()));
    for (int i = 0; i < 4096; i++) ASys.WriteInt_Sys(i);
    const std::string out = Printed([] { ASys.CloseFile_Sys(); });
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ("Error Writing File\n", out);
    EXPECT_EQ(Bytes({'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'}), Contents("save"));
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()));
    EXPECT_EQ(0, FileOpen);
}

// A file written through a symbolic link lands at the end of the link's
// chain, with its part file beside it there, and the link stays a link: to a
// file elsewhere, relative (read from the link's own folder, which is itself
// reached through a link), in a chain, and to where no file is yet. A link
// to nothing that is not a file is replaced like any file, and what it
// points at is left alone; a link whose target's folder is missing fails
// and changes nothing.
TEST_F(BackendFiles, AFileWrittenThroughALinkLandsAtItsTargetAndTheLinkStays) {
    namespace fs = std::filesystem;
    enum Lands { AtTarget, OverLink, Nowhere };
    const struct {
        const char* What;
        // Each link's name and what it points at ("@" stands for the
        // scratch folder); the first is the one written to.
        std::vector<std::pair<std::string, std::string>> Links;
        Lands Where;
    } cases[] = {
        {"a link to a file elsewhere", {{"game/save", "@/away/real"}}, AtTarget},
        {"a relative link", {{"game/save", "../away/real"}}, AtTarget},
        {"a chain of links", {{"game/save", "hop"}, {"game/hop", "@/away/real"}}, AtTarget},
        // game/inner is a link to away/deeper, so "../real" in it is
        // away/real, never game/real.
        {"a relative link reached through a linked folder",
         {{"game/save", "inner/link"}, {"away/deeper/link", "../real"}},
         AtTarget},
        {"a link to no file yet", {{"game/save", "../away/new"}}, AtTarget},
        {"a link to a folder", {{"game/save", "@/away"}}, OverLink},
        {"a link to a named pipe", {{"game/save", "@/away/fifo"}}, OverLink},
        {"a link to a device", {{"game/save", "/dev/null"}}, OverLink},
        {"a link to itself", {{"game/save", "save"}}, OverLink},
        {"a link into a missing folder", {{"game/save", "@/gone/real"}}, Nowhere},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove_all(dir_);
        fs::create_directories(Path("game"));
        fs::create_directories(Path("away/deeper"));
        fs::create_directory_symlink("../away/deeper", Path("game/inner"));
        ASSERT_EQ(0, mkfifo(Path("away/fifo").c_str(), 0600));
        Put("away/real", "old");
        for (const auto& link : c.Links) {
            const std::string to = link.second[0] == '@' ? dir_ + link.second.substr(1) : link.second;
            fs::create_symlink(to, Path(link.first));
        }

        int opened = -1;
        const std::string out = Printed([&] {
            opened = ASys.WriteFile_Sys(Path("game/save").c_str());
            ASys.WriteInt_Sys(7);
            ASys.CloseFile_Sys();
        });
        EXPECT_EQ(c.Where == Nowhere ? "Error Writing File\n" : "", out);
        EXPECT_EQ(c.Where == OverLink, !fs::is_symlink(Path("game/save")));
        if (c.Where == AtTarget) {
            EXPECT_EQ(1, opened);
            EXPECT_EQ(Bytes({7, 0, 0, 0}), Contents(fs::exists(Path("away/new")) ? "away/new" : "away/real"));
        } else {
            EXPECT_FALSE(fs::exists(Path("away/new")));
            EXPECT_EQ(Bytes({'o', 'l', 'd'}), Contents("away/real"));
            EXPECT_TRUE(fs::is_fifo(Path("away/fifo")));
        }
        if (c.Where == OverLink) {
            EXPECT_EQ(Bytes({7, 0, 0, 0}), Contents("game/save"));
        }
        for (const auto& e : fs::recursive_directory_iterator(dir_))
            EXPECT_EQ(std::string::npos, e.path().string().find(".part")) << e.path();
    }
}

// A save lands whole at its target (through a link, beside the link's
// target) with the mode of the file it replaces, and, saved by root, its
// owner; a new file gets the mode the umask leaves. So it does through an
// unnamed file and through a named one (where the file system has no
// unnamed files, or /proc is not there to name one). A link planted at the
// very name a save draws, for its part file or to link its unnamed file in,
// is never written through, replaced or followed: the save draws another.
// Nothing is left beside the file but what was there.
TEST_F(BackendFiles, ASavedFileKeepsTheModeAndOwnerOfTheFileItReplaces) {
    namespace fs = std::filesystem;
    constexpr int kNew = -1;  // no file there before the save
    enum Way { Unnamed, Named, NoProc };
    const struct {
        const char* What;
        bool Linked;     // saved as game/save, a link to away/real
        int Mode;        // of the file before, or kNew
        bool OtherUser;  // the file belongs to uid and gid 65534 (root only)
        Way By;          // how the save makes its file
        bool Planted;    // a link at the first name the save draws
        int Expected;    // the mode after the save
    } cases[] = {
        {"a private file", false, 0600, false, Unnamed, false, 0600},
        {"a private file behind a link", true, 0600, false, Unnamed, false, 0600},
        {"a file its group shares", false, 0660, false, Unnamed, false, 0660},
        {"a file nobody may write", true, 0444, false, Unnamed, false, 0444},
        {"a new file", false, kNew, false, Unnamed, false, 0640},
        {"a new file behind a link", true, kNew, false, Unnamed, false, 0640},
        {"another user's private file", false, 0600, true, Unnamed, false, 0600},
        {"another user's private file behind a link", true, 0600, true, Unnamed, false, 0600},
        {"a private file through a named file", false, 0600, false, Named, false, 0600},
        {"another user's file through a named file", true, 0660, true, Named, false, 0660},
        {"a new file through a named file", false, kNew, false, Named, false, 0640},
        {"a private file with no /proc", true, 0600, false, NoProc, false, 0600},
        {"a link planted at the name the unnamed file is linked in at", false, 0600, false, Unnamed, true, 0600},
        {"a link planted at the name the unnamed file is linked in at, behind a link", true, 0600, false, Unnamed, true,
         0600},
        {"a link planted at the named file's name", false, 0600, false, Named, true, 0600},
        {"a link planted at the named file's name, behind a link", true, 0600, false, Named, true, 0600},
    };
    const bool unnamedFiles = UnnamedFiles();
    const mode_t oldMask = umask(027);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.OtherUser && geteuid() != 0) {
            std::printf("[ SKIPPED  ] %s: only root can give a file to another user\n", c.What);
            continue;
        }
        fs::remove_all(dir_);
        fs::create_directories(Path("game"));
        fs::create_directories(Path("away"));
        const std::string target = c.Linked ? "away/real" : "game/save";
        if (c.Linked) fs::create_symlink("../away/real", Path("game/save"));
        if (c.Mode != kNew) {
            Put(target, "old");
            ASSERT_EQ(0, chmod(Path(target).c_str(), c.Mode));
            if (c.OtherUser) {
                ASSERT_EQ(0, chown(Path(target).c_str(), 65534, 65534));
            }
        }
        Put("victim", "victim");
        const std::set<std::string> before[2] = {Names("game"), Names("away")};
        KuvoSaveSeam = kDefaultSeams;
        KuvoSaveSeam.NameDrawn = NoteDraw;
        KuvoSaveSeam.NoUnnamedFile = c.By == Named;
        if (c.By == NoProc) KuvoSaveSeam.FdFolder = "/nonexistent-proc/self/fd/";
        Drawn = Draws();
        if (c.Planted) Drawn.PlantTo = Path("victim");

        int opened = -1;
        const std::string out = Printed([&] {
            opened = ASys.WriteFile_Sys(Path("game/save").c_str());
            ASys.WriteInt_Sys(7);
            ASys.CloseFile_Sys();
        });
        EXPECT_EQ("", out);
        EXPECT_EQ(1, opened);
        EXPECT_EQ(Bytes({7, 0, 0, 0}), Contents(target));
        struct stat st {};
        ASSERT_EQ(0, lstat(Path(target).c_str(), &st));
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(c.Expected, int(st.st_mode & 07777)) << std::oct << (st.st_mode & 07777);
        EXPECT_EQ(c.OtherUser ? 65534u : geteuid(), st.st_uid);
        EXPECT_EQ(c.OtherUser ? 65534u : getegid(), st.st_gid);
        EXPECT_EQ(c.Linked, fs::is_symlink(Path("game/save")));
        EXPECT_EQ(Bytes({'v', 'i', 'c', 't', 'i', 'm'}), Contents("victim"));
        ASSERT_FALSE(Drawn.Names.empty());
        EXPECT_EQ(c.By == Unnamed && unnamedFiles, bool(Drawn.Linking[0]));
        // Beside the target, in its folder.
        const fs::path drawn(Drawn.Names[0]);
        EXPECT_TRUE(fs::equivalent(drawn.parent_path(), fs::path(Path(target)).parent_path())) << drawn;
        EXPECT_EQ(0u, drawn.filename().string().rfind(fs::path(target).filename().string() + ".part-", 0)) << drawn;
        std::set<std::string> after[2] = {before[0], before[1]};
        after[c.Linked ? 1 : 0].insert(c.Linked ? "real" : "save");
        if (c.Planted) {
            std::error_code notALink;
            EXPECT_EQ(Path("victim"), fs::read_symlink(Drawn.Names[0], notALink).string());
            after[c.Linked ? 1 : 0].insert(fs::path(Drawn.Names[0]).filename());
        }
        EXPECT_EQ(after[0], Names("game"));
        EXPECT_EQ(after[1], Names("away"));
    }
    umask(oldMask);
}

// A save killed before its file is complete, or once it is complete but
// before it has a name, leaves the old file as it was and nothing beside
// it, where the file system has unnamed files.
TEST_F(BackendFiles, AKilledSaveLeavesNothingBehind) {
    if (!UnnamedFiles()) GTEST_SKIP() << "the scratch folder's file system has no unnamed files";
    const struct {
        const char* What;
        bool Closing;  // killed in the close, just before the file is named
    } cases[] = {
        {"killed while writing", false},
        {"killed as the written file is to be named", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        Put("save", "old");
        std::fflush(stdout);
        const pid_t game = fork();
        ASSERT_GE(game, 0);
        if (game == 0) {
            KuvoSaveSeam.NameDrawn = [](const std::string&, bool linking) {
                if (linking) raise(SIGKILL);
            };
            if (ASys.WriteFile_Sys(Path("save").c_str()) != 1) _exit(1);
            for (int i = 0; i < 1 << 18; ++i) ASys.WriteInt_Sys(i);
            if (!c.Closing) raise(SIGKILL);
            ASys.CloseFile_Sys();
            _exit(2);
        }
        int status = -1;
        ASSERT_EQ(game, waitpid(game, &status, 0));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        EXPECT_EQ(Bytes({'o', 'l', 'd'}), Contents("save"));
        EXPECT_EQ(std::set<std::string>{"save"}, Names(""));
    }
}

// Two games share one file through links from two folders and save it at
// the same moment, over and over, through unnamed files and, every other
// round, through named ones: each save lands whole (the file is always one
// game's bytes, never a mix), neither reports an error, and no part file is
// left in any folder.
TEST_F(BackendFiles, TwoGamesSavingOneFileAtOnceEachLandWhole) {
    namespace fs = std::filesystem;
    constexpr int kRounds = 60;
    constexpr int kInts = 1 << 18;  // a megabyte each
    fs::create_directories(Path("one"));
    fs::create_directories(Path("two"));
    fs::create_directories(Path("away"));
    fs::create_symlink(Path("away/shared"), Path("one/Settings.sav"));
    fs::create_symlink("../away/shared", Path("two/Settings.sav"));
    Put("away/shared", "old");
    ASSERT_EQ(0, chmod(Path("away/shared").c_str(), 0600));
    Bytes payload[2];
    for (int game = 0; game < 2; ++game) {
        for (int i = 0; i < kInts; ++i) {
            const uint32_t v = uint32_t(i) * 2u + uint32_t(game);
            for (int shift = 0; shift < 32; shift += 8) payload[game].push_back((v >> shift) & 255u);
        }
    }
    const std::string saves[2] = {Path("one/Settings.sav"), Path("two/Settings.sav")};
    const std::string logs[2] = {Path("log-one"), Path("log-two")};
    ASys.CloseFile_Sys();
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        KuvoSaveSeam.NoUnnamedFile = round % 2 == 1;
        // Both games wait at a gate the test opens for both at once.
        int gate[2];
        ASSERT_EQ(0, pipe(gate));
        pid_t games[2];
        for (int game = 0; game < 2; ++game) {
            std::fflush(stdout);
            games[game] = fork();
            ASSERT_GE(games[game], 0);
            if (games[game] == 0) {
                close(gate[1]);
                const int log = open(logs[game].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (log < 0 || dup2(log, STDOUT_FILENO) < 0) _exit(2);
                char ignored;
                if (read(gate[0], &ignored, 1) != 0) _exit(3);
                if (ASys.WriteFile_Sys(saves[game].c_str()) != 1) _exit(4);
                for (int i = 0; i < kInts; ++i) ASys.WriteInt_Sys(i * 2 + game);
                ASys.CloseFile_Sys();
                _exit(0);
            }
        }
        close(gate[0]);
        close(gate[1]);
        for (pid_t g : games) {
            int status = -1;
            ASSERT_EQ(g, waitpid(g, &status, 0));
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        const Bytes now = Contents("away/shared");
        EXPECT_TRUE(now == payload[0] || now == payload[1]) << now.size() << " bytes, neither game's";
        for (const std::string& log : logs) {
            std::ifstream in(log);
            EXPECT_EQ("", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
        struct stat st {};
        ASSERT_EQ(0, stat(Path("away/shared").c_str(), &st));
        EXPECT_EQ(0600, int(st.st_mode & 07777));
        EXPECT_EQ(std::set<std::string>{"shared"}, Names("away"));
        EXPECT_EQ(std::set<std::string>{"Settings.sav"}, Names("one"));
        EXPECT_EQ(std::set<std::string>{"Settings.sav"}, Names("two"));
        EXPECT_TRUE(fs::is_symlink(saves[0]) && fs::is_symlink(saves[1]));
        if (HasFailure()) break;
    }
}

// A file kept aside (as a refused save is) is renamed beside itself, and one
// behind a link beside its target, in the target's own folder: the link
// stays, so the next save goes through it again, and the fresh file takes
// the kept file's mode and owner. A link to anything but a file is moved as
// the link itself; a link to no file yet, and no file at all, leave nothing
// to keep.
TEST_F(BackendFiles, AFileKeptAsideBehindALinkIsKeptBesideItsTarget) {
    namespace fs = std::filesystem;
    const struct {
        const char* What;
        std::string LinkTo;  // what game/save points at; "" for a plain file, "-" for nothing there
        int Result;
        std::string KeptAt;  // where the damaged bytes are kept; "" for nowhere
        bool LinkStays;      // game/save is still a link
        bool LinkMoved;      // game/save.rejected is the link
    } cases[] = {
        {"a plain file", "", 1, "game/save.rejected", false, false},
        {"nothing", "-", 0, "", false, false},
        {"a link to a file elsewhere", "@/away/real", 1, "away/real.rejected", true, false},
        {"a relative link", "../away/real", 1, "away/real.rejected", true, false},
        {"a chain of links", "hop", 1, "away/real.rejected", true, false},
        {"a link to no file yet", "../away/new", 0, "", true, false},
        {"a link to a device", "/dev/null", 1, "", false, true},
        {"a link to itself", "save", 1, "", false, true},
        {"a link to a folder", "@/away", 1, "", false, true},
    };
    const Bytes damaged = {'d', 'a', 'm', 'a', 'g', 'e', 'd'};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove_all(dir_);
        fs::create_directories(Path("game"));
        fs::create_directories(Path("away"));
        Put("away/real", "damaged");
        fs::create_symlink(Path("away/real"), Path("game/hop"));
        if (c.LinkTo.empty()) Put("game/save", "damaged");
        if (!c.LinkTo.empty() && c.LinkTo != "-")
            fs::create_symlink(c.LinkTo[0] == '@' ? dir_ + c.LinkTo.substr(1) : c.LinkTo, Path("game/save"));
        for (const char* damagedFile : {"away/real", "game/save"}) {
            struct stat st {};
            if (lstat(Path(damagedFile).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            ASSERT_EQ(0, chmod(Path(damagedFile).c_str(), 0640));
            if (geteuid() == 0) {
                ASSERT_EQ(0, chown(Path(damagedFile).c_str(), 65534, 65534));
            }
        }

        EXPECT_EQ(c.Result, ASys.RenameFile_Sys(Path("game/save").c_str(), Path("game/save.rejected").c_str()));
        if (!c.KeptAt.empty()) {
            EXPECT_EQ(damaged, Contents(c.KeptAt));
        }
        EXPECT_EQ(c.LinkStays, fs::is_symlink(Path("game/save")));
        EXPECT_EQ(c.LinkMoved, fs::is_symlink(Path("game/save.rejected")));
        EXPECT_EQ(c.KeptAt != "away/real.rejected", fs::exists(Path("away/real")));
        EXPECT_FALSE(fs::exists(Path("away/new")));
        if (!c.KeptAt.empty()) {
            // The next save lands where the kept file was, through the link
            // where there is one, as private as the kept file was.
            Printed([&] {
                EXPECT_EQ(1, ASys.WriteFile_Sys(Path("game/save").c_str()));
                ASys.WriteInt_Sys(7);
                ASys.CloseFile_Sys();
            });
            const std::string fresh = c.LinkStays ? "away/real" : "game/save";
            EXPECT_EQ(Bytes({7, 0, 0, 0}), Contents(fresh));
            EXPECT_EQ(c.LinkStays, fs::is_symlink(Path("game/save")));
            struct stat st {};
            ASSERT_EQ(0, lstat(Path(fresh).c_str(), &st));
            EXPECT_EQ(0640, int(st.st_mode & 07777)) << std::oct << (st.st_mode & 07777);
            EXPECT_EQ(geteuid() == 0 ? 65534u : geteuid(), st.st_uid);
        }
    }
}

// A file written and never closed is still committed whole, with no part
// file left behind, however the program ends.
TEST_F(BackendFiles, AFileLeftOpenIsCommittedWhenTheProgramEnds) {
    const auto files = [this] {
        return std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator());
    };
    // Shut-down of the backend (F4, the window's close request).
    ASSERT_EQ(1, ASys.WriteFile_Sys(Path("closed").c_str()));
    ASys.WriteInt_Sys(1);
    Printed([] { ASys.Close(); });
    EXPECT_EQ(0, FileOpen);
    EXPECT_EQ(Bytes({1, 0, 0, 0}), Contents("closed"));
    EXPECT_EQ(1, files());

    // A stop signal: the poll turns it into the quit request, and the
    // shut-down that follows commits the file.
    KuvoCatchStopSignals();
    ASSERT_EQ(1, ASys.WriteFile_Sys(Path("signalled").c_str()));
    ASys.WriteInt_Sys(2);
    raise(SIGTERM);
    ASys.PollInputB(0);
    EXPECT_EQ(1, ASys.ButtonFlags[100]);
    EXPECT_TRUE(Contents("signalled").empty());  // not before the shut-down
    Printed([] { ASys.Close(); });
    KuvoCatchStopSignals();  // forgets the signal
    KuvoReleaseStopSignals();
    EXPECT_EQ(0, FileOpen);
    EXPECT_EQ(Bytes({2, 0, 0, 0}), Contents("signalled"));
    EXPECT_EQ(2, files());

    // The process exits without any shut-down at all.
    ASys.CloseFile_Sys();  // the child must not find one of ours open
    const std::string exited = Path("exited");
    EXPECT_EXIT(
        {
            ASys.WriteFile_Sys(exited.c_str());
            ASys.WriteInt_Sys(3);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(Bytes({3, 0, 0, 0}), Contents("exited"));
    EXPECT_EQ(3, files());
}

}  // namespace
