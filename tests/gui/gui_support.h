#pragma once
// What the GUI tests share: fixture images unpacked once per test program,
// message boxes answered from a queue and recorded, screenshots.

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include "shell/qt_frontend.h"

namespace rekovo::test {

// The widget of `owner` named `name`, as the window's layout names it; a
// missing one ends the test program with its name.
template <class W>
W* Widget(const QObject* owner, const char* name) {
    W* widget = owner->findChild<W*>(QLatin1String(name));
    if (!widget) qFatal("no widget named %s", name);
    return widget;
}
template <class W>
W* Widget(const QObject& owner, const char* name) {
    return Widget<W>(&owner, name);
}

// The folder the fixtures are unpacked into; removed when the program ends.
inline QTemporaryDir& ScratchFolder() {
    static QTemporaryDir folder;
    return folder;
}

// What the windows remember goes into the scratch folder, never into the
// user's own configuration: set before any window reads a setting.
inline const bool kPrivateSettings = [] {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       ScratchFolder().filePath(QStringLiteral("config")));
    return true;
}();

// Forgets every remembered setting, so that the next window starts as on a
// first run.
inline void ForgetSettings() {
    QSettings(QStringLiteral("rekovo"), QStringLiteral("rekovo")).clear();
}

// tests/fixtures/NAME.img.xz unpacked into the scratch folder; its path.
inline QString Fixture(const QString& name) {
    const QString target = ScratchFolder().filePath(name + QStringLiteral(".img"));
    if (QFile::exists(target)) return target;
    QProcess xz;
    xz.setStandardOutputFile(target);
    xz.start(QStringLiteral("xz"),
             {QStringLiteral("-dc"), QStringLiteral(REKOVO_SOURCE_DIR "/tests/fixtures/") + name +
                                         QStringLiteral(".img.xz")});
    if (!xz.waitForFinished(60000) || xz.exitCode() != 0)
        qFatal("cannot unpack fixture %s", qPrintable(name));
    return target;
}

// One line of a fixture's record (tests/fixtures/NAME.expected.tsv): kind,
// state, md5 ("-" when not checked) and path.
struct RecordLine {
    QString kind, state, md5, path;
};

inline std::vector<RecordLine> FixtureRecord(const QString& name) {
    QFile file(QStringLiteral(REKOVO_SOURCE_DIR "/tests/fixtures/") + name +
               QStringLiteral(".expected.tsv"));
    if (!file.open(QIODevice::ReadOnly)) qFatal("no record for %s", qPrintable(name));
    std::vector<RecordLine> lines;
    file.readLine();  // the header
    while (!file.atEnd()) {
        const QStringList f =
            QString::fromUtf8(file.readLine()).chopped(1).split(QLatin1Char('\t'));
        if (f.size() == 5) lines.push_back({f[0], f[1], f[3], f[4]});
    }
    return lines;
}

// MD5 of a file's bytes, hex; "" when it cannot be read.
inline QString FileMd5(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromLatin1(
        QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex());
}

