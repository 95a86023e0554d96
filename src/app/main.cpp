#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brackenhyde"));
    QApplication::setApplicationName(QStringLiteral("Writer"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tamblewick"));
    window.resize(1200, 800);
    window.show();
    return app.exec();
}
