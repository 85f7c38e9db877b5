#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QtTest>

#include "controls/bold_label.h"
#include "controls/hinted_edit.h"
#include "controls/hover_button.h"
#include "controls/striped_list.h"
#include "results/find_dialog.h"
#include "results/item_list_model.h"

using namespace rekovo;

namespace {

// A box runner that keeps the text of the last box and answers OK.
MessageBoxRunner KeepLastBox(QString* text) {
    return [text](QWidget*, const QString& shown, const QString&, Icon, Buttons) {
        *text = shown;
        return Answer::Ok;
    };
}

}  // namespace

class ControlsTest : public QObject {
    Q_OBJECT
private slots:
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
    void hintedEditEmptiesOnFirstClick() {
        HintedEdit edit(QStringLiteral("Choose a folder"));
        QVERIFY(edit.hintShown());
        QCOMPARE(edit.text(), QStringLiteral("Choose a folder"));
        QTest::mouseClick(&edit, Qt::LeftButton);
        QVERIFY(!edit.hintShown());
        QCOMPARE(edit.text(), QString());
        QTest::keyClicks(&edit, QStringLiteral("/tmp"));
        QCOMPARE(edit.text(), QStringLiteral("/tmp"));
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
        model.setData(model.index(3, 0), true, HighlightRole);
        StripedListView view;
        view.setModel(&model);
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
    void findDialogPickersKeepToFatDates() {
        FindDialog dialog;
        QCOMPARE(dialog.fromPicker()->minimumDate(), QDate(1980, 1, 1));
        QCOMPARE(dialog.toPicker()->maximumDate(), QDate(2107, 12, 31));
        dialog.fromPicker()->setDate(QDate(1970, 6, 1));
        QCOMPARE(dialog.fromPicker()->date(), QDate(1980, 1, 1));
        dialog.toPicker()->setDate(QDate(2200, 1, 1));
        QCOMPARE(dialog.toPicker()->date(), QDate(2107, 12, 31));
        QVERIFY(!dialog.fromPicker()->isEnabled());
        dialog.dateCheck()->setChecked(true);
        QVERIFY(dialog.fromPicker()->isEnabled());
    }
    // A date reads the same in the pickers as in the list's date columns.
    void findDialogDatesReadAsTheListShowsThem() {
        FindDialog dialog;
        const QDate days[] = {QDate(2023, 11, 14), QDate(1980, 1, 1), QDate(2107, 12, 31),
                              QDate(2024, 2, 9)};
        for (const QDate& day : days) {
            dialog.fromPicker()->setDate(day);
            const uint16_t dosDate = DosDateOf(day.year(), day.month(), day.day()).value_or(0);
            QCOMPARE(dialog.fromPicker()->text(), ListDateText(dosDate));
        }
        QCOMPARE(dialog.toPicker()->displayFormat(), dialog.fromPicker()->displayFormat());
    }
    void findDialogChecksTheSize() {
        QString shown;
        FindDialog dialog(KeepLastBox(&shown));
        QVERIFY(!dialog.searchButton()->isEnabled());
        QTest::keyClicks(dialog.patternEdit(), QStringLiteral("*.doc"));
        QVERIFY(dialog.searchButton()->isEnabled());
        QCOMPARE(dialog.sizeRuleList()->currentText(), QStringLiteral("At most"));
        QCOMPARE(dialog.sizeEdit()->text(), QStringLiteral("1024"));
        dialog.sizeCheck()->setChecked(true);
        dialog.sizeEdit()->setText(QStringLiteral("4194305"));
        dialog.searchButton()->click();
        QCOMPARE(shown, QStringLiteral("Please provide file size in range 1 KB to 4 GB."));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        dialog.sizeEdit()->clear();
        dialog.searchButton()->click();
        QCOMPARE(shown, QStringLiteral("Please provide file size in KB."));
        dialog.sizeEdit()->setText(QStringLiteral("4194304"));
        dialog.searchButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.criteria().sizeBound, uint64_t{4294967296});
        QCOMPARE(dialog.criteria().sizeRule, SizeRule::AtMost);
        QVERIFY(dialog.criteria().pattern == u"*.doc");
    }
};

QTEST_MAIN(ControlsTest)
#include "controls_test.moc"
