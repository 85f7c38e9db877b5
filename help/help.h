#pragma once
// Help for every window: HTML topics compiled into the program (help/ in the
// source tree), shown in the program's own help window, which follows links,
// goes back and forward and searches every page.

#include <QString>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QSplitter;
class QTextBrowser;
class QToolButton;

namespace rekovo {

// Topics by window.
extern const char* const kHelpDrivePage;  // "::/rekovoselectdisk.htm"
extern const char* const kHelpDiskList;   // "::/selectlostpartitionforscan.htm"
extern const char* const kHelpResults;    // "::/rekovoselectdatatorestore.htm"
extern const char* const kHelpFind;       // "::/rekovofind.htm"
extern const char* const kHelpSaveData;   // "::/savedata.htm"
extern const char* const kHelpBurn;       // "::/rekovoburntocddvd.htm"

// Every topic a window opens, the empty one (the index page) included.
QStringList HelpTopics();

// Folder of the running program, with its trailing "/".
QString ProgramDirectory();
// The help folder in the program's resources, without a trailing "/".
QString HelpFilePath();
// The file a topic names: HelpFilePath() followed by the topic, whose "::"
// (a help file's own root) is dropped; an empty topic names the index page.
QString HelpTopicFile(const QString& topic);
// Every page of the help, as files under HelpFilePath(), sorted.
QStringList HelpPages();
// The pages whose text holds every word of `words` (case-insensitive), in
// the order of HelpPages(); none for no words.
QStringList FindHelpPages(const QString& words);

// The help window: Back, Forward and Contents, a search field with the pages
// that match, and the page.
class HelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* owner);
    void showTopic(const QString& topic);
    // Lists the pages that hold `words`; choosing one opens it.
    void search(const QString& words);

    QTextBrowser* browser() const { return browser_; }
    QLineEdit* searchField() const { return searchField_; }
    QListWidget* matches() const { return matches_; }
    QToolButton* backButton() const { return back_; }
    QToolButton* forwardButton() const { return forward_; }

private:
    QTextBrowser* browser_;
    QLineEdit* searchField_;
    QListWidget* matches_;
    QSplitter* split_;
    QToolButton* back_;
    QToolButton* forward_;
    QToolButton* contents_;
};

// Opens the help window at `topic` (empty: its first page) and says whether
// a window shows.
bool ShowHelpTopic(QWidget* owner, const QString& topic);
// The help window, once one has been opened; for tests.
HelpViewer* HelpWindow();

}  // namespace rekovo
