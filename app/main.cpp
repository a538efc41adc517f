/*
 * Hands run_app the arguments without argv[0]; its result is the exit status.
 */
#include <string>
#include <vector>

#include "app/lib/app.h"

int main(int argc, char** argv) {
  return kolvari::run_app(std::vector<std::string>(argv + 1, argv + argc));
}
