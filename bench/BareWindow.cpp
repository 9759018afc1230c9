#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// The page's text; once it has been painted for the first time, the program opens the marker file, which
// the start-up benchmark watches for.
class MarkingLabel : public QLabel
{
public:
    MarkingLabel(const QString &text, const QString &marker) : QLabel(text), m_marker(marker) { }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QLabel::paintEvent(event);
        if (m_marked)
            return;
        m_marked = true;
        QTimer::singleShot(0, this, [this] { m_marker.open(QIODevice::ReadOnly); });
    }

private:
    QFile m_marker;
    bool m_marked = false;
};

} // namespace

// A plain window of the given size holding a tab widget with three tabs, each with a line of text: what
// any Qt program with such a window loads and draws, the fonts included.
int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 4) {
        qCritical("usage: kiv-bare-window WIDTH HEIGHT MARKER");
        return 2;
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("Izdajanje žetonov"));
    window.setFixedSize(arguments.at(1).toInt(), arguments.at(2).toInt());
    auto *tabs = new QTabWidget;
    tabs->addTab(
        new MarkingLabel(QStringLiteral("Med operacijami iztakni in ponovno vstavi kartico!"), arguments.at(3)),
        QStringLiteral("Izdaja"));
    tabs->addTab(new QLabel(QStringLiteral("STANJE NA KARTICI")), QStringLiteral("Pregled"));
    tabs->addTab(new QLabel(QStringLiteral("Mode:")), QStringLiteral("Nastavitve"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(tabs);
    window.show();
    return QApplication::exec();
}
