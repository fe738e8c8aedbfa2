// The test dialog driven through its buttons against the simulated modem on a real
// pseudo-terminal, registered as COM2 in a private ports directory.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "modemsim/session/sim_modem.h"
#include "test/completion_watch.h"
#include "test/str_to_int.h"
#include "test/test.h"
#include "tests/support/ports_dir.h"
#include "ui_test.h"

namespace {

using namespace std::chrono_literals;
using zqv::sim::Recording;
using zqv::sim::Scenario;
using zqv::sim::SimModem;

// A step that takes longer than this has hung.
constexpr int kLimitMs = 10000;
constexpr int kVoiceFrames = 25;
constexpr std::size_t kGsmFrameSize = 33;

// The buttons whose states UpdateButtons sets, by name, in a fixed order.
QStringList EnabledButtons(const TForm1& form) {
  const Ui::TForm1& ui = form.Controls();
  QStringList names;
  for (const QPushButton* button :
       {ui.OpenButton, ui.CloseButton, ui.HangUpButton, ui.PlayButton, ui.DialButton,
        ui.FaxDialButton, ui.DTMFButton, ui.StopButton}) {
    if (button->isEnabled()) names << button->objectName();
  }
  return names;
}

const QStringList kClosed{"OpenButton"};
const QStringList kReady{"CloseButton", "HangUpButton",  "PlayButton",
                         "DialButton",  "FaxDialButton", "DTMFButton"};
const QStringList kBusy{"CloseButton", "StopButton"};

// Raw GSM 06.10 frames (each begins with the 0xD magic nibble); the component takes a voice
// file by its content, whatever its name.
QByteArray GsmFrames(int count) {
  QByteArray data;
  for (int i = 0; i < count; ++i) {
    data += char(0xD0 | (i & 0x0F));
    for (std::size_t j = 1; j < kGsmFrameSize; ++j) data += char((i * 31 + int(j) * 7) & 0xFF);
  }
  return data;
}

// Page bytes with DLE (16) among them, so that stuffing on the way is seen.
QByteArray PageBytes() {
  QByteArray data;
  for (int i = 0; i < 600; ++i) data += char((i * 7) & 0xFF);
  return data;
}

void WriteFile(const QString& name, const QByteArray& data) {
  QFile file(name);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(data), data.size());
}

// COM2 registered, but pointing at no device: a machine without the modem.
class DanglingPort {
 public:
  explicit DanglingPort(std::filesystem::path link) : link_(std::move(link)) {
    std::error_code ec;
    std::filesystem::remove(link_, ec);
    std::filesystem::create_symlink("/nonexistent/zqv-no-modem", link_);
  }
  ~DanglingPort() {
    std::error_code ec;
    std::filesystem::remove(link_, ec);
  }
  DanglingPort(const DanglingPort&) = delete;
  DanglingPort& operator=(const DanglingPort&) = delete;

 private:
  std::filesystem::path link_;
};

// What a modal message box showed when it was closed.
struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool ownedByForm = false;
  QStringList buttonsWhileOpen;
  int completionsWhileOpen = 0;
};

// Closes every modal message box with OK once `closeWhen` holds (or the limit has passed),
// noting what it showed and what reached the form while it was up.
class BoxCloser {
 public:
  BoxCloser(const TForm1& form, const TCompletionWatch& watch) : form_(form), watch_(watch) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start(5);
  }

  // Keeps the next boxes up until `closeWhen` holds.
  void CloseWhen(std::function<bool()> closeWhen) { closeWhen_ = std::move(closeWhen); }

  std::vector<SeenBox> seen;

 private:
  void Tick() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    if (box != open_) {
      open_ = box;
      since_.start();
    }
    if (!closeWhen_() && since_.elapsed() < kLimitMs) return;
    seen.push_back(SeenBox{box->windowTitle(), box->text(), box->icon(),
                           box->parentWidget() == &form_, EnabledButtons(form_), watch_.Count()});
    open_ = nullptr;
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  }

  const TForm1& form_;
  const TCompletionWatch& watch_;
  std::function<bool()> closeWhen_ = [] { return true; };
  QTimer timer_;
  const QMessageBox* open_ = nullptr;
  QElapsedTimer since_;
};

}  // namespace

class TDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void layoutFitsItsTexts();
  void wholeCall();
  void dtmfLine_data();
  void dtmfLine();
  void emptyNumber();
  void failedFax_data();
  void failedFax();
  void stopEndsPlay();
  void openTwice();
  void emptyPortTextBecomesTwo();
  void failedOpen_data();
  void failedOpen();
  void portTextNotANumber_data();
  void portTextNotANumber();
  void portTextConversion_data();
  void portTextConversion();

 private:
  static Scenario QuickModem();
  void StartModem(Scenario scenario = QuickModem());
  void MakeForm();
  void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  // A click whose request the modem cannot answer before the click's own button update: it
  // reads nothing meanwhile, however long a loaded host keeps the form's thread from running.
  void ClickHeld(QPushButton* button) {
    sim_->StallReading(true);
    Click(button);
    sim_->StallReading(false);
  }
  // Waits until the form has handled `count` completions in all.
  bool AwaitCompletions(int count) {
    return QTest::qWaitFor([&] { return watch_->Count() >= count; }, kLimitMs);
  }
  const Ui::TForm1& Form() const { return form_->Controls(); }
  QString Memo() const { return Form().Memo1->toPlainText(); }
  Recording Snapshot() const { return sim_->Snapshot(); }
  SeenBox TakeBox() {
    const SeenBox box = boxes_->seen.front();
    boxes_->seen.clear();
    return box;
  }

  std::unique_ptr<QTemporaryDir> workDir_;
  std::optional<SimModem> sim_;
  std::optional<TForm1> form_;
  std::optional<TCompletionWatch> watch_;
  std::optional<BoxCloser> boxes_;
  std::vector<QStringList> buttonsAtCompletion_;
};

void TDialogTest::initTestCase() {
  // Before any component opens a port: COM2 is looked up only in this private directory.
  QVERIFY(!zqv::testing_support::PrivatePortsDir().empty());
}

void TDialogTest::init() {
  // The dialog's default file names are relative: they are opened in the current directory.
  workDir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(workDir_->isValid());
  QVERIFY(QDir::setCurrent(workDir_->path()));
  WriteFile("greeting.wav", GsmFrames(kVoiceFrames));
  WriteFile("test.fax", PageBytes());
}

void TDialogTest::cleanup() {
  // A box that a test did not expect (and take) is a failure of that test.
  const QString strayBox = boxes_ && !boxes_->seen.empty() ? boxes_->seen.front().text : "";
  boxes_.reset();
  watch_.reset();
  form_.reset();
  sim_.reset();
  buttonsAtCompletion_.clear();
  QDir::setCurrent(QDir::tempPath());
  workDir_.reset();
  if (!strayBox.isEmpty()) QFAIL(qPrintable("unexpected message box: " + strayBox));
}

Scenario TDialogTest::QuickModem() {
  Scenario scenario;
  scenario.framePeriod = 1ms;
  return scenario;
}

void TDialogTest::StartModem(Scenario scenario) {
  sim_.emplace(std::move(scenario),
               zqv::sim::PortOptions{zqv::testing_support::PrivatePortsDir(), 2});
  MakeForm();
}

void TDialogTest::MakeForm() {
  form_.emplace();
  watch_.emplace(*form_);
  boxes_.emplace(*form_, *watch_);
  QObject::connect(&*watch_, &TCompletionWatch::Completed,
                   [this] { buttonsAtCompletion_.push_back(EnabledButtons(*form_)); });
  form_->show();
}

