#include "gui/main_window.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <exception>

#include "app/program_folder.h"
#include "app/version.h"
#include "browser/copy_check.h"
#include "browser/copy_check_report.h"
#include "browser/in_process_renderer.h"
#include "gui/guarded_slot.h"
#include "gui/login_window.h"
#include "gui/system_proxy.h"
#include "gui/update_check.h"
#include "gui/window_frame.h"
#include "gui/window_texts.h"
#include "net/make_fetcher.h"
#include "run/file_io.h"

// The help page is a resource of the static library; initialising it by name keeps it linked in.
static void InitHelpResource() { Q_INIT_RESOURCE(help); }

namespace zandrel::gui {

namespace {

constexpr QSize kMainWindowOuterSize{806, 504};
constexpr int kNoteLineHeight = 13;
const char* const kHelpPageAddress = "qrc:/zandrel/help.html";

// What the window remembers between starts.
const char* const kSettingsOrganization = "Zandrel";
const char* const kSettingsApplication = "zandrel";
const char* const kLayoutKey = "grab/layout";  // "path" or "type"
const char* const kSavePathKey = "grab/savePath";
const char* const kGeometryKey = "window/geometry";
const char* const kRenderKey = "grab/render";        // bool
const char* const kSnapshotKey = "grab/snapshot";    // bool
const char* const kSiteKey = "grab/site";            // bool
const char* const kSiteLevelKey = "grab/siteLevel";  // int

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }
std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

void Remember(const char* key, const QVariant& value) {
  QSettings settings(QString::fromLatin1(kSettingsOrganization),
                     QString::fromLatin1(kSettingsApplication));
  settings.setValue(QString::fromLatin1(key), value);
}

QVariant Recall(const char* key) {
  const QSettings settings(QString::fromLatin1(kSettingsOrganization),
                           QString::fromLatin1(kSettingsApplication));
  return settings.value(QString::fromLatin1(key));
}

// The address a drop brings: its first link, else the first line of its text, without the
// spaces around it; "" when it has neither.
QString DroppedAddress(const QMimeData* data) {
  QString address;
  if (!data) return address;
  if (data->hasUrls() && !data->urls().isEmpty()) {
    address = data->urls().front().toString();
  } else if (data->hasText()) {
    address = data->text().section(QLatin1Char('\n'), 0, 0);
  }
  return address.trimmed();
}

}  // namespace

