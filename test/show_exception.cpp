#include "test/show_exception.h"

#include <QCoreApplication>
#include <QMessageBox>

void ShowException(QWidget* owner, const QString& message) {
  QString text = message;
  // The platform's display closes every sentence: a text not ending in punctuation (a character
  // above '.') gets a period.
  if (!text.isEmpty() && text.back() > QChar('.')) text += QChar('.');
  QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                  owner);
  box.exec();
}
