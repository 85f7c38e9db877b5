#include <QApplication>

#include "shell/drive_page.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    rekovo::DrivePage page;
    page.exec();
    return 0;
}
