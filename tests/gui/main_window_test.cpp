// The main window, driven offscreen: its controls, its handlers, and whole runs against a local
// HTTP server.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWebEngineView>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/run_grab.h"
#include "gui/window_frame.h"
#include "gui_test_support.h"
#include "net/make_fetcher.h"
#include "support/http_server.h"
#include "support/raw_server.h"
#include "support/scripted_site.h"
#include "support/temp_dir.h"

using namespace zandrel::gui;
using namespace zandrel::gui::testing;
using zandrel::testing::Drip;
using zandrel::testing::RawConnection;
using zandrel::testing::RawServer;
using zandrel::testing::ReadFileBytes;
using zandrel::testing::TempDir;
using zandrel::testing::TestServer;

namespace {

// Exact notice texts the window hands to the desktop hooks; the recorded notices are compared
// against them, so any change in the window's wording must be made here too.
const QString kBareAddressNotice = QStringLiteral("请输入欲下载的网页地址！");
const QString kRunInProgressNotice = QStringLiteral("正在下载中，请等待本次运行完成后再开始！");
// Note shown in 编辑框_保存方式 while 单选框_网页路径 is checked; it is compared character for character.
const QString kByPagePathNote = QStringLiteral(
    "说明：下载下来的除网页文件（HTM、HTML）外，其它的JS、CSS、SWF等文件以及文件夹的名称与路径和原"
    "网页上的"
    "结构一样。");
// Note shown while 单选框_文件类型 is checked, which is also the startup state the control table expects;
// its trailing space is part of the compared text.
const QString kByFileTypeNote = QStringLiteral(
    "说明：下载下来的除网页文件（HTM、HTML）外，其它的JS、CSS、SWF等文件会被分别保存在与网页文件同"
    "个目录下的 "
    "CSS、JS、OTHER 三个文件夹内。 ");

// The explicit lengths keep the embedded NUL: 8 signature bytes plus "pixels", NUL and "data" make
// 19 bytes. A byte-exact comparison after saving therefore shows the body was neither cut at the
// NUL nor treated as text.
const std::string kPicture = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("pixels\0data", 11);

// A page with a stylesheet, a script and an image in folders of their own.
void ServeSite(TestServer& server) {
  // The page refers to files in three places relative to itself: beside it, under js/ and under
  // img/. Each save layout therefore moves them differently, and the run test checks where each
  // one lands.
  server.Serve("/site/index.html",
               "<html><head><link rel=\"stylesheet\" href=\"style.css\">"
               "<script src=\"js/a.js\"></script></head>"
               "<body><img src=\"img/pic.png\"></body></html>",
               "text/html");
  server.Serve("/site/style.css", "body { color: #333; }", "text/css");
  server.Serve("/site/js/a.js", "var a = 1;", "application/javascript");
  // Served through the response form so the body stays binary and carries an image/png content
  // type.
  server.Serve("/site/img/pic.png", {200, {{"Content-Type", "image/png"}}, kPicture});
}

// Returns the text a user sees for each control kind in the table. QAbstractButton covers push
// buttons, radio buttons and check boxes. Kinds not matched, such as the spin box and the browser
// view, give an empty string, which is what their rows expect.
QString TextOf(const QWidget* widget) {
  if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  if (auto* group = qobject_cast<const QGroupBox*>(widget)) return group->title();
  if (auto* box = qobject_cast<const QPlainTextEdit*>(widget)) return box->toPlainText();
  if (auto* box = qobject_cast<const QTextEdit*>(widget)) return box->toPlainText();
  return QString();
}

// One window per instance, with its own temporary program folder and a RecordingDesktop that
// records notices, dialog setups and answers instead of showing anything.
struct Fixture {
  TempDir folder;
  RecordingDesktop desktop;
  std::unique_ptr<MainWindow> window;

