#include "shell/help.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>

namespace rekovo {

const char* const kHelpDrivePage = "::/rekovoselectdisk.htm";
const char* const kHelpDiskList = "::/selectlostpartitionforscan.htm";

namespace {

QPointer<QTextBrowser> helpWindow;

// A window of its own owned by the asking window: a modal page blocks every
// window outside it, so the help must belong to the page to be usable.
QTextBrowser* OpenHelpWindow(QWidget* owner) {
    if (helpWindow && helpWindow->parentWidget() != owner) delete helpWindow;
    if (!helpWindow) {
        helpWindow = new QTextBrowser(owner);
        helpWindow->setWindowFlag(Qt::Window);
        helpWindow->setAttribute(Qt::WA_DeleteOnClose);
        helpWindow->setWindowTitle(QStringLiteral("Vantrel Rekovo Help"));
        helpWindow->resize(480, 460);
    }
    if (!owner || !owner->screen()) return helpWindow;
    // Beside the owner when the screen has room, else over its right part.
    const QRect screen = owner->screen()->availableGeometry();
    const QRect frame = owner->frameGeometry();
    int x = frame.right() + 8;
    if (x + helpWindow->width() > screen.right()) x = screen.right() - helpWindow->width();
    helpWindow->move(std::max(x, screen.left()), frame.top());
    return helpWindow;
}

}  // namespace

QString ProgramDirectory() { return QCoreApplication::applicationDirPath() + QLatin1Char('/'); }

QString HelpFilePath() { return ProgramDirectory() + QStringLiteral("help"); }

QString HelpTopicFile(const QString& topic) {
    // "::/savedata.htm" loses its first two characters and becomes ":/help/savedata.htm"; an empty
    // topic becomes ":/help/index.htm". A topic without "::" is appended as it stands and so needs
    // its own leading slash.
    QString page = topic.startsWith(QStringLiteral("::")) ? topic.mid(2) : topic;
    if (page.isEmpty()) page = QStringLiteral("/index.htm");
    return HelpFilePath() + page;
}

bool ShowHelpTopic(QWidget* owner, const QString& topic) {
    QTextBrowser* window = OpenHelpWindow(owner);
    const QString file = HelpTopicFile(topic);
    if (QFileInfo::exists(file)) {
        window->setSource(QUrl::fromLocalFile(file));
    } else {
        // The topics are written later; until then the window names the one asked for.
        window->setHtml(QStringLiteral("<h3>Vantrel Rekovo Help</h3><p>Help topic: %1</p>")
                            .arg(QFileInfo(file).fileName().toHtmlEscaped()));
    }
    window->show();
    window->raise();
    return window->isVisible();
}

QWidget* HelpWindow() { return helpWindow; }

}  // namespace rekovo
