#pragma once
// Help for every window: HTML topics in the help/ folder beside the program,
// shown in the program's own help window.

#include <QString>
#include <QWidget>

namespace rekovo {

// Topics by window.
extern const char* const kHelpDrivePage;   // "::/rekovoselectdisk.htm"
extern const char* const kHelpDiskList;    // "::/selectlostpartitionforscan.htm"

// Folder of the running program, with its trailing "/".
QString ProgramDirectory();
// The help folder: ProgramDirectory() + "help", without a trailing "/".
QString HelpFilePath();
// The file a topic names: HelpFilePath() followed by the topic, whose "::"
// (a help file's own root) is dropped; an empty topic names the index page.
QString HelpTopicFile(const QString& topic);
// Opens the help window at `topic` (empty: its first page) and says whether
// a window shows.
bool ShowHelpTopic(QWidget* owner, const QString& topic);
// The help window, once one has been opened; for tests.
QWidget* HelpWindow();

}  // namespace rekovo
