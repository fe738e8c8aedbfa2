#include <QApplication>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "test/command_line.h"
#include "test/scripted_call.h"
#include "test/test.h"

int main(int argc, char** argv) {
  // Read before QApplication, which needs a display: --help and --version work without one.
  const TCommandLine line = ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (line.exitStatus) {
    std::fputs(line.out.c_str(), stdout);
    std::fputs(line.err.c_str(), stderr);
    return *line.exitStatus;
  }
  QApplication application(argc, argv);
  TForm1 Form1;
  if (line.options.dialect) Form1.ChooseDialect(*line.options.dialect);
  // Test-only: "--script FILE.png" clicks through a whole call and saves the dialog as FILE.png
  // (scripts/screenshot).
  std::optional<TScriptedCall> script;
  if (line.options.script) script.emplace(Form1, QString::fromStdString(*line.options.script));
  Form1.show();
  if (script) script->Start();
  return QApplication::exec();
}
