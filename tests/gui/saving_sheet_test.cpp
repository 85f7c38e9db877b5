// The saving sheet and the rename dialog on their real widgets: OK's states,
// the exclusion controls, the disclaimer's two answers, a destination on the
// source, and the rename rules.

#include <unistd.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include "controls/bold_label.h"
#include "engine/context/recovery_context.h"
#include "gui_support.h"
#include "output/burn/fake_burn_kit.h"
#include "output/cache_locations.h"
#include "output/excluded_type_entry.h"
#include "output/new_name.h"
#include "output/source_guard.h"
#include "settings/settings.h"
#include "shell/exclusion_controls.h"
#include "shell/rename_dialog.h"
#include "shell/saving_sheet.h"

using namespace rekovo;
using namespace rekovo::test;

// Tests the saving sheet and the rename dialog by typing and clicking on their widgets, without
// running a save. A Sheet joins a context, an Answers object that stands in for the message boxes
// and a chosenFolder that stands in for the folder browser; the tests then read the sheet's
// options, the context and the boxes that were recorded. The windows are opened with show(), which
// returns at once, so a test can act on them and read result() afterwards. Each test builds its
// own objects, but the scratch folder, the clipboard and the settings are shared, and a test that
// depends on the remembered folder clears the settings itself.
Q_DECLARE_METATYPE(rekovo::RenameAnswer::Kind)

namespace {

// A message box runner that records what it was asked and answers in turn.
struct Answers {
    // Each box asked for, oldest first, with its text, caption, icon and buttons.
    std::vector<Box> shown;
    // Answers for the coming boxes, used from the front. Once it is empty every box is answered
    // OK, so a test that queues nothing confirms whatever it is asked.
    std::deque<Answer> queue;
    MessageBoxRunner runner() {
        // The runner keeps a pointer to this object, so the Answers must outlive each sheet or
        // dialog it is given to.
        return [this](QWidget*, const QString& text, const QString& caption, Icon icon,
                      Buttons buttons) {
            shown.push_back({text, caption, icon, buttons});
            if (queue.empty()) return Answer::Ok;
            const Answer answer = queue.front();
            queue.pop_front();
            return answer;
        };
    }
};

struct Sheet {
    RecoveryContext ctx;
    Answers answers;
    QString chosenFolder;
    // Built last and destroyed first, as it uses the three members above. chosenFolder is read at
    // the moment of the click, so a test can change it after the sheet is made; an empty string
    // stands for a cancelled browser.
    SavingSheet sheet{ctx, answers.runner(), [this](QWidget*) { return chosenFolder; }};
    QLineEdit* path() const { return sheet.localPage()->pathField(); }
};

// Types `text` into `field` as a user would, one key at a time.
void Type(QLineEdit* field, const QString& text) {
    // Key events go through the field's own input handling, so its checks on each typed character
    // run. A plain setText would put the whole text in at once.
    field->setFocus();
    QTest::keyClicks(field, text);
}

// Runs a command as root's tool; false when it failed.
bool Shell(const QString& command, QString* out = nullptr) {
    QProcess process;
    process.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    process.waitForFinished(60000);
    // Trimmed because the output is used again: the loop device's name goes into later commands,
    // where a line end would cut them in two.
    if (out) *out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return process.exitCode() == 0;
}

// Runs `act` on the window named `name` once it shows.
template <class Act>
void WhenNamed(const QString& name, Act act) {
    // Finds a window by its object name, for dialogs that have no class of their own to look for.
    // It must be called before the window opens, since the window may block its caller; the lambda
    // therefore copies name and act.
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, name, act] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<QDialog*>(widget);
            if (!window || !window->isVisible() || window->objectName() != name) continue;
            // Stopped before act runs, because act may let events through and would then be called
            // again. The timer is in the middle of its own signal, so it is deleted later and not
            // at once.
            poll->stop();
            poll->deleteLater();
            act(window);
            return;
        }
    });
    poll->start();
}

}  // namespace

