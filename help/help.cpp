/*
 * Shows HTML help pages from the program's Qt resources in a browser window with a search field. A
 * topic becomes a resource path in HelpTopicFile, then a qrc URL for the text browser. A search
 * reads the pages of the same folder and lists the matches, whose items carry their page's path.
 * Paths start from HelpFilePath, which registers the resources before anything is looked up. One
 * window is shared through helpWindow, and ShowHelpTopic creates, reuses or replaces it.
 */
#include "help/help.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "res/artwork.h"
#include "settings/settings.h"

// The pages live in a static library, whose resource registration the linker
// drops unless something refers to it: register them on first use.
static void RegisterHelpPages() {
    // The static initialiser runs the registration once, however often this is called.
    // Q_INIT_RESOURCE may not be used inside a namespace, so this function stays outside rekovo.
    static const bool registered = [] {
        Q_INIT_RESOURCE(help);
        return true;
    }();
    (void)registered;
}

namespace rekovo {

// HelpTopicFile drops the two colons and keeps the slash: "::/rekovofind.htm" becomes
// ":/help/rekovofind.htm".
const char* const kHelpDrivePage = "::/rekovoselectdisk.htm";
const char* const kHelpDiskList = "::/selectlostpartitionforscan.htm";
const char* const kHelpResults = "::/rekovoselectdatatorestore.htm";
const char* const kHelpFind = "::/rekovofind.htm";
const char* const kHelpSaveData = "::/savedata.htm";
const char* const kHelpBurn = "::/rekovoburntocddvd.htm";

namespace {

// The window deletes itself when closed; QPointer then turns null, so no dangling pointer is left
// here.
QPointer<HelpViewer> helpWindow;

// Searching the plain text keeps tag names and attributes from matching. A page that cannot be
// opened gives an empty string, which matches no word.
QString PageText(const QString& file) {
    QFile page(file);
    if (!page.open(QIODevice::ReadOnly)) return QString();
    QTextDocument document;
    document.setHtml(QString::fromUtf8(page.readAll()));
    return document.toPlainText();
}

// Falls back to the file name when the page cannot be opened or has no matching title element, so
// a list entry still has a label.
QString PageTitle(const QString& file) {
    QFile page(file);
    if (!page.open(QIODevice::ReadOnly)) return QFileInfo(file).fileName();
    static const QRegularExpression title(QStringLiteral("<title>([^<]*)</title>"));
    const QRegularExpressionMatch match = title.match(QString::fromUtf8(page.readAll()));
    return match.hasMatch() ? match.captured(1).trimmed() : QFileInfo(file).fileName();
}

// ":/help/index.htm" becomes "qrc:/help/index.htm".
QUrl PageUrl(const QString& file) {
    // Resource files are reached as qrc:, so that relative links resolve.
    return file.startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + file)
                                             : QUrl::fromLocalFile(file);
}

QToolButton* ToolButton(const QString& text, QStyle::StandardPixmap icon, const QString& tip,
                        QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(tip);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

// Beside the owner when the screen has room, else over its right part.
void PlaceBeside(QWidget* window, QWidget* owner) {
    if (!owner || !owner->screen()) return;
    const QRect screen = owner->screen()->availableGeometry();
    const QRect frame = owner->frameGeometry();
    int x = frame.right() + 8;
    // On a screen whose right edge is 1919, an owner ending at 1700 gives x = 1708; a 560 wide
    // window would reach 2268, so x becomes 1359.
    if (x + window->width() > screen.right()) x = screen.right() - window->width();
    // The lower bound keeps the left edge on the screen when the window is wider than it.
    window->move(std::max(x, screen.left()), frame.top());
}

}  // namespace

QStringList HelpTopics() {
    // The empty topic stands for the contents page.
    return {QString(),
            QLatin1String(kHelpDrivePage),
            QLatin1String(kHelpDiskList),
            QLatin1String(kHelpResults),
            QLatin1String(kHelpFind),
            QLatin1String(kHelpSaveData),
            QLatin1String(kHelpBurn)};
}

QString ProgramDirectory() {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

QString HelpFilePath() {
    RegisterHelpPages();
    return QStringLiteral(":/help");
}

QString HelpTopicFile(const QString& topic) {
    // Topics are accepted with or without the "::" prefix, but the page part must begin with a
    // slash because it is appended straight to the folder.
    QString page = topic.startsWith(QStringLiteral("::")) ? topic.mid(2) : topic;
    if (page.isEmpty()) page = QStringLiteral("/index.htm");
    return HelpFilePath() + page;
}

QStringList HelpPages() {
    QStringList pages;
    const QDir folder(HelpFilePath());
    for (const QString& name : folder.entryList({QStringLiteral("*.htm")}, QDir::Files, QDir::Name))
        pages << folder.filePath(name);
    return pages;
}

QStringList FindHelpPages(const QString& words) {
    const QStringList wanted =
        words.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QStringList found;
    // Without this return, all_of over no words would be true and blank input would match every
    // page.
    if (wanted.isEmpty()) return found;
    for (const QString& page : HelpPages()) {
        const QString text = PageText(page);
        // All words must occur, in whatever order and regardless of case; parts of longer words
        // count too.
        const bool all = std::all_of(wanted.begin(), wanted.end(), [&text](const QString& word) {
            return text.contains(word, Qt::CaseInsensitive);
        });
        if (all) found << page;
    }
    return found;
}

HelpViewer::HelpViewer(QWidget* owner) : QWidget(owner, Qt::Window) {
    // Closing destroys the window, which also clears helpWindow, so the next request builds a new
    // one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Vantrel Rekovo Help"));
    setWindowIcon(ArtworkIcon(QStringLiteral("help.svg")));

    back_ = ToolButton(QStringLiteral("&Back"), QStyle::SP_ArrowBack,
                       QStringLiteral("Back (Alt + Left)"), this);
    forward_ = ToolButton(QStringLiteral("&Forward"), QStyle::SP_ArrowForward,
                          QStringLiteral("Forward (Alt + Right)"), this);
    contents_ = ToolButton(QStringLiteral("&Contents"), QStyle::SP_DirHomeIcon,
                           QStringLiteral("Contents"), this);
    back_->setShortcut(QKeySequence::Back);
    forward_->setShortcut(QKeySequence::Forward);
    // There is no history yet; the browser's backwardAvailable and forwardAvailable signals switch
    // these buttons on and off later.
    back_->setEnabled(false);
    forward_->setEnabled(false);
    searchField_ = new QLineEdit(this);
    searchField_->setPlaceholderText(QStringLiteral("Search the help"));
    searchField_->setClearButtonEnabled(true);
    matches_ = new QListWidget(this);
    matches_->setVisible(false);
    browser_ = new QTextBrowser(this);
    browser_->setOpenExternalLinks(true);

    auto* bar = new QHBoxLayout;
    bar->addWidget(back_);
    bar->addWidget(forward_);
    bar->addWidget(contents_);
    bar->addStretch();
    bar->addWidget(searchField_);
    split_ = new QSplitter(Qt::Vertical, this);
    split_->addWidget(matches_);
    split_->addWidget(browser_);
    // Index 1 is the browser, which takes the extra height when the window grows.
    split_->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(split_, 1);

    connect(back_, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward_, &QToolButton::clicked, browser_, &QTextBrowser::forward);
    connect(contents_, &QToolButton::clicked, this, [this] { showTopic(QString()); });
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QToolButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QToolButton::setEnabled);
    connect(searchField_, &QLineEdit::returnPressed, this,
            [this] { search(searchField_->text()); });
    // Emptying the field hides the matches at once, while other edits wait for Return, since a
    // search opens and parses every page.
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.trimmed().isEmpty()) search(QString());
    });
    connect(matches_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // The page is loaded before find runs, because find looks in the document currently shown.
        // Only the first search word is looked for.
        browser_->setSource(PageUrl(item->data(Qt::UserRole).toString()));
        // Let the page show where the words are.
        browser_->find(searchField_->text().split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0));
    });
    resize(560, 520);
    RememberWindowSize(this, QStringLiteral("help"));
}