// A file of `bytes` in the scratch folder.
inline QString ScratchFile(const QString& name, const QByteArray& bytes) {
    const QString path = ScratchFolder().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// An empty folder to stand for /sys/class/block and /dev, so only the images
// a test adds are listed.
inline std::string NoDevices() {
    const QString path = ScratchFolder().filePath(QStringLiteral("no-devices"));
    QDir().mkpath(path);
    return path.toStdString();
}

struct Box {
    QString text;
    QString caption;
    Icon icon;
    Buttons buttons;
};

// Answers the frontend's boxes in order (Ok or Yes once the queue is empty)
// and keeps what they said. `during` runs while a box is open, as a user
// would act while one shows.
class Boxes {
public:
    explicit Boxes(QtFrontend& frontend) {
        frontend.setMessageBoxRunner([this](QWidget*, const QString& text, const QString& caption,
                                            Icon icon, Buttons buttons) {
            shown.push_back({text, caption, icon, buttons});
            if (during) {
                auto act = std::move(during);
                during = nullptr;
                act(text);
            }
            if (answers.empty()) return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
            const Answer answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    QStringList texts() const {
        QStringList list;
        for (const Box& box : shown) list << box.text;
        return list;
    }

    std::vector<Box> shown;
    std::deque<Answer> answers;
    std::function<void(const QString& text)> during;
};

// Saves `widget` as NAME.png into the screenshot folder, when there is one.
inline void Screenshot(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("REKOVO_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// The centre of a part of a checkable row's first cell as the view's style
// lays it out: SE_ItemViewItemCheckIndicator is the tick box the view's
// delegate toggles, SE_ItemViewItemDecoration the item's image.
inline QPoint CellPartOf(QAbstractItemView* view, const QModelIndex& index,
                         QStyle::SubElement part) {
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.widget = view;
    option.rect = view->visualRect(index);
    option.features = QStyleOptionViewItem::HasCheckIndicator |
                      QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay;
    option.decorationSize = view->iconSize();
    option.text = index.data().toString();
    return view->style()->subElementRect(part, &option, view).center();
}

inline QPoint TickBoxOf(QAbstractItemView* view, const QModelIndex& index) {
    return CellPartOf(view, index, QStyle::SE_ItemViewItemCheckIndicator);
}

}  // namespace rekovo::test

namespace rekovo::test {

// Runs `act` on the first window of type T to show from now on, from the
// event loop that runs then.
template <class T, class Act>
void WhenModal(Act act) {
    auto* poll = new QTimer(qApp);  // one that never matches goes with the application
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            T* window = qobject_cast<T*>(widget);
            if (!window || !window->isVisible()) continue;
            poll->stop();
            poll->deleteLater();
            act(window);
            return;
        }
    });
    poll->start();
}

// Runs `act` on the first message box captioned `caption` whose text starts
// with `text` to show from now on; other boxes (the results window's hint)
// are left alone.
template <class Act>
void WhenBox(const QString& caption, const QString& text, Act act) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, caption, text, act] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible() || box->windowTitle() != caption ||
                !box->text().startsWith(text))
                continue;
            poll->stop();
            poll->deleteLater();
            act(box);
            return;
        }
    });
    poll->start();
}

template <class Act>
void WhenBox(const QString& caption, Act act) {
    WhenBox(caption, QString(), act);
}

// The push button of `window` that reads `text`, mnemonic included.
inline QPushButton* ButtonTexted(QWidget* window, const QString& text) {
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text() == text) return button;
    return nullptr;
}

// The checks and whole-screen shots of a scripted run under Xvfb, which
// has no Qt Test runner to count its failures.
struct ScriptedRunLog {
    explicit ScriptedRunLog(const char* shotPrefix) : prefix(shotPrefix) {}

    void check(bool ok, const char* what) {
        if (ok) return;
        std::fprintf(stderr, "FAIL: %s\n", what);
        ++failures;
    }

    // The whole screen, as the user sees it, as PREFIX-NN-NAME.png.
    void shot(const char* name) {
        QApplication::processEvents();
        QTest::qWait(150);
        const QString folder = qEnvironmentVariable("REKOVO_SCREENSHOTS");
        const QString file =
            QDir(folder).filePath(QString::asprintf("%s-%02d-%s.png", prefix, ++shots, name));
        QApplication::primaryScreen()->grabWindow(0).save(file);
    }

    const char* prefix;
    int failures = 0;
    int shots = 0;
};

// Checks that every deleted file of the sample's record is in `folder`, byte
// for byte (`what` names the check in the run's log).
inline void CheckSampleDeletedFiles(ScriptedRunLog& log, const QString& folder, const char* what) {
    int checked = 0;
    for (const RecordLine& line : FixtureRecord(QStringLiteral("sample"))) {
        if (line.kind != QStringLiteral("f") || line.state != QStringLiteral("deleted") ||
            line.md5 == QStringLiteral("-"))
            continue;
        log.check(FileMd5(folder + QLatin1Char('/') + line.path) == line.md5, what);
        ++checked;
    }
    log.check(checked > 0, "the record names deleted files");
}

}  // namespace rekovo::test
