// unstager INSTALL_ROOT: finishes a complete removal after the restart (see setup/clean_up.h).
// It shows nothing and always ends with 0.
#include <string>
#include <vector>

#include "setup/clean_up.h"

int main(int argc, char** argv) {
  setup::RunCleanUp(std::vector<std::string>(argv + 1, argv + argc));
  return 0;
}
