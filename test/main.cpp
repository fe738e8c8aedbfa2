#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <optional>

#include "test/scripted_call.h"
#include "test/test.h"
#include "zqv/zqv.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  TForm1 Form1;
  // Test-only: "--script FILE.png" clicks through a whole call and saves the dialog as FILE.png
  // (scripts/screenshot).
  std::optional<TScriptedCall> script;
  const QStringList arguments = QApplication::arguments();
  // "--dialect hash|v253|auto": the voice command set the component asks for at open.
  if (const qsizetype at = arguments.indexOf("--dialect"); at >= 0) {
    const QString set = at + 1 < arguments.size() ? arguments[at + 1] : QString();
    if (set == "v253") {
      Form1.ZQV1().SetDialect(zqv::TDialect::V253);
    } else if (set == "auto") {
      Form1.ZQV1().SetDialect(zqv::TDialect::Auto);
    } else if (set == "hash") {
      Form1.ZQV1().SetDialect(zqv::TDialect::Hash);
    } else {
      std::fprintf(stderr, "zqv-test-dialog: --dialect takes hash, v253 or auto, not '%s'\n",
                   set.toLocal8Bit().constData());
      return 2;
    }
  }
  if (const qsizetype at = arguments.indexOf("--script"); at >= 0 && at + 1 < arguments.size()) {
    script.emplace(Form1, arguments[at + 1]);
  }
  Form1.show();
  if (script) script->Start();
  return QApplication::exec();
}
