// The music decoder program as the game runs it: started with posix_spawn
// (never a fork of the threaded game), the file on its standard input and a
// pipe on its standard output that the game only ever reads without
// waiting. The game holds it by a pidfd, so that a signal can only reach
// that process, however its number is reused, and ends it with SIGKILL
// when the piece stops or it breaks a limit (processor time past what the
// sound it delivered allows, or nothing delivered for long while the game
// waits). Nothing here may block the frame.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "music_process.h"

extern char** environ;

kuvo::DecoderLimits MusicDecoderLimits = kuvo::kDecoderLimits;
char MusicDecoderPath[4096] = "";

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kCheckEvery = std::chrono::milliseconds(50);  // between reads of the decoder's processor time
constexpr auto kFreshWait = std::chrono::seconds(1);  // calls further apart than this begin a new wait
constexpr auto kExitWait = std::chrono::seconds(1);  // a decoder whose pipe closed is in its exit: this long
                                                     // for the system to show it gone, so its status is known
constexpr int kUnreapedMax = 64;  // ended decoders not yet gone
constexpr idtype_t kPidfd = idtype_t(3);  // waitid's P_PIDFD, which older headers lack

int Unreaped[kUnreapedMax];  // their pidfds
int UnreapedCount = 0;

// The descriptor comes close-on-exec.
int PidfdOpen(pid_t pid) { return int(syscall(SYS_pidfd_open, pid, 0)); }

// Reaps the process behind `pidfd` when it has exited, never waiting; true
// when it is gone: reaped now (its status in *status when given), or
// already (the system reaps children itself while SIGCHLD is ignored).
bool Reap(int pidfd, int* status, bool* known) {
    siginfo_t info{};
    if (waitid(kPidfd, id_t(pidfd), &info, WEXITED | WNOHANG) != 0) {
        if (known) *known = false;
        return errno == ECHILD;
    }
    if (info.si_pid == 0) return false;
    if (status) *status = info.si_code == CLD_EXITED ? (info.si_status & 0xff) << 8 : info.si_status & 0x7f;
    if (known) *known = true;
    return true;
}

// True once the process has exited: its pidfd reads ready.
bool Exited(int pidfd) {
    pollfd p = {pidfd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

void SignalKill(int pidfd) { syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0); }

// The decoder program: the one named, or "zindle-music" beside the running
// program (found through the system, not argv[0], which a shell may give
// without a folder).
bool DecoderPath(char* out, size_t size) {
    if (MusicDecoderPath[0] != '\0') return std::snprintf(out, size, "%s", MusicDecoderPath) < int(size);
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return false;
    self[n] = '\0';
    char* slash = std::strrchr(self, '/');
    if (!slash) return false;
    *slash = '\0';
    return std::snprintf(out, size, "%s/zindle-music", self) < int(size);
}

long ReadPipe(void* context, void* into, size_t bytes) {
    const int fd = *static_cast<const int*>(context);
    for (;;) {
        const ssize_t n = read(fd, into, bytes);
        if (n >= 0) return long(n);
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? -1 : -2;
    }
}

// The processor time the process has used, user and system, in seconds;
// negative when it cannot be read (the process is gone).
double ProcessorSeconds(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", long(pid));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char text[1024];
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return -1;
    text[n] = '\0';
    // The name in parentheses may hold spaces and parentheses itself: the
    // fields are counted from the last closing one, the state first.
    const char* at = std::strrchr(text, ')');
    if (!at) return -1;
    unsigned long long ticks[2] = {0, 0};
    for (int field = 0; field < 13 && *at; ++field) {
        at = std::strchr(at + 1, ' ');
        if (!at) return -1;
        if (field >= 11) ticks[field - 11] = std::strtoull(at + 1, nullptr, 10);
    }
    const long perSecond = sysconf(_SC_CLK_TCK);
    return perSecond > 0 ? double(ticks[0] + ticks[1]) / double(perSecond) : -1;
}

// The decoder's environment: none of the player's (GLIBC_TUNABLES or
// LD_PRELOAD would change what its allocator asks of the sandbox), only the
// sanitizers' options, which matter to their builds alone.
void DecoderEnvironment(char** out, size_t size) {
    size_t n = 0;
    for (char** e = environ; e && *e && n + 1 < size; ++e)
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0 || std::strncmp(*e, "UBSAN_OPTIONS=", 14) == 0 ||
            std::strncmp(*e, "LSAN_OPTIONS=", 13) == 0)
            out[n++] = *e;
    out[n] = nullptr;
}

