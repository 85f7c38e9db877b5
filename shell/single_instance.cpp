/*
 * Uses a non-blocking file lock to tell a first instance from a second one, and keeps a failure to
 * open or lock apart from both.
 */
#include "shell/single_instance.h"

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

QString InstanceLockFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

InstanceLock AcquireInstanceLock(const QString& folder) {
    const QByteArray path = QDir(folder).filePath(QLatin1String(kInstanceLockName)).toLocal8Bit();
    // O_CLOEXEC keeps a program started through exec from inheriting the descriptor, which would
    // hold the lock after this process ended.
    const int fd = open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return InstanceLock::Failed;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return InstanceLock::Acquired;  // fd kept open
    // errno is saved first because close() may overwrite it.
    const int error = errno;
    close(fd);
    return error == EWOULDBLOCK ? InstanceLock::AlreadyRunning : InstanceLock::Failed;
}

}  // namespace rekovo