// Where a test has a function of the same name ending in _data, QtTest runs it once for each row
// made there.
class SavingSheetTest : public QObject {
    Q_OBJECT
private slots:
    void okFollowsThePathField_data();
    void okFollowsThePathField();
    void switchingPagesSetsTheModeAndTheDestination();
    void compressionIsAlwaysOfferedAndShared();
    void exclusionControls();
    void exclusionListStaysInForceAfterCancel();
    void disclaimerOffersOkAndCancel_data();
    void disclaimerOffersOkAndCancel();
    void destinationOnTheSourceIsRefused();
    void theFolderSavedIntoIsWhereTheBrowserStarts();
    void missingFolderIsMadeAtOk();
    void folderThatCannotBeMadeIsRefusedAtOk();
    void burnPageListsCacheLocationsAndNoDevice();
    void burnPageListsTheKitsDevices();
    void renameDialog_data();
    void renameDialog();
    void renameDialogButtons_data();
    void renameDialogButtons();
    void renameDialogShowsHiddenMarksAndKeepsTheRealName();
};

// Each row goes through the same steps: type, perhaps empty the field, then click the browse
// button. In the last row "/a" is typed and "/b" is browsed, so the field must end as "/b" with OK
// enabled.
void SavingSheetTest::okFollowsThePathField_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("clearAfter");
    QTest::addColumn<QString>("browsed");
    QTest::addColumn<bool>("okEnabled");
    QTest::addColumn<QString>("fieldText");
    QTest::newRow("hint shown at first") << "" << false << "" << false << "";
    QTest::newRow("a typed path") << "/tmp/out" << false << "" << true << "/tmp/out";
    QTest::newRow("typed then emptied: hint back") << "/tmp/out" << true << "" << false << "";
    QTest::newRow("a browsed folder") << "" << false << "/srv/data" << true << "/srv/data";
    QTest::newRow("browser cancelled keeps the text") << "/a" << false << "" << true << "/a";
    QTest::newRow("browsed over a typed path") << "/a" << false << "/b" << true << "/b";
}

