#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

// Checks that only a user without privileges can make (a read-only
// directory refusing a write, say): as root such a check would pass for
// the wrong reason or not at all, so it runs in a child process that has
// dropped to the unprivileged user "nobody" (uid and gid 65534 when the
// system has no such entry). Run by an ordinary user, the child keeps
// that user.
//
// fn runs in the child and must not use the test framework's assertions:
// its result (0 to 254) is the child's exit code, which RunUnprivileged
// returns; -1 when the child could not drop its privileges or did not
// exit normally.
int RunUnprivileged(const std::function<int()>& fn);

// The user and group that RunUnprivileged's child runs as.
uid_t UnprivilegedUid();
gid_t UnprivilegedGid();

// Hands a path the test made (as root) to that user, so the child can
// reach and use it; true when it belongs to the user afterwards.
bool GiveToUnprivileged(const std::string& path);
