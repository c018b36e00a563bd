// Starts a 32-bit x86 program under a seccomp filter that allows only the
// listed system calls and answers any other with SIGSYS, as Android's app
// sandbox does: the kernel itself then checks every call the program makes.
// Standard input and output pass through.
//
// Usage: seccomp-launch NUMBERS PROGRAM [ARGS...]
//   NUMBERS: a file of the allowed i386 system-call numbers, separated by blanks.
// Runs on an x86-64 kernel; the launcher itself may only call execve once the
// filter is in place.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

namespace {

constexpr int kMaxInstructions = 4096;  // the kernel's limit for one filter
sock_filter code[kMaxInstructions];
int codeLength;

bool add(sock_filter instruction) {
    if (codeLength == kMaxInstructions) return false;
    code[codeLength++] = instruction;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s NUMBERS PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    std::FILE* numbers = std::fopen(argv[1], "r");
    if (!numbers) {
        std::perror(argv[1]);
        return 2;
    }
    if (access(argv[2], X_OK) != 0) {
        std::perror(argv[2]);
        return 2;
    }

    // The launcher (x86-64) may only start the program; the program (i386)
    // may make the listed calls; any other architecture nothing.
    add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
    add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_I386, 5, 0));
    add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 3));
    add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_execve, 0, 1));
    add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP));
    add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    bool fits = true;
    for (unsigned nr; std::fscanf(numbers, "%u", &nr) == 1;) {
        fits = fits && add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, nr, 0, 1));
        fits = fits && add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    }
    fits = fits && add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP));
    std::fclose(numbers);
    if (!fits) {
        std::fprintf(stderr, "%s: too many system calls for one filter\n", argv[1]);
        return 2;
    }

    const sock_fprog filter = {static_cast<unsigned short>(codeLength), code};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
        std::perror("installing the seccomp filter");
        return 2;
    }
    execv(argv[2], argv + 2);
    return 127;  // execv returns only on failure, and the filter then ends the launcher
}
