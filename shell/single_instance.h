#pragma once
// One running instance per user: an exclusive flock on a file in the user's
// runtime folder, held until the process ends.

#include <QString>

namespace rekovo {

extern const char* const kInstanceLockName;
extern const char* const kAlreadyRunningText;
extern const char* const kFailedToLoadText;

enum class InstanceLock { Acquired, AlreadyRunning, Failed };

// $XDG_RUNTIME_DIR, or the temporary folder when it is not set.
QString InstanceLockFolder();

// Takes the lock in `folder`. The descriptor stays open (and the lock held)
// for the life of the process.
InstanceLock AcquireInstanceLock(const QString& folder);

}  // namespace rekovo