void SavingSheetTest::okFollowsThePathField() {
    QFETCH(QString, typed);
    QFETCH(bool, clearAfter);
    QFETCH(QString, browsed);
    QFETCH(bool, okEnabled);
    QFETCH(QString, fieldText);
    Sheet s;
    s.sheet.show();
    // The hint is placeholder text and not content, so the field counts as empty while it shows,
    // and OK stays off.
    QCOMPARE(s.path()->placeholderText(), QStringLiteral("Enter path to save data"));
    QVERIFY(!s.sheet.okButton()->isEnabled());
    Type(s.path(), typed);
    if (clearAfter) {
        s.path()->selectAll();
        QTest::keyClick(s.path(), Qt::Key_Backspace);
    }
    s.chosenFolder = browsed;
    // The button is clicked in every row. With an empty chosenFolder this is a cancelled browser,
    // which must leave the typed text as it was.
    s.sheet.localPage()->browseButton()->click();
    QCOMPARE(s.sheet.okButton()->isEnabled(), okEnabled);
    QCOMPARE(s.path()->text(), fieldText);
    // The row name becomes part of the picture's name: "typed then emptied: hint back" gives
    // sheet-typed-then-emptied-hint-back.
    Screenshot(&s.sheet,
               QStringLiteral("sheet-") +
                   QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-').remove(':'));
}

void SavingSheetTest::switchingPagesSetsTheModeAndTheDestination() {
    Sheet s;
    s.sheet.show();
    Type(s.path(), QStringLiteral("/tmp/out"));
    // Page 1 is the burn page and page 0 the folder page. The mode follows the page in front.
    s.sheet.tabs()->setCurrentIndex(1);
    QCOMPARE(s.sheet.options().mode, SAVE_TO_BURN_CACHE);
    QVERIFY(!s.sheet.okButton()->isEnabled());  // no burning device
    Screenshot(&s.sheet, QStringLiteral("sheet-burn-page"));
    s.sheet.tabs()->setCurrentIndex(0);
    QCOMPARE(s.sheet.options().mode, SAVE_TO_FOLDER);
    // The path typed before the switch is still there, so OK comes back on without typing it
    // again.
    QVERIFY(s.sheet.okButton()->isEnabled());
    QCOMPARE(QString::fromStdString(s.sheet.options().destination), QStringLiteral("/tmp/out"));
}

void SavingSheetTest::compressionIsAlwaysOfferedAndShared() {
    Sheet s;
    s.sheet.show();
    QCheckBox* local = s.sheet.localPage()->compressBox();
    QCheckBox* burn = s.sheet.burnPage()->compressBox();
    QVERIFY(local->isEnabled());
    QVERIFY(burn->isEnabled());
    QCOMPARE(local->text(), QStringLiteral("&Compress Data"));
    local->click();
    QVERIFY(s.sheet.options().compress);
    s.sheet.tabs()->setCurrentIndex(1);
    QVERIFY(s.sheet.options().compress);  // checked on one page, in force on the other
    // Two clicks bring the burn page's box back to where it was, unticked. Its last state wins
    // over the local page's box, which was ticked earlier.
    burn->click();
    burn->click();
    QVERIFY(!s.sheet.options().compress);  // the box clicked last decides
}

void SavingSheetTest::exclusionControls() {
    Sheet s;
    s.sheet.show();
    ExclusionControls* c = s.sheet.localPage()->exclusions();
    QCOMPARE(c->ignoreBox()->text(), QStringLiteral("&Ignore these file types before saving"));
    // Until the ignore box is ticked, none of the exclusion controls can be used.
    for (QWidget* w :
         {static_cast<QWidget*>(c->extensionField()), static_cast<QWidget*>(c->addButton()),
          static_cast<QWidget*>(c->viewButton()), static_cast<QWidget*>(c->clearButton())})
        QVERIFY(!w->isEnabled());
    // 1. checked: the field and buttons on, the flag set, the focus in the field.
    c->ignoreBox()->click();
    QVERIFY(s.ctx.exclusionsOn);
    QVERIFY(c->extensionField()->isEnabled() && c->addButton()->isEnabled());
    // Focus may arrive only when events are handled, so this check is repeated for a while and not
    // made once.
    QTRY_VERIFY(c->extensionField()->hasFocus());
    // 5. add: accepted texts go to the list and empty the field.
    Type(c->extensionField(), QStringLiteral("doc"));
    c->addButton()->click();
    QCOMPARE(c->extensionField()->text(), QString());
    Type(c->extensionField(), QStringLiteral("DOC"));
    c->addButton()->click();
    // Entries that differ only in case are kept apart, so "doc" and "DOC" make two.
    QCOMPARE(s.ctx.excludedTypes.size(), size_t{2});
    QVERIFY(s.answers.shown.empty());
    // Twice, empty and (on this page) with a blank: refused, the text kept.
    for (const QString& refused : {QStringLiteral("doc"), QString(), QStringLiteral("tar gz")}) {
        // Each refused text adds one box, which is why the newest one is read with back(). The
        // field keeps the text for the user to correct, whereas an accepted one empties it.
        c->extensionField()->setText(refused);
        c->addButton()->click();
        QCOMPARE(s.answers.shown.back().text, QString::fromUtf8(kExcludedTypeRefusedText));
        QCOMPARE(s.answers.shown.back().caption, QStringLiteral("Error"));
        QCOMPARE(s.answers.shown.back().icon, Icon::Error);
        QCOMPARE(c->extensionField()->text(), refused);
    }
    QCOMPARE(s.ctx.excludedTypes.size(), size_t{2});
    // The burn page takes a blank, into the same list.
    ExclusionControls* burn = s.sheet.burnPage()->exclusions();
    // The burn page has an ignore box of its own. It is ticked first because click() does nothing
    // on a disabled button.
    burn->ignoreBox()->click();
    burn->extensionField()->setText(QStringLiteral("tar gz"));
    burn->addButton()->click();
    QCOMPARE(s.ctx.excludedTypes.size(), size_t{3});
    // 3. a forbidden last character: the box, the character stays.
    const size_t before = s.answers.shown.size();
    c->extensionField()->clear();
    // Typed key by key: "t" and "x" pass, and "?" brings exactly one box. The text is left in
    // place but selected, so the next key replaces it.
    Type(c->extensionField(), QStringLiteral("tx?"));
    QCOMPARE(s.answers.shown.size(), before + 1);
    QCOMPARE(s.answers.shown.back().text, QString::fromUtf8(kForbiddenCharsText));
    QCOMPARE(c->extensionField()->text(), QStringLiteral("tx?"));
    QCOMPARE(c->extensionField()->selectedText(), QStringLiteral("tx?"));
    // The blank replaces the selected "tx?" and brings no box while typing. A blank inside an
    // entry is judged only when Add is clicked.
    Type(c->extensionField(), QStringLiteral(" "));  // a blank is no fault here
    QCOMPARE(s.answers.shown.size(), before + 1);
    // 4. longer than 219 characters when the field loses the focus.
    c->extensionField()->setText(QString(220, QLatin1Char('x')));
    c->extensionField()->setFocus();
    c->addButton()->setFocus();
    QCOMPARE(s.answers.shown.back().text, QString::fromUtf8(kExcludedTypeTooLongText));
    QCOMPARE(s.answers.shown.back().icon, Icon::Warning);
    // The field takes the focus back through the event loop, so the test has to wait for it.
    QTRY_VERIFY(c->extensionField()->hasFocus());
    // 6. the list, sorted.
    WhenNamed(QStringLiteral("excludedTypesList"), [](QDialog* list) {
        QCOMPARE(list->windowTitle(), QStringLiteral("Excluded File Types"));
        auto* entries = list->findChild<QListWidget*>();
        QStringList texts;
        for (int i = 0; i < entries->count(); ++i) texts << entries->item(i)->text();
        // Capitals sort before small letters, so "DOC" comes first. The entry with a blank was
        // added on the burn page but shows here too, as both pages use one list.
        QCOMPARE(texts, (QStringList{"DOC", "doc", "tar gz"}));
        Screenshot(list, QStringLiteral("excluded-types"));
        list->accept();
    });
    // The handler above is already waiting, as the list opens from this click and is closed by
    // that handler.
    c->viewButton()->click();
    // 7. clear, without asking; 2. unchecked: everything off and empty.
    c->clearButton()->click();
    QVERIFY(s.ctx.excludedTypes.empty());
    // The list was just emptied, so one entry is put back to show that unticking the box clears it
    // as well.
    AddTypedExclusion(s.ctx, u"jpg", ExclusionPage::LocalDrive);
    c->ignoreBox()->click();
    QVERIFY(!s.ctx.exclusionsOn);
    QVERIFY(s.ctx.excludedTypes.empty());
    QVERIFY(c->extensionField()->text().isEmpty() && !c->extensionField()->isEnabled());
}

void SavingSheetTest::exclusionListStaysInForceAfterCancel() {
    RecoveryContext ctx;
    Answers answers;
    {
        // The first sheet lives only in this block, while ctx and answers outlive it. Whatever the
        // second sheet shows must therefore come from the context.
        SavingSheet sheet(ctx, answers.runner());
        sheet.localPage()->exclusions()->ignoreBox()->click();
        AddTypedExclusion(ctx, u"doc", ExclusionPage::LocalDrive);
        sheet.cancelButton()->click();
    }
    // Cancel drops the save but not the exclusions: they are written to the context as they are
    // made and are not taken back.
    QVERIFY(ctx.exclusionsOn);
    SavingSheet again(ctx, answers.runner());
    // The next sheet shows the list that will apply, instead of hiding it.
    QVERIFY(again.localPage()->exclusions()->ignoreBox()->isChecked());
    QVERIFY(again.localPage()->exclusions()->viewButton()->isEnabled());
}

void SavingSheetTest::disclaimerOffersOkAndCancel_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("Cancel returns to the sheet") << Answer::Cancel << false;
    QTest::newRow("OK confirms") << Answer::Ok << true;
}

