// The game's side of the music decoder process: the block reader takes only
// whole, well-formed blocks however the bytes arrive; a decoder that dies,
// hangs on the processor, goes quiet, writes garbage, stops halfway through
// a block or leaves a child holding its pipe ends its piece with one line
// (and why, on standard error), with what it delivered before still queued,
// and is gone when the piece ends; and no signal of the game's reaches
// another process, SIGCHLD ignored or not. The machine's process numbers
// are never chosen: the test that does so runs in a PID namespace of its own.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "audio_fixture.h"
#include "music_process.h"

namespace {

using namespace kuvo::musicpipe;
using audiotest::NoChildProcessesWithin;

// Bytes handed to the reader `chunk` at a time, then the end (or, when
// `open`, nothing more for now).
struct Feed {
    std::string bytes;
    size_t at = 0;
    size_t chunk = 1;
    bool open = false;
    static long Read(void* context, void* into, size_t want) {
        Feed* f = static_cast<Feed*>(context);
        if (f->at == f->bytes.size()) return f->open ? -1 : 0;
        const size_t n = std::min({want, f->chunk, f->bytes.size() - f->at});
        std::memcpy(into, f->bytes.data() + f->at, n);
        f->at += n;
        return long(n);
    }
};

std::string Head(uint32_t magic, uint16_t kind, uint16_t channels, uint32_t rate, uint32_t values) {
    const BlockHead h = {magic, kind, channels, rate, values};
    return std::string(reinterpret_cast<const char*>(&h), sizeof h);
}

std::string Sound(uint16_t channels, uint32_t rate, uint32_t values, short fill = 5) {
    return Head(kMagic, kSound, channels, rate, values) + std::string(2 * size_t(values), char(fill));
}

const char* Name(KuvoPipeRead r) {
    switch (r) {
        case KuvoPipeRead::Sound: return "sound";
        case KuvoPipeRead::PassEnd: return "pass-end";
        case KuvoPipeRead::PieceEnd: return "piece-end";
        case KuvoPipeRead::UnplayableLink: return "unplayable-link";
        case KuvoPipeRead::Waiting: return "waiting";
        default: return "broken";
    }
}

// What the reader makes of a stream: each answer until it breaks or the
// stream is used up.
std::string ReadAll(const std::string& bytes, size_t chunk, bool open) {
    Feed feed{bytes, 0, chunk, open};
    KuvoBlockReader* reader = new KuvoBlockReader();
    KuvoBlockReaderReset(reader);
    std::string seen;
    for (int i = 0; i < 100000; ++i) {
        const KuvoPipeRead r = KuvoReadBlock(reader, Feed::Read, &feed);
        if (r == KuvoPipeRead::Waiting && feed.at < feed.bytes.size()) continue;  // a part came
        seen += std::string(seen.empty() ? "" : " ") + Name(r);
        if (r == KuvoPipeRead::Sound) seen += std::to_string(reader->head.values);
        if (r == KuvoPipeRead::UnplayableLink) seen += "-" + std::to_string(reader->head.channels);
        if (r == KuvoPipeRead::Broken || r == KuvoPipeRead::Waiting) break;
    }
    delete reader;
    return seen;
}

TEST(MusicBlockReader, TakesOnlyWholeWellFormedBlocks) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* seen;  // until the stream ends
    };
    const std::string two = Sound(2, 44100, 4) + Head(kMagic, kPassEnd, 0, 0, 0) + Sound(1, 8000, 16384);
    const Case cases[] = {
        {"blocks and marks", two + Head(kMagic, kPieceEnd, 0, 0, 0), "sound4 pass-end sound16384 piece-end broken"},
        {"the largest rate", Sound(2, uint32_t(INT_MAX), 2), "sound2 broken"},
        {"a head cut short", two + Head(kMagic, kSound, 2, 44100, 4).substr(0, 9), "sound4 pass-end sound16384 broken"},
        {"values cut short", Sound(2, 44100, 8).substr(0, 16 + 10), "broken"},
        {"another magic", Head(kMagic ^ 1, kSound, 2, 44100, 4) + std::string(8, 'x'), "broken"},
        {"an unknown kind", Head(kMagic, 9, 2, 44100, 4) + std::string(8, 'x'), "broken"},
        {"three channels", Head(kMagic, kSound, 3, 44100, 3) + std::string(6, 'x'), "broken"},
        {"no channels", Head(kMagic, kSound, 0, 44100, 4) + std::string(8, 'x'), "broken"},
        {"a rate of 0", Head(kMagic, kSound, 1, 0, 4) + std::string(8, 'x'), "broken"},
        {"a rate past int", Head(kMagic, kSound, 1, 0x80000000u, 4) + std::string(8, 'x'), "broken"},
        {"no values", Head(kMagic, kSound, 2, 44100, 0), "broken"},
        {"half a frame", Head(kMagic, kSound, 2, 44100, 3) + std::string(6, 'x'), "broken"},
        {"more than a block", Head(kMagic, kSound, 2, 44100, 16386) + std::string(32772, 'x'), "broken"},
        {"a mark with values", Head(kMagic, kPassEnd, 0, 0, 2) + std::string(4, 'x'), "broken"},
        {"a mark with a layout", Head(kMagic, kPieceEnd, 2, 44100, 0), "broken"},
        // The mark of a link no buffer takes names a layout a Vorbis link
        // can have and no buffer takes.
        {"unplayable links", Sound(2, 44100, 4) + Head(kMagic, kUnplayableLink, 3, 44100, 0) +
                                 Head(kMagic, kPassEnd, 0, 0, 0) + Head(kMagic, kUnplayableLink, 255, 1, 0) +
                                 Head(kMagic, kUnplayableLink, 1, 0x80000000u, 0),
         "sound4 unplayable-link-3 pass-end unplayable-link-255 unplayable-link-1 broken"},
        {"an unplayable link a buffer takes", Head(kMagic, kUnplayableLink, 2, 44100, 0), "broken"},
        {"an unplayable link of 256 channels", Head(kMagic, kUnplayableLink, 256, 44100, 0), "broken"},
        {"an unplayable link of no channels", Head(kMagic, kUnplayableLink, 0, 0x80000000u, 0), "broken"},
        {"an unplayable link at a rate of 0", Head(kMagic, kUnplayableLink, 3, 0, 0), "broken"},
        {"an unplayable link with values", Head(kMagic, kUnplayableLink, 3, 44100, 3) + std::string(6, 'x'), "broken"},
        {"nothing", "", "broken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const size_t chunk : {size_t(1), size_t(7), size_t(1) << 20}) {
            SCOPED_TRACE(chunk);
            EXPECT_EQ(ReadAll(c.bytes, chunk, false), c.seen);
        }
    }
    // A pipe that is still open but has nothing more is waited on, never
    // taken for an end; the part already read is kept.
    EXPECT_EQ(ReadAll(two + Sound(2, 44100, 4).substr(0, 20), 3, true), "sound4 pass-end sound16384 waiting");
}