void TDialogTest::layoutFitsItsTexts() {
  MakeForm();
  QCOMPARE(form_->windowTitle(), QString("TZQV component test program"));
  QCOMPARE(form_->size(), QSize(382, 342));
  QCOMPARE(form_->minimumSize(), form_->maximumSize());
  QCOMPARE(form_->font().pixelSize(), 11);
  QCOMPARE(EnabledButtons(*form_), kClosed);

  // Every caption fits whatever face stands in for the form's font.
  const QFontMetrics metrics(form_->font());
  const std::pair<const QLabel*, const QLineEdit*> rows[] = {{Form().Label1, Form().Edit1},
                                                             {Form().Label2, Form().Edit2},
                                                             {Form().Label3, Form().Edit3},
                                                             {Form().Label4, Form().Edit4},
                                                             {Form().Label5, Form().Edit5}};
  for (const auto& [label, edit] : rows) {
    QVERIFY2(label->width() >= metrics.horizontalAdvance(label->text()), qPrintable(label->text()));
    QVERIFY2(label->geometry().right() < edit->x(), qPrintable(label->text()));
  }
  for (const QPushButton* button : form_->findChildren<QPushButton*>()) {
    QVERIFY2(metrics.horizontalAdvance(button->text()) + 8 <= button->width(),
             qPrintable(button->text()));
  }
  QVERIFY(metrics.horizontalAdvance(Form().Edit4->text()) + 6 <= Form().Edit4->width());

  // The tab order of the stored layout; disabled buttons keep their places in it.
  const QStringList expected{"OpenButton", "Memo1", "HangUpButton",  "CloseButton", "Edit1",
                             "Edit2",      "Edit3", "PlayButton",    "DialButton",  "DTMFButton",
                             "StopButton", "Edit4", "FaxDialButton", "Edit5"};
  QStringList chain;
  QWidget* widget = Form().OpenButton;
  do {
    if (expected.contains(widget->objectName())) chain << widget->objectName();
    widget = widget->nextInFocusChain();
  } while (widget != Form().OpenButton);
  QCOMPARE(chain, expected);
  QVERIFY(Form().Memo1->focusPolicy() & Qt::TabFocus);
  form_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&*form_));
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form().OpenButton));
}

void TDialogTest::wholeCall() {
  StartModem();
  QCOMPARE(EnabledButtons(*form_), kClosed);

  Form().Memo1->setPlainText("left over");
  Click(Form().OpenButton);
  QCOMPARE(Memo(), QString());
  QCOMPARE(EnabledButtons(*form_), kClosed);  // until the open completes
  QVERIFY(AwaitCompletions(1));
  QCOMPARE(EnabledButtons(*form_), kReady);
  QVERIFY(sim_->WaitForCommand("ATM0&H1&R2&I0#CLS=8#VLS=0\r", 0ms).has_value());
  QVERIFY(Memo().contains("OK\n"));

  Form().Edit2->setText("5551234");
  ClickHeld(Form().DialButton);
  QCOMPARE(EnabledButtons(*form_), kBusy);
  QVERIFY(AwaitCompletions(2));
  QCOMPARE(EnabledButtons(*form_), kReady);
  QVERIFY(sim_->WaitForCommand("ATD5551234\r", 0ms).has_value());
  QVERIFY(Memo().endsWith("\nVCON\n"));

  ClickHeld(Form().DTMFButton);
  QCOMPARE(EnabledButtons(*form_), kBusy);
  sim_->SendCodes("12#");
  QVERIFY(AwaitCompletions(3));
  QCOMPARE(EnabledButtons(*form_), kReady);
  QVERIFY(Memo().endsWith("\nDTMF: 12\n"));

  ClickHeld(Form().PlayButton);
  QCOMPARE(EnabledButtons(*form_), kBusy);
  QVERIFY(AwaitCompletions(4));
  QCOMPARE(EnabledButtons(*form_), kReady);
  QCOMPARE(form_->ZQV1().LastError(), 0);
  {
    const Recording record = Snapshot();
    QCOMPARE(record.transmits.size(), std::size_t{1});
    QVERIFY(record.transmits[0].ended);
    QCOMPARE(record.transmits[0].goodFrames, kVoiceFrames);
    QCOMPARE(record.transmits[0].badFrames, 0);
  }

  // Two requests: the fax dial's completion asks for the page send and keeps the buttons busy.
  // The modem reads nothing from the dial's answer on until that completion has been seen, so
  // that a slow host thread cannot find the page already sent when it updates the buttons.
  sim_->At(zqv::sim::Anchor::DialAnswer, 0ms, zqv::sim::Action::Stall());
  ClickHeld(Form().FaxDialButton);
  QCOMPARE(EnabledButtons(*form_), kBusy);
  QVERIFY(AwaitCompletions(5));
  sim_->StallReading(false);
  QVERIFY(AwaitCompletions(6));
  QCOMPARE(buttonsAtCompletion_.at(4), kBusy);
  QCOMPARE(buttonsAtCompletion_.at(5), kReady);
  QVERIFY(Memo().endsWith("\nPage sended\n"));
  {
    const Recording record = Snapshot();
    QCOMPARE(record.pages.size(), std::size_t{1});
    QCOMPARE(QByteArray::fromStdString(record.pages[0].data), PageBytes());
  }

  ClickHeld(Form().HangUpButton);
  QCOMPARE(EnabledButtons(*form_), kBusy);
  QVERIFY(AwaitCompletions(7));
  QCOMPARE(EnabledButtons(*form_), kReady);
  QVERIFY(sim_->WaitForCommand("ATH\r", 0ms).has_value());

  Click(Form().CloseButton);
  QCOMPARE(EnabledButtons(*form_), kReady);  // until the close completes
  QVERIFY(AwaitCompletions(8));
  QCOMPARE(EnabledButtons(*form_), kClosed);
  QVERIFY(!form_->ZQV1().IsPortOpen());

  // The memo shows the modem's line breaks as lines, and every line the form added.
  QVERIFY(!Memo().contains('\r'));
  QCOMPARE(Memo().count("DTMF: "), 1);
  QCOMPARE(Memo().count("Page sended"), 1);
}

