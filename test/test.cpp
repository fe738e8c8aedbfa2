#include "test/test.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <exception>

#include "test/dialog_font.h"
#include "test/faxable_files.h"
#include "test/memo_text.h"
#include "test/playable_files.h"
#include "test/show_exception.h"
#include "test/str_to_int.h"
#include "test/voice_set.h"
#include "ui_test.h"

namespace {

// Texts from the edits go out as the platform's byte strings.
std::string Bytes(const QLineEdit* edit) {
  return edit->text().toLocal8Bit().toStdString();
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::TForm1>()) {
  ui_->setupUi(this);
  FillVoiceSets(*ui_->VoiceSetBox);
  ChooseVoiceSet(*ui_->VoiceSetBox, zqv::TDialect::Hash);
  setFont(DialogFont());
  // Labels size themselves to their captions, whatever face the font falls back to.
  for (QLabel* label : {ui_->Label1, ui_->Label2, ui_->Label3, ui_->Label4, ui_->Label5}) {
    label->adjustSize();
  }
  // A fixed dialog frame: title and close button, no resizing.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(size());
  // Centred on the screen in place of the stored position.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  LoadZQV1();
  ConnectButtons();
}

TForm1::~TForm1() = default;

void TForm1::LoadZQV1() {
  // ZQV1 is made after the form's controls and given the form's stored values, in this order.
  ZQV1_ = std::make_unique<zqv::TZQV>(nullptr);
  ZQV1_->SetSettings("38400,n,8,1");
  ZQV1_->SetCommPort(2);
  ZQV1_->SetOnComplete([this](zqv::TObject*) { Guarded([this] { ZQV1Complete(); }); });
  ZQV1_->SetOnResponse([this](zqv::TObject*) { Guarded([this] { ZQV1Response(); }); });
  ZQV1_->SetEndOfInput("#");
  ZQV1_->SetInitString("ATM0&H1&R2&I0#CLS=8#VLS=0");
}

void TForm1::ConnectButtons() {
  const auto bind = [this](QPushButton* button, void (TForm1::*handler)()) {
    connect(button, &QPushButton::clicked, this,
            [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
  };
  bind(ui_->OpenButton, &TForm1::OpenButtonClick);
  bind(ui_->HangUpButton, &TForm1::HangUpButtonClick);
  bind(ui_->CloseButton, &TForm1::CloseButtonClick);
  bind(ui_->PlayButton, &TForm1::PlayButtonClick);
  bind(ui_->DialButton, &TForm1::DialButtonClick);
  bind(ui_->DTMFButton, &TForm1::DTMFButtonClick);
  bind(ui_->StopButton, &TForm1::StopButtonClick);
  bind(ui_->FaxDialButton, &TForm1::FaxDialButtonClick);
}

void TForm1::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    ShowException(this, QString::fromLocal8Bit(error.what()));
  }
}

void TForm1::OpenButtonClick() {
  ui_->Memo1->clear();
  heardSinceOpen_ = false;
  if (ui_->Edit1->text().isEmpty()) ui_->Edit1->setText("2");
  ZQV1_->SetInitString(Bytes(ui_->Edit4));
  ZQV1_->SetCommPort(StrToInt(Bytes(ui_->Edit1)));
  ZQV1_->SetDialect(ChosenVoiceSet(*ui_->VoiceSetBox));
  ZQV1_->OpenPort(true);
}

void TForm1::ZQV1Response() {
  heardSinceOpen_ = true;
  QTextCursor end(ui_->Memo1->document());
  end.movePosition(QTextCursor::End);
  end.insertText(MemoText(ZQV1_->GetResponse()));
  CaretToEnd();
}

void TForm1::HangUpButtonClick() {
  ZQV1_->HangUp();
  UpdateButtons();
}

void TForm1::ZQV1Complete() {
  const std::int32_t operation = ZQV1_->TakeOperation();
  switch (operation) {
    case zqv::opOpen:
      if (ZQV1_->LastError() != 0) {
        // Read before the close below, whose completion replaces it.
        const QString reason = OpenFailure();
        ZQV1_->OpenPort(false);
        AddMemoLine(reason.isEmpty() ? QString("Can`t initialize modem")
                                     : "Can`t initialize modem: " + reason);
        // Modal: the close's completion still reaches this form while the box is up.
        QMessageBox box(QMessageBox::Critical, "Error", "Can`t initialize modem", QMessageBox::Ok,
                        this);
        box.setInformativeText(reason);
        box.exec();
      } else {
        const std::string codec = ZQV1_->VoiceCodec();
        AddMemoLine("Voice set: " + VoiceSetName(ZQV1_->ActiveDialect()) +
                    (codec.empty() ? QString() : ", " + QString::fromLocal8Bit(codec)));
      }
      break;
    case zqv::opDTMF:
      if (const std::string digits = ZQV1_->GetDTMF(); !digits.empty()) {
        AddMemoLine("DTMF: " + QString::fromLatin1(digits.data(), qsizetype(digits.size())));
      }
      break;
    case zqv::opFaxDial:
      if (ZQV1_->LastError() == 0) {
        ZQV1_->SendFaxFiles(faxFiles_ ? faxFiles_->List() : Bytes(ui_->Edit5), 300000);
      }
      faxFiles_.reset();
      break;
    case zqv::opFaxSend:
      if (ZQV1_->LastError() == 0) AddMemoLine("Page sended");
      break;
    default:
      break;
  }
  // A failed open has said why above; a close has nothing to say.
  if (operation != zqv::opOpen && operation != zqv::opClose) ReportFailure();
  UpdateButtons();
}

QString TForm1::OpenFailure() const {
  if (const std::string text = ZQV1_->ErrorText(); !text.empty()) {
    return QString::fromLocal8Bit(text);
  }
  // The port opened but the setup failed without a reason: where the modem said anything, the
  // log shows it.
  if (ZQV1_->IsPortOpen() && !heardSinceOpen_) return "the port opened, but nothing answered";
  return {};
}

void TForm1::ReportFailure() {
  if (ZQV1_->LastError() == 0) return;
  if (const std::string reason = ZQV1_->ErrorText(); !reason.empty()) {
    AddMemoLine("Failed: " + QString::fromLocal8Bit(reason));
  }
}

void TForm1::ChooseDialect(zqv::TDialect dialect) {
  ChooseVoiceSet(*ui_->VoiceSetBox, dialect);
}

void TForm1::CloseButtonClick() {
  ZQV1_->OpenPort(false);
}

void TForm1::PlayButtonClick() {
  // The component loads the files before PlayFiles returns: the converted ones may go then.
  const TPlayableFiles files(Bytes(ui_->Edit3));
  for (const std::string& name : files.Converted()) {
    AddMemoLine(QString::fromLocal8Bit(name) + ": converted to GSM 6.10 voice");
  }
  ZQV1_->PlayFiles(files.List(), 30000);
  UpdateButtons();
}

void TForm1::DialButtonClick() {
  if (ui_->Edit2->text().isEmpty()) return;
  ZQV1_->Dial(Bytes(ui_->Edit2));
  UpdateButtons();
}

void TForm1::DTMFButtonClick() {
  ZQV1_->WaitDTMF(3, 10000);
  UpdateButtons();
}

void TForm1::StopButtonClick() {
  ZQV1_->Stop();
}

void TForm1::FaxDialButtonClick() {
  // Documents are converted before the dial, so that one that cannot be faxed dials nothing.
  faxFiles_ = std::make_unique<TFaxableFiles>(Bytes(ui_->Edit5));
  for (const std::string& name : faxFiles_->Converted()) {
    AddMemoLine(QString::fromLocal8Bit(name) + ": converted to fax pages");
  }
  ZQV1_->FaxDial(Bytes(ui_->Edit2));
  UpdateButtons();
}

void TForm1::UpdateButtons() {
  const bool open = ZQV1_->IsPortOpen();
  const bool idle = open && ZQV1_->IsReady();
  // Close waits for the running request (Stop ends it): closing under a call or a fax would
  // drop the port with the line still off hook.
  focus_.Apply(*ui_->Memo1, {{ui_->OpenButton, !open},
                             {ui_->CloseButton, idle},
                             {ui_->HangUpButton, idle},
                             {ui_->PlayButton, idle},
                             {ui_->DialButton, idle},
                             {ui_->FaxDialButton, idle},
                             {ui_->DTMFButton, idle},
                             {ui_->StopButton, open && !idle},
                             {ui_->VoiceSetBox, !open}});
}

void TForm1::AddMemoLine(const QString& line) {
  // A new line of its own, as a memo adds one: after a break if the text does not end in one.
  QString text = line + '\n';
  const QString current = ui_->Memo1->toPlainText();
  if (!current.isEmpty() && !current.endsWith('\n')) text.prepend('\n');
  QTextCursor end(ui_->Memo1->document());
  end.movePosition(QTextCursor::End);
  end.insertText(text);
  CaretToEnd();
}

void TForm1::CaretToEnd() {
  // Caret at the end with nothing selected; the memo scrolls to show it.
  ui_->Memo1->moveCursor(QTextCursor::End);
  ui_->Memo1->ensureCursorVisible();
}
