// The seccomp filter of the music decoder program. An allow-list on
// system-call numbers and, where a call could reach beyond the process, on
// its arguments: reads only from descriptor 0, writes only to descriptor 1,
// private mappings only and none with execute rights. Everything else kills
// the whole process.

#include "decoder_sandbox.h"

#include <seccomp.h>
#include <sys/mman.h>

#include <initializer_list>

#include "decoder_limits.h"

namespace {

bool Allow(scmp_filter_ctx f, int call) { return seccomp_rule_add(f, SCMP_ACT_ALLOW, call, 0) == 0; }

bool AllowOnFd(scmp_filter_ctx f, int call, int fd) {
    return seccomp_rule_add(f, SCMP_ACT_ALLOW, call, 1, SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(fd))) == 0;
}

bool AddRules(scmp_filter_ctx f) {
    bool ok = AllowOnFd(f, SCMP_SYS(read), 0) && AllowOnFd(f, SCMP_SYS(lseek), 0) &&
              AllowOnFd(f, SCMP_SYS(fstat), 0) && AllowOnFd(f, SCMP_SYS(write), 1) &&
              AllowOnFd(f, SCMP_SYS(fstat), 1) && Allow(f, SCMP_SYS(brk)) && Allow(f, SCMP_SYS(munmap)) &&
              Allow(f, SCMP_SYS(mremap)) && Allow(f, SCMP_SYS(rt_sigreturn)) && Allow(f, SCMP_SYS(exit)) &&
              Allow(f, SCMP_SYS(exit_group));
    // Memory of any protection but execute, so that a decoder taken over
    // cannot make what it wrote into code; and only private mappings, so
    // that none writes through to a file.
    ok = ok &&
         seccomp_rule_add(f, SCMP_ACT_ALLOW, SCMP_SYS(mmap), 2, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0),
                          SCMP_A3(SCMP_CMP_MASKED_EQ, MAP_TYPE, MAP_PRIVATE)) == 0 &&
         seccomp_rule_add(f, SCMP_ACT_ALLOW, SCMP_SYS(mprotect), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)) == 0;
    // Advice on its own memory, as allocators give it when they hand memory
    // back or ask for huge pages (glibc's with GLIBC_TUNABLES, the
    // sanitizers' always).
    for (int advice : {MADV_NORMAL, MADV_DONTNEED, MADV_FREE, MADV_HUGEPAGE, MADV_NOHUGEPAGE, MADV_DONTDUMP, MADV_DODUMP})
        ok = ok && seccomp_rule_add(f, SCMP_ACT_ALLOW, SCMP_SYS(madvise), 1, SCMP_A2(SCMP_CMP_EQ, scmp_datum_t(advice))) == 0;
    // glibc's qsort, with which libvorbis sorts its codebooks, asks how
    // much memory the machine has before it picks its buffer.
    ok = ok && Allow(f, SCMP_SYS(sysinfo));
#if defined(ZINDLE_ADDRESS_SANITIZER)
    // The sanitizer build only: a report's first lines go to standard
    // error, naming the process and thread, and its exit takes down the
    // signal stack it set up. None of them reaches past the process. (Its
    // symbolizer opens files, and is stopped.)
    ok = ok && AllowOnFd(f, SCMP_SYS(write), 2) && Allow(f, SCMP_SYS(getpid)) && Allow(f, SCMP_SYS(gettid)) &&
         Allow(f, SCMP_SYS(sigaltstack));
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