MainWindow::MainWindow(MainWindowOptions options, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      bridge_(this, [this](std::string_view piece) { ShowStatus(piece); }),
      runner_(
          // Made when a run starts, on the interface thread: it takes the cookies of that moment.
          [this](const FetchSettings& settings, std::stop_token stop) {
            return MakeFetcher(settings, stop, cookies_.All());
          },
          RunSink{[this](std::string_view piece, const RunTally&) { bridge_.Deliver(piece); },
                  [this](const RunOutcome& outcome) {
                    QMetaObject::invokeMethod(
                        this, Guarded([this, saved = outcome.pageSaved, pages = outcome.pages] {
                          OnRunEnded(saved, pages);
                        }),
                        Qt::QueuedConnection);
                  }}) {
  ::InitHelpResource();
  setWindowTitle(Text(kMainCaptionStart) + Text(kVersionDate) + Text(kMainCaptionEnd));
  setFixedSize(ClientSizeFor(kMainWindowOuterSize));
  if (options_.programFolder.isEmpty()) {
    options_.programFolder = QString::fromStdString(ProgramFolder());
  }
  if (!options_.programFolder.endsWith(QLatin1Char('/'))) options_.programFolder += '/';

  // The login window's browser keeps its cookies in memory for as long as the program runs;
  // every cookie it holds goes with the requests of the next runs.
  loginProfile_ = new QWebEngineProfile(this);
  QWebEngineCookieStore* cookieStore = loginProfile_->cookieStore();
  connect(cookieStore, &QWebEngineCookieStore::cookieAdded, this,
          Guarded([this](const QNetworkCookie& cookie) { cookies_.Add(cookie); }));
  connect(cookieStore, &QWebEngineCookieStore::cookieRemoved, this,
          Guarded([this](const QNetworkCookie& cookie) { cookies_.Remove(cookie); }));

  renderer_ = std::make_unique<browser::InProcessRenderer>(this);
  runner_.SetRenderer(renderer_.get());

  CreateControls();

  // 1. The update check, once, as soon as the window's event loop runs.
  if (!options_.updatePageAddress.isEmpty()) {
    updateCheck_ = new UpdateCheck(this, options_.updatePageAddress, options_.hooks);
    connect(updateCheck_, &UpdateCheck::Finished, this, &MainWindow::UpdateCheckFinished);
    QTimer::singleShot(1, updateCheck_, Guarded([check = updateCheck_] { check->Start(); }));
  }
  // 2. The help panel shows the page built into the program.
  helpPanel_->setUrl(QUrl(QString::fromLatin1(kHelpPageAddress)));
  // 3. The caret behind "http://".
  addressBox_->setFocus();
  addressBox_->end(false);
  // 4. The default page file in the program's folder.
  savePathBox_->setText(options_.programFolder + Text(kDefaultPageFileName));
  // 5. The by-file-type layout.
  byFileTypeRadio_->setChecked(true);
  ChooseLayout(SaveLayout::ByFileType);
  // 6. What the last session left: layout, page save path, render mode, the window's place.
  RestoreSettings();
}

void MainWindow::RestoreSettings() {
  if (Recall(kLayoutKey).toString() == QLatin1String("path")) {
    byPagePathRadio_->setChecked(true);
    ChooseLayout(SaveLayout::ByPagePath);
  }
  const QString savePath = Recall(kSavePathKey).toString();
  if (!savePath.isEmpty()) savePathBox_->setText(savePath);
  renderCheck_->setChecked(Recall(kRenderKey).toBool());
  snapshotCheck_->setChecked(Recall(kSnapshotKey).toBool());
  snapshotCheck_->setEnabled(renderCheck_->isChecked());
  siteCheck_->setChecked(Recall(kSiteKey).toBool());
  siteLevelBox_->setValue(Recall(kSiteLevelKey).toInt());  // kept in range by the box
  siteLevelBox_->setEnabled(siteCheck_->isChecked());
  const QByteArray geometry = Recall(kGeometryKey).toByteArray();
  if (!geometry.isEmpty()) restoreGeometry(geometry);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  runner_.Stop();
  Remember(kGeometryKey, saveGeometry());
  QWidget::closeEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // The address box takes drops only as a whole new address, never inserted into its text.
  if (watched != addressBox_) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (DroppedAddress(drag->mimeData()).isEmpty()) {
        drag->ignore();
      } else {
        drag->acceptProposedAction();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QString address = DroppedAddress(drop->mimeData());
      if (address.isEmpty()) {
        drop->ignore();
        return true;
      }
      addressBox_->setText(address);
      addressBox_->setFocus();
      drop->acceptProposedAction();
      return true;
    }
    default:
      return QWidget::eventFilter(watched, event);
  }
}

MainWindow::~MainWindow() {
  bridge_.Close();
  runner_.Stop();
  runner_.Wait();
  // The login window's pages must go before the profile they use, and the panel before the
  // copy check whose page it shows.
  for (LoginWindow* login : findChildren<LoginWindow*>()) delete login;
  delete loginProfile_;
  delete helpPanel_;
  helpPanel_ = nullptr;
  delete copyCheck_;
}

