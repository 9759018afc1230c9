#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

// A plain window of the given size. Once its showing has been handled it opens the marker file, which
// the start-up benchmark watches for.
int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 4) {
        qCritical("usage: kiv-bare-window WIDTH HEIGHT MARKER");
        return 2;
    }
    QWidget window;
    window.setFixedSize(arguments.at(1).toInt(), arguments.at(2).toInt());
    window.show();
    QFile marker(arguments.at(3));
    QTimer::singleShot(0, &window, [&marker] { marker.open(QIODevice::ReadOnly); });
    return QApplication::exec();
}