void SavingSheetTest::disclaimerOffersOkAndCancel() {
    QFETCH(Answer, answer);
    QFETCH(bool, accepted);
    Sheet s;
    const QString folder = ScratchFolder().path();
    // Queued before OK is clicked, so the disclaimer gets this answer and not the default one.
    s.answers.queue.push_back(answer);
    s.sheet.show();
    Type(s.path(), folder);
    s.sheet.okButton()->click();
    QCOMPARE(s.answers.shown.size(), size_t{1});
    QCOMPARE(s.answers.shown[0].caption, QStringLiteral("Disclaimer"));
    QCOMPARE(s.answers.shown[0].text, QString::fromUtf8(kLocalDisclaimerText));
    QCOMPARE(s.answers.shown[0].icon, Icon::Warning);
    QCOMPARE(s.answers.shown[0].buttons, Buttons::OkCancel);
    // The Cancel row must leave the sheet open and not accepted, so the user can change something
    // and try again.
    QCOMPARE(s.sheet.result() == QDialog::Accepted, accepted);
    QCOMPARE(s.sheet.isVisible(), !accepted);
    if (accepted) QCOMPARE(QString::fromStdString(s.sheet.options().destination), folder);
}

// Only a confirmed save is remembered; the next folder browser, in this run
// or a later one, opens there.
void SavingSheetTest::theFolderSavedIntoIsWhereTheBrowserStarts() {
    // Clears what an earlier test or run may have remembered, so that the empty value checked
    // below means that this test has not stored anything yet.
    ForgetSettings();
    const QString folder = ScratchFolder().filePath(QStringLiteral("saved-into"));
    QVERIFY(QDir().mkpath(folder));
    {
        Sheet s;
        // Only the first disclaimer is cancelled. The second click on OK finds the queue empty and
        // is answered OK, so one sheet shows both cases.
        s.answers.queue.push_back(Answer::Cancel);
        s.sheet.show();
        Type(s.path(), folder);
        s.sheet.okButton()->click();
        QCOMPARE(LastDestinationFolder(), QString());
        s.sheet.okButton()->click();
        QCOMPARE(s.sheet.result(), int(QDialog::Accepted));
    }
    // The sheet is gone by now, so the folder comes from the settings and not from a widget.
    QCOMPARE(LastDestinationFolder(), folder);
    QString startedIn;
    WhenModal<QFileDialog>([&startedIn](QFileDialog* dialog) {
        startedIn = dialog->directory().absolutePath();
        // Queued so that the browser closes after this handler has returned. AskSaveFolder then
        // gives back an empty string, as for a user who cancels.
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    });
    QCOMPARE(AskSaveFolder(nullptr), QString());
    QCOMPARE(startedIn, folder);
    ForgetSettings();
}