  // `keepSettings`: the window starts with what the earlier windows of the test remembered.
  explicit Fixture(bool keepSettings = false) {
    // The window is shown at once because the checks on visibility and focus need a shown window;
    // `keepSettings` is the only option that changes between tests.
    window = std::make_unique<MainWindow>(TestOptions(desktop, ProgramFolder(), {}, keepSettings));
    window->show();
  }
  // Destroys the window explicitly so it is gone before the desktop hooks and the folder it was
  // given are destroyed.
  ~Fixture() { window.reset(); }
  // The folder text ends with a separator: callers append "index.html" directly, and the startup
  // check expects the result to end with "/index.html".
  QString ProgramFolder() const { return QString::fromStdString(folder.Folder()); }
  QLineEdit* AddressBox() const { return Control<QLineEdit>(*window, "编辑框_网页地址"); }
  QLineEdit* SavePathBox() const { return Control<QLineEdit>(*window, "编辑框_保存地址"); }
  QPushButton* StartButton() const { return Control<QPushButton>(*window, "按钮_开始下载"); }
  // A real mouse click, so the control emits the same signals it would for a user.
  void Click(const char* name) const {
    QTest::mouseClick(Control<QAbstractButton>(*window, name), Qt::LeftButton);
  }
};

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row gives an object name, the class it must inherit, its visible text, the object name of
  // its parent widget (empty for controls placed directly on the window) and its geometry relative
  // to that parent.
  void controlsHaveTheirKindTextAndPlace_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("inside");
    QTest::addColumn<QRect>("place");
    // The control's name serves both as the row tag and as the object name looked up.
    auto row = [](const char* name, const char* kind, const char* text, const char* inside,
                  QRect place) {
      QTest::newRow(name) << QString::fromUtf8(name) << kind << QString::fromUtf8(text)
                          << QString::fromUtf8(inside) << place;
    };
    row("标签1", "QLabel", "网页地址：", "", {7, 6, 64, 24});
    row("编辑框_网页地址", "QLineEdit", "http://", "", {68, 6, 444, 20});
    row("按钮_粘贴", "QPushButton", "粘贴", "", {513, 5, 64, 22});
    row("分组框1", "QGroupBox", "文件保存方式", "", {7, 36, 569, 66});
    row("单选框_网页路径", "QRadioButton", "按原网页路径保存", "分组框1", {17, 15, 120, 24});
    row("单选框_文件类型", "QRadioButton", "按原文件类型保存", "分组框1", {17, 35, 120, 24});
    // The note constant is turned into UTF-8 only because `row` takes C strings; the comparison
    // sees the same text.
    row("编辑框_保存方式", "QTextEdit", kByFileTypeNote.toUtf8().constData(), "分组框1",
        {195, 19, 350, 40});
    row("标签2", "QLabel", "网页保存地址：", "", {7, 109, 80, 24});
    row("按钮_保存", "QPushButton", "… …", "", {513, 108, 64, 22});
    row("选择框_对应日志", "QCheckBox", "写出文件下载地址与保存地址对应日志", "",
        {6, 141, 226, 24});
    row("按钮1", "QPushButton", "网站登录", "", {243, 136, 72, 32});
    row("按钮_开始下载", "QPushButton", "Oo-----------> 开始下载 <-----------oO", "",
        {320, 136, 257, 32});
    row("选择框_浏览器加载", "QCheckBox", "用浏览器加载网页（取得脚本生成的内容）", "",
        {6, 172, 300, 22});
    row("选择框_快照", "QCheckBox", "保存为快照（浏览器显示的网页）", "", {320, 172, 257, 22});
    row("选择框_链接网页", "QCheckBox", "同时下载链接的网页", "", {6, 196, 170, 22});
    row("标签3", "QLabel", "链接层数：", "", {320, 196, 72, 22});
    row("编辑框_链接层数", "QSpinBox", "", "", {395, 196, 60, 22});
    row("分组框2", "QGroupBox", " 运行状态 ", "", {6, 220, 570, 253});
    row("编辑框_运行状态", "QPlainTextEdit", "", "分组框2", {2, 15, 566, 237});
    // The browser panel starts at y = -1, one pixel above the client area, and reaches down to y =
    // 472.
    row("互联网浏览器1", "QWebEngineView", "", "", {581, -1, 217, 474});
  }
  void controlsHaveTheirKindTextAndPlace() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, inside);
    QFETCH(QRect, place);
    Fixture f;
    // findChild searches recursively, so controls inside the group boxes are found too; their
    // parent is checked on its own line.
    auto* control = f.window->findChild<QWidget*>(name);
    QVERIFY(control);
    // inherits() also accepts subclasses, so a derived control with the expected base class
    // passes.
    QVERIFY(control->inherits(kind.toLatin1().constData()));
    QCOMPARE(TextOf(control), text);
    QCOMPARE(control->parentWidget()->objectName(), inside);
    QCOMPARE(control->geometry(), place);
    QVERIFY(control->isVisible());
    // Inside the window's client area (the browser panel starts one pixel above it).
    const QRect inWindow(control->mapTo(f.window.get(), QPoint(0, 0)), control->size());
    QVERIFY(f.window->rect().adjusted(0, -1, 0, 0).contains(inWindow));
  }

  void opensReadyForAnAddress() {
    Fixture f;
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Zandrel - 2013-3-17更新"));
    QCOMPARE(OuterSizeOf(f.window->size()), QSize(806, 504));
    QCOMPARE(f.AddressBox()->text(), QStringLiteral("http://"));
    QCOMPARE(f.AddressBox()->cursorPosition(), 7);
    QCOMPARE(f.window->focusWidget(), f.AddressBox());
    QCOMPARE(f.SavePathBox()->text(), f.ProgramFolder() + "index.html");
    QVERIFY(f.SavePathBox()->text().endsWith("/index.html"));
    QVERIFY(Control<QRadioButton>(*f.window, "单选框_文件类型")->isChecked());
    QVERIFY(!Control<QRadioButton>(*f.window, "单选框_网页路径")->isChecked());
    QVERIFY(!Control<QCheckBox>(*f.window, "选择框_对应日志")->isChecked());
    QVERIFY(!Control<QCheckBox>(*f.window, "选择框_浏览器加载")->isChecked());
    QVERIFY(!Control<QCheckBox>(*f.window, "选择框_快照")->isChecked());
    // The snapshot box starts unchecked and disabled because render mode is off.
    QVERIFY(!Control<QCheckBox>(*f.window, "选择框_快照")->isEnabled());
    QCOMPARE(StatusText(*f.window), QString());
    QVERIFY(Control<QPlainTextEdit>(*f.window, "编辑框_运行状态")->isReadOnly());
  }

  // A link dragged from a browser, or text, dropped anywhere on the address box replaces its
  // text; a drop with neither leaves it.
  void droppingALinkFillsTheAddressBox_data() {
    // Each row sets the dragged links and/or text, says whether the drag may enter, and gives the
    // address the box holds afterwards.
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("address");
    QTest::newRow("a link") << QList<QUrl>{QUrl("https://a.cn/news/x.html?id=2")} << QString()
                            << true << "https://a.cn/news/x.html?id=2";
    QTest::newRow("links and text: the first link")
        << QList<QUrl>{QUrl("http://b.cn/"), QUrl("http://c.cn/")} << "http://text.cn/" << true
        << "http://b.cn/";
    // U+3000 is the ideographic space; it is trimmed together with ASCII spaces, and only the
    // first line of the text is taken.
    QTest::newRow("text, trimmed, first line")
        << QList<QUrl>{} << "\u3000 http://d.cn/p.html \nsecond line" << true
        << "http://d.cn/p.html";
    QTest::newRow("CR LF text") << QList<QUrl>{} << "http://e.cn/\r\nnext" << true
                                << "http://e.cn/";
    QTest::newRow("only spaces") << QList<QUrl>{} << " \u3000\t" << false << "http://";
    QTest::newRow("neither link nor text") << QList<QUrl>{} << QString() << false << "http://";
  }
  void droppingALinkFillsTheAddressBox() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QString, address);
    Fixture f;
    QMimeData data;
    // Links and text are set only when the row has them; QString() is null, so those rows add no
    // text format at all.
    if (!urls.isEmpty()) data.setUrls(urls);
    if (!text.isNull()) data.setText(text);
    const QPointF inBox(f.AddressBox()->width() - 5, 5);  // after the text already there
    QDragEnterEvent enter(inBox.toPoint(), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    // The drag enter is sent before the drop, as a real drag would do, and its acceptance is
    // checked before the drop happens.
    QApplication::sendEvent(f.AddressBox(), &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    QDropEvent drop(inBox, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.AddressBox(), &drop);
    QCOMPARE(f.AddressBox()->text(), address);
    // A drop only fills the box: no notice is shown and no run starts.
    QVERIFY(f.desktop.notices.isEmpty());
    QVERIFY(!f.window->RunInProgress());
  }

  // The layout, the page save path chosen last and the window's place come back with the next
  // window; what one test leaves is gone for the next.
  void theWindowRemembersItsSettings() {
    const QPoint place(37, 41);
    QString chosen;
    {
      Fixture f;
      chosen = f.ProgramFolder() + "chosen/page.html";
      // The path the recording desktop returns from the save dialog when 按钮_保存 is clicked.
      f.desktop.chosenPath = chosen;
      f.Click("单选框_网页路径");
      f.Click("按钮_保存");
      f.window->move(place);
      // Closing lets the window store its settings before the fixture is destroyed at the end of
      // the block.
      f.window->close();
    }
    // With `keepSettings` the new window starts from what the previous window stored: layout, save
    // path and position.
    Fixture again(true);
    QVERIFY(Control<QRadioButton>(*again.window, "单选框_网页路径")->isChecked());
    QCOMPARE(Control<QTextEdit>(*again.window, "编辑框_保存方式")->toPlainText(), kByPagePathNote);
    QCOMPARE(again.SavePathBox()->text(), chosen);
    QCOMPARE(again.window->pos(), place);
    // The layout is the one of the runs too: the window's own job is by page path.
    again.Click("单选框_文件类型");
    again.window->close();

    Fixture third(true);
    QVERIFY(Control<QRadioButton>(*third.window, "单选框_文件类型")->isChecked());
    // A fixture without `keepSettings` starts from the defaults, whatever earlier windows in this
    // test stored.
    Fixture fresh;
    QVERIFY(Control<QRadioButton>(*fresh.window, "单选框_文件类型")->isChecked());
    QCOMPARE(fresh.SavePathBox()->text(), fresh.ProgramFolder() + "index.html");
  }

  // Render mode and the snapshot come back with the next window. The snapshot is a form of render
  // mode: it can be chosen only while render mode is, and keeps its choice while it cannot.
  void theWindowRemembersTheRenderMode() {
    {
      Fixture f;
      auto* snapshot = Control<QCheckBox>(*f.window, "选择框_快照");
      // The snapshot box is disabled while render mode is off, so this click leaves it unchecked.
      f.Click("选择框_快照");
      QVERIFY(!snapshot->isChecked());
      f.Click("选择框_浏览器加载");
      QVERIFY(snapshot->isEnabled());
      f.Click("选择框_快照");
      QVERIFY(snapshot->isChecked());
      f.window->close();
    }
    {
      Fixture again(true);
      QVERIFY(Control<QCheckBox>(*again.window, "选择框_浏览器加载")->isChecked());
      auto* snapshot = Control<QCheckBox>(*again.window, "选择框_快照");
      QVERIFY(snapshot->isChecked() && snapshot->isEnabled());
      // Turning render mode off disables the snapshot box but keeps its check, as the next line
      // shows.
      again.Click("选择框_浏览器加载");
      QVERIFY(!snapshot->isEnabled());
      QVERIFY(snapshot->isChecked());
      again.window->close();
    }
    // The third window sees render mode off and the snapshot disabled; the fresh one starts with
    // the snapshot unchecked.
    Fixture third(true);
    QVERIFY(!Control<QCheckBox>(*third.window, "选择框_浏览器加载")->isChecked());
    QVERIFY(!Control<QCheckBox>(*third.window, "选择框_快照")->isEnabled());
    Fixture fresh;
    QVERIFY(!Control<QCheckBox>(*fresh.window, "选择框_快照")->isChecked());
  }

  // The site copy and its depth come back with the next window; the depth is chosen only while
  // the site copy is.
  void theWindowRemembersTheSiteCopy() {
    {
      Fixture f;
      auto* level = Control<QSpinBox>(*f.window, "编辑框_链接层数");
      QVERIFY(!Control<QCheckBox>(*f.window, "选择框_链接网页")->isChecked());
      QVERIFY(!level->isEnabled());
      // The depth box starts at 1 and stays disabled until site copy is chosen.
      QCOMPARE(level->value(), 1);
      f.Click("选择框_链接网页");
      QVERIFY(level->isEnabled());
      // QSpinBox clamps a value above its maximum, so 11 becomes 10, the deepest level.
      level->setValue(11);  // beyond the deepest: the box keeps 10
      QCOMPARE(level->value(), 10);
      level->setValue(2);
      f.window->close();
    }
    {
      Fixture again(true);
      QVERIFY(Control<QCheckBox>(*again.window, "选择框_链接网页")->isChecked());
      QCOMPARE(Control<QSpinBox>(*again.window, "编辑框_链接层数")->value(), 2);
      // Unchecking site copy still keeps the depth: the third window shows 2 in a disabled box.
      again.Click("选择框_链接网页");
      again.window->close();
    }
    Fixture third(true);
    QVERIFY(!Control<QCheckBox>(*third.window, "选择框_链接网页")->isChecked());
    QVERIFY(!Control<QSpinBox>(*third.window, "编辑框_链接层数")->isEnabled());
    QCOMPARE(Control<QSpinBox>(*third.window, "编辑框_链接层数")->value(), 2);
  }

  // A site copy from the window: the linked pages go into the same copy with the shared files
  // once, the status box lists the copied pages, and the check opens the start page.
  void siteCopyFromTheWindow() {
    TestServer server;
    ServeSite(server);
    // Replaces the ServeSite page. Its links lead to a page in a subfolder, a page with a
    // fragment, and a path outside /site/.
    server.Serve("/site/index.html",
                 "<html><head><link rel=\"stylesheet\" href=\"style.css\"></head>"
                 "<body><a href=\"sub/a.html\">a</a><a href=\"b.html#x\">b</a>"
                 "<a href=\"/elsewhere.html\">up</a></body></html>",
                 "text/html");
    // The subpage reaches the stylesheet and the image through ../, so both pages share them and
    // each file should be fetched once.
    server.Serve("/site/sub/a.html",
                 "<html><head><link rel=\"stylesheet\" href=\"../style.css\"></head>"
                 "<body><a href=\"../index.html\">home</a><img src=\"../img/pic.png\"></body>"
                 "</html>",
                 "text/html");
    server.Serve("/site/b.html", "<html><body><a href=\"sub/deeper.html\">d</a></body></html>",
                 "text/html");
    // deeper.html is two links from the start page; with depth 1 it must not be fetched.
    server.Serve("/site/sub/deeper.html", "<html><body>deep</body></html>", "text/html");
    Fixture f;
    const QString saveFolder = f.ProgramFolder() + "save/";
    f.AddressBox()->setText(Q(server.Url("/site/index.html")));
    f.SavePathBox()->setText(saveFolder + "index.html");
    f.Click("选择框_链接网页");
    // The spy is set up before the start, so the check's signal cannot be missed.
    QSignalSpy checked(f.window.get(), &MainWindow::CopyCheckFinished);
    f.Click("按钮_开始下载");
    QVERIFY(WaitForRunEnd(*f.window));
    // The copy check follows the run's end and drives a browser, hence the long wait.
    QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, 60000);
    const QString shown = StatusText(*f.window);
    QVERIFY2(shown.contains("#开始下载第 2 个网页：" + Q(server.Url("/site/sub/a.html")) + "\n"),
             qPrintable(shown));
    QVERIFY2(shown.contains("#网站复制完成：网页 3 个，"), qPrintable(shown));
    // Each copied page is listed as save path, two spaces, source address, in the order index,
    // sub/a, b. /elsewhere.html lies outside the site and is not listed, which matches the count
    // of 3.
    QVERIFY2(shown.contains("复制的网页：\n" + saveFolder + "index.html  " +
                            Q(server.Url("/site/index.html")) + "\n" + saveFolder + "sub/a.html  " +
                            Q(server.Url("/site/sub/a.html")) + "\n" + saveFolder + "b.html  " +
                            Q(server.Url("/site/b.html")) + "\n"),
             qPrintable(shown));
    // The stylesheet is referred to from two pages but fetched only once.
    QCOMPARE(server.CountOf("/site/style.css"), std::size_t{1});
    QCOMPARE(server.CountOf("/site/sub/deeper.html"), std::size_t{0});  // one level deep
    const std::string folder = saveFolder.toStdString();
    const std::string start = ReadFileBytes(folder + "index.html");
    // Links between copied pages keep their relative form, including the #x fragment.
    QVERIFY(start.find("href=\"sub/a.html\"") != std::string::npos);
    QVERIFY(start.find("href=\"b.html#x\"") != std::string::npos);
    const std::string a = ReadFileBytes(folder + "sub/a.html");
    QVERIFY(a.find("href=\"../index.html\"") != std::string::npos);
    // The subpage's file references are rewritten relative to its own folder into the file-type
    // layout (the default), so ../style.css becomes ../css/style.css.
    QVERIFY(a.find("href=\"../css/style.css\"") != std::string::npos);
    QVERIFY(a.find("src=\"../images/pic.png\"") != std::string::npos);
    auto* panel = Control<QWebEngineView>(*f.window, "互联网浏览器1");
    // After the check, the panel shows the saved start page from disk.
    QCOMPARE(panel->url(), QUrl::fromLocalFile(saveFolder + "index.html"));
  }

  void layoutRadiosShowTheirNotes() {
    Fixture f;
    auto* note = Control<QTextEdit>(*f.window, "编辑框_保存方式");
    f.Click("单选框_网页路径");
    QCOMPARE(note->toPlainText(), kByPagePathNote);
    QVERIFY(Control<QRadioButton>(*f.window, "单选框_网页路径")->isChecked());
    f.Click("单选框_文件类型");
    QCOMPARE(note->toPlainText(), kByFileTypeNote);
  }

  void bareAddressIsRefused_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("afterwards");
    QTest::newRow("bare http://") << "http://"
                                  << "http://";
    QTest::newRow("spaces around http://") << "  http://  "
                                           << "http://";
    QTest::newRow("full-width spaces around http://") << "\u3000http://\u3000"
                                                      << "http://";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("only spaces") << " \u3000 "
                                 << "";
  }
  void bareAddressIsRefused() {
    QFETCH(QString, typed);
    QFETCH(QString, afterwards);
    Fixture f;
    f.AddressBox()->setText(typed);
    f.Click("按钮_开始下载");
    // Exactly one notice, titled 提示, and nothing else.
    QCOMPARE(f.desktop.notices, (QList<Shown>{{"提示", kBareAddressNotice}}));
    QCOMPARE(f.AddressBox()->text(), afterwards);
    QVERIFY(!f.window->RunInProgress());
    // The status box stays empty, since no run began.
    QCOMPARE(StatusText(*f.window), QString());
  }

  void pasteTakesTheClipboardTrimmed_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("address");
    QTest::newRow("full-width spaces") << "\u3000\u3000http://a.cn/x.html\u3000"
                                       << "http://a.cn/x.html";
    QTest::newRow("mixed spaces") << " \u3000 http://a.cn/ \u3000"
                                  << "http://a.cn/";
    QTest::newRow("inner spaces and tabs stay") << "\thttp://a.cn/a b "
                                                << "\thttp://a.cn/a b";
    QTest::newRow("nothing on the clipboard") << ""
                                              << "";
  }
  void pasteTakesTheClipboardTrimmed() {
    QFETCH(QString, clipboard);
    QFETCH(QString, address);
    Fixture f;
    if (clipboard.isEmpty()) {
      QGuiApplication::clipboard()->clear();
    } else {
      QGuiApplication::clipboard()->setText(clipboard);
    }
    f.Click("按钮_粘贴");
    QCOMPARE(f.AddressBox()->text(), address);
  }

  void browseChoosesThePagePath_data() {
    QTest::addColumn<bool>("byPagePath");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("by file type") << false << false;
    QTest::newRow("by page path") << true << false;
    QTest::newRow("cancelled") << false << true;
  }
  void browseChoosesThePagePath() {
    QFETCH(bool, byPagePath);
    QFETCH(bool, cancel);
    Fixture f;
    const QString before = f.SavePathBox()->text();
    const QString chosenFolder = f.ProgramFolder() + "chosen/";
    // The cancelled row hands the desktop an empty path; the box must then keep the text it had
    // before.
    f.desktop.chosenPath = cancel ? QString() : chosenFolder + "page.html";
    if (byPagePath) f.Click("单选框_网页路径");
    f.Click("按钮_保存");

    // Each click records exactly one dialog setup. QDir compares the folders, so a trailing
    // separator does not matter.
    QCOMPARE(f.desktop.dialogSetups.size(), 1);
    const SavePathDialogSetup& setup = f.desktop.dialogSetups.front();
    QCOMPARE(setup.initialName, QStringLiteral("index"));
    QCOMPARE(setup.filters,
             (QStringList{"文本文件（*.html）(*.html)", "文本文件（*.htm）(*.htm)"}));
    QCOMPARE(setup.defaultSuffix, QStringLiteral("html"));
    QCOMPARE(QDir(setup.folder), QDir(f.ProgramFolder()));

    QCOMPARE(f.SavePathBox()->text(), cancel ? before : chosenFolder + "page.html");
    // Choosing a path makes no folder: a run makes those it fills.
    QVERIFY(!QFileInfo(chosenFolder).exists());
  }

  // A whole run: the status box ends up with exactly the transcript the run appended, in order,
  // and the page and its files are saved in the chosen layout.
  void runShowsItsTranscriptAndSavesTheFiles_data() {
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("byPagePath");
    QTest::addColumn<bool>("mappingLog");
    // The three ways to start a run: the start button, Return in the address box and Return in the
    // save path box.
    QTest::newRow("start button, by type") << "按钮_开始下载" << false << false;
    QTest::newRow("Enter in the address box, by path") << "编辑框_网页地址" << true << false;
    QTest::newRow("Enter in the save path box, mapping log") << "编辑框_保存地址" << false << true;
  }
  void runShowsItsTranscriptAndSavesTheFiles() {
    QFETCH(QString, trigger);
    QFETCH(bool, byPagePath);
    QFETCH(bool, mappingLog);
    TestServer server;
    ServeSite(server);
    Fixture f;
    const QString address = Q(server.Url("/site/index.html"));
    const QString saveFolder = f.ProgramFolder() + "save/";
    // The address is padded with an ASCII space and an ideographic space, which the start must
    // trim.
    f.AddressBox()->setText(" " + address + "\u3000");
    f.SavePathBox()->setText(saveFolder + "index.html");
    if (byPagePath) f.Click("单选框_网页路径");
    if (mappingLog) f.Click("选择框_对应日志");

    auto* target = f.window->findChild<QWidget*>(trigger);
    // Buttons are clicked; the line edits get a Return key instead.
    if (auto* button = qobject_cast<QPushButton*>(target)) {
      QTest::mouseClick(button, Qt::LeftButton);
    } else {
      QTest::keyClick(target, Qt::Key_Return);
    }
    // The run is already in progress when the trigger returns, and the trimmed address has been
    // written back into the box.
    QVERIFY(f.window->RunInProgress());
    QCOMPARE(f.AddressBox()->text(), address);  // trimmed in the box too
    QVERIFY(WaitForRunEnd(*f.window));
    QVERIFY(f.desktop.notices.isEmpty());

    const QString shown = StatusText(*f.window);
    // The transcript must open with exactly these lines, end with the completion line and two
    // blank lines, and contain only one start line.
    QVERIFY(shown.startsWith("程序开始运行...\n#开始下载网页： " + address + "\n#下载网页： " +
                             address + " 完成！\n#开始下载其它网页文件：\n"));
    QVERIFY(shown.endsWith("\n#运行完成！\n\n\n"));
    QCOMPARE(shown.count("程序开始运行..."), 1);

    const std::string folder = saveFolder.toStdString();
    // Where the image and the stylesheet land depends on the layout; the script goes to js/a.js in
    // both layouts.
    const std::string picture = folder + (byPagePath ? "img/pic.png" : "images/pic.png");
    const std::string style = folder + (byPagePath ? "site/style.css" : "css/style.css");
    QCOMPARE(ReadFileBytes(picture), kPicture);
    QCOMPARE(ReadFileBytes(style), std::string("body { color: #333; }"));
    QCOMPARE(ReadFileBytes(folder + "js/a.js"), std::string("var a = 1;"));
    const std::string page = ReadFileBytes(folder + "index.html");
    QVERIFY(page.find(byPagePath ? "\"img/pic.png\"" : "\"images/pic.png\"") != std::string::npos);
    // The mapping log lives in the program folder. It starts with the source line for this address
    // exactly when the log was asked for.
    const std::string log = ReadFileBytes(f.ProgramFolder().toStdString() + "对应日志.txt");
    QCOMPARE(log.find("源地址：" + address.toStdString()) == 0, mappingLog);

    // The same job run directly, without the window, appends exactly the lines the box shows.
    zandrel::GrabJob job;
    job.pageAddress = address.toStdString();
    job.pageSavePath = folder + "index.html";
    job.layout = byPagePath ? zandrel::SaveLayout::ByPagePath : zandrel::SaveLayout::ByFileType;
    job.mappingLogFolder = f.ProgramFolder().toStdString();
    job.writeMappingLog = mappingLog;
    QVERIFY(zandrel::StartGrab(job));
    zandrel::RunState state;
    zandrel::StatusLog status;
    zandrel::MappingLog mapping;
    // An empty captured page, since this job has no render step.
    zandrel::CapturedPage noCapture;
    const std::unique_ptr<zandrel::Fetcher> fetcher =
        zandrel::MakeFetcher(zandrel::FetchSettings{}, {});
    zandrel::RunContext run{job, state, status, mapping, *fetcher};
    QVERIFY(zandrel::RunGrab(run, noCapture));
    QCOMPARE(shown, AsShown(status.Text()));

    // The next window offers the save path of this run.
    f.window.reset();
    Fixture next(true);
    QCOMPARE(next.SavePathBox()->text(), saveFolder + "index.html");
  }

  // After a run that saved its page, the browser panel shows the copy and the status box ends
  // with what the browser could not find in it: here two loads a script makes, which no run
  // localizes. Neither reaches the server.
  void runEndsWithTheCheckOfTheCopy() {
    TestServer server;
    ServeSite(server);
    // An absolute address on the test server that is never served; the page's script loads it as
    // an image.
    const QString data = Q(server.Url("/site/data.json"));
    server.Serve("/site/scripted.html",
                 "<html><head><link rel=\"stylesheet\" href=\"style.css\"></head>"
                 "<body><img src=\"img/pic.png\"><script>"
                 "new Image().src = '" +
                     data.toStdString() +
                     "';"
                     "new Image().src = 'local/data.json';"
                     "</script></body></html>",
                 "text/html");
    Fixture f;
    const QString pageFile = f.ProgramFolder() + "save/index.html";
    f.AddressBox()->setText(Q(server.Url("/site/scripted.html")));
    f.SavePathBox()->setText(pageFile);
    QSignalSpy checked(f.window.get(), &MainWindow::CopyCheckFinished);
    f.Click("按钮_开始下载");
    QVERIFY(WaitForRunEnd(*f.window));
    const QString transcript = StatusText(*f.window);
    QVERIFY(transcript.endsWith("#运行完成！\n\n\n"));

    QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, 60000);
    // The check appends one summary line with both counts, then one line per missing local file
    // and one per network address.
    QCOMPARE(StatusText(*f.window), transcript +
                                        "副本检查：缺少本地文件 1 个，仍访问网络 1 个\n"
                                        "缺少： local/data.json\n"
                                        "联网： " +
                                        data + "\n");
    auto* panel = Control<QWebEngineView>(*f.window, "互联网浏览器1");
    QCOMPARE(panel->url(), QUrl::fromLocalFile(pageFile));
    // The absolute load never reached the server. The image was requested only once, by the run,
    // so the check read it from the saved copy.
    QCOMPARE(server.CountOf("/site/data.json"), std::size_t{0});
    QCOMPARE(server.CountOf("/site/img/pic.png"), std::size_t{1});  // by the run only
  }

  // A copy whose scripts try to leave the page, open windows, ask questions and download, at
  // once and after the check: in the window's panel none of it happens, and the panel shows the
  // copy from its top.
  void checkedCopyCannotLeaveOrAsk() {
    TestServer server;
    const std::string popup = server.Url("/site/popup.html");
    // On load, and again 2.5 s later, the page asks questions, sets an unload guard, opens a popup
    // and a new window, follows a link, submits a form, starts a download and changes location.
    // The title records the answers to the questions.
    const char* const kAttempts =
        "function attempt(tag) {"
        "  window.onbeforeunload = function (e) { e.preventDefault(); e.returnValue = 'stay'; };"
        "  var answers = [confirm('sure?'), prompt('name?', 'x')];"
        "  alert('hello');"
        "  document.title = 'asked ' + answers.map(String).join('/');"
        "  window.open('POPUP', '_blank');"
        "  window.open(location.pathname + '?window-' + tag);"
        "  var link = document.createElement('a');"
        "  link.href = location.pathname + '?link-' + tag;"
        "  document.body.appendChild(link);"
        "  link.click();"
        "  var form = document.createElement('form');"
        "  form.action = location.pathname;"
        "  var field = document.createElement('input');"
        "  field.name = 'form';"
        "  field.value = tag;"
        "  form.appendChild(field);"
        "  document.body.appendChild(form);"
        "  form.submit();"
        "  var download = document.createElement('a');"
        "  download.href = location.pathname;"
        "  download.download = 'hostile-download.html';"
        "  document.body.appendChild(download);"
        "  download.click();"
        "  location.href = location.pathname + '?moved-' + tag;"
        "}"
        "window.scrollTo(0, 3000);"
        "attempt('now');"
        "setTimeout(function () { attempt('later'); }, 2500);";
    // The POPUP placeholder becomes the popup's absolute address, so an opened popup would show up
    // in the server's request count.
    server.Serve("/site/hostile.html",
                 "<html><head><title>hostile</title></head><body>"
                 "<div style=\"height:6000px\">tall</div><script>" +
                     QString::fromLatin1(kAttempts).replace("POPUP", Q(popup)).toStdString() +
                     "</script></body></html>",
                 "text/html");
    Fixture f;
    const QString pageFile = f.ProgramFolder() + "save/index.html";
    f.AddressBox()->setText(Q(server.Url("/site/hostile.html")));
    f.SavePathBox()->setText(pageFile);
    // The sorted class names of the visible top-level widgets; a shown dialog or new window would
    // change this list.
    auto visibleWindows = [] {
      QStringList shown;
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
          shown.append(QString::fromLatin1(widget->metaObject()->className()));
      }
      shown.sort();
      return shown;
    };
    const QStringList windowsBefore = visibleWindows();
    QSignalSpy checked(f.window.get(), &MainWindow::CopyCheckFinished);
    f.Click("按钮_开始下载");
    QVERIFY(WaitForRunEnd(*f.window));
    QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, 60000);
    QVERIFY2(StatusText(*f.window).contains("副本检查："), qPrintable(StatusText(*f.window)));
    // The scripts' second try comes after the check.
    QTest::qWait(4000);

    auto* panel = Control<QWebEngineView>(*f.window, "互联网浏览器1");
    QCOMPARE(panel->url(), QUrl::fromLocalFile(pageFile));
    // The questions were answered without being shown: no, and no name.
    QCOMPARE(panel->page()->title(), QStringLiteral("asked false/null"));
    QCOMPARE(visibleWindows(), windowsBefore);
    QCOMPARE(server.CountOf("/site/popup.html"), std::size_t{0});
    QVERIFY(!QFileInfo::exists(f.ProgramFolder() + "save/hostile-download.html"));
    // No download was saved, neither beside the copy nor in the home Downloads folder.
    QVERIFY(!QFileInfo::exists(QDir::homePath() + "/Downloads/hostile-download.html"));
    // Back at the top once the check had scrolled through the page.
    QVariant scrolled;
    // runJavaScript answers asynchronously, so the callback stores the result and the next line
    // waits for it.
    panel->page()->runJavaScript(QStringLiteral("window.scrollY"),
                                 [&scrolled](const QVariant& answer) { scrolled = answer; });
    QTRY_VERIFY_WITH_TIMEOUT(scrolled.isValid(), 5000);
    // The script scrolled to 3000 and the check scrolled through the page, yet the panel is back
    // at the top.
    QCOMPARE(scrolled.toInt(), 0);
  }

  // In render mode the window's own browser loads the page before the run, what the page's
  // scripts fetched is saved as well, and the copy is checked in the form that fits the mode:
  // served from its folder (its scripts fetch files), or from disk for a snapshot. Both are
  // complete.
  void renderModeCopiesWhatScriptsBuild_data() {
    // Three cases: render in each layout, and a snapshot in the file-type layout.
    QTest::addColumn<bool>("snapshot");
    QTest::addColumn<bool>("byPagePath");
    QTest::newRow("render, by file type") << false << false;
    QTest::newRow("render, by page path") << false << true;
    QTest::newRow("snapshot, by file type") << true << false;
  }
  void renderModeCopiesWhatScriptsBuild() {
    QFETCH(bool, snapshot);
    QFETCH(bool, byPagePath);
    TestServer server;
    // The site's scripts fetch files the saved copy must include; the test expects data/intro.md
    // and mods/chart.js.
    zandrel::testing::ServeScriptedSite(server);
    Fixture f;
    const QString pageFile = f.ProgramFolder() + "save/index.html";
    if (byPagePath) f.Click("单选框_网页路径");
    // Render mode is chosen before the snapshot because the snapshot box is enabled only while
    // render mode is on.
    f.Click("选择框_浏览器加载");
    if (snapshot) f.Click("选择框_快照");
    f.AddressBox()->setText(Q(server.Url("/index.html")));
    f.SavePathBox()->setText(pageFile);
    QSignalSpy checked(f.window.get(), &MainWindow::CopyCheckFinished);
    f.Click("按钮_开始下载");
    QVERIFY(WaitForRunEnd(*f.window));
    const QString transcript = StatusText(*f.window);
    QVERIFY2(transcript.contains("\n#开始用浏览器加载网页...\n#浏览器加载完成：请求 "),
             qPrintable(transcript));
    QVERIFY2(transcript.contains("#开始下载浏览器加载的文件...\n"), qPrintable(transcript));
    QVERIFY(transcript.endsWith("#运行完成！\n\n\n"));
    const std::string saveFolder = f.ProgramFolder().toStdString() + "save/";
    for (const char* file : {"data/intro.md", "mods/chart.js"})
      QVERIFY2(std::filesystem::exists(saveFolder + file), file);
    const std::string page = ReadFileBytes(saveFolder + "index.html");
    // A snapshot saves the page as rendered, with the fetched text in it; plain render saves the
    // served markup with its loading placeholder.
    QVERIFY2(page.find(snapshot ? "Fetched intro text" : "<div id=\"content\">loading</div>") !=
                 std::string::npos,
             page.c_str());

    QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, 60000);
    // Both forms of the check find nothing missing and nothing still on the network.
    QCOMPARE(StatusText(*f.window), transcript + "副本检查：缺少本地文件 0 个，仍访问网络 0 个\n");
    const QUrl shown = Control<QWebEngineView>(*f.window, "互联网浏览器1")->url();
    if (snapshot) {
      QCOMPARE(shown, QUrl::fromLocalFile(pageFile));
    } else {
      QCOMPARE(shown.scheme(), QStringLiteral("http"));
      QCOMPARE(shown.host(), QStringLiteral("127.0.0.1"));
      QVERIFY(shown.port() != server.port());
      QVERIFY(shown.path().endsWith("/index.html"));
    }
  }

  // A run whose page could not be fetched leaves no copy to check; the panel keeps its page.
  void failedPageIsNotChecked() {
    TestServer server;
    Fixture f;
    auto* panel = Control<QWebEngineView>(*f.window, "互联网浏览器1");
    const QUrl before = panel->url();
    // The server has nothing at /none.html, so the page fetch fails.
    f.AddressBox()->setText(Q(server.Url("/none.html")));
    f.SavePathBox()->setText(f.ProgramFolder() + "save/index.html");
    QSignalSpy checked(f.window.get(), &MainWindow::CopyCheckFinished);
    f.Click("按钮_开始下载");
    QVERIFY(WaitForRunEnd(*f.window));
    const QString transcript = StatusText(*f.window);
    // Two seconds gives a check the time to start; none does, the transcript gains nothing, and
    // the panel keeps its URL.
    QTest::qWait(2000);
    QCOMPARE(checked.size(), 0);
    QCOMPARE(StatusText(*f.window), transcript);
    QCOMPARE(panel->url(), before);
  }

  // While a run waits for the server, the window shows its progress and refuses a second start;
  // the next start after the run's end begins a new transcript below the first.
  void secondStartDuringARunIsRefused() {
    TestServer server;
    ServeSite(server);
    std::atomic<bool> release{false};
    // The handler holds the page for up to 6000 × 10 ms = 60 s, or until `release` is set from the
    // main thread.
    server.Handle("/slow/index.html", [&](const zandrel::testing::RecordedRequest&) {
      for (int i = 0; i < 6000 && !release; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return zandrel::testing::Response{200, {{"Content-Type", "text/html"}}, "<html></html>"};
    });
    Fixture f;
    const QString address = Q(server.Url("/slow/index.html"));
    f.AddressBox()->setText(address);
    f.SavePathBox()->setText(f.ProgramFolder() + "save/index.html");
    f.Click("按钮_开始下载");

    // The box shows the first lines while the worker still waits for the page.
    QTRY_VERIFY_WITH_TIMEOUT(StatusText(*f.window).contains("#开始下载网页： " + address), 30000);
    QVERIFY(f.window->RunInProgress());

    // Changing the address during the run does not start anything: the click and the Return in the
    // save path box each get the in-progress notice.
    f.AddressBox()->setText(Q(server.Url("/site/index.html")));
    f.Click("按钮_开始下载");
    QTest::keyClick(f.SavePathBox(), Qt::Key_Return);
    QCOMPARE(f.desktop.notices,
             (QList<Shown>{{"提示", kRunInProgressNotice}, {"提示", kRunInProgressNotice}}));
    // The recording desktop answers OK by default (`chooseStop` is false), so the run goes on.
    QCOMPARE(f.desktop.noticesWithStop, 2);  // each offers to stop the run; OK was chosen
    QCOMPARE(f.AddressBox()->text(), Q(server.Url("/site/index.html")));  // left as it is

    release = true;
    QVERIFY(WaitForRunEnd(*f.window));
    const QString first = StatusText(*f.window);
    QCOMPARE(first.count("程序开始运行..."), 1);
    // The refused starts fetched nothing.
    QCOMPARE(server.CountOf("/site/index.html"), std::size_t{0});

    // Once the run has ended, a start runs again and its transcript is appended below the first
    // one.
    f.Click("按钮_开始下载");
    QVERIFY(WaitForRunEnd(*f.window));
    const QString both = StatusText(*f.window);
    QVERIFY(both.startsWith(first));
    QVERIFY(first.endsWith("#运行完成！\n\n\n"));
    QVERIFY(
        both.mid(first.size())
            .startsWith("程序开始运行...\n#开始下载网页： " + Q(server.Url("/site/index.html"))));
    // The later start raised no new notice.
    QCOMPARE(f.desktop.notices.size(), 2);
  }

  // The desktop's notice of a refused start: OK, and "停止下载" beside it.
  void noticeOffersStopBesideOk_data() {
    QTest::addColumn<bool>("stop");
    QTest::newRow("停止下载") << true;
    QTest::newRow("OK") << false;
  }
  void noticeOffersStopBesideOk() {
    QFETCH(bool, stop);
    QStringList buttons;
    // showNoticeWithStop blocks in its own event loop, so a timer answers from inside that loop.
    // It polls every 10 ms until the box is the active modal widget.
    QTimer answer;  // looks for the box until it is open, then answers it
    answer.setInterval(10);
    connect(&answer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      answer.stop();
      for (QAbstractButton* button : box->buttons()) buttons << button->text();
      // The stop button is looked up by its object name. Without it, OK is clicked so the box
      // still closes and the comparison fails instead of hanging.
      auto* stopButton = box->findChild<QAbstractButton*>(QStringLiteral("按钮_停止下载"));
      if (stop && stopButton) stopButton->click();
      if (!stop || !stopButton) box->button(QMessageBox::Ok)->click();
    });
    answer.start();
    // The real desktop hooks are used here, not the recording ones; the result is true when stop
    // was chosen.
    const bool chosen = DefaultDesktopHooks().showNoticeWithStop(nullptr, QStringLiteral("提示"),
                                                                 kRunInProgressNotice);
    QCOMPARE(chosen, stop);
    buttons.sort();
    // The box offers exactly these two buttons.
    QCOMPARE(buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("停止下载")}));
  }

  // The notice of a refused start stops the run when its "停止下载" is chosen: against a server
  // that drips an image 2 bytes a second, the run ends at once, rewrites what it saved, leaves no
  // temporary file, and the window takes the next start.
  void stopInTheNoticeEndsTheRun() {
    TestServer server;
    // A raw server that drips the image slowly; its address is absolute and sits between the two
    // fast images.
    RawServer drip([](RawConnection& connection) { Drip(connection); });
    const std::string slow = drip.Url("/slow.gif");
    server.Serve("/d/index.html",
                 "<img src=\"a.gif\"><img src=\"" + slow + "\"><img src=\"c.gif\">", "text/html");
    server.Serve("/d/a.gif", "GIF89a-a");
    server.Serve("/d/c.gif", "GIF89a-c");
    server.Serve("/next/index.html", "<p>next</p>", "text/html");
    Fixture f;
    f.AddressBox()->setText(Q(server.Url("/d/index.html")));
    f.SavePathBox()->setText(f.ProgramFolder() + "save/index.html");
    f.Click("按钮_开始下载");
    // Waits until the drip has its request and a.gif is done, so the run is in the middle of the
    // slow image and c.gif is still to come.
    QTRY_VERIFY_WITH_TIMEOUT(
        drip.RequestHeads().size() == 1 && StatusText(*f.window).contains("a.gif 下载完成！"),
        30000);
    QTest::qWait(200);  // the drip is under way

    QSignalSpy ended(f.window.get(), &MainWindow::RunFinished);
    // The recording desktop now answers the in-progress notice with stop.
    f.desktop.chooseStop = true;
    const auto start = std::chrono::steady_clock::now();
    f.Click("按钮_开始下载");
    QVERIFY(ended.wait(10000));
    const auto took = std::chrono::steady_clock::now() - start;
    // The stop must end the run within one second, although the drip would take far longer.
    QVERIFY2(took < std::chrono::seconds(1),
             qPrintable(QString::number(std::chrono::duration<double>(took).count())));

    QCOMPARE(f.desktop.notices, (QList<Shown>{{"提示", kRunInProgressNotice}}));
    const QString status = StatusText(*f.window);
    // The transcript ends with the stop line, then the usual completion line.
    QVERIFY2(status.endsWith("#运行已停止！\n#运行完成！\n\n\n"), qPrintable(status));
    QVERIFY(!status.contains("slow.gif 下载"));
    QVERIFY(!status.contains("c.gif 下载"));
    // No partial download file is left anywhere in the program folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(f.folder.path()))
      QVERIFY2(!entry.path().string().ends_with(".zandrel-part"), entry.path().c_str());
    const std::string page = ReadFileBytes(f.folder.path() / "save/index.html");
    // The saved page is rewritten for what was saved: a.gif points into images/, while the slow
    // and the unfetched images keep their original references.
    QVERIFY2(page.find("<img src=\"images/a.gif\">") != std::string::npos, page.c_str());
    QVERIFY(page.find("images/slow.gif") == std::string::npos);
    QVERIFY(page.find("images/c.gif") == std::string::npos);

    // The next start is a run of its own, not a stopped one.
    f.desktop.chooseStop = false;
    f.AddressBox()->setText(Q(server.Url("/next/index.html")));
    f.Click("按钮_开始下载");
    QVERIFY(WaitForRunEnd(*f.window));
    const QString next = StatusText(*f.window).mid(status.size());
    QVERIFY2(next.endsWith("#所有本地化文件完成！\n#运行完成！\n\n\n"), qPrintable(next));
    QCOMPARE(ReadFileBytes(f.folder.path() / "save/index.html"), std::string("<p>next</p>"));
  }

  // Closing the window during a run neither hangs nor crashes; the run is given up.
  void closingDuringARunLetsTheRunGo() {
    TestServer server;
    std::atomic<bool> release{false};
    // After release, the page carries two images that a run would fetch next.
    server.Handle("/slow/index.html", [&](const zandrel::testing::RecordedRequest&) {
      for (int i = 0; i < 6000 && !release; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return zandrel::testing::Response{200,
                                        {{"Content-Type", "text/html"}},
                                        "<html><img src=\"a.png\"><img src=\"b.png\"></html>"};
    });
    auto f = std::make_unique<Fixture>();
    f->AddressBox()->setText(Q(server.Url("/slow/index.html")));
    f->SavePathBox()->setText(f->ProgramFolder() + "save/index.html");
    f->Click("按钮_开始下载");
    // Waits until the page request has reached the server, so the worker is blocked inside it.
    QTRY_COMPARE_WITH_TIMEOUT(server.CountOf("/slow/index.html"), std::size_t{1}, 30000);
    // The release comes from another thread because destroying the window blocks the main thread
    // until the worker ends.
    std::thread releaser([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      release = true;
    });
    // Destroying the window waits for the worker. The worker gets its page a second later, yet
    // fetches no image.
    f.reset();  // returns once the worker has ended; the images are not fetched any more
    releaser.join();
    QCOMPARE(server.CountOf("/slow/a.png") + server.CountOf("/slow/b.png"), std::size_t{0});
  }

  // A page that never goes quiet keeps the browser busy up to its time limit; the notice's stop
  // ends the render and the run at once, and closing the window during a render neither hangs
  // nor crashes.
  void stoppingDuringTheRenderEndsTheRun() {
    // poll.html never goes quiet, so the render runs until stopped or until its time limit.
    TestServer server;
    zandrel::testing::ServeScriptedSite(server);
    Fixture f;
    f.Click("选择框_浏览器加载");
    f.AddressBox()->setText(Q(server.Url("/poll.html")));
    f.SavePathBox()->setText(f.ProgramFolder() + "save/index.html");
    f.Click("按钮_开始下载");
    // The browser has requested the page, so the render is under way.
    QTRY_VERIFY_WITH_TIMEOUT(server.CountOf("/poll.html") >= 1, 30000);
    QSignalSpy ended(f.window.get(), &MainWindow::RunFinished);
    f.desktop.chooseStop = true;
    const auto start = std::chrono::steady_clock::now();
    f.Click("按钮_开始下载");
    QVERIFY(ended.wait(10000));
    const auto took = std::chrono::steady_clock::now() - start;
    // The stop ends both the render and the run within three seconds.
    QVERIFY2(took < std::chrono::seconds(3),
             qPrintable(QString::number(std::chrono::duration<double>(took).count())));
    const QString status = StatusText(*f.window);
    QVERIFY2(status.contains("#开始用浏览器加载网页...\n"), qPrintable(status));
    // The render never finished: its start line is there, its completion line is not.
    QVERIFY2(!status.contains("浏览器加载完成"), qPrintable(status));
    QVERIFY2(status.endsWith("#运行已停止！\n#运行完成！\n\n\n"), qPrintable(status));

    f.desktop.chooseStop = false;
    // A second render is started and awaited through new poll requests, then the window is
    // destroyed mid-render; this must finish within five seconds.
    f.Click("按钮_开始下载");
    const std::size_t polls = server.CountOf("/poll.html");
    QTRY_VERIFY_WITH_TIMEOUT(server.CountOf("/poll.html") > polls, 30000);
    const auto closing = std::chrono::steady_clock::now();
    f.window.reset();
    QVERIFY(std::chrono::steady_clock::now() - closing < std::chrono::seconds(5));
  }
};

// Runs every slot of MainWindowTest with the given command-line arguments and returns QTest's exit
// code.
int RunMainWindowTests(int argc, char** argv) {
  MainWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
