// A second process for the kernel tests: holds named objects, then ends as told.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win/file.h"
#include "win/wait.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string command = argv[1];
  if (command == "hold-mutex" && argc == 5) {
    // Take the mutex, say so, wait for the word, and end without releasing it.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, argv[2]);
    HANDLE ready = OpenEventA(EVENT_ALL_ACCESS, FALSE, argv[3]);
    HANDLE go = OpenEventA(EVENT_ALL_ACCESS, FALSE, argv[4]);
    if (!mutex || !ready || !go) return 3;
    SetEvent(ready);
    if (WaitForSingleObject(go, 20000) != WAIT_OBJECT_0) return 4;
    std::_Exit(0);
  }
  if (command == "release-semaphore" && argc == 4) {
    HANDLE semaphore = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, argv[2]);
    if (!semaphore) return 3;
    for (int i = 0; i < std::atoi(argv[3]); ++i)
      if (!ReleaseSemaphore(semaphore, 1, nullptr)) return 4;
    CloseHandle(semaphore);
    return 0;
  }
  if (command == "hold-file" && argc == 5) {
    // Open the file exclusively, say so, and keep it open until told.
    HANDLE file = CreateFileA(argv[2], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE ready = OpenEventA(EVENT_ALL_ACCESS, FALSE, argv[3]);
    HANDLE go = OpenEventA(EVENT_ALL_ACCESS, FALSE, argv[4]);
    if (file == INVALID_HANDLE_VALUE || !ready || !go) return 3;
    SetEvent(ready);
    if (WaitForSingleObject(go, 20000) != WAIT_OBJECT_0) return 4;
    CloseHandle(file);
    return 0;
  }
  if (command == "echo-args" && argc >= 3) {
    // Write the arguments after the output file, separated by 0x1F.
    FILE* out = std::fopen(argv[2], "wb");
    if (!out) return 3;
    for (int i = 3; i < argc; ++i) std::fprintf(out, "%s%s", argv[i], i + 1 < argc ? "\x1f" : "");
    std::fclose(out);
    return 0;
  }
  if (command == "exit-code" && argc == 3) return std::atoi(argv[2]);
  return 2;
}