void TDialogTest::dtmfLine_data() {
  QTest::addColumn<QString>("codes");
  QTest::addColumn<QString>("memoEnd");
  QTest::newRow("end of input taken off") << "12#"
                                          << "\nDTMF: 12\n";
  QTest::newRow("three digits end the wait") << "123"
                                             << "\nDTMF: 123\n";
  QTest::newRow("tones and stars") << "*9#"
                                   << "\nDTMF: *9\n";
  QTest::newRow("no digits, no line") << "#"
                                      << "\nOK\n";
}

void TDialogTest::dtmfLine() {
  QFETCH(QString, codes);
  QFETCH(QString, memoEnd);
  StartModem();
  Click(Form().OpenButton);
  QVERIFY(AwaitCompletions(1));
  Click(Form().DTMFButton);
  sim_->SendCodes(codes.toStdString());
  QVERIFY(AwaitCompletions(2));
  QCOMPARE(EnabledButtons(*form_), kReady);
  QVERIFY2(Memo().endsWith(memoEnd), qPrintable(Memo()));
}

void TDialogTest::emptyNumber() {
  StartModem();
  Click(Form().OpenButton);
  QVERIFY(AwaitCompletions(1));

  // Dial with no number does nothing at all.
  QVERIFY(Form().Edit2->text().isEmpty());
  Click(Form().DialButton);
  QCOMPARE(EnabledButtons(*form_), kReady);
  QCOMPARE(form_->ZQV1().TakeOperation(), 0);
  QVERIFY(form_->ZQV1().IsReady());

  // Send fax still asks for a fax dial, with an empty number.
  ClickHeld(Form().FaxDialButton);
  QCOMPARE(EnabledButtons(*form_), kBusy);
  QVERIFY(AwaitCompletions(3));
  QCOMPARE(EnabledButtons(*form_), kReady);
  QVERIFY(sim_->WaitForCommand("ATX0D\r", 0ms).has_value());
  QVERIFY(Memo().endsWith("\nPage sended\n"));
}

void TDialogTest::failedFax_data() {
  QTest::addColumn<bool>("classSupported");
  QTest::addColumn<int>("completions");
  QTest::addColumn<int>("pages");
  // A failed fax dial asks for no page; a failed page send adds no "Page sended".
  QTest::newRow("fax dial fails") << false << 2 << 0;
  QTest::newRow("page send fails") << true << 3 << 1;
}