void MainWindow::CreateControls() {
  addressLabel_ = new QLabel(Text(kAddressLabel), this);
  addressLabel_->setObjectName(QStringLiteral("标签1"));
  addressLabel_->setGeometry(7, 6, 64, 24);
  addressLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  addressBox_ = new QLineEdit(Text(kInitialAddress), this);
  addressBox_->setObjectName(QStringLiteral("编辑框_网页地址"));
  addressBox_->setGeometry(68, 6, 444, 20);
  connect(addressBox_, &QLineEdit::returnPressed, this, Guarded([this] { OnStart(); }));
  addressBox_->installEventFilter(this);

  pasteButton_ = new QPushButton(Text(kPasteButton), this);
  pasteButton_->setObjectName(QStringLiteral("按钮_粘贴"));
  pasteButton_->setGeometry(513, 5, 64, 22);
  connect(pasteButton_, &QPushButton::clicked, this, Guarded([this] { OnPaste(); }));

  layoutGroup_ = new QGroupBox(Text(kLayoutGroup), this);
  layoutGroup_->setObjectName(QStringLiteral("分组框1"));
  layoutGroup_->setGeometry(7, 36, 569, 66);

  byPagePathRadio_ = new QRadioButton(Text(kByPagePathRadio), layoutGroup_);
  byPagePathRadio_->setObjectName(QStringLiteral("单选框_网页路径"));
  byPagePathRadio_->setGeometry(17, 15, 120, 24);
  connect(byPagePathRadio_, &QRadioButton::clicked, this, Guarded([this] { OnByPagePath(); }));

  byFileTypeRadio_ = new QRadioButton(Text(kByFileTypeRadio), layoutGroup_);
  byFileTypeRadio_->setObjectName(QStringLiteral("单选框_文件类型"));
  byFileTypeRadio_->setGeometry(17, 35, 120, 24);
  connect(byFileTypeRadio_, &QRadioButton::clicked, this, Guarded([this] { OnByFileType(); }));

  // Three lines of note in a box 40 pixels high: tight lines, wrapped between any characters.
  layoutNoteBox_ = new QTextEdit(layoutGroup_);
  layoutNoteBox_->setObjectName(QStringLiteral("编辑框_保存方式"));
  layoutNoteBox_->setGeometry(195, 19, 350, 40);
  layoutNoteBox_->setReadOnly(true);
  layoutNoteBox_->setAcceptRichText(false);
  layoutNoteBox_->setFrameShape(QFrame::NoFrame);
  layoutNoteBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  layoutNoteBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  layoutNoteBox_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layoutNoteBox_->document()->setDocumentMargin(0);
  ShowLayoutNote(Text(kByPagePathNote));

  savePathLabel_ = new QLabel(Text(kSavePathLabel), this);
  savePathLabel_->setObjectName(QStringLiteral("标签2"));
  savePathLabel_->setGeometry(7, 109, 80, 24);
  savePathLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  savePathBox_ = new QLineEdit(this);
  savePathBox_->setObjectName(QStringLiteral("编辑框_保存地址"));
  savePathBox_->setGeometry(93, 109, 419, 20);
  connect(savePathBox_, &QLineEdit::returnPressed, this, Guarded([this] { OnStart(); }));

  browseButton_ = new QPushButton(Text(kBrowseButton), this);
  browseButton_->setObjectName(QStringLiteral("按钮_保存"));
  browseButton_->setGeometry(513, 108, 64, 22);
  connect(browseButton_, &QPushButton::clicked, this, Guarded([this] { OnBrowse(); }));

  mappingLogCheck_ = new QCheckBox(Text(kMappingLogCheck), this);
  mappingLogCheck_->setObjectName(QStringLiteral("选择框_对应日志"));
  mappingLogCheck_->setGeometry(6, 141, 226, 24);
  // Read by the run after its downloads, so a change during a run counts for that run.
  connect(mappingLogCheck_, &QCheckBox::toggled, this,
          [this](bool checked) { runner_.SetWriteMappingLog(checked); });

  loginButton_ = new QPushButton(Text(kLoginButton), this);
  loginButton_->setObjectName(QStringLiteral("按钮1"));
  loginButton_->setGeometry(243, 136, 72, 32);
  connect(loginButton_, &QPushButton::clicked, this, Guarded([this] { OnLogin(); }));

  startButton_ = new QPushButton(Text(kStartButton), this);
  startButton_->setObjectName(QStringLiteral("按钮_开始下载"));
  startButton_->setGeometry(320, 136, 257, 32);
  connect(startButton_, &QPushButton::clicked, this, Guarded([this] { OnStart(); }));

  // Render mode takes a row of its own above the status box, which gives up that much height.
  renderCheck_ = new QCheckBox(Text(kRenderCheck), this);
  renderCheck_->setObjectName(QStringLiteral("选择框_浏览器加载"));
  renderCheck_->setGeometry(6, 172, 300, 22);
  connect(renderCheck_, &QCheckBox::toggled, this,
          Guarded([this](bool checked) { OnRenderToggled(checked); }));

  snapshotCheck_ = new QCheckBox(Text(kSnapshotCheck), this);
  snapshotCheck_->setObjectName(QStringLiteral("选择框_快照"));
  snapshotCheck_->setGeometry(320, 172, 257, 22);
  snapshotCheck_->setEnabled(false);
  connect(snapshotCheck_, &QCheckBox::toggled, this,
          [](bool checked) { Remember(kSnapshotKey, checked); });

  // The site copy takes the next row, and the status box gives up that much height again.
  siteCheck_ = new QCheckBox(Text(kSiteCheck), this);
  siteCheck_->setObjectName(QStringLiteral("选择框_链接网页"));
  siteCheck_->setGeometry(6, 196, 170, 22);
  siteLevelLabel_ = new QLabel(Text(kSiteLevelLabel), this);
  siteLevelLabel_->setObjectName(QStringLiteral("标签3"));
  siteLevelLabel_->setGeometry(320, 196, 72, 22);
  siteLevelBox_ = new QSpinBox(this);
  siteLevelBox_->setObjectName(QStringLiteral("编辑框_链接层数"));
  siteLevelBox_->setGeometry(395, 196, 60, 22);
  siteLevelBox_->setRange(kDefaultSiteLevel, kMaxSiteLevel);
  siteLevelBox_->setValue(kDefaultSiteLevel);
  siteLevelBox_->setEnabled(false);
  connect(siteCheck_, &QCheckBox::toggled, this, [this](bool checked) {
    siteLevelBox_->setEnabled(checked);
    Remember(kSiteKey, checked);
  });
  connect(siteLevelBox_, &QSpinBox::valueChanged, this,
          [](int level) { Remember(kSiteLevelKey, level); });

  statusGroup_ = new QGroupBox(Text(kStatusGroup), this);
  statusGroup_->setObjectName(QStringLiteral("分组框2"));
  statusGroup_->setGeometry(6, 220, 570, 253);

  statusBox_ = new QPlainTextEdit(statusGroup_);
  statusBox_->setObjectName(QStringLiteral("编辑框_运行状态"));
  statusBox_->setGeometry(2, 15, 566, 237);
  statusBox_->setReadOnly(true);

  helpPanel_ = new QWebEngineView(this);
  helpPanel_->setObjectName(QStringLiteral("互联网浏览器1"));
  helpPanel_->setGeometry(581, -1, 217, 474);
}