void SavingSheetTest::destinationOnTheSourceIsRefused() {
    if (geteuid() != 0) QSKIP("a loop device needs root");
    // The source is an image; a loop device over it is mounted, so writing
    // into the mount would write into the image.
    const QString image = ScratchFolder().filePath(QStringLiteral("on-source.img"));
    // QFile::copy does not overwrite, so an image left by an earlier run has to go first. The copy
    // is used because it gets mounted for writing, which the fixture must not be.
    QFile::remove(image);
    QVERIFY(QFile::copy(Fixture(QStringLiteral("fat32")), image));
    const QString mount = ScratchFolder().filePath(QStringLiteral("on-source-mount"));
    QDir().mkpath(mount);
    QString imageBefore;
    // Reading from standard input keeps the file's name out of md5sum's output, so the two results
    // differ only if the contents do.
    QVERIFY(Shell(QStringLiteral("md5sum < ") + image, &imageBefore));
    QString loop;
    QVERIFY(Shell(QStringLiteral("losetup -f --show ") + image, &loop));
    // The order counts: the mount uses the loop device, so it is taken down first. If mounting
    // failed, the first command fails too, and its result is ignored.
    const auto undo = [&] {
        Shell(QStringLiteral("umount ") + mount);
        Shell(QStringLiteral("losetup -d ") + loop);
    };
    if (!Shell(QStringLiteral("fusefat -o rw+ ") + loop + QStringLiteral(" ") + mount)) {
        undo();
        QSKIP("fusefat is not installed or FUSE is not available");
    }
    Sheet s;
    // Names the image as the source. The destination lies on a mount over a loop device, so the
    // sheet has to trace it back to this file.
    s.ctx.partitionName = image.toStdString();
    s.sheet.show();
    Type(s.path(), mount + QStringLiteral("/Recovered"));
    s.sheet.okButton()->click();
    Screenshot(&s.sheet, QStringLiteral("sheet-on-source"));
    // Run before any of the checks below, because a failed check returns from the test and would
    // leave the mount and the loop device behind. It also comes before the second checksum, so
    // that writes still held back by the mount would show in it.
    undo();
    QString imageAfter;
    Shell(QStringLiteral("md5sum < ") + image, &imageAfter);
    QCOMPARE(s.answers.shown.size(), size_t{1});  // no disclaimer: refused first
    QCOMPARE(s.answers.shown[0].caption, QStringLiteral("Error"));
    QVERIFY2(s.answers.shown[0].text.contains(QStringLiteral("choose a folder on another drive")),
             qPrintable(s.answers.shown[0].text));
    QVERIFY(s.sheet.result() != QDialog::Accepted);
    QVERIFY(s.sheet.isVisible());
    QCOMPARE(imageAfter, imageBefore);  // no folder made there, nothing written
}

