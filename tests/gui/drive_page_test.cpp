#include <QtTest>

#include "shell/artwork.h"
#include "shell/drive_page.h"

class DrivePageTest : public QObject {
    Q_OBJECT
private slots:
    void titleAndSize() {
        rekovo::DrivePage page;
        QCOMPARE(page.windowTitle(), QStringLiteral("Vantrel Rekovo"));
        QCOMPARE(page.size(), QSize(650, 500));
    }
    void artworkIsBuiltIn() { QVERIFY(!rekovo::ArtworkPixmap(QStringLiteral("banner.svg")).isNull()); }
};

QTEST_MAIN(DrivePageTest)
#include "drive_page_test.moc"