void MainWindow::OnPaste() {
  const QString clip = QGuiApplication::clipboard()->text();
  addressBox_->setText(QString::fromStdString(TrimSpaces(Utf8(clip))));
}

void MainWindow::OnBrowse() {
  SavePathDialogSetup setup;
  setup.folder = QFileInfo(savePathBox_->text()).absolutePath();
  setup.initialName = Text(kSaveDialogInitialName);
  setup.filters = {Text(kSaveDialogHtmlFilter), Text(kSaveDialogHtmFilter)};
  setup.defaultSuffix = Text(kSaveDialogDefaultSuffix);
  // The program's folder may not exist yet on an installed program's first start.
  if (setup.folder + '/' == options_.programFolder) MakeFolders(Utf8(options_.programFolder));
  const QString chosen = options_.hooks.choosePagePath(this, setup);
  if (chosen.isEmpty()) return;
  savePathBox_->setText(chosen);
  Remember(kSavePathKey, chosen);
}

void MainWindow::ShowLayoutNote(const QString& note) {
  layoutNoteBox_->setPlainText(note);
  QTextCursor all(layoutNoteBox_->document());
  all.select(QTextCursor::Document);
  QTextBlockFormat lines;
  lines.setLineHeight(kNoteLineHeight, QTextBlockFormat::FixedHeight);
  all.mergeBlockFormat(lines);
}

void MainWindow::ChooseLayout(SaveLayout layout) {
  ShowLayoutNote(Text(layout == SaveLayout::ByPagePath ? kByPagePathNote : kByFileTypeNote));
  layout_ = layout;
}

RenderMode MainWindow::ChosenRenderMode() const {
  if (!renderCheck_->isChecked()) return RenderMode::Off;
  return snapshotCheck_->isChecked() ? RenderMode::Snapshot : RenderMode::Record;
}

SiteSettings MainWindow::ChosenSiteCopy() const {
  SiteSettings site;
  site.copyLinkedPages = siteCheck_->isChecked();
  site.level = siteLevelBox_->value();
  return site;
}

void MainWindow::OnRenderToggled(bool checked) {
  // The snapshot is a form of render mode; without the browser it has no meaning.
  snapshotCheck_->setEnabled(checked);
  Remember(kRenderKey, checked);
}

void MainWindow::OnByPagePath() {
  ChooseLayout(SaveLayout::ByPagePath);
  Remember(kLayoutKey, QStringLiteral("path"));
}