void HelpViewer::showTopic(const QString& topic) {
    const QString file = HelpTopicFile(topic);
    if (QFileInfo::exists(file)) {
        browser_->setSource(PageUrl(file));
    } else {
        // The name comes from the caller's topic, so it is escaped to show as text and not be read
        // as markup.
        browser_->setHtml(
            QStringLiteral("<h3>Vantrel Rekovo Help</h3><p>There is no help page named %1.</p>")
                .arg(QFileInfo(file).fileName().toHtmlEscaped()));
    }
}

void HelpViewer::search(const QString& words) {
    // Old matches go first, so a repeated search does not add to the earlier list.
    matches_->clear();
    if (words.trimmed().isEmpty()) {
        matches_->setVisible(false);
        return;
    }
    const QStringList pages = FindHelpPages(words);
    for (const QString& page : pages) {
        auto* item = new QListWidgetItem(PageTitle(page), matches_);
        // The row shows only the title; the activation handler reads the path from this role.
        item->setData(Qt::UserRole, page);
    }
    if (pages.isEmpty()) {
        auto* none = new QListWidgetItem(QStringLiteral("No page holds “%1”").arg(words.trimmed()),
                                         matches_);
        // With no flags the row cannot be selected or activated, which matters because it carries
        // no page path.
        none->setFlags(Qt::NoItemFlags);
    }
    // Sizes are set only when the list appears, so a splitter position chosen by the user survives
    // further searches.
    if (!matches_->isVisible()) {
        matches_->setVisible(true);
        // A third of the window for the list, the rest for the page.
        const int total = split_->height();
        // Subtracting gives the page the rounding remainder: a height of 500 splits into 166 and
        // 334.
        split_->setSizes({total / 3, total - total / 3});
    }
}

// The existing window is reused for the same owner, keeping its history and search. Another owner
// means a new window, and both are lost.
bool ShowHelpTopic(QWidget* owner, const QString& topic) {
    // A window of its own owned by the asking window: a modal page blocks
    // every window outside it, so the help must belong to the page to be usable.
    if (helpWindow && helpWindow->parentWidget() != owner) delete helpWindow;
    if (!helpWindow) {
        helpWindow = new HelpViewer(owner);
        // Placed only on creation, so a window the user has moved stays where it is.
        PlaceBeside(helpWindow, owner);
    }
    helpWindow->showTopic(topic);
    helpWindow->show();
    helpWindow->raise();
    return helpWindow->isVisible();
}

// Null when no help window exists, including after it was closed and deleted.
HelpViewer* HelpWindow() {
    return helpWindow;
}

}  // namespace rekovo
