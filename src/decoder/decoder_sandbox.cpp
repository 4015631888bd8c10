// The seccomp filter of the music decoder program. An allow-list on
// system-call numbers and, where a call can reach beyond the process, on its
// arguments: reads only from descriptor 0, writes only to descriptor 1, no
// mapping with execute rights, and only the processor-time limit of the
// process itself. Everything else kills the whole process.

#include "decoder_sandbox.h"

#include <fcntl.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <initializer_list>

#include "decoder_limits.h"

namespace {

bool Allow(scmp_filter_ctx f, int call) { return seccomp_rule_add(f, SCMP_ACT_ALLOW, call, 0) == 0; }

bool AllowOnFd(scmp_filter_ctx f, int call, int fd) {
    return seccomp_rule_add(f, SCMP_ACT_ALLOW, call, 1, SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(fd))) == 0;
}

// Memory of any protection but execute: a decoder taken over cannot make
// what it wrote into code.
bool AllowWithoutExec(scmp_filter_ctx f, int call) {
    return seccomp_rule_add(f, SCMP_ACT_ALLOW, call, 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)) == 0;
}

bool AddRules(scmp_filter_ctx f) {
    bool ok = AllowOnFd(f, SCMP_SYS(read), 0) && AllowOnFd(f, SCMP_SYS(lseek), 0) &&
              AllowOnFd(f, SCMP_SYS(fstat), 0) && AllowOnFd(f, SCMP_SYS(write), 1) &&
              AllowOnFd(f, SCMP_SYS(fstat), 1) && Allow(f, SCMP_SYS(brk)) && Allow(f, SCMP_SYS(munmap)) &&
              Allow(f, SCMP_SYS(mremap)) && AllowWithoutExec(f, SCMP_SYS(mmap)) &&
              AllowWithoutExec(f, SCMP_SYS(mprotect)) && Allow(f, SCMP_SYS(rt_sigreturn)) &&
              Allow(f, SCMP_SYS(exit)) && Allow(f, SCMP_SYS(exit_group));
    // glibc's fstat is newfstatat on the descriptor with an empty path.
    // The path itself cannot be checked here: an absolute one would say
    // whether a file exists, and nothing more, to a process that can tell
    // no one but the game's pipe.
    for (int fd : {0, 1})
        ok = ok && seccomp_rule_add(f, SCMP_ACT_ALLOW, SCMP_SYS(newfstatat), 2, SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(fd)),
                                    SCMP_A3(SCMP_CMP_EQ, scmp_datum_t(AT_EMPTY_PATH))) == 0;
    // glibc's qsort, with which libvorbis sorts its codebooks, asks how
    // much memory the machine has before it picks its buffer.
    ok = ok && Allow(f, SCMP_SYS(sysinfo));
    // The decoder keeps the kernel's processor-time limit in step with the
    // sound it delivered (setrlimit and getrlimit are prlimit64 on pid 0).
    ok = ok && seccomp_rule_add(f, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 2, SCMP_A0(SCMP_CMP_EQ, 0),
                                SCMP_A1(SCMP_CMP_EQ, scmp_datum_t(RLIMIT_CPU))) == 0;
#if defined(ZINDLE_ADDRESS_SANITIZER)
    // The sanitizer build only: a report's first lines go to standard
    // error, naming the process and thread; the runtime's allocator hands
    // memory back with madvise; and its exit takes down the signal stack
    // it set up. None of them reaches past the process. (Its symbolizer
    // opens files, and is stopped.)
    ok = ok && AllowOnFd(f, SCMP_SYS(write), 2) && Allow(f, SCMP_SYS(madvise)) && Allow(f, SCMP_SYS(getpid)) &&
         Allow(f, SCMP_SYS(gettid)) && Allow(f, SCMP_SYS(sigaltstack));
#endif
    return ok;
}

}  // namespace

bool KuvoEnterDecoderSandbox() {
    scmp_filter_ctx f = seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (!f) return false;
    const bool entered = AddRules(f) && seccomp_load(f) == 0;
    seccomp_release(f);
    return entered;
}
