// The music decoder's sandbox, entered in a child process as the decoder
// enters it: each act a decoder taken over by a crafted file might try
// (write, truncate or delete a file, open or stat one at all, write one
// through a shared mapping, reach the network, start or signal or trace a
// process, make memory executable, change its own limits) kills the
// child with SIGSYS before it takes effect, and what decoding needs (read
// the file, seek it, write the pipe, manage its memory) still works.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include <seccomp.h>
#include <sys/prctl.h>

#include "audio_test_ogg.h"
#include "audio_test_support.h"
#include "decoder_sandbox.h"
#include "music_block.h"

namespace {

std::string Contents(const std::string& path) {
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[256];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
        std::fclose(f);
    }
    return bytes;
}

// Everything written to a pipe until its writers are gone; closes both ends.
std::string Drain(int ends[2]) {
    close(ends[1]);
    std::string bytes;
    char buf[256];
    for (ssize_t n; (n = read(ends[0], buf, sizeof buf)) > 0;) bytes.append(buf, size_t(n));
    close(ends[0]);
    return bytes;
}

class DecoderSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = audiotest::MakeTempDir("zindle-sandbox");
        ASSERT_FALSE(dir_.empty());
        keep_ = dir_ + "/keep.sav";
        ASSERT_TRUE(audiotest::WriteBytes(keep_, "the player's save"));
        music_ = dir_ + "/music.ogg";
        ASSERT_TRUE(audiotest::WriteBytes(music_, "OggS and the rest of a piece"));
        // A process of the player's, for the acts that would reach one.
        stranger_ = fork();
        if (stranger_ == 0)
            for (;;) pause();
        ASSERT_GT(stranger_, 0);
    }
    void TearDown() override {
        if (stranger_ > 0) {
            kill(stranger_, SIGKILL);
            waitpid(stranger_, nullptr, 0);
        }
        audiotest::RemoveTree(dir_);
    }

    struct Outcome {
        int status = 0;
        std::string written;  // what the child wrote on its standard output
    };

    // Runs `act` in a child that holds the music file on descriptor 0, a
    // pipe on 1, the save opened for writing on 3, and is in the sandbox.
    // After the act it writes "done": a child killed by the act never does.
    Outcome InSandbox(const std::function<void()>& act) {
        int out[2];
        EXPECT_EQ(pipe(out), 0);
        const pid_t child = fork();
        if (child == 0) {
            const int music = open(music_.c_str(), O_RDONLY);
            const int save = open(keep_.c_str(), O_RDWR);
            if (music < 0 || save < 0 || dup2(music, 0) != 0 || dup2(out[1], 1) != 1 || dup2(save, 3) != 3) _exit(90);
            if (!KuvoEnterDecoderSandbox()) _exit(91);
            act();
            const char done[] = "done";
            if (write(1, done, 4) != 4) _exit(92);
            _exit(0);
        }
        Outcome o;
        o.written = Drain(out);
        waitpid(child, &o.status, 0);
        return o;
    }

    std::string dir_, keep_, music_;
    pid_t stranger_ = -1;
};

TEST_F(DecoderSandbox, EveryForbiddenActKillsTheProcessBeforeItTakesEffect) {
    const std::string created = dir_ + "/created";
    const std::string keep = keep_;
    const pid_t stranger = stranger_;
    const struct {
        const char* name;
        std::function<void()> act;
    } acts[] = {
        {"open a new file for writing", [&] { open(created.c_str(), O_WRONLY | O_CREAT, 0644); }},
        {"open the save for writing", [&] { open(keep.c_str(), O_WRONLY | O_TRUNC); }},
        {"open a file to read", [&] { open("/etc/hostname", O_RDONLY); }},
        {"unlink the save", [&] { unlink(keep.c_str()); }},
        {"truncate the save through another descriptor", [] { (void)ftruncate(3, 0); }},
        {"write another descriptor", [] { (void)write(3, "x", 1); }},
        {"read another descriptor", [] {
             char c;
             (void)read(3, &c, 1);
         }},
        {"a socket", [] { socket(AF_INET, SOCK_DGRAM, 0); }},
        {"fork", [] { fork(); }},
        {"clone", [] { syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0); }},
        {"execve", [] {
             char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
             execve("/bin/true", argv, nullptr);
         }},
        {"kill another process", [&] { kill(stranger, SIGKILL); }},
        {"ptrace another process", [&] { ptrace(PTRACE_ATTACH, stranger, nullptr, nullptr); }},
        {"executable memory", [] { mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0); }},
        {"write the save through a shared mapping", [] {
             void* p = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, 3, 0);
             if (p != MAP_FAILED) std::memcpy(p, "gone", 4);
         }},
        {"stat a file by its path", [] {
             struct stat st;
             stat("/etc/hostname", &st);
         }},
        {"make memory executable", [] {
             void* p = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
             mprotect(p, 4096, PROT_READ | PROT_EXEC);
         }},
        {"another process's limits", [&] {
             const rlimit none{0, 0};
             prlimit(stranger, RLIMIT_CPU, &none, nullptr);
         }},
        {"its own file-size limit", [] {
             const rlimit any{RLIM_INFINITY, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &any);
         }},
        // The game raises it from outside as the sound comes.
        {"its own processor-time limit", [] {
             const rlimit any{RLIM_INFINITY, RLIM_INFINITY};
             setrlimit(RLIMIT_CPU, &any);
         }},
    };
    for (const auto& a : acts) {
        SCOPED_TRACE(a.name);
        const Outcome o = InSandbox(a.act);
        EXPECT_TRUE(WIFSIGNALED(o.status) && WTERMSIG(o.status) == SIGSYS) << std::hex << o.status;
        EXPECT_EQ(o.written, "");
        EXPECT_NE(access(created.c_str(), F_OK), 0);
        EXPECT_EQ(Contents(keep), "the player's save");
        EXPECT_EQ(kill(stranger, 0), 0);
        EXPECT_EQ(waitpid(stranger, nullptr, WNOHANG), 0);
    }
}

