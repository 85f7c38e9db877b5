// rekovo [IMAGE...]: the windows of Vantrel Rekovo; the images named are
// listed among the drives.

#include <QApplication>
#include <QFileInfo>
#include <QStringList>

#include "app/rekovo_app.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrel Rekovo"));
    QStringList images;
    for (const QString& argument : QApplication::arguments().mid(1))
        images << QFileInfo(argument).absoluteFilePath();
    rekovo::RekovoApp app;
    return app.run(images);
}
