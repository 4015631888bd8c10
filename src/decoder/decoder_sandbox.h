// The music decoder's sandbox: a seccomp filter that leaves a process only
// what decoding needs. It reads the music file on descriptor 0 (and seeks
// it back to its start), writes the pipe on descriptor 1, manages its own
// memory (private, never executable), returns from signals, and exits; any
// other system call kills the process before it takes effect. There is no
// way out of it.
#pragma once

// Enters the sandbox for good; false, with nothing changed, when the system
// refused the filter (a decoder that cannot enter it must not decode).
bool KuvoEnterDecoderSandbox();
