/*
 * Keeps a second copy of the program from starting, using a kernel lock on a per-user file.
 * InstanceLockPath picks the file and AcquireInstanceLock tries once, without waiting, to lock it.
 * The file's existence means nothing: only the lock counts, and the kernel drops it when the
 * process ends, so a leftover file blocks nobody.
 */
#include "app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <QDir>

namespace rekovo {

const char* const kInstanceLockName = "GlobalMutexVT-REKOVO561F1438_5FE8_4312_A9B3_59218E7C1062";
const char* const kAlreadyRunningText =
    "Vantrel Rekovo already running.\nPlease close the running instance first.";
const char* const kFailedToLoadText = "Failed to load Vantrel Rekovo";

QString InstanceLockPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An empty variable counts as unset.
    if (!runtime.isEmpty()) return QDir(runtime).filePath(QLatin1String(kInstanceLockName));
    return QDir(QDir::tempPath())
        .filePath(QLatin1String(kInstanceLockName) + QStringLiteral("-%1").arg(getuid()));
}

InstanceLock AcquireInstanceLock(const QString& path) {
    // No symbolic links: in a shared temporary folder another user could
    // plant one in the lock's place.
    const int fd =
        open(path.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return InstanceLock::Failed;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return InstanceLock::Acquired;  // fd kept open
    // Saved first, since close may overwrite errno.
    const int error = errno;
    close(fd);
    return error == EWOULDBLOCK ? InstanceLock::AlreadyRunning : InstanceLock::Failed;
}

}  // namespace rekovo
