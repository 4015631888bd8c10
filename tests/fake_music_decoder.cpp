// A stand-in for the music decoder program, for the tests of what the game
// does when its decoder misbehaves: it writes one good block of silence,
// then does what the name it was started by ends in ("...-die") says: dies, exits without the piece's
// end, hangs on the processor, sleeps, writes garbage, ends a pass and then
// names a link no buffer takes before any sound ("unheard"), stops halfway through
// a block, floods the pipe with valid blocks as fast as it can, exits while
// a child of its own escapes into a new session holding the pipe ("escape":
// the child's number goes to the file "fake-file" beside that name), or
// writes its own number there and exits once the file is gone ("linger").
// The game starts its decoder with none of its own environment, so the name
// is how a test tells it what to do.

#include <unistd.h>

#include <cstdio>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "music_block.h"

namespace {

void WriteAll(const void* bytes, size_t n) {
    const char* at = static_cast<const char*>(bytes);
    while (n > 0) {
        const ssize_t w = write(STDOUT_FILENO, at, n);
        if (w <= 0) std::_Exit(3);
        at += w;
        n -= size_t(w);
    }
}

void Block(int values) {
    const kuvo::musicpipe::BlockHead head = {kuvo::musicpipe::kMagic, kuvo::musicpipe::kSound, 2, 44100,
                                             uint32_t(values)};
    std::vector<short> silence(size_t(values), 7);
    WriteAll(&head, sizeof head);
    WriteAll(silence.data(), sizeof(short) * silence.size());
}

}  // namespace

int main(int, char** argv) {
    const std::string self = argv[0];
    const std::string what = self.substr(self.rfind('-') + 1);
    const std::string fileName = self.substr(0, self.rfind('/') + 1) + "fake-file";
    const char* file = fileName.c_str();
    Block(4096);
    if (what == "die") std::abort();
    if (what == "exit") return 0;  // without the piece's end
    if (what == "spin")
        for (volatile unsigned long n = 0;; n = n + 1) {
        }
    if (what == "sleep")
        for (;;) pause();
    if (what == "garbage") {
        const char junk[] = "this is not a block of music at all, not even close";
        for (int i = 0; i < 100; ++i) WriteAll(junk, sizeof junk);
    }
    if (what == "unheard") {
        using namespace kuvo::musicpipe;
        const BlockHead marks[] = {{kMagic, kPassEnd, 0, 0, 0}, {kMagic, kUnplayableLink, 3, 44100, 0}};
        WriteAll(marks, sizeof marks);
        for (;;) pause();
    }
    if (what == "half") {
        const kuvo::musicpipe::BlockHead head = {kuvo::musicpipe::kMagic, kuvo::musicpipe::kSound, 2, 44100, 4096};
        WriteAll(&head, sizeof head);
        WriteAll(std::vector<short>(1000).data(), 2000);
    }
    if (what == "escape") {
        const pid_t child = fork();
        if (child == 0) {
            setsid();
            for (;;) pause();
        }
        if (FILE* f = std::fopen(file, "w")) {
            std::fprintf(f, "%ld\n", long(child));
            std::fclose(f);
        }
        return 0;
    }
    if (what == "linger") {
        if (FILE* f = std::fopen(file, "w")) {
            std::fprintf(f, "%ld\n", long(getpid()));
            std::fclose(f);
        }
        while (access(file, F_OK) == 0) usleep(10000);
        return 0;
    }
    if (what == "flood")
        for (;;) Block(16384);
    return 0;
}
