/*
 * Checks the hover button, the bold label, the striped list and the find dialog by building real
 * widgets and reading back their state, colours and pictures. QTEST_MAIN runs the slots one after
 * another; they share no state, as each builds its own widgets on the stack. Children of the find
 * dialog are reached by object name through test::Widget, so a renamed child breaks these tests.
 * Where the dialog would open a message box, a runner given to its constructor stores the text and
 * answers at once, so that no test waits for a user.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QtTest>

#include "controls/bold_label.h"
#include "controls/hover_button.h"
#include "controls/striped_list.h"
#include "gui_support.h"
#include "results/find_dialog.h"
#include "results/item_list_model.h"

using namespace rekovo;

namespace {

// A box runner that keeps the text of the last box and answers OK.
MessageBoxRunner KeepLastBox(QString* text) {
    // The lambda keeps the pointer, so the QString has to outlive the dialog that holds the
    // runner. A later box overwrites the text of an earlier one.
    return [text](QWidget*, const QString& shown, const QString&, Icon, Buttons) {
        *text = shown;
        return Answer::Ok;
    };
}

}  // namespace

class ControlsTest : public QObject {
    Q_OBJECT
private slots:
    // The button takes the strip's full height and a third of its width: 111 / 3 = 37. The hover
    // state is driven by events sent by hand, so the real pointer plays no part.
    void hoverButtonIsOneThirdOfItsStrip() {
        HoverButton button;
        QPixmap strip(111, 37);
        strip.fill(Qt::red);
        button.setPicture(strip);
        QCOMPARE(button.size(), QSize(37, 37));
        QVERIFY(!button.hovered());
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&button, &enter);
        QVERIFY(button.hovered());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
        QVERIFY(!button.hovered());
    }
    // Tab onto a hover button shows: its picture has no focus look of its own.
    void hoverButtonShowsTheFocus() {
        QWidget window;
        auto* before = new QPushButton(QStringLiteral("before"), &window);
        HoverButton* button = MakeHoverButton(QIcon(), QStringLiteral("Help"), &window);
        // Without a layout both buttons would lie at the window's origin, one over the other.
        button->move(0, before->height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        // Activation is up to the window system and may come late, hence the wait for the focus
        // after asking for it.
        before->setFocus();
        QTRY_VERIFY(before->hasFocus());
        // Taken while the other button has the focus, so that a difference after Tab comes from
        // the focus alone.
        const QImage plain = button->grab().toImage();
        // Tab follows the order in which the children were made, so `before` has to be created
        // first.
        QTest::keyClick(before, Qt::Key_Tab);
        QTRY_VERIFY(button->hasFocus());
        QVERIFY(button->grab().toImage() != plain);
    }
    void boldLabel() {
        BoldLabel label(QStringLiteral("a.txt"));
        label.setBold(true);
        QCOMPARE(label.font().weight(), QFont::Bold);
        label.setBold(false);
        QCOMPARE(label.font().weight(), QFont::Normal);
        label.setTextColour(Qt::blue);
        QCOMPARE(label.palette().color(QPalette::WindowText), QColor(Qt::blue));
    }
    void stripedRowsAndHighlightedHit() {
        QStandardItemModel model(4, 1);
        // Row 3 is odd and would be white by its stripe, so the grey found below can come from the
        // highlight role alone.
        model.setData(model.index(3, 0), true, kHighlightRole);
        StripedListView view;
        view.setModel(&model);
        // A subclass can call initStyleOption, which Qt declares protected, and so read the
        // colours and font of a row without painting it.
        struct Probe : StripedRowDelegate {
            QStyleOptionViewItem at(const QModelIndex& index) const {
                QStyleOptionViewItem option;
                initStyleOption(&option, index);
                return option;
            }
        } probe;
        QCOMPARE(probe.at(model.index(0, 0)).backgroundBrush.color(), QColor(232, 232, 244));
        QCOMPARE(probe.at(model.index(1, 0)).backgroundBrush.color(), QColor(Qt::white));
        QCOMPARE(probe.at(model.index(2, 0)).backgroundBrush.color(), QColor(232, 232, 244));
        QStyleOptionViewItem hit = probe.at(model.index(3, 0));
        QCOMPARE(hit.backgroundBrush.color(), QColor(140, 140, 140));
        QCOMPARE(hit.palette.color(QPalette::Text), QColor(Qt::white));
        QCOMPARE(hit.font.weight(), QFont::Bold);
    }
    // A FAT date holds the year as 7 bits counted from 1980, which ends at 1980 + 127 = 2107. A
    // date outside that range is moved to the nearer end, not refused.
    void findDialogPickersKeepToFatDates() {
        FindDialog dialog;
        QCOMPARE(test::Widget<QDateEdit>(dialog, "from")->minimumDate(), QDate(1980, 1, 1));
        QCOMPARE(test::Widget<QDateEdit>(dialog, "to")->maximumDate(), QDate(2107, 12, 31));
        test::Widget<QDateEdit>(dialog, "from")->setDate(QDate(1970, 6, 1));
        QCOMPARE(test::Widget<QDateEdit>(dialog, "from")->date(), QDate(1980, 1, 1));
        test::Widget<QDateEdit>(dialog, "to")->setDate(QDate(2200, 1, 1));
        QCOMPARE(test::Widget<QDateEdit>(dialog, "to")->date(), QDate(2107, 12, 31));
        // The dates could be set above although the picker is off: a disabled widget refuses the
        // user's input, not calls.
        QVERIFY(!test::Widget<QDateEdit>(dialog, "from")->isEnabled());
        test::Widget<QCheckBox>(dialog, "dateOn")->setChecked(true);
        QVERIFY(test::Widget<QDateEdit>(dialog, "from")->isEnabled());
    }
    // A date reads the same in the pickers as in the list's date columns.
    void findDialogDatesReadAsTheListShowsThem() {
        FindDialog dialog;
        // The two ends of the range are here, and 2024-02-09, whose month and day have one digit:
        // there a format with leading zeros differs from one without.
        const QDate days[] = {QDate(2023, 11, 14), QDate(1980, 1, 1), QDate(2107, 12, 31),
                              QDate(2024, 2, 9)};
        for (const QDate& day : days) {
            test::Widget<QDateEdit>(dialog, "from")->setDate(day);
            // In the FAT format 2023-11-14 is 43 * 512 + 11 * 32 + 14 = 22382, with the year
            // counted from 1980.
            const uint16_t dosDate = DosDateOf(day.year(), day.month(), day.day()).value_or(0);
            QCOMPARE(test::Widget<QDateEdit>(dialog, "from")->text(), ListDateText(dosDate));
        }
        QCOMPARE(test::Widget<QDateEdit>(dialog, "to")->displayFormat(),
                 test::Widget<QDateEdit>(dialog, "from")->displayFormat());
    }
    // The dialog as it first opens and with its options shown, for a look.
    void findDialogScreenshots() {
        FindDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        test::Screenshot(&dialog, QStringLiteral("find-dialog"));
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Options>>")) button->click();
        // Gives the dialog time to lay itself out and paint the options before the second picture.
        QTest::qWait(50);
        test::Screenshot(&dialog, QStringLiteral("find-dialog-options"));
    }
    // The size is typed in KB and kept in bytes. 4194304 KB * 1024 = 4294967296 bytes, 4 GB, is
    // still accepted; 4194305 is one over and is refused.
    void findDialogChecksTheSize() {
        QString shown;
        FindDialog dialog(KeepLastBox(&shown));
        QVERIFY(!test::Widget<QPushButton>(dialog, "search")->isEnabled());
        QTest::keyClicks(test::Widget<QLineEdit>(dialog, "pattern"), QStringLiteral("*.doc"));
        QVERIFY(test::Widget<QPushButton>(dialog, "search")->isEnabled());
        QCOMPARE(test::Widget<QComboBox>(dialog, "sizeRule")->currentText(),
                 QStringLiteral("At most"));
        QCOMPARE(test::Widget<QLineEdit>(dialog, "size")->text(), QStringLiteral("1024"));
        test::Widget<QCheckBox>(dialog, "sizeOn")->setChecked(true);
        test::Widget<QLineEdit>(dialog, "size")->setText(QStringLiteral("4194305"));
        test::Widget<QPushButton>(dialog, "search")->click();
        QCOMPARE(shown, QStringLiteral("Please provide file size in range 1 KB to 4 GB."));
        // A dialog's result is Rejected from the start, so this shows that the click did not
        // accept it.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        test::Widget<QLineEdit>(dialog, "size")->clear();
        test::Widget<QPushButton>(dialog, "search")->click();
        // An empty field has a message of its own; the changed text also proves that a second box
        // came.
        QCOMPARE(shown, QStringLiteral("Please provide file size in KB."));
        test::Widget<QLineEdit>(dialog, "size")->setText(QStringLiteral("4194304"));
        test::Widget<QPushButton>(dialog, "search")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.criteria().sizeBound, uint64_t{4294967296});
        QCOMPARE(dialog.criteria().sizeRule, SizeRule::AtMost);
        QVERIFY(dialog.criteria().pattern == u"*.doc");
    }
};

// The class with Q_OBJECT lies in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(ControlsTest)
#include "controls_test.moc"