// Keeps the kernel's processor-time limit of the decoder (its soft
// RLIMIT_CPU, which its sandbox does not let it touch) a second past the
// game's own allowance, so that the kernel ends it when the game is not
// looking. Only while its pidfd says it lives: its number is then its own.
void RaiseKernelLimit(KuvoDecoderProcess* p) {
    if (p->pidfd < 0 || p->ended || Exited(p->pidfd)) return;
    rlimit r{};
    if (prlimit(p->pid, RLIMIT_CPU, nullptr, &r) != 0) return;
    r.rlim_cur = rlim_t(kuvo::DecoderKernelCpuSeconds(p->soundSeconds));
    if (r.rlim_max != RLIM_INFINITY && r.rlim_cur > r.rlim_max) r.rlim_cur = r.rlim_max;
    prlimit(p->pid, RLIMIT_CPU, &r, nullptr);
}

// Ends the decoder; `why` says which limit it broke, for the line the
// game writes when the piece breaks off.
void Kill(KuvoDecoderProcess* p, const char* why = nullptr) {
    if (p->pidfd >= 0 && !p->ended) {
        SignalKill(p->pidfd);
        if (why) std::snprintf(p->why, sizeof p->why, "%s", why);
    }
    p->ended = true;
}

// Ends the decoder when it has used more processor time than the sound it
// delivered allows. Sound at a low rate is credited as if at 44.1 kHz, so
// that a piece claiming one sample a second earns no more time per value
// than any other.
void CheckProcessorTime(KuvoDecoderProcess* p, Clock::time_point now) {
    if (now - p->lastCheck < kCheckEvery) return;
    p->lastCheck = now;
    const double used = ProcessorSeconds(p->pid);
    // Still alive after the read: the number was its own when it was read.
    if (used < 0 || Exited(p->pidfd)) return;
    const double allowed = kuvo::DecoderCpuAllowance(MusicDecoderLimits, p->soundSeconds);
    if (used > allowed) {
        char why[160];
        std::snprintf(why, sizeof why, "ended by the game: %.2f s of processor time, past the %.2f s that %.1f s of sound allow",
                      used, allowed, p->soundSeconds);
        Kill(p, why);
    }
}

// Why a start failed, on standard error: the log keeps its one line.
bool StartFailed(const char* what, int error) {
    std::fprintf(stderr, "zindle-music: could not start: %s: %s\n", what, std::strerror(error));
    return false;
}

}  // namespace

