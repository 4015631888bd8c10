// zindle-music: the game's Ogg Vorbis decoder, a process of its own. The
// game starts it with the music file open on standard input and a pipe on
// standard output, and reads the blocks it writes there (music_block.h).
// The decoding library meets untrusted files here, so before it runs the
// process bounds itself with the system's limits, dies with the game, and
// enters a sandbox where it can only read its file, write its pipe, manage
// its memory and exit: whatever a crafted file makes of it, the game only
// sees a pipe go quiet or close, and nothing of the player's can be touched.
//
//     zindle-music REPEAT GAME-PID

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <linux/close_range.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "decoder_limits.h"
#include "decoder_sandbox.h"
#include "music_block.h"
#include "music_decode.h"

namespace {

using namespace kuvo::musicpipe;

// False when the limit could not be set: a decoder that cannot bound
// itself does not decode.
bool Limit(int resource, rlim_t value) {
    rlimit r{value, value};
    rlimit now{};
    // Never above what the process was already held to.
    if (getrlimit(resource, &now) == 0 && now.rlim_max != RLIM_INFINITY && now.rlim_max < value) r = now;
    return setrlimit(resource, &r) == 0;
}

// One block as the pipe carries it: the head, then its values, in one write
// where the pipe takes it.
struct Output {
    unsigned char bytes[sizeof(BlockHead) + sizeof(short) * kuvo::kOggBlockValues];
};

bool WriteAll(const unsigned char* at, size_t n) {
    while (n > 0) {
        const ssize_t w = write(STDOUT_FILENO, at, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        at += w;
        n -= size_t(w);
    }
    return true;
}

bool Put(void* context, const BlockHead& head, const short* values) {
    Output* out = static_cast<Output*>(context);
    const size_t valueBytes = sizeof(short) * head.values;
    std::memcpy(out->bytes, &head, sizeof head);
    if (valueBytes > 0) std::memcpy(out->bytes + sizeof head, values, valueBytes);
    return WriteAll(out->bytes, sizeof head + valueBytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return kExitUsage;
    const int repeat = std::atoi(argv[1]);
    const long game = std::atol(argv[2]);
    // Dies with the game, even when the game was killed; a game gone before
    // this line took effect is seen by the parent check.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (long(getppid()) != game) return kExitOrphaned;
    signal(SIGPIPE, SIG_DFL);
#if !defined(ZINDLE_ADDRESS_SANITIZER)
    // Nothing to say on standard error, and nothing to be reached through
    // it: it may be a file of the player's. (The sanitizer build keeps it
    // for its reports.)
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0 || dup2(null, STDERR_FILENO) != STDERR_FILENO) return kExitUnbounded;
#endif
    // Nothing of the game's but the file and the pipe.
    close_range(3, ~0U, 0);
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);

    bool bounded = Limit(RLIMIT_CORE, 0) && Limit(RLIMIT_FSIZE, 0) &&
                   Limit(RLIMIT_NOFILE, rlim_t(kuvo::kDecoderOpenFiles));
#if !defined(ZINDLE_ADDRESS_SANITIZER)
    // AddressSanitizer reserves terabytes of address space for its shadow:
    // its builds go without this one.
    bounded = bounded && Limit(RLIMIT_AS, rlim_t(kuvo::kDecoderAddressSpace));
#endif
    // The kernel ends a decoder past its start allowance that the game is
    // not looking at (a stopped game checks nothing); the game raises this
    // soft limit from outside as the sound comes, and the sandbox leaves the
    // decoder no way to raise it itself.
    rlimit cpu{};
    bounded = bounded && getrlimit(RLIMIT_CPU, &cpu) == 0;
    cpu.rlim_cur = rlim_t(kuvo::DecoderKernelCpuSeconds(0));
    if (cpu.rlim_max != RLIM_INFINITY && cpu.rlim_cur > cpu.rlim_max) cpu.rlim_cur = cpu.rlim_max;
    bounded = bounded && setrlimit(RLIMIT_CPU, &cpu) == 0;
    if (!bounded) return kExitUnbounded;

    static Output out;  // before the sandbox: its pages are the process's from the start
    std::memset(&out, 0, sizeof out);
    if (!KuvoEnterDecoderSandbox()) _exit(kExitNoSandbox);
    // Every end through _exit: nothing is buffered, and the exit handlers
    // (the sanitizer build's leak check among them, which would start a
    // thread) are none of the sandbox's business.
    switch (KuvoDecodePiece(STDIN_FILENO, repeat == 1, 0, Put, &out)) {
        case KuvoPieceResult::Ended: _exit(kExitEnded);
        case KuvoPieceResult::Refused: _exit(kExitRefused);
        case KuvoPieceResult::SinkShut: _exit(kExitShut);
        default: _exit(kExitFailed);
    }
}
