/*
 * Runs a function in a forked child that has given up root, and brings its result back as the exit
 * code. The id lookups serve both the child and the handing over of paths, so the two agree on the
 * user.
 */
#include "tests/support/Unprivileged.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

}

uid_t UnprivilegedUid()
{
    if (geteuid() != 0)
        return geteuid();
    const struct passwd* pw = getpwnam("nobody");
    return pw ? pw->pw_uid : kNobody;
}

gid_t UnprivilegedGid()
{
    if (geteuid() != 0)
        return getegid();
    const struct passwd* pw = getpwnam("nobody");
    return pw ? pw->pw_gid : kNobody;
}

bool GiveToUnprivileged(const std::string& path)
{
    if (geteuid() != 0)
        return true;
    return chown(path.c_str(), UnprivilegedUid(), UnprivilegedGid()) == 0;
}

int RunUnprivileged(const std::function<int()>& fn)
{
    const uid_t uid = UnprivilegedUid();
    const gid_t gid = UnprivilegedGid();
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (geteuid() == 0) {
            // Groups first, while the right to change them remains; a
            // user id change away from root drops every capability.
            if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 ||
                setresuid(uid, uid, uid) != 0)
                _exit(255);
            if (geteuid() == 0 || setresuid(0, 0, 0) == 0)
                _exit(255); // still able to become root again
        }
        // _exit skips the exit handlers and stdio buffers inherited from the parent. Only the low
        // byte survives: 256 would arrive as 0.
        _exit(fn() & 0xff);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    const int code = WEXITSTATUS(status);
    // 255 is the child's own failure code, so an fn result of 255 or -1 also reads as -1.
    return code == 255 ? -1 : code;
}
