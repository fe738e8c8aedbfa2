#include <QApplication>
#include <QStringList>
#include <optional>

#include "test/scripted_call.h"
#include "test/test.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  TForm1 Form1;
  // Test-only: "--script FILE.png" clicks through a whole call and saves the dialog as FILE.png
  // (scripts/screenshot).
  std::optional<TScriptedCall> script;
  const QStringList arguments = QApplication::arguments();
  if (const qsizetype at = arguments.indexOf("--script"); at >= 0 && at + 1 < arguments.size()) {
    script.emplace(Form1, arguments[at + 1]);
  }
  Form1.show();
  if (script) script->Start();
  return QApplication::exec();
}
