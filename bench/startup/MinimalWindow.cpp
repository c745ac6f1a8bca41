// The peer of startup_bench: the least a Qt Widgets program does to put a window of a few controls on the
// screen, from the same Qt on the same display. What the application takes beyond this to show its first
// window is its own start-up.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("Minimal");
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel("Loading"));
    auto* bar = new QProgressBar();
    bar->setRange(0, 0);
    layout->addWidget(bar);
    window.show();
    return application.exec();
}