// A folder typed that does not exist yet is made at OK, after the
// disclaimer, so the save that follows has somewhere to write.
void SavingSheetTest::missingFolderIsMadeAtOk() {
    Sheet s;
    // Three levels that do not exist yet, so the whole chain has to be made and not just the last
    // folder.
    const QString folder = ScratchFolder().filePath(QStringLiteral("made/at/ok"));
    s.sheet.show();
    Type(s.path(), folder);
    // No answer was queued, so the disclaimer is answered OK by default.
    s.sheet.okButton()->click();
    QCOMPARE(s.answers.shown.size(), size_t{1});
    QCOMPARE(s.answers.shown[0].caption, QStringLiteral("Disclaimer"));
    QCOMPARE(s.sheet.result(), int(QDialog::Accepted));
    QVERIFY(QFileInfo(folder).isDir());
    // The sheet gives the destination in canonical form, with links resolved, so the typed path is
    // put in the same form before comparing.
    QCOMPARE(QString::fromStdString(s.sheet.options().destination),
             QFileInfo(folder).canonicalFilePath());
    // Removed from the top level down, so that the next run starts with none of the three folders.
    QDir(ScratchFolder().filePath(QStringLiteral("made"))).removeRecursively();
}

// A folder below a file: told at once, naming it, before the disclaimer;
// nothing is made and the sheet stays open.
void SavingSheetTest::folderThatCannotBeMadeIsRefusedAtOk() {
    const QString file = ScratchFolder().filePath(QStringLiteral("a-file"));
    // Makes an empty file. The temporary QFile is destroyed at the end of the statement, which
    // closes it.
    QFile(file).open(QIODevice::WriteOnly);
    Sheet s;
    s.sheet.show();
    Type(s.path(), file + QStringLiteral("/sub"));
    s.sheet.okButton()->click();
    QCOMPARE(s.answers.shown.size(), size_t{1});
    QCOMPARE(s.answers.shown[0].caption, QStringLiteral("Error"));
    // The message is the path as typed followed by the system's reason: a file cannot have a
    // folder below it.
    QCOMPARE(s.answers.shown[0].text, file + QStringLiteral("/sub: Not a directory"));
    QVERIFY(s.sheet.isVisible());
    QVERIFY(s.sheet.result() != QDialog::Accepted);
    // The refused attempt must not have replaced the file with a folder.
    QVERIFY(QFileInfo(file).isFile());
    QFile::remove(file);
}

void SavingSheetTest::burnPageListsCacheLocationsAndNoDevice() {
    Sheet s;
    s.sheet.show();
    s.sheet.tabs()->setCurrentIndex(1);
    QCOMPARE(s.sheet.burnPage()->deviceList()->count(), 0);
    QVERIFY(!s.sheet.okButton()->isEnabled());
    // The entries depend on the machine the test runs on, so only the rule is checked: nothing
    // under /proc or /sys is offered. With no entry at all the test ends early.
    QComboBox* cache = s.sheet.burnPage()->cacheList();
    for (int i = 0; i < cache->count(); ++i) {
        QVERIFY(!cache->itemText(i).startsWith(QStringLiteral("/proc")));
        QVERIFY(!cache->itemText(i).startsWith(QStringLiteral("/sys")));
    }
    if (cache->count() == 0) return;
    // The first entry is chosen from the start. The item's data holds the drive, while its text is
    // what the user reads.
    QCOMPARE(QString::fromStdString(s.sheet.burnPage()->cacheDrive()),
             cache->itemData(0).toString());
    // More than any drive holds: the warning, and the choice stands.
    s.ctx.tickedBytes = UINT64_MAX;
    // Sent by hand, since activated comes only from a user's choice and not from setting the index
    // in code. The warning is for information: the drive stays chosen.
    cache->activated(0);
    QCOMPARE(s.answers.shown.back().text,
             QStringLiteral("Insufficient disk space to create temporary cache"));
    QCOMPARE(s.answers.shown.back().caption, QStringLiteral("Information"));
    QCOMPARE(QString::fromStdString(s.sheet.burnPage()->cacheDrive()),
             cache->itemData(0).toString());
}

