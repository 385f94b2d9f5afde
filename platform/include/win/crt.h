// The C runtime calls of the Windows runtime library that the suite uses, with its constants.
// File names are Windows paths. Descriptors from _open are host descriptors; text mode (the
// default, as on Windows) writes "\n" as CR LF and reads CR LF back as "\n".
#pragma once

#include <cstdarg>
#include <cstdint>

#include "win/kernel.h"

inline constexpr int _O_RDONLY = 0x0000;
inline constexpr int _O_WRONLY = 0x0001;
inline constexpr int _O_RDWR = 0x0002;
inline constexpr int _O_APPEND = 0x0008;
inline constexpr int _O_CREAT = 0x0100;
inline constexpr int _O_TRUNC = 0x0200;
inline constexpr int _O_EXCL = 0x0400;
inline constexpr int _O_TEXT = 0x4000;
inline constexpr int _O_BINARY = 0x8000;
inline constexpr int _O_SEQUENTIAL = 0x0020;
inline constexpr int _O_RANDOM = 0x0010;
inline constexpr int _S_IREAD = 0x0100;
inline constexpr int _S_IWRITE = 0x0080;

inline constexpr int _MAX_PATH = 260;
inline constexpr int _MAX_DRIVE = 3;
inline constexpr int _MAX_DIR = 256;
inline constexpr int _MAX_FNAME = 256;
inline constexpr int _MAX_EXT = 256;

int _open(const char* path, int flags, ...);
int _creat(const char* path, int permission);
int _close(int fd);
int _read(int fd, void* buffer, unsigned count);
int _write(int fd, const void* buffer, unsigned count);
long _lseek(int fd, long offset, int origin);
long _tell(int fd);
long _filelength(int fd);
int _eof(int fd);
int _commit(int fd);
int _setmode(int fd, int mode);
// Mode 0 existence, 2 write, 4 read, 6 both; -1 with errno ENOENT or EACCES.
int _access(const char* path, int mode);
int _unlink(const char* path);
int _mkdir(const char* path);
int _rmdir(const char* path);
int _chdir(const char* path);
// Makes drive `drive` (1 for A: ... 26 for Z:) current, at its root; -1 with errno EACCES for a
// drive that is not mapped.
int _chdrive(int drive);
char* _getcwd(char* buffer, int size);

// The 16-bit file calls; an HFILE is a file handle.
using HFILE = int;
inline constexpr HFILE HFILE_ERROR = -1;
inline constexpr int OF_READ = 0x0000;
inline constexpr int OF_WRITE = 0x0001;
inline constexpr int OF_READWRITE = 0x0002;
inline constexpr int OF_SHARE_COMPAT = 0x0000;
inline constexpr int OF_SHARE_EXCLUSIVE = 0x0010;
inline constexpr int OF_SHARE_DENY_WRITE = 0x0020;
inline constexpr int OF_SHARE_DENY_READ = 0x0030;
inline constexpr int OF_SHARE_DENY_NONE = 0x0040;
HFILE _lopen(LPCSTR path, int mode);
HFILE _lcreat(LPCSTR path, int attributes);
UINT _lread(HFILE file, LPVOID buffer, UINT count);
UINT _lwrite(HFILE file, LPCSTR buffer, UINT count);
LONG _llseek(HFILE file, LONG offset, int origin);
HFILE _lclose(HFILE file);

// Path text.
void _splitpath(const char* path, char* drive, char* dir, char* name, char* ext);
void _makepath(char* path, const char* drive, const char* dir, const char* name, const char* ext);
// The absolute path of `relative`; with a null buffer a malloc'd one the caller frees.
char* _fullpath(char* absolute, const char* relative, std::size_t size);

inline constexpr unsigned _A_NORMAL = 0x00;
inline constexpr unsigned _A_RDONLY = 0x01;
inline constexpr unsigned _A_HIDDEN = 0x02;
inline constexpr unsigned _A_SYSTEM = 0x04;
inline constexpr unsigned _A_SUBDIR = 0x10;
inline constexpr unsigned _A_ARCH = 0x20;
struct _finddata_t {
  unsigned attrib;
  std::int64_t time_create;  // seconds since 1970
  std::int64_t time_access;
  std::int64_t time_write;
  std::uint32_t size;
  char name[260];
};
static_assert(sizeof(_finddata_t) == 296);
std::intptr_t _findfirst(const char* pattern, _finddata_t* data);
int _findnext(std::intptr_t find, _finddata_t* data);
int _findclose(std::intptr_t find);

// Strings and numbers.
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, std::size_t count);
char* _strlwr(char* text);
char* _strupr(char* text);
// `digits` significant digits; a whole number keeps its decimal point ("1."), exponents have
// three digits ("1.e+020"), as the Windows runtime writes them.
char* _gcvt(double value, int digits, char* buffer);
char* _ltoa(long value, char* buffer, int radix);
char* _itoa(int value, char* buffer, int radix);
char* _ultoa(unsigned long value, char* buffer, int radix);

// Windows' own formatter: %d %i %u %x %X %o %c %s %p and %%; "l" is 32 bits as on Windows,
// "ll" and "I64" 64; %S and %ls take UTF-16 text. At most 1024 characters are written.
int wsprintfA(LPSTR buffer, LPCSTR format, ...);
int wvsprintfA(LPSTR buffer, LPCSTR format, va_list arguments);

// The current time: seconds since 1970, milliseconds, minutes west of UTC, daylight saving.
struct _timeb {
  std::int64_t time;
  unsigned short millitm;
  short timezone;
  short dstflag;
};
void _ftime(_timeb* time);
