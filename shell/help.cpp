#include "shell/help.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

namespace rekovo {

const char* const kHelpDrivePage = "::/rekovoselectdisk.htm";
const char* const kHelpDiskList = "::/selectlostpartitionforscan.htm";

namespace {

QPointer<QTextBrowser> helpWindow;

QTextBrowser* OpenHelpWindow(QWidget* owner) {
    if (!helpWindow) {
        // A window of its own, kept open beside the wizard's modal pages.
        helpWindow = new QTextBrowser(nullptr);
        helpWindow->setAttribute(Qt::WA_DeleteOnClose);
        helpWindow->setWindowTitle(QStringLiteral("Vantrel Rekovo Help"));
        helpWindow->resize(560, 460);
    }
    if (owner) helpWindow->move(owner->frameGeometry().topRight() + QPoint(8, 0));
    return helpWindow;
}

}  // namespace

QString ProgramDirectory() { return QCoreApplication::applicationDirPath() + QLatin1Char('/'); }

QString HelpFilePath() { return ProgramDirectory() + QStringLiteral("help"); }

QString HelpTopicFile(const QString& topic) {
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
        window->setPlainText(QStringLiteral("Help topic: %1").arg(QFileInfo(file).fileName()));
    }
    window->show();
    window->raise();
    return window->isVisible();
}

QWidget* HelpWindow() { return helpWindow; }

}  // namespace rekovo