// The burn page over a kit: its devices in the kit's order, OK only for a
// device that can write, and the confirmed burn names device and cache.
void SavingSheetTest::burnPageListsTheKitsDevices() {
    RecoveryContext ctx;
    Answers answers;
    // Declared before the sheet, which gets a pointer to it, so the kit is destroyed after the
    // sheet.
    FakeBurnKit kit;
    kit.names = {"/dev/sr0: FAKE DVD-ROM 1.00", "/dev/sr1: FAKE DVD-RW 2.00"};
    SavingSheet sheet(
        ctx, answers.runner(), [](QWidget*) { return QString(); }, &kit);
    sheet.show();
    sheet.tabs()->setCurrentIndex(1);
    QComboBox* devices = sheet.burnPage()->deviceList();
    QCOMPARE(devices->count(), 2);
    QCOMPARE(devices->itemText(1), QStringLiteral("/dev/sr1: FAKE DVD-RW 2.00"));
    // The first device is selected in the kit as well as in the list, without any click.
    QCOMPARE(kit.selected, 0);
    // OK needs a usable device and a cache location. Whether there is a cache location depends on
    // the machine, so the expected state is worked out here and used below in place of a plain
    // true.
    const bool cacheListed = sheet.burnPage()->cacheList()->count() > 0;
    QCOMPARE(sheet.okButton()->isEnabled(), cacheListed);
    Screenshot(&sheet, QStringLiteral("sheet-burn-page-devices"));

    // A drive that cannot write: OK off until another is chosen.
    kit.canWrite = false;
    // The change of device makes the sheet ask the kit again, so canWrite is set before the index.
    // It is one flag for the whole kit, not one for each device.
    devices->setCurrentIndex(1);
    QCOMPARE(kit.selected, 1);
    QVERIFY(!sheet.okButton()->isEnabled());
    kit.canWrite = true;
    devices->setCurrentIndex(0);
    QCOMPARE(sheet.okButton()->isEnabled(), cacheListed);
    // Back to the second device, so that the options below hold 1 and not the index the sheet
    // began with.
    devices->setCurrentIndex(1);
    if (!cacheListed) return;
    const SaveOptions options = sheet.options();
    QCOMPARE(options.mode, SAVE_TO_BURN_CACHE);
    QCOMPARE(options.burnDevice, 1);
    // The cache goes to the temporary folder when that is on the chosen drive.
    const std::string drive = sheet.burnPage()->cacheList()->itemData(0).toString().toStdString();
    // The expected folder depends on the machine's drives and temporary folder, so it is worked
    // out with CacheFolderParent instead of being written down.
    QCOMPARE(options.destination, CacheFolderParent(drive, QDir::tempPath().toStdString()));
}

void SavingSheetTest::renameDialog_data() {
    QTest::addColumn<QString>("conflict");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");  // what the field holds after typing
    QTest::addColumn<int>("errorBoxes");
    QTest::addColumn<bool>("renameEnabled");
    QTest::addColumn<QString>("finalName");  // "" when Rename stays off
    // The user types only the name. The extension of the conflicting file is added: "report2" and
    // ".docx" give "report2.docx".
    QTest::newRow("name without extension") << "report.docx"
                                            << "report2"
                                            << "report2" << 0 << true << "report2.docx";
    // The extension is added even when the typed name already has it, so this row ends as
    // "report2.docx.docx".
    QTest::newRow("name with extension") << "report.docx"
                                         << "report2.docx"
                                         << "report2.docx" << 0 << true << "report2.docx.docx";
    QTest::newRow("conflict without dot") << "README"
                                          << "README2"
                                          << "README2" << 0 << true << "README2";
    // The refused character is taken out again, leaving "abc". The exclusion field on the sheet is
    // different: there it stays, selected.
    QTest::newRow("question mark at the end") << "a.txt"
                                              << "abc?"
                                              << "abc" << 1 << true << "abc.txt";
    QTest::newRow("blank at the end") << "a.txt"
                                      << "ab "
                                      << "ab" << 1 << true << "ab.txt";
    QTest::newRow("only a forbidden character") << "a.txt"
                                                << "|"
                                                << "" << 1 << false << "";
    // The part after "paste:" goes in through the clipboard. Only the last character is checked,
    // and "a:b" ends in "b", so the colon inside brings no box.
    QTest::newRow("forbidden inside, pasted, stays") << "a.txt"
                                                     << "paste:a:b"
                                                     << "a:b" << 0 << true << "a:b.txt";
    // Of the 45 characters typed, the field takes 40. The limit does not count the extension, so
    // the final name has 44.
    QTest::newRow("40 characters at most")
        << "a.txt" << QString(45, QLatin1Char('n')) << QString(40, QLatin1Char('n')) << 0 << true
        << QString(40, QLatin1Char('n')) + ".txt";
}