void MainWindow::OnByFileType() {
  ChooseLayout(SaveLayout::ByFileType);
  Remember(kLayoutKey, QStringLiteral("type"));
}

void MainWindow::OnStart() {
  // Runs share the run state, so one must end before the next begins. The notice offers to stop
  // the run in progress instead.
  if (runner_.Running()) {
    const bool stop =
        options_.hooks.showNoticeWithStop(this, Text(kNoticeCaption), Text(kRunInProgressMessage));
    if (stop) StopRunInProgress();
    return;
  }
  RunSettings settings;
  settings.address = Utf8(addressBox_->text());
  settings.pageSavePath = Utf8(savePathBox_->text());
  settings.layout = layout_;
  settings.writeMappingLog = mappingLogCheck_->isChecked();
  settings.mappingLogFolder = Utf8(options_.programFolder);
  settings.render = ChosenRenderMode();
  settings.renderCookies = cookies_.All();
  settings.site = ChosenSiteCopy();
  UseSystemProxy(settings.fetch, QString::fromStdString(TrimSpaces(settings.address)));
  const auto prepared = runner_.Prepare(settings);
  addressBox_->setText(QString::fromStdString(runner_.Job().pageAddress));
  if (!prepared) {  // the window gives no source file: only an empty address is refused
    ShowNotice(Text(kNoticeCaption), Text(kEmptyAddressMessage));
    return;
  }
  Remember(kSavePathKey, savePathBox_->text());

  // A check of the previous copy still under way says nothing more: its lines would land in the
  // middle of the new run's. Its page stays in the panel.
  if (copyCheck_) disconnect(copyCheck_, nullptr, this, nullptr);
  runRenderMode_ = settings.render;
  runner_.Start();  // a run that cannot start ends at once, its page failed, a status line says why
}

void MainWindow::StopRunInProgress() {
  // The run may have ended while the notice was open; then there is nothing to stop.
  if (runner_.Running()) runner_.Stop();
}

void MainWindow::OnRunEnded(bool pageSaved, const std::vector<CopiedPage>& pages) {
  runner_.Wait();
  // A site copy's pages below its lines, the start page first; the check opens the start page.
  if (!pages.empty()) {
    std::string list = std::string(kCopiedPagesLine) + "\r\n";
    for (const CopiedPage& page : pages) list += page.file + "  " + page.address + "\r\n";
    ShowStatus(list);
  }
  if (pageSaved) StartCopyCheck(QString::fromStdString(runner_.Job().pageSavePath), runRenderMode_);
  emit RunFinished(pageSaved);
}

void MainWindow::StartCopyCheck(const QString& pageFile, RenderMode mode) {
  // The new check's page takes the panel before the previous check and its page go.
  auto* check = new CopyCheck(helpPanel_, browser::kCopyCheckTimes, this);
  delete copyCheck_;
  copyCheck_ = check;
  connect(check, &CopyCheck::Finished, this, &MainWindow::OnCopyCheckFinished);
  // A copy whose files a script fetches works when served, as it is meant to be opened; when no
  // port can be had on 127.0.0.1, the check from disk still shows what is missing.
  if (mode == RenderMode::Record && check->StartServed(pageFile)) return;
  check->Start(pageFile);
}

void MainWindow::OnCopyCheckFinished() {
  const QStringList lines = browser::CopyCheckLines(copyCheck_->Findings());
  ShowStatus(Utf8(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
  emit CopyCheckFinished();
}

void MainWindow::OnLogin() { OpenLoginWindow(); }

LoginWindow* MainWindow::OpenLoginWindow() {
  LoginWindow::HandOver handOver;
  handOver.page = &runner_.HandOver();
  handOver.setPageAddress = [this](const QString& address) { addressBox_->setText(address); };
  auto* login =
      new LoginWindow(this, loginProfile_, std::move(handOver), options_.hooks.showNotice);
  login->setAttribute(Qt::WA_DeleteOnClose);
  login->setWindowModality(Qt::ApplicationModal);
  login->show();
  return login;
}

void MainWindow::ShowStatus(std::string_view piece) {
  statusBox_->moveCursor(QTextCursor::End);
  statusBox_->insertPlainText(statusFilter_.Take(piece));
  statusBox_->ensureCursorVisible();
}

void MainWindow::ShowNotice(const QString& caption, const QString& text) {
  options_.hooks.showNotice(this, caption, text);
}

}  // namespace zandrel::gui
