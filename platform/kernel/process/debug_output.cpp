#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "norv/settings.h"
#include "win/debug.h"

void OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  // Never destroyed: libraries write here from their detach notifications during exit.
  static const auto* log_file = new std::string((norv::settings::root() / "debug.log").string());
  int fd = ::open(log_file->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // O_APPEND makes the one write land whole at the end, whoever else writes.
  [[maybe_unused]] auto written = ::write(fd, text, std::strlen(text));
  ::close(fd);
}
