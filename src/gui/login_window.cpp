/*
 * Lays out the login window: an address row and an embedded browser on the given profile. When it
 * is closed with its check box ticked, it captures the page source. Closing takes two steps.
 * closeEvent refuses the first close and asks the page for its outerHTML. The answer arrives later
 * in FinishCapture, which passes the address and source through HandOver and then closes again.
 * That second close is accepted because handedOver_ is set. Opening the window withdraws any
 * source captured earlier.
 */
#include "gui/login_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <algorithm>

#include "gui/guarded_slot.h"
#include "gui/window_frame.h"
#include "gui/window_texts.h"

namespace zandrel::gui {

namespace {

// This is the outer size; it goes through ClientSizeFor before resize, and resizeEvent turns the
// client size back with OuterSizeOf.
constexpr QSize kLoginWindowOuterSize{935, 553};
// The browser fills the window below the address row, less these margins of the outer size.
constexpr int kBrowserTop = 27;
constexpr int kBrowserWidthMargin = 30;
constexpr int kBrowserHeightMargin = 74;

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

QPushButton* MakeButton(const char* text, const char* name, QRect place, QWidget* parent) {
  auto* button = new QPushButton(Text(text), parent);
  button->setObjectName(QString::fromUtf8(name));
  button->setGeometry(place);
  button->setAutoDefault(false);
  return button;
}

}  // namespace

LoginWindow::LoginWindow(QWidget* owner, QWebEngineProfile* profile, HandOver handOver,
                         ShowNotice showNotice)
    : QWidget(owner, Qt::Window),
      handOver_(std::move(handOver)),
      showNotice_(std::move(showNotice)) {
  setWindowTitle(Text(kLoginCaption));
  CreateControls(profile);
  resize(ClientSizeFor(kLoginWindowOuterSize));
  // A source captured earlier and not used by a run yet is given up.
  handOver_.page->Withdraw();
}

void LoginWindow::CreateControls(QWebEngineProfile* profile) {
  addressLabel_ = new QLabel(Text(kLoginAddressLabel), this);
  addressLabel_->setObjectName(QStringLiteral("标签1"));
  addressLabel_->setGeometry(0, 2, 30, 24);

  addressBox_ = new QLineEdit(Text(kInitialAddress), this);
  addressBox_->setObjectName(QStringLiteral("编辑框1"));
  addressBox_->setGeometry(35, 4, 355, 20);
  connect(addressBox_, &QLineEdit::returnPressed, this, Guarded([this] { Navigate(); }));

  goButton_ = MakeButton(kGoButton, "按钮_浏览", QRect(391, 4, 39, 20), this);
  reloadButton_ = MakeButton(kReloadButton, "按钮_刷新", QRect(434, 4, 39, 20), this);
  backButton_ = MakeButton(kBackButton, "按钮_后退", QRect(477, 4, 39, 20), this);
  forwardButton_ = MakeButton(kForwardButton, "按钮_前进", QRect(520, 4, 39, 20), this);

  takeSourceCheck_ = new QCheckBox(Text(kTakeSourceCheck), this);
  takeSourceCheck_->setObjectName(QStringLiteral("选择框1"));
  takeSourceCheck_->setGeometry(563, 3, 349, 24);

  browser_ = new QWebEngineView(this);
  browser_->setObjectName(QStringLiteral("互联网浏览器1"));
  // The page is made on the given profile, so cookies set while signing in go into that profile's
  // store. The view is the page's parent.
  browser_->setPage(new QWebEnginePage(profile, browser_));
  browser_->setGeometry(0, kBrowserTop, 557, 290);

  connect(goButton_, &QPushButton::clicked, this, Guarded([this] { Navigate(); }));
  connect(reloadButton_, &QPushButton::clicked, browser_, &QWebEngineView::reload);
  connect(backButton_, &QPushButton::clicked, browser_, &QWebEngineView::back);
  connect(forwardButton_, &QPushButton::clicked, browser_, &QWebEngineView::forward);
  // Any finished load sets the flag, whether it succeeded or not, and nothing ever clears it.
  connect(browser_, &QWebEngineView::loadFinished, this, [this] { pageLoaded_ = true; });
}

void LoginWindow::Navigate() {
  // The box keeps what the user typed; the browser never writes its own address back into it.
  browser_->setUrl(QUrl::fromUserInput(addressBox_->text()));
}

void LoginWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QSize outer = OuterSizeOf(event->size());
  // With the 935×553 outer size, the browser becomes 905×479 at y 27; std::max keeps a tiny window
  // from giving negative sizes.
  browser_->setGeometry(0, kBrowserTop, std::max(0, outer.width() - kBrowserWidthMargin),
                        std::max(0, outer.height() - kBrowserHeightMargin));
}

void LoginWindow::closeEvent(QCloseEvent* event) {
  // If the source was already handed over, or the box is unticked, the close goes through at once.
  if (handedOver_ || !takeSourceCheck_->isChecked()) {
    event->accept();
    return;
  }
  event->ignore();
  // Until a load has finished there is no page to take; the window stays open after the notice.
  if (!pageLoaded_) {
    showNotice_(this, Text(kInfoCaption), Text(kPageNotLoadedMessage));
    return;
  }
  if (capturing_) return;  // asked already; the window closes when the source arrives
  // The source arrives later, on this thread; the window stays open until then.
  capturing_ = true;
  // The QPointer lets the late answer find out that the window was deleted meanwhile, instead of
  // calling into a destroyed object.
  QPointer<LoginWindow> self(this);
  browser_->page()->runJavaScript(QStringLiteral("document.documentElement.outerHTML"),
                                  Guarded([self](const QVariant& result) {
                                    if (self) self->FinishCapture(result.toString());
                                  }));
}

void LoginWindow::FinishCapture(const QString& source) {
  capturing_ = false;
  // Returning here leaves handedOver_ false, so a later close with the box ticked asks for the
  // source again.
  if (!isVisible() || !takeSourceCheck_->isChecked()) return;  // closed or cleared meanwhile
  handOver_.setPageAddress(addressBox_->text());
  handOver_.page->Offer(source.toUtf8().toStdString(), CapturedPage::Form::Utf8Text);
  handedOver_ = true;
  emit SourceCaptured();
  // This close comes back into closeEvent, which now accepts it because handedOver_ is true.
  close();
}

}  // namespace zandrel::gui