TEST_F(DecoderSandbox, WhatDecodingNeedsStillWorks) {
    const Outcome o = InSandbox([] {
        // The file, from its start again, and its size.
        char head[4];
        struct stat st;
        if (read(0, head, 4) != 4 || std::memcmp(head, "OggS", 4) != 0) _exit(10);
        if (lseek(0, 0, SEEK_SET) != 0 || read(0, head, 4) != 4) _exit(11);
        if (syscall(SYS_fstat, 0, &st) != 0 || st.st_size != 28) _exit(12);
        // Memory: the heap, large blocks, maps grown, moved and given back.
        char* big = static_cast<char*>(std::malloc(size_t(64) << 20));
        if (!big) _exit(13);
        std::memset(big, 7, size_t(64) << 20);
        std::free(big);
        void* p = mmap(nullptr, 1 << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED || mprotect(p, 1 << 20, PROT_READ) != 0) _exit(14);
        p = mremap(p, 1 << 20, 4 << 20, MREMAP_MAYMOVE);
        if (p == MAP_FAILED || madvise(p, 4 << 20, MADV_DONTNEED) != 0 || munmap(p, 4 << 20) != 0) _exit(15);
        if (write(1, "ok:", 3) != 3) _exit(18);
    });
    EXPECT_TRUE(WIFEXITED(o.status)) << std::hex << o.status;
    EXPECT_EQ(WEXITSTATUS(o.status), 0);
    EXPECT_EQ(o.written, "ok:done");
}

// A decoder that cannot enter its sandbox (here: started under a filter of
// its parent's that refuses it any more) decodes nothing: it exits at once,
// having written nothing.
TEST_F(DecoderSandbox, ADecoderThatCannotEnterItsSandboxDecodesNothing) {
    const std::string piece = dir_ + "/tone.ogg";
    ASSERT_TRUE(audiotest::WriteOgg(piece, 2, 44100, audiotest::Sine(44100, 2, 441, 8000)));
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t game = fork();
    if (game == 0) {
        // This stand-in for the game may do anything but set up a filter.
        scmp_filter_ctx f = seccomp_init(SCMP_ACT_ALLOW);
        if (!f || seccomp_rule_add(f, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(seccomp), 0) != 0 ||
            seccomp_rule_add(f, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(prctl), 1, SCMP_A0(SCMP_CMP_EQ, PR_SET_SECCOMP)) != 0 ||
            seccomp_load(f) != 0)
            _exit(90);
        const int music = open(piece.c_str(), O_RDONLY);
        if (music < 0 || dup2(music, 0) != 0 || dup2(out[1], 1) != 1) _exit(91);
        close(out[0]);
        close(out[1]);
        const pid_t decoder = fork();
        if (decoder == 0) {
            char self[32];
            std::snprintf(self, sizeof self, "%ld", long(getppid()));
            char* const argv[] = {const_cast<char*>(ZINDLE_MUSIC_DECODER), const_cast<char*>("0"), self, nullptr};
            execv(ZINDLE_MUSIC_DECODER, argv);
            _exit(92);
        }
        int status = 0;
        waitpid(decoder, &status, 0);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 93);
    }
    const std::string written = Drain(out);
    int status = 0;
    waitpid(game, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kuvo::musicpipe::kExitNoSandbox);
    EXPECT_EQ(written.size(), 0u);
}

}  // namespace