void TDialogTest::failedFax() {
  QFETCH(bool, classSupported);
  QFETCH(int, completions);
  QFETCH(int, pages);
  Scenario scenario = QuickModem();
  scenario.faxClass20 = scenario.faxClass2 = classSupported;
  scenario.pageAnswer = zqv::sim::FaxHangup(50);
  StartModem(scenario);
  Click(Form().OpenButton);
  QVERIFY(AwaitCompletions(1));
  Form().Edit2->setText("5551234");
  Click(Form().FaxDialButton);
  QVERIFY(AwaitCompletions(completions));
  QCOMPARE(EnabledButtons(*form_), kReady);
  QCOMPARE(form_->ZQV1().LastError(), -1);
  QCOMPARE(int(Snapshot().pages.size()), pages);
  QVERIFY(!Memo().contains("Page sended"));
}

void TDialogTest::stopEndsPlay() {
  constexpr int kLongPlay = 2000;  // 2 s at the line pace below
  WriteFile("long.gsm", GsmFrames(kLongPlay));
  StartModem();
  Click(Form().OpenButton);
  QVERIFY(AwaitCompletions(1));
  Form().Edit3->setText("long.gsm");
  Click(Form().PlayButton);
  QVERIFY(sim_->WaitUntil(
      [](const Recording& r) { return !r.transmits.empty() && r.transmits[0].goodFrames > 0; },
      std::chrono::milliseconds(kLimitMs)));
  Click(Form().StopButton);
  QCOMPARE(EnabledButtons(*form_), kBusy);  // until the play completes
  QVERIFY(AwaitCompletions(2));
  QCOMPARE(EnabledButtons(*form_), kReady);
  const Recording record = Snapshot();
  QVERIFY(record.transmits.at(0).ended);
  QVERIFY(record.transmits.at(0).goodFrames < kLongPlay);
}

void TDialogTest::openTwice() {
  StartModem();
  Click(Form().OpenButton);
  Click(Form().OpenButton);  // before the first open completed: it waits its turn
  QVERIFY(AwaitCompletions(2));
  QVERIFY(sim_->WaitForCommand("ATM0&H1&R2&I0#CLS=8#VLS=0\r", 0ms, 2).has_value());
  // Each completion reads its own open's result, also while the second open runs: no error
  // box, and the port stays open.
  QVERIFY(boxes_->seen.empty());
  QVERIFY(form_->ZQV1().IsPortOpen());
  QVERIFY(form_->ZQV1().IsReady());
  QCOMPARE(EnabledButtons(*form_), kReady);
}

void TDialogTest::emptyPortTextBecomesTwo() {
  StartModem();
  form_->ZQV1().SetCommPort(7);
  Form().Edit1->clear();
  Click(Form().OpenButton);
  QCOMPARE(Form().Edit1->text(), QString("2"));
  QCOMPARE(form_->ZQV1().CommPort(), 2);
  QVERIFY(AwaitCompletions(1));
  QCOMPARE(EnabledButtons(*form_), kReady);
  QVERIFY(sim_->WaitForCommand("ATM0&H1&R2&I0#CLS=8#VLS=0\r", 0ms).has_value());
}

void TDialogTest::failedOpen_data() {
  QTest::addColumn<bool>("portOpens");
  QTest::newRow("no device behind COM2") << false;
  QTest::newRow("modem that never answers") << true;
}

