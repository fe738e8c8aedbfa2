// Makes this process's private ports folder with a file in it, prints the folder's path and
// ends: the folder must be gone once the process is.
#include <fstream>
#include <iostream>

#include "tests/support/ports_dir.h"

int main() {
  std::ofstream(zqv::testing_support::PrivateFilesDir() + "left-behind") << "x";
  std::cout << zqv::testing_support::PrivatePortsDir().string() << std::endl;
  return 0;
}
