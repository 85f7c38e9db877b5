// Start-up: the single-instance lock and its messages, and the help: its
// pages, links, window and search.

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "app/rekovo_app.h"
#include "app/single_instance.h"
#include "controls/outside_window.h"
#include "gui_support.h"
#include "help/help.h"
#include "shell/drive_page.h"

using namespace rekovo;
using namespace rekovo::test;

namespace {

// The words are part of an exchange between two processes: the probe prints them and
// twoUsersWithoutARuntimeFolder compares the line it reads with "Acquired AlreadyRunning", so a
// changed spelling here must be changed there too.
const char* LockText(InstanceLock lock) {
    switch (lock) {
        case InstanceLock::Acquired:
            return "Acquired";
        case InstanceLock::AlreadyRunning:
            return "AlreadyRunning";
        case InstanceLock::Failed:
            // Leaves the switch for the return after it, which also covers a value that is none of
            // the three enumerators.
            break;
    }
    return "Failed";
}

// The test program run with --lock-probe, as another user: takes its lock
// twice (a first and a second instance of that user) and says how each went.
int LockProbe() {
    // Only a result value comes back, no handle: the lock stays with the process after the call,
    // which is why the second call below can find it taken.
    const InstanceLock first = AcquireInstanceLock(InstanceLockPath());
    const InstanceLock second = AcquireInstanceLock(InstanceLockPath());
    // The parent process trims this output and compares it as a whole, so nothing else may be
    // printed to standard output.
    std::printf("%s %s\n", LockText(first), LockText(second));
    return 0;
}

// The links of a help page that lead to another page of the help.
QStringList PageLinks(const QString& page) {
    QFile file(page);
    // A page that cannot be read has no links, so the caller's check for a link back to the
    // contents fails for it, unless it is index.htm.
    if (!file.open(QIODevice::ReadOnly)) return {};
    // The capture ends at the first closing quote, so two links on one line give two matches. Only
    // a lower-case href with double quotes is seen.
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    QStringList links;
    for (const QRegularExpressionMatch& m : href.globalMatch(QString::fromUtf8(file.readAll())))
        links << m.captured(1);
    return links;
}

// Every help topic the program's sources name.
QStringList TopicsInTheSources() {
    // Matches a string literal that begins with ::/ and keeps that prefix in the capture, since
    // the result is looked up as it stands in HelpTopics().
    static const QRegularExpression topic(QStringLiteral("\"(::/[^\"]*)\""));
    QStringList topics;
    // Only these folders are searched, so a topic named in a new source folder goes unchecked
    // until the folder is added here.
    for (const char* folder : {"app", "shell", "results", "controls", "help", "res", "settings"}) {
        // The path is fixed when the test is built, so the source tree must still be there when it
        // runs.
        QDirIterator files(QStringLiteral(REKOVO_SOURCE_DIR "/") + QLatin1String(folder),
                           {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            // A file that cannot be read is passed over, as is a folder that is missing. The
            // caller's minimum count catches a search that found next to nothing.
            if (!file.open(QIODevice::ReadOnly)) continue;
            for (const QRegularExpressionMatch& m :
                 topic.globalMatch(QString::fromUtf8(file.readAll())))
                topics << m.captured(1);
        }
    }
    // A topic opened from several windows counts once, so the caller's minimum is a number of
    // different topics.
    topics.removeDuplicates();
    return topics;
}

// Clicks the link whose text is `text` in the browser's page.
bool ClickLink(QTextBrowser* browser, const QString& text) {
    // Takes the first place the text occurs. If that place is plain text and not a link, or the
    // text is absent, the answer is false and nothing is clicked.
    const QTextCursor found = browser->document()->find(text);
    if (found.isNull() || !found.charFormat().isAnchor()) return false;
    QTextCursor middle(browser->document());
    // The middle of the selection keeps the click off the link's edges: a link from position 10 to
    // 20 is clicked at 15.
    middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
    // cursorRect() gives viewport coordinates, so the click must go to the viewport, not the
    // browser. Nothing is scrolled here: the link has to be in the visible part of the page.
    const QPoint point = browser->cursorRect(middle).center();
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, point);
    return true;
}

// Only the last part of the page's address, so that the tests need not know where the help pages
// are kept.
QString PageName(const QTextBrowser* browser) {
    return browser->source().fileName();
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for its namesake. All of them share one process, so environment variables,
// locks taken and pending WhenModal watchers carry over from one test to the next. Keep this in
// mind before moving a test or adding one.
class AppStartupTest : public QObject {
    Q_OBJECT
private slots:
    // rekovo IMAGE...: an image that cannot be listed is told with its
    // reason; one named twice is listed once.
    // First: a second instance's test leaves a watcher for a page that never shows.
    void imagesNamedAtStart() {
        // A runtime folder of its own gives this start a lock that no running instance and no
        // other test holds. Otherwise run() would end at the lock with 1.
        QTemporaryDir runtime;
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        const QString good = Fixture(QStringLiteral("sample"));
        const QString missing = ScratchFolder().filePath(QStringLiteral("not-there.img"));
        RekovoApp app(DeviceFolders{NoDevices(), NoDevices()});
        Boxes boxes(app.frontend());
        QStringList listed;
        // Must be set up before run(), which does not return while the page is open.
        WhenModal<DrivePage>([&listed](DrivePage* page) {
            // The records are read 50 ms after the page appears, to let its list fill. With the
            // page as context object the timer does not fire once the page is gone.
            QTimer::singleShot(50, page, [page, &listed] {
                for (const LogicalDriveRecord& record : page->records())
                    listed << QString::fromStdString(record.name);
                // Closes the page so that run() can return. Without it the test would hang.
                page->reject();
            });
        });
        // One missing image and one good image named twice: expected are one message, one listed
        // record and a normal end.
        QCOMPARE(app.run({missing, good, good}), 0);
        qputenv("XDG_RUNTIME_DIR", saved);
        // Compares the whole list of boxes, so the repeated image must not cause a message of its
        // own.
        QCOMPARE(boxes.texts(), QStringList{QLatin1String(kImagesNotListedText) + "\n\n" + missing +
                                            ": there is no such file"});
        // The image is the only record expected, so no drive of the machine running the test may
        // appear beside it.
        QCOMPARE(listed, QStringList{good});
    }

    void oneInstanceHoldsTheLock() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QLatin1String(kInstanceLockName));
        QCOMPARE(AcquireInstanceLock(path), InstanceLock::Acquired);
        QVERIFY(QFile::exists(path));
        // The same process asks again and is still refused, so a lock already held is never
        // granted twice. The tests below rely on this to play a running instance.
        QCOMPARE(AcquireInstanceLock(path), InstanceLock::AlreadyRunning);
        // The folder of the lock is not created on demand. This is told apart from AlreadyRunning
        // because the user gets a different message for each.
        QCOMPARE(AcquireInstanceLock(folder.filePath(QStringLiteral("missing/lock"))),
                 InstanceLock::Failed);
        // A link in the lock's place is refused, not followed.
        const QString link = folder.filePath(QStringLiteral("planted"));
        // The link's target does not exist. Opening the lock through the link with leave to create
        // would make the file "elsewhere", which the last check rules out.
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("elsewhere")), link));
        QCOMPARE(AcquireInstanceLock(link), InstanceLock::Failed);
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("elsewhere"))));
    }

    void theLockIsPerUser() {
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        // The folder need not exist: only the path is built here and no lock is taken.
        qputenv("XDG_RUNTIME_DIR", "/run/user/4242");
        QCOMPARE(InstanceLockPath(),
                 QStringLiteral("/run/user/4242/") + QLatin1String(kInstanceLockName));
        qunsetenv("XDG_RUNTIME_DIR");
        // The shared temporary folder: the name holds the user id.
        QCOMPARE(InstanceLockPath(), QDir(QDir::tempPath())
                                         .filePath(QLatin1String(kInstanceLockName) +
                                                   QStringLiteral("-%1").arg(getuid())));
        qputenv("XDG_RUNTIME_DIR", saved);
    }

    // Two users without a runtime folder: the first one's lock (held, as a
    // running or a stale instance) leaves the second one free to start, and
    // the second one's own second instance is still refused.
    void twoUsersWithoutARuntimeFolder() {
        // Only root may switch the child to another user id. QSKIP leaves the test at once, before
        // any environment variable is touched.
        if (getuid() != 0) QSKIP("needs root, to run the second process as another user");
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("setpriv is missing");
        QTemporaryDir shared;
        // A temporary folder is open to its owner alone by default. The child is neither the owner
        // nor in the group, so it needs the rights for others: write and execute to create its
        // lock, read to list the folder.
        QVERIFY(QFile::setPermissions(shared.path(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                          QFileDevice::WriteOther | QFileDevice::ExeOther));
        const QByteArray savedTmp = qgetenv("TMPDIR");
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        // TMPDIR decides what QDir::tempPath() returns, so with no runtime folder set the lock
        // path now falls in the shared folder.
        qputenv("TMPDIR", shared.path().toLocal8Bit());
        qunsetenv("XDG_RUNTIME_DIR");
        const QString rootLock = InstanceLockPath();
        // Stays held by this process while the child runs, which makes it the first user's running
        // instance.
        const InstanceLock mine = AcquireInstanceLock(rootLock);
        // Put back before the first check, because a failed QCOMPARE leaves the function and the
        // later tests would run with the changed variables.
        qputenv("TMPDIR", savedTmp);
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        QCOMPARE(mine, InstanceLock::Acquired);
        // Shows that the lock really went to the shared folder. Elsewhere the two users could not
        // have met and the test would prove nothing.
        QVERIFY(rootLock.startsWith(shared.path()));

        QProcess other;
        // This process has its old variables back by now, so the child's copy has to be changed
        // separately.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("TMPDIR"), shared.path());
        other.setProcessEnvironment(env);
        // Runs this same program again as user 65534. main() sees --lock-probe and goes to
        // LockProbe() instead of the tests. Clearing the groups keeps root's supplementary groups
        // from the child.
        other.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                     QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                     QStringLiteral("--lock-probe")});
        QVERIFY(other.waitForFinished(10000));
        QCOMPARE(other.exitCode(), 0);
        // The first word shows that root's lock does not block another user, the second that the
        // user's own lock does.
        QCOMPARE(QString::fromUtf8(other.readAllStandardOutput()).trimmed(),
                 QStringLiteral("Acquired AlreadyRunning"));
        // The child has ended, but its lock file remains, with its user id at the end of the name.
        QVERIFY(QFile::exists(
            shared.filePath(QLatin1String(kInstanceLockName) + QStringLiteral("-65534"))));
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
        // The folder "gone" is never created, so no lock file can be made in it and the start
        // takes the failure path.
        const QString runtime =
            folderExists ? folder.path() : folder.filePath(QStringLiteral("gone"));
        if (folderExists)
            QCOMPARE(AcquireInstanceLock(QDir(runtime).filePath(QLatin1String(kInstanceLockName))),
                     InstanceLock::Acquired);
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        RekovoApp app(DeviceFolders{NoDevices(), NoDevices()});
        Boxes boxes(app.frontend());
        bool pageShown = false;
        // Should the page open after all, it is closed at once: the test then fails on pageShown
        // instead of hanging in run().
        WhenModal<DrivePage>([&pageShown](DrivePage* page) {
            pageShown = true;
            page->reject();
        });
        // Both reasons for not starting give 1, against 0 for a normal end.
        QCOMPARE(app.run({}), 1);
        qputenv("XDG_RUNTIME_DIR", saved);
        // Also proves that there is exactly one box, so index 0 below is valid.
        QCOMPARE(boxes.texts(), QStringList{text});
        QCOMPARE(boxes.shown[0].caption, QStringLiteral("Error"));
        QCOMPARE(boxes.shown[0].icon, Icon::Error);
        QCOMPARE(boxes.shown[0].buttons, Buttons::Ok);
        QVERIFY(!pageShown);
    }

    void noOutsideWindowWithoutX11() {
        // The test needs Qt's offscreen platform and says so first. On an X11 display the count
        // below could depend on the windows that happen to be open.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        QCOMPARE(CommandWindowsTitled(QLatin1String(kOutsideWindowTitle), WindowCommand::Minimise),
                 0);
    }

    void helpTopicsNameTheirPages() {
        // The trailing slash is part of the contract: a file name can be appended directly, while
        // applicationDirPath() comes without one.
        QVERIFY(ProgramDirectory().endsWith(QLatin1Char('/')));
        QCOMPARE(ProgramDirectory(), QCoreApplication::applicationDirPath() + "/");
        QCOMPARE(HelpTopicFile(QLatin1String(kHelpDrivePage)),
                 HelpFilePath() + "/rekovoselectdisk.htm");
        QCOMPARE(HelpTopicFile(QLatin1String(kHelpDiskList)),
                 HelpFilePath() + "/selectlostpartitionforscan.htm");
        // An empty topic means the contents page.
        QCOMPARE(HelpTopicFile(QString()), HelpFilePath() + "/index.htm");
    }

    // Every topic a window opens has its page, every page of help/ is in
    // the program, and every link of every page leads to a page there.
    void everyTopicHasAPageAndEveryLinkResolves() {
        const QStringList sourceTopics = TopicsInTheSources();
        // Without a minimum, a moved source folder or a pattern that no longer matches would give
        // an empty list and the loop below would pass without checking anything.
        QVERIFY(sourceTopics.size() >= 6);
        for (const QString& topic : sourceTopics)
            QVERIFY2(HelpTopics().contains(topic), qPrintable(topic));
        for (const QString& topic : HelpTopics())
            QVERIFY2(QFile::exists(HelpTopicFile(topic)), qPrintable(topic));

        QStringList inSource =
            QDir(QStringLiteral(REKOVO_SOURCE_DIR "/help")).entryList({QStringLiteral("*.htm")});
        QStringList compiled;
        for (const QString& page : HelpPages()) compiled << QFileInfo(page).fileName();
        // Only the list from the folder is sorted. The compiled pages are compared as they come,
        // so HelpPages() must give them in this order.
        inSource.sort();
        QCOMPARE(compiled, inSource);

        // The contents page is the way in and counts as reached from the start.
        QSet<QString> reached{QStringLiteral("index.htm")};
        for (const QString& page : HelpPages()) {
            const QStringList links = PageLinks(page);
            QVERIFY2(page.endsWith(QStringLiteral("index.htm")) ||
                         links.contains(QStringLiteral("index.htm")),
                     qPrintable(page + " has no way back to the contents"));
            for (const QString& link : links) {
                const QUrl url(link);
                // Neither a web address nor a place within a page is allowed: a link must be a
                // plain path.
                QVERIFY2(url.scheme().isEmpty() && url.fragment().isEmpty(),
                         qPrintable(page + ": " + link));
                // Links are relative to the folder of the page they are on.
                const QString target = QFileInfo(page).dir().filePath(url.path());
                QVERIFY2(QFile::exists(target), qPrintable(page + " links to a missing " + link));
                reached << QFileInfo(target).fileName();
            }
        }
        QCOMPARE(reached.size(), HelpPages().size());  // no page is out of reach
    }

    // The help window opens at the topic, follows a link, goes back and
    // forward; a second request reuses it.
    void theHelpWindowOpensAtTheTopicAndFollowsLinks() {
        QWidget owner;
        owner.resize(400, 300);
        owner.show();
        QVERIFY(ShowHelpTopic(&owner, QLatin1String(kHelpDrivePage)));
        HelpViewer* window = HelpWindow();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->parentWidget(), &owner);  // usable beside a modal page
        QTextBrowser* browser = window->browser();
        QCOMPARE(PageName(browser), QStringLiteral("rekovoselectdisk.htm"));
        QCOMPARE(browser->documentTitle(), QStringLiteral("Choosing a drive"));
        // The topic just opened is the first page, so there is nothing to go back to.
        QVERIFY(!window->backButton()->isEnabled());
        Screenshot(window, QStringLiteral("help-drive-page"));

        QVERIFY(ClickLink(browser, QStringLiteral("When a disk cannot be opened")));
        // Allows time for the new page to load after the click, while the Back and Forward buttons
        // below are expected to act at once.
        QTRY_COMPARE(PageName(browser), QStringLiteral("cannotopen.htm"));
        QVERIFY(browser->toPlainText().contains(QStringLiteral("UDisks2")));
        QVERIFY(window->backButton()->isEnabled());
        window->backButton()->click();
        QCOMPARE(PageName(browser), QStringLiteral("rekovoselectdisk.htm"));
        QVERIFY(window->forwardButton()->isEnabled());
        window->forwardButton()->click();
        QCOMPARE(PageName(browser), QStringLiteral("cannotopen.htm"));

        QVERIFY(ShowHelpTopic(&owner, QString()));
        // The same window object is kept, so the browser pointer taken above is still good for the
        // checks that follow.
        QCOMPARE(HelpWindow(), window);
        QCOMPARE(PageName(browser), QStringLiteral("index.htm"));
        QVERIFY(ShowHelpTopic(&owner, QLatin1String(kHelpBurn)));
        QVERIFY(browser->toPlainText().contains(QStringLiteral("not available yet")));
    }

    void theSearchListsThePagesThatHoldTheWords() {
        const auto names = [](const QStringList& pages) {
            QStringList list;
            for (const QString& page : pages) list << QFileInfo(page).fileName();
            return list;
        };
        // The page writes the name as UDisks2, so this also checks that case is ignored.
        QVERIFY(names(FindHelpPages(QStringLiteral("udisks2")))
                    .contains(QStringLiteral("cannotopen.htm")));
        // Spaces around and between the words and the case of the letters make no difference to
        // the result.
        QCOMPARE(names(FindHelpPages(QStringLiteral("  burning   AVAILABLE "))),
                 QStringList{QStringLiteral("rekovoburntocddvd.htm")});
        QVERIFY(FindHelpPages(QStringLiteral("zqxjv")).isEmpty());
        // A search of spaces alone finds no page, rather than every page.
        QVERIFY(FindHelpPages(QStringLiteral("   ")).isEmpty());

        QWidget owner;
        owner.show();
        QVERIFY(ShowHelpTopic(&owner, QLatin1String(kHelpResults)));
        HelpViewer* window = HelpWindow();
        window->searchField()->setText(QStringLiteral("password"));
        QTest::keyClick(window->searchField(), Qt::Key_Return);
        QListWidget* matches = window->matches();
        QVERIFY(matches->isVisible());
        QStringList titles;
        for (int i = 0; i < matches->count(); ++i) titles << matches->item(i)->text();
        // Ends the test if the title is missing, so indexOf() below cannot give -1.
        QVERIFY2(titles.contains(QStringLiteral("When a disk cannot be opened")),
                 qPrintable(titles.join(", ")));
        Screenshot(window, QStringLiteral("help-search"));
        const int row =
            static_cast<int>(titles.indexOf(QStringLiteral("When a disk cannot be opened")));
        // Sends the signal itself, because whether one click or two activates a list item depends
        // on the style.
        emit matches->itemActivated(matches->item(row));
        QCOMPARE(PageName(window->browser()), QStringLiteral("cannotopen.htm"));
        QVERIFY(window->browser()->textCursor().hasSelection());  // at the word found

        window->search(QStringLiteral("zqxjv"));
        // When nothing is found the list still has one row, which says so. A count of 1 therefore
        // does not mean one page.
        QCOMPARE(matches->count(), 1);
        QVERIFY(matches->item(0)->text().startsWith(QStringLiteral("No page holds")));
        // Emptying the field is enough to put the list away, without another search.
        window->searchField()->clear();
        QVERIFY(!matches->isVisible());
    }
};

int main(int argc, char** argv) {
    // Comes before QApplication: the probe runs as another user and needs no display. Testing argc
    // first also makes sure that argv[1] exists.
    if (argc == 2 && std::strcmp(argv[1], "--lock-probe") == 0) return LockProbe();
    QApplication application(argc, argv);
    AppStartupTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "app_startup_test.moc"