bool KuvoStartDecoder(KuvoDecoderProcess* p, int fd, int repeat) {
    p->pidfd = -1;
    p->pid = -1;
    p->pipe = -1;
    char path[4096];
    if (fd < 0) return StartFailed("the music file", EBADF);
    if (!DecoderPath(path, sizeof path)) return StartFailed("its path", ENAMETOOLONG);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return StartFailed("pipe", errno);
    // The game's end never waits; the decoder's waits for the game to read
    // (the flag belongs to the pipe's end, which the decoder shares).
    if (fcntl(ends[1], F_SETFL, 0) != 0) {
        const int error = errno;
        close(ends[0]);
        close(ends[1]);
        return StartFailed("pipe", error);
    }

    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&files);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&files, fd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&files, ends[1], STDOUT_FILENO);
    // Nothing else of the game's: no window, socket or sound handle.
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
    // A process group of its own, so that a terminal's signals (Ctrl+C, a
    // hang-up, on which the game quits and saves) reach the game alone. None of its signals
    // blocked (the game's threads may block some); the ones its limits and
    // its pipe raise as a new program has them, so that they end it.
    sigset_t limits, none;
    sigemptyset(&limits);
    sigaddset(&limits, SIGPIPE);
    sigaddset(&limits, SIGXCPU);
    sigaddset(&limits, SIGXFSZ);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &limits);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    char repeatText[16], game[32];
    std::snprintf(repeatText, sizeof repeatText, "%d", repeat == 1 ? 1 : 0);
    std::snprintf(game, sizeof game, "%ld", long(getpid()));
    char* argv[] = {path, repeatText, game, nullptr};
    char* env[8];
    DecoderEnvironment(env, sizeof env / sizeof env[0]);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, path, &files, &attributes, argv, env);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    close(ends[1]);
    if (failed != 0) {
        close(ends[0]);
        return StartFailed(path, failed);
    }
    // Held by a pidfd from here on, and confirmed to be this game's own
    // child: with SIGCHLD ignored the system reaps a child that exits at
    // once, and its number could be another program's by now.
    const int pidfd = PidfdOpen(pid);
    const int error = errno;
    siginfo_t info{};
    if (pidfd < 0 || waitid(kPidfd, id_t(pidfd), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (pidfd >= 0) close(pidfd);
        close(ends[0]);  // a decoder left running dies at its next write
        // Unreaped, a child keeps its number while SIGCHLD is not ignored:
        // then it can be ended and reaped by that number.
        struct sigaction chld {};
        if (pidfd < 0 && sigaction(SIGCHLD, nullptr, &chld) == 0 && chld.sa_handler != SIG_IGN &&
            !(chld.sa_flags & SA_NOCLDWAIT)) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        return StartFailed("pidfd_open", pidfd < 0 ? error : ECHILD);
    }
    p->pidfd = pidfd;
    p->pid = pid;
    p->pipe = ends[0];
    KuvoBlockReaderReset(&p->reader);
    p->lastCheck = p->waitingSince = p->lastAsked = Clock::now();
    p->waiting = false;
    p->soundSeconds = 0;
    p->ended = p->gone = p->reaped = p->statusKnown = p->closing = false;
    p->status = 0;
    p->why[0] = '\0';
    return true;
}

void KuvoCheckDecoder(KuvoDecoderProcess* p) {
    if (!p->ended && p->pidfd >= 0) CheckProcessorTime(p, Clock::now());
}

KuvoPipeRead KuvoNextDecoderBlock(KuvoDecoderProcess* p) {
    const Clock::time_point now = Clock::now();
    if (!p->ended) CheckProcessorTime(p, now);
    KuvoPipeRead r = KuvoReadBlock(&p->reader, ReadPipe, &p->pipe);
    if (r == KuvoPipeRead::Waiting && !p->gone && p->pidfd >= 0 && Exited(p->pidfd)) {
        // Everything it wrote was in the pipe before it exited: one more
        // read takes it, and after that nothing more is owed, even if
        // something else still holds the pipe's other end.
        p->gone = true;
        r = KuvoReadBlock(&p->reader, ReadPipe, &p->pipe);
    }
    if (r == KuvoPipeRead::Waiting && p->gone) {
        p->reader.broken = true;
        r = KuvoPipeRead::Broken;
    }
    // A pipe that closed is a decoder on its way out: the system shows it
    // gone a moment later, and only then is its status known. The piece
    // waits for that, a second at most, never the frame.
    if (r == KuvoPipeRead::Broken && !p->reader.malformed && !p->gone && p->pidfd >= 0) {
        if (Exited(p->pidfd)) {
            p->gone = true;
        } else {
            if (!p->closing) p->closedAt = now;
            p->closing = true;
            if (now - p->closedAt < kExitWait) return KuvoPipeRead::Waiting;
        }
    }
    if (r != KuvoPipeRead::Waiting) {
        p->waiting = false;
        if (r == KuvoPipeRead::Sound) {
            p->soundSeconds += kuvo::DecoderCredit(p->reader.head.values / p->reader.head.channels, p->reader.head.rate);
            RaiseKernelLimit(p);
        }
        return r;
    }
    // A wait counts only while the game keeps asking: a paused game's
    // decoder has nothing to answer for.
    if (!p->waiting || now - p->lastAsked > kFreshWait) {
        p->waiting = true;
        p->waitingSince = now;
    } else if (std::chrono::duration<double>(now - p->waitingSince).count() > MusicDecoderLimits.stallSeconds) {
        char why[160];
        std::snprintf(why, sizeof why, "ended by the game: it delivered nothing for %g s", MusicDecoderLimits.stallSeconds);
        Kill(p, why);
    }
    p->lastAsked = now;
    return r;
}

