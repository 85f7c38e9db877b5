// Start-up: the single-instance lock and its messages, and the help helpers.

#include <QTextBrowser>
#include <QtTest>

#include "gui_support.h"
#include "shell/drive_page.h"
#include "shell/help.h"
#include "shell/outside_window.h"
#include "shell/rekovo_app.h"
#include "shell/single_instance.h"

using namespace rekovo;
using namespace rekovo::test;

class AppStartupTest : public QObject {
    Q_OBJECT
private slots:
    void oneInstanceHoldsTheLock() {
        QTemporaryDir folder;
        QCOMPARE(AcquireInstanceLock(folder.path()), InstanceLock::Acquired);
        QVERIFY(QFile::exists(folder.filePath(QLatin1String(kInstanceLockName))));
        QCOMPARE(AcquireInstanceLock(folder.path()), InstanceLock::AlreadyRunning);
        QCOMPARE(AcquireInstanceLock(folder.filePath(QStringLiteral("missing"))), InstanceLock::Failed);
    }

    void theLockLivesInTheRuntimeFolder() {
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", "/run/user/4242");
        QCOMPARE(InstanceLockFolder(), QStringLiteral("/run/user/4242"));
        qunsetenv("XDG_RUNTIME_DIR");
        QCOMPARE(InstanceLockFolder(), QDir::tempPath());
        qputenv("XDG_RUNTIME_DIR", saved);
    }

    void aSecondInstanceSaysSoAndEnds_data() {
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<QString>("text");
        QTest::newRow("already running") << true << QString::fromUtf8(kAlreadyRunningText);
        QTest::newRow("no lock possible") << false << QString::fromUtf8(kFailedToLoadText);
    }
    void aSecondInstanceSaysSoAndEnds() {
        QFETCH(bool, folderExists);
        QFETCH(QString, text);
        QTemporaryDir folder;
        const QString runtime = folderExists ? folder.path() : folder.filePath(QStringLiteral("gone"));
        if (folderExists) QCOMPARE(AcquireInstanceLock(runtime), InstanceLock::Acquired);
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        RekovoApp app(DeviceFolders{NoDevices(), NoDevices()});
        Boxes boxes(app.frontend());
        bool pageShown = false;
        WhenModal<DrivePage>([&pageShown](DrivePage* page) {
            pageShown = true;
            page->reject();
        });
        QCOMPARE(app.run({}), 1);
        qputenv("XDG_RUNTIME_DIR", saved);
        QCOMPARE(boxes.texts(), QStringList{text});
        QCOMPARE(boxes.shown[0].caption, QStringLiteral("Error"));
        QCOMPARE(boxes.shown[0].icon, Icon::Error);
        QCOMPARE(boxes.shown[0].buttons, Buttons::Ok);
        QVERIFY(!pageShown);
    }

    void noOutsideWindowWithoutX11() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        QCOMPARE(CommandWindowsTitled(QLatin1String(kOutsideWindowTitle), WindowCommand::Minimise), 0);
    }

    void helpFilesSitBesideTheProgram() {
        QVERIFY(ProgramDirectory().endsWith(QLatin1Char('/')));
        QCOMPARE(ProgramDirectory(), QCoreApplication::applicationDirPath() + "/");
        QCOMPARE(HelpFilePath(), ProgramDirectory() + "help");
        QCOMPARE(HelpTopicFile(QLatin1String(kHelpDrivePage)), HelpFilePath() + "/rekovoselectdisk.htm");
        QCOMPARE(HelpTopicFile(QLatin1String(kHelpDiskList)),
                 HelpFilePath() + "/selectlostpartitionforscan.htm");
        QCOMPARE(HelpTopicFile(QString()), HelpFilePath() + "/index.htm");
    }

    void theHelpWindowNamesItsTopic() {
        QWidget owner;
        owner.show();
        QVERIFY(ShowHelpTopic(&owner, QLatin1String(kHelpDrivePage)));
        auto* window = qobject_cast<QTextBrowser*>(HelpWindow());
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->parentWidget(), &owner);  // usable beside a modal page
        QVERIFY(window->toPlainText().contains(QStringLiteral("rekovoselectdisk.htm")));
        // A second request reuses the window.
        QVERIFY(ShowHelpTopic(&owner, QString()));
        QCOMPARE(HelpWindow(), window);
        QVERIFY(window->toPlainText().contains(QStringLiteral("index.htm")));
    }
};

QTEST_MAIN(AppStartupTest)
#include "app_startup_test.moc"