class MusicDecoderProcess : public AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        saved_ = MusicDecoderLimits;
        std::memcpy(savedPath_, MusicDecoderPath, sizeof savedPath_);
    }
    void TearDown() override {
        MusicDecoderLimits = saved_;
        std::memcpy(MusicDecoderPath, savedPath_, sizeof savedPath_);
        AudioFixture::TearDown();
    }
    // Points the game at the stand-in under a name that tells it what to do.
    void UseFake(const char* mode) {
        const std::string link = dir_ + "/decoder-" + mode;
        unlink(link.c_str());
        EXPECT_EQ(symlink(ZINDLE_FAKE_DECODER, link.c_str()), 0);
        std::snprintf(MusicDecoderPath, sizeof MusicDecoderPath, "%s", link.c_str());
    }
    kuvo::DecoderLimits saved_;
    char savedPath_[sizeof MusicDecoderPath];
};

// Each stand-in writes one block of 4,096 values, then misbehaves. Narrowed
// limits keep the test short; the real ones are the same code.
TEST_F(MusicDecoderProcess, AMisbehavingDecoderEndsThePieceWithOneLineAndWhatItDeliveredQueued) {
    const std::string piece = Write("any.ogg", "the stand-in never reads it");
    const std::string escaped = dir_ + "/fake-file";
    // Each limit narrowed for the case it ends, the other left far off, so
    // that a busy machine cannot end a case by the other limit first.
    const struct {
        const char* mode;
        double startCpuSeconds, stallSeconds;
        const char* why;  // on standard error
    } cases[] = {
        {"die", 60, 60, "zindle-music: killed by signal 6 (Aborted)"},
        {"exit", 60, 60, "zindle-music: exited with status 0 before the piece's end"},
        {"spin", 0.3, 600, "zindle-music: ended by the game: 0."},
        {"sleep", 60, 0.5, "zindle-music: ended by the game: it delivered nothing for 0.5 s"},
        {"garbage", 60, 60, "zindle-music: it wrote what no decoder writes"},
        // A pass's end, then the mark of a link no buffer takes in a pass
        // with no sound: no decoder ends a pass before it sounds.
        {"unheard", 60, 60, "zindle-music: it wrote what no decoder writes"},
        {"half", 60, 60, "zindle-music: exited with status 0 before the piece's end"},
        // Its child keeps the pipe open, and is no decoder: the piece ends
        // when the decoder itself has gone.
        {"escape", 60, 60, "zindle-music: exited with status 0 before the piece's end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        UseFake(c.mode);
        MusicDecoderLimits.startCpuSeconds = c.startCpuSeconds;
        MusicDecoderLimits.stallSeconds = c.stallSeconds;
        ::testing::internal::CaptureStderr();
        const OggRun run = PlayOgg(piece, 1);
        const std::string why = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(run.mode, 0);
        EXPECT_EQ(run.values, std::vector<int16_t>(4096, 7));
        EXPECT_TRUE(HasLine(run.log, "Error Reading Ogg")) << run.log;
        EXPECT_EQ(std::count(run.log.begin(), run.log.end(), '\n'), 1) << run.log;
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
        EXPECT_EQ(std::count(why.begin(), why.end(), '\n'), 1) << why;
        EXPECT_TRUE(NoChildProcessesWithin(2));
    }
    long child = 0;
    if (FILE* f = std::fopen(escaped.c_str(), "r")) {
        EXPECT_EQ(std::fscanf(f, "%ld", &child), 1);
        std::fclose(f);
    }
    ASSERT_GT(child, 0);
    kill(pid_t(child), SIGKILL);
}

// ---- a PID namespace of the test's own

// Set only in a run of this program that RunInOwnPidNamespace started: the
// PID namespace it was started from ("device:inode"), which the run must not
// be in, and the file it writes what came of its test into.
constexpr char kOuterNamespace[] = "ZINDLE_TEST_OUTER_PID_NAMESPACE";
constexpr char kOutcomeFile[] = "ZINDLE_TEST_NAMESPACE_OUTCOME";

// This process's PID namespace as "device:inode"; "" when it cannot be told.
std::string PidNamespace() {
    struct stat st;
    if (stat("/proc/self/ns/pid", &st) != 0) return "";
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// True only in a run RunInOwnPidNamespace started that is not in the
// namespace it was started from, whose process numbers are then its own to
// choose.
bool InOwnPidNamespace() {
    const char* outer = std::getenv(kOuterNamespace);
    const std::string here = PidNamespace();
    return outer && !here.empty() && here != outer;
}

// Makes `number` the next process number this process's namespace gives
// out: only in a namespace of the test's own, never the machine's.
bool ChooseNextProcessNumber(long number) {
    if (!InOwnPidNamespace()) return false;
    FILE* next = std::fopen("/proc/sys/kernel/ns_last_pid", "w");
    if (!next) return false;
    std::fprintf(next, "%ld", number - 1);
    return std::fclose(next) == 0;
}

bool WriteText(const char* path, const char* text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t n = write(fd, text, std::strlen(text));
    close(fd);
    return n == ssize_t(std::strlen(text));
}

struct NamespaceRun {
    std::string refused;  // why the system gave no namespace of the test's own; "" when it did
    int status = -1;      // the run's wait status
    std::string outcome;  // what the run wrote of its test: "ran", or "skipped: " and why
    std::string output;   // its standard output and error
};

// Runs `test` of this program again as the first process of a PID namespace
// of its own, with a mount namespace whose /proc is that namespace's, so that
// a process number means the same to the test, the game and /proc. A child
// enters the new namespaces (as root; elsewhere with a user namespace of its
// own, where it is root) and starts the run, which dies with it; everything
// in the namespace dies with the run. Waits `seconds` at most.
NamespaceRun RunInOwnPidNamespace(const std::string& test, const std::string& dir, double seconds) {
    NamespaceRun run;
    // Everything the children need is made before the fork: the parent has
    // threads, so the children make only system calls.
    char self[4096];
    const ssize_t selfLength = readlink("/proc/self/exe", self, sizeof self - 1);
    if (selfLength <= 0) {
        run.refused = "this program's path is unknown";
        return run;
    }
    self[selfLength] = '\0';
    const std::string filter = "--gtest_filter=" + test;
    char* argv[] = {self, const_cast<char*>(filter.c_str()), nullptr};
    const std::string outcomePath = dir + "/namespace-outcome", outputPath = dir + "/namespace-output";
    // The run's own reports go to files of its own, whatever this run was
    // asked to write.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "GTEST_", 6) != 0) environment.emplace_back(*e);
    environment.push_back(std::string(kOuterNamespace) + "=" + PidNamespace());
    environment.push_back(std::string(kOutcomeFile) + "=" + outcomePath);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    const std::string uidMap = "0 " + std::to_string(getuid()) + " 1", gidMap = "0 " + std::to_string(getgid()) + " 1";
    const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int report[2];  // what the children could not do: {step, errno}
    if (output < 0 || pipe2(report, O_CLOEXEC) != 0) {
        if (output >= 0) close(output);
        run.refused = "no files for the run";
        return run;
    }
    enum Step { kUnshare = 1, kUserMap, kPrivateMounts, kProc, kFork, kExec };
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        auto fail = [&](int step) {
            const int what[2] = {step, errno};
            if (write(report[1], what, sizeof what) != ssize_t(sizeof what)) _exit(126);
            _exit(125);
        };
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(125);
        const int flags = CLONE_NEWPID | CLONE_NEWNS;
        if (unshare(flags) != 0) {
            if (unshare(CLONE_NEWUSER | flags) != 0) fail(kUnshare);
            if (!WriteText("/proc/self/setgroups", "deny") || !WriteText("/proc/self/uid_map", uidMap.c_str()) ||
                !WriteText("/proc/self/gid_map", gidMap.c_str()))
                fail(kUserMap);
        }
        // Mounts made from here on are the new mount namespace's alone.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail(kPrivateMounts);
        const pid_t init = fork();
        if (init < 0) fail(kFork);
        if (init == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) fail(kProc);
            if (dup2(output, STDOUT_FILENO) < 0 || dup2(output, STDERR_FILENO) < 0) fail(kExec);
            execve(self, argv, envp.data());
            fail(kExec);
        }
        int status = 0;
        while (waitpid(init, &status, 0) < 0 && errno == EINTR) {
        }
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    close(report[1]);
    close(output);
    if (child < 0) {
        close(report[0]);
        run.refused = "no fork";
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (waitpid(child, &run.status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);  // the run dies with it, and the namespace with the run
            waitpid(child, &run.status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    int what[2] = {0, 0};
    if (read(report[0], what, sizeof what) == ssize_t(sizeof what)) {
        const char* steps[] = {"", "unshare", "the user namespace's maps", "private mounts", "mount /proc", "fork", "exec"};
        const std::string why = std::string(steps[what[0] >= 1 && what[0] <= kExec ? what[0] : 0]) + ": " + std::strerror(what[1]);
        if (what[0] == kFork || what[0] == kExec)
            run.output = why;
        else
            run.refused = why;
    }
    close(report[0]);
    std::ifstream outcome(outcomePath), text(outputPath);
    std::getline(outcome, run.outcome);
    run.output += std::string(std::istreambuf_iterator<char>(text), std::istreambuf_iterator<char>());
    return run;
}

// With SIGCHLD ignored (a launcher's setting, inherited across exec) the
// system reaps a decoder the moment it exits, and its number is free for
// any process. The game holds its decoder by a pidfd: the piece still ends
// with one line, and the process that took the number gets no signal. The
// test has a process of its own take the number by choosing the next
// process number, which it does only in a PID namespace of its own: it runs
// itself again there, and is skipped where the system gives it none.
TEST_F(MusicDecoderProcess, WithSigchldIgnoredNoSignalReachesAProcessThatTookTheDecodersNumber) {
    if (!std::getenv(kOuterNamespace)) {
        const ::testing::TestInfo* me = ::testing::UnitTest::GetInstance()->current_test_info();
        const NamespaceRun run =
            RunInOwnPidNamespace(std::string(me->test_suite_name()) + "." + me->name(), dir_, 240);
        if (!run.refused.empty()) GTEST_SKIP() << "no PID namespace of the test's own: " << run.refused;
        ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.output;
        if (run.outcome.rfind("skipped: ", 0) == 0) GTEST_SKIP() << run.outcome.substr(9);
        EXPECT_EQ(run.outcome, "ran") << run.output;
        return;
    }
    // Never the machine's numbers: in the namespace it was started from,
    // the run does nothing.
    ASSERT_TRUE(InOwnPidNamespace()) << "the run is in the PID namespace it was started from";
    const std::string piece = Write("any.ogg", "the stand-in never reads it");
    const std::string pidFile = dir_ + "/fake-file";
    UseFake("linger");
    struct sigaction ignore {}, before{};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGCHLD, &ignore, &before), 0);

    // Starts the piece, lets its decoder exit (the system takes it at once)
    // and has a process of this test's own take its number; -1 when it
    // could not.
    int chooseError = 0;
    auto startAndLoseTheDecoder = [&] {
        ASys.PlayMusic_Ogg_Sys(piece.c_str(), 1);
        long decoder = 0;
        for (int i = 0; i < 2000 && decoder == 0; ++i) {
            if (FILE* f = std::fopen(pidFile.c_str(), "r")) {
                if (std::fscanf(f, "%ld", &decoder) != 1) decoder = 0;
                std::fclose(f);
            }
            if (decoder == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::remove(pidFile.c_str());
        for (int i = 0; i < 2000 && kill(pid_t(decoder), 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pid_t stranger = -1;
        for (int attempt = 0; attempt < 50 && stranger != pid_t(decoder); ++attempt) {
            if (stranger > 0) {
                kill(stranger, SIGKILL);
                waitpid(stranger, nullptr, 0);
            }
            if (!ChooseNextProcessNumber(decoder)) {
                chooseError = errno;
                break;
            }
            stranger = fork();
            if (stranger == 0)
                for (;;) pause();
        }
        if (stranger == pid_t(decoder)) return stranger;
        if (stranger > 0) {
            kill(stranger, SIGKILL);
            waitpid(stranger, nullptr, 0);  // returns once the system has taken it
        }
        return pid_t(-1);
    };
    // A signal takes a moment to act; a killed process is then gone, or a
    // zombie the system is taking.
    auto stillAlive = [](pid_t stranger) {
        if (stranger <= 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        char path[64], state = 0;
        std::snprintf(path, sizeof path, "/proc/%ld/stat", long(stranger));
        if (FILE* f = std::fopen(path, "r")) {
            if (std::fscanf(f, "%*d (%*[^)]) %c", &state) != 1) state = 0;
            std::fclose(f);
        }
        EXPECT_TRUE(state != 0 && state != 'Z' && state != 'X')
            << "the process that took the decoder's number was signalled";
        kill(stranger, SIGKILL);
        waitpid(stranger, nullptr, 0);
    };

    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The piece stopped before the game has seen its decoder gone.
    const pid_t first = startAndLoseTheDecoder();
    ASys.StopMusicSys();
    KuvoReapDecoders();
    stillAlive(first);
    // The piece plays its one block, finds its decoder gone, and ends.
    const pid_t second = startAndLoseTheDecoder();
    for (int i = 0; i < 2000 && ASys.MusicMode == 2; ++i) {
        alSourceStop(ALsource[kuvo::kMusicSource]);
        ASys.HandleMusicSys();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASys.StopMusicSys();
    KuvoReapDecoders();
    stillAlive(second);
    const std::string log = ::testing::internal::GetCapturedStdout();
    const std::string why = ::testing::internal::GetCapturedStderr();
    sigaction(SIGCHLD, &before, nullptr);
    EXPECT_EQ(ASys.MusicMode, 0);
    EXPECT_TRUE(HasLine(log, "Error Reading Ogg")) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_EQ(why, "zindle-music: it exited, and the system took its status (SIGCHLD is ignored)\n");
    const std::string outcome = first > 0 && second > 0 ? "ran"
                                : chooseError != 0
                                    ? std::string("skipped: the next process number could not be chosen (") +
                                          std::strerror(chooseError) + ")"
                                    : "skipped: no process of the test's own took the decoder's number";
    std::ofstream(std::getenv(kOutcomeFile)) << outcome << "\n";
}

// A decoder that keeps delivering is read one block a refill step, however
// fast it writes: the rest waits in the pipe, and the game holds no more.
TEST_F(MusicDecoderProcess, AFloodingDecoderIsReadOneBlockAStep) {
    UseFake("flood");
    const std::string piece = Write("any.ogg", "the stand-in never reads it");
    const OggRun run = PlayOgg(piece, 1, LONG_MAX, 4096 + 40 * 16384);
    EXPECT_EQ(run.blocks, 41);
    EXPECT_EQ(run.log, "");
    EXPECT_TRUE(NoChildProcessesWithin(2));
}

}  // namespace