void TDialogTest::failedOpen() {
  QFETCH(bool, portOpens);
  std::optional<DanglingPort> noDevice;
  if (portOpens) {
    Scenario silent = QuickModem();
    silent.silent = true;
    StartModem(silent);
  } else {
    noDevice.emplace(zqv::testing_support::PrivatePortsDir() / "COM2");
    MakeForm();
  }
  // The box stays up until the close that the failed open asked for has reached the form.
  boxes_->CloseWhen([this] { return watch_->Count() >= 1; });
  Click(Form().OpenButton);
  QVERIFY(AwaitCompletions(2));
  QCOMPARE(boxes_->seen.size(), std::size_t{1});
  const SeenBox box = TakeBox();
  QCOMPARE(box.title, QString("Error"));
  QCOMPARE(box.text, QString("Can`t initialize modem"));
  QCOMPARE(box.icon, QMessageBox::Critical);
  QVERIFY(box.ownedByForm);
  QCOMPARE(box.completionsWhileOpen, 1);
  QCOMPARE(box.buttonsWhileOpen, kClosed);
  QCOMPARE(EnabledButtons(*form_), kClosed);
  QVERIFY(!form_->ZQV1().IsPortOpen());
  if (portOpens) QVERIFY(sim_->WaitForCommand("ATM0&H1&R2&I0#CLS=8#VLS=0\r", 0ms).has_value());
}

void TDialogTest::portTextNotANumber_data() {
  QTest::addColumn<QString>("port");
  QTest::newRow("letter") << "x";
  QTest::newRow("trailing blank") << "2 ";
  QTest::newRow("hex mark alone") << "$";
}

void TDialogTest::portTextNotANumber() {
  QFETCH(QString, port);
  MakeForm();
  Form().Memo1->setPlainText("left over");
  Form().Edit1->setText(port);
  Form().Edit4->setText("ATZ");
  Click(Form().OpenButton);  // the box is up and closed inside the click
  QCOMPARE(boxes_->seen.size(), std::size_t{1});
  const SeenBox box = TakeBox();
  QCOMPARE(box.title, QApplication::applicationName());
  QCOMPARE(box.text, "'" + port + "' is not a valid integer value.");
  QCOMPARE(box.icon, QMessageBox::Critical);
  // The memo was emptied and the init string taken before the conversion failed; no request.
  QCOMPARE(Memo(), QString());
  QCOMPARE(form_->ZQV1().InitString(), std::string("ATZ"));
  QCOMPARE(form_->ZQV1().CommPort(), 2);
  QCOMPARE(form_->ZQV1().TakeOperation(), 0);
  QVERIFY(form_->ZQV1().IsReady());
  QCOMPARE(EnabledButtons(*form_), kClosed);
}

void TDialogTest::portTextConversion_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("valid");
  QTest::addColumn<int>("value");
  QTest::newRow("digits") << "2" << true << 2;
  QTest::newRow("leading blanks") << "   17" << true << 17;
  QTest::newRow("plus") << "+5" << true << 5;
  QTest::newRow("minus") << "-3" << true << -3;
  QTest::newRow("hex") << "$1f" << true << 31;
  QTest::newRow("negative hex") << "-$10" << true << -16;
  QTest::newRow("hex wraps at 32 bits") << "$FFFFFFFF" << true << -1;
  QTest::newRow("largest") << "2147483647" << true << 2147483647;
  QTest::newRow("smallest") << "-2147483648" << true << int(-2147483647 - 1);
  QTest::newRow("empty") << "" << false << 0;
  QTest::newRow("blanks only") << "  " << false << 0;
  QTest::newRow("sign only") << "-" << false << 0;
  QTest::newRow("trailing blank") << "12 " << false << 0;
  QTest::newRow("tab is no blank") << "\t1" << false << 0;
  QTest::newRow("blank after sign") << "- 1" << false << 0;
  QTest::newRow("two signs") << "+-1" << false << 0;
  QTest::newRow("C hex") << "0x10" << false << 0;
  QTest::newRow("bad hex digit") << "$1G" << false << 0;
  QTest::newRow("too large") << "2147483648" << false << 0;
  QTest::newRow("hex too long") << "$100000000" << false << 0;
}

void TDialogTest::portTextConversion() {
  QFETCH(QString, text);
  QFETCH(bool, valid);
  QFETCH(int, value);
  const std::optional<std::int32_t> got = TryStrToInt(text.toStdString());
  QCOMPARE(got.has_value(), valid);
  if (valid) QCOMPARE(*got, value);
  if (!valid) {
    QVERIFY_THROWS_EXCEPTION(EConvertError, StrToInt(text.toStdString()));
  }
}

QTEST_MAIN(TDialogTest)
#include "dialog_test.moc"
