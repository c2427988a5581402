// The program's entry.
#include "main/app.h"

int main(int argc, char** argv) {
  quarn::StartupSteps steps;
  return quarn::run_app(argc, argv, steps);
}