void SavingSheetTest::renameDialog() {
    QFETCH(QString, conflict);
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(int, errorBoxes);
    QFETCH(bool, renameEnabled);
    QFETCH(QString, finalName);
    Answers answers;
    RenameDialog dialog(conflict, answers.runner());
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Rename"));
    QCOMPARE(dialog.header()->text(), conflict);
    QVERIFY(dialog.header()->font().bold());
    // An empty field gives no name to use, so Rename starts disabled although it is the default
    // button.
    QVERIFY(!dialog.renameButton()->isEnabled());
    QVERIFY(dialog.renameButton()->isDefault());
    QCOMPARE(dialog.nameField()->maxLength(), 40);
    if (typed.startsWith(QStringLiteral("paste:"))) {
        // mid(6) cuts off the "paste:" marker, which is six characters long. Pasting brings in the
        // text as one change, unlike typing.
        QGuiApplication::clipboard()->setText(typed.mid(6));
        dialog.nameField()->setFocus();
        QTest::keyClick(dialog.nameField(), Qt::Key_V, Qt::ControlModifier);
    } else {
        Type(dialog.nameField(), typed);
    }
    QCOMPARE(dialog.nameField()->text(), field);
    QCOMPARE(static_cast<int>(answers.shown.size()), errorBoxes);
    for (const Box& box : answers.shown) {
        QCOMPARE(box.text, QString::fromUtf8(kForbiddenCharsText));
        QCOMPARE(box.caption, QStringLiteral("Error"));
        QCOMPARE(box.icon, Icon::Error);
    }
    QCOMPARE(dialog.renameButton()->isEnabled(), renameEnabled);
    Screenshot(&dialog, QStringLiteral("rename-") +
                            QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    // Rows that leave Rename disabled have no final name to check and end here.
    if (!renameEnabled) return;
    dialog.renameButton()->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.answer().kind, RenameAnswer::Kind::Rename);
    QCOMPARE(QString::fromStdString(dialog.answer().newName), finalName);
}

void SavingSheetTest::renameDialogButtons_data() {
    QTest::addColumn<int>("button");
    // A type of our own can be a column only if Qt knows it as a metatype, which the
    // Q_DECLARE_METATYPE at the top provides.
    QTest::addColumn<RenameAnswer::Kind>("kind");
    // The numbers pick a branch of the switch in the test; 3 has no case of its own and falls to
    // the default, which presses Esc.
    QTest::newRow("Skip") << 0 << RenameAnswer::Kind::Skip;
    QTest::newRow("Skip All") << 1 << RenameAnswer::Kind::SkipAll;
    QTest::newRow("Rename All") << 2 << RenameAnswer::Kind::RenameAll;
    QTest::newRow("Esc skips") << 3 << RenameAnswer::Kind::Skip;
}

void SavingSheetTest::renameDialogButtons() {
    QFETCH(int, button);
    QFETCH(RenameAnswer::Kind, kind);
    RenameDialog dialog(QStringLiteral("a.txt"));
    dialog.show();
    QCOMPARE(dialog.skipButton()->text(), QStringLiteral("&Skip"));
    QCOMPARE(dialog.skipAllButton()->text(), QStringLiteral("&Skip &All"));
    QCOMPARE(dialog.renameAllButton()->text(), QStringLiteral("R&ename All"));
    switch (button) {
        case 0:
            dialog.skipButton()->click();
            break;
        case 1:
            dialog.skipAllButton()->click();
            break;
        case 2:
            dialog.renameAllButton()->click();
            break;
        default:
            QTest::keyClick(&dialog, Qt::Key_Escape);
    }
    // All four ways out end as Rejected; only Rename accepts the dialog. A caller must read
    // answer().kind to tell Skip from Skip All or Rename All. Esc counts as Skip, so closing the
    // dialog that way settles this one item and sets no rule for the rest.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(dialog.answer().kind, kind);
}

// A right-to-left override would show "photo<RLO>gpj.exe" as "photoexe.jpg":
// the header shows the mark, the new name keeps the real extension.
void SavingSheetTest::renameDialogShowsHiddenMarksAndKeepsTheRealName() {
    RenameDialog dialog(QString::fromUtf16(u"photo\u202Egpj.exe"));
    dialog.show();
    QCOMPARE(dialog.header()->text(), QStringLiteral("photo\\u202egpj.exe"));
    Type(dialog.nameField(), QStringLiteral("holiday"));
    dialog.renameButton()->click();
    // The extension is taken from the real order of the characters, which ends in ".exe", and not
    // from what a reader would see on the screen.
    QCOMPARE(QString::fromStdString(dialog.answer().newName), QStringLiteral("holiday.exe"));
}

QTEST_MAIN(SavingSheetTest)
#include "saving_sheet_test.moc"
