// A second reference for the start-up benchmark: the bare main window with
// the program's caption, menu bar, toolbar and status bar texts (no icons, no
// settings, no database). What it costs beyond the bare window is Qt's own
// price of laying out that Korean text (the font database, the fallback font)
// before the window can show.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("BRANEK TAVO-댐 상태평가"));
    window.resize(1024, 768);
    window.setCentralWidget(new QMdiArea);

    const auto add = [](QWidget* to, const QStringList& texts) {
        for (const QString& text : texts)
            to->addAction(new QAction(text, to));
    };
    add(window.menuBar()->addMenu(QStringLiteral("파일(&F)")),
        {QStringLiteral("새시설물(&F)"), QStringLiteral("열기(&O)..."), QStringLiteral("닫기(&C)"),
         QStringLiteral("엑셀로 내보내기"), QStringLiteral("끝내기(&X)")});
    add(window.menuBar()->addMenu(QStringLiteral("도구(&T)")),
        {QStringLiteral("시설물정보"), QStringLiteral("부재 리스트"), QStringLiteral("점검차수"),
         QStringLiteral("손상종류"), QStringLiteral("평가보고서 출력"),
         QStringLiteral("데이터베이스 설정...")});
    add(window.menuBar()->addMenu(QStringLiteral("도움말(&H)")),
        {QStringLiteral("도움말(&H)"), QStringLiteral("TAVO 정보")});

    QToolBar* bar = window.addToolBar(QStringLiteral("도구 모음"));
    bar->setIconSize(QSize(24, 24));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    add(bar, {QStringLiteral("새시설물"), QStringLiteral("열기"), QStringLiteral("닫기"),
              QStringLiteral("엑셀로 내보내기"), QStringLiteral("시설물정보"),
              QStringLiteral("부재 리스트"), QStringLiteral("점검차수"), QStringLiteral("손상종류"),
              QStringLiteral("끝내기"), QStringLiteral("도움말")});

    window.statusBar()->addPermanentWidget(new QLabel(QStringLiteral("/home/user/Dbase/TAVODB.db")));
    window.showMaximized();
    return app.exec();
}
