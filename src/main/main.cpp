// The program's entry.
#include "main/app.h"
#include "shell/desktop_shell.h"

int main(int argc, char** argv) {
  quarn::StartupSteps steps;
  // The steps must be filled before run_app, which receives the shell here.
  steps.run_shell = quarn::run_desktop_shell;
  return quarn::run_app(argc, argv, steps);
}
