#pragma once
// One running instance per user: an exclusive flock on a file in the user's
// runtime folder, held until the process ends.

#include <QString>

namespace rekovo {

extern const char* const kInstanceLockName;
extern const char* const kAlreadyRunningText;
extern const char* const kFailedToLoadText;

enum class InstanceLock { Acquired, AlreadyRunning, Failed };

// $XDG_RUNTIME_DIR/kInstanceLockName; without a runtime folder, a file in the
// shared temporary folder whose name holds the user id, so that one user's
// lock (or a stale lock file of theirs) never stops another user.
QString InstanceLockPath();

// Takes the lock on `path`. The descriptor stays open (and the lock held)
// for the life of the process.
InstanceLock AcquireInstanceLock(const QString& path);

}  // namespace rekovo
