// The picture browser's entry point.
#include "program/command_line.h"
#include "program/roamer_app.h"
#include "win/module.h"

int main(int argc, char** argv) {
  imageroamer::RoamerApp app;
  int code = 0;
  // Shutdown follows even when Start fails; RunLoop is then skipped and the exit code stays 0.
  if (app.Start(GetModuleHandleA(nullptr), imageroamer::JoinArguments(argc, argv))) code = app.RunLoop();
  app.Shutdown();
  return code;
}