void KuvoDescribeDecoderEnd(KuvoDecoderProcess* p, char* out, size_t size) {
    if (p->why[0] != '\0') {
        std::snprintf(out, size, "%s", p->why);
        return;
    }
    if (!p->reader.malformed && !p->reaped && p->pidfd >= 0 && Exited(p->pidfd))
        p->reaped = Reap(p->pidfd, &p->status, &p->statusKnown);
    if (p->reader.malformed) {
        std::snprintf(out, size, "it wrote what no decoder writes");
    } else if (!p->reaped) {
        std::snprintf(out, size, "it closed its pipe and had not exited a second later");
    } else if (!p->statusKnown) {
        std::snprintf(out, size, "it exited, and the system took its status (SIGCHLD is ignored)");
    } else if (WIFSIGNALED(p->status)) {
        const int sig = WTERMSIG(p->status);
        std::snprintf(out, size, "killed by signal %d (%s)%s", sig, strsignal(sig),
                      sig == SIGSYS    ? ": its sandbox stopped a forbidden system call"
                      : sig == SIGXCPU ? ": its own processor-time limit"
                                       : "");
    } else {
        using namespace kuvo::musicpipe;
        const int code = WEXITSTATUS(p->status);
        const char* what = code == kExitEnded      ? "before the piece's end"
                           : code == kExitRefused  ? ": it refused the file"
                           : code == kExitFailed   ? ": it could not go on (the file would not open again, or a pass gave no sound)"
                           : code == kExitUnbounded ? ": it could not set its limits"
                           : code == kExitNoSandbox ? ": it could not enter its sandbox"
                           : code == kExitOrphaned ? ": the game had gone"
                                                   : "";
        std::snprintf(out, size, "exited with status %d%s%s", code, what[0] == '\0' || what[0] == ':' ? "" : " ", what);
    }
}

void KuvoEndDecoder(KuvoDecoderProcess* p) {
    if (p->pipe >= 0) close(p->pipe);
    p->pipe = -1;
    if (p->pidfd >= 0) {
        if (!p->reaped) {
            Kill(p);
            // Not waited for: one that has not gone yet is reaped at a
            // later update (the input poll reaps every update).
            p->reaped = Reap(p->pidfd, nullptr, nullptr);
        }
        if (p->reaped) {
            close(p->pidfd);
        } else {
            if (UnreapedCount == kUnreapedMax) {
                // Never more than a few: each was killed, and goes at once.
                // The oldest is waited for rather than left a zombie.
                siginfo_t info{};
                waitid(kPidfd, id_t(Unreaped[0]), &info, WEXITED);
                close(Unreaped[0]);
                std::memmove(Unreaped, Unreaped + 1, sizeof Unreaped[0] * (kUnreapedMax - 1));
                --UnreapedCount;
            }
            Unreaped[UnreapedCount++] = p->pidfd;
        }
    }
    p->pidfd = -1;
    p->pid = -1;
    p->ended = true;
    KuvoReapDecoders();
}

void KuvoReapDecoders() {
    if (UnreapedCount == 0) return;
    int kept = 0;
    for (int i = 0; i < UnreapedCount; ++i) {
        if (Reap(Unreaped[i], nullptr, nullptr))
            close(Unreaped[i]);
        else
            Unreaped[kept++] = Unreaped[i];
    }
    UnreapedCount = kept;
}
