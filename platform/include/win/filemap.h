// File mappings backed by the paging file (shared memory).
//
// A named mapping is one object for every process of the machine (the same NORV_ROOT): the
// first CreateFileMappingA of a name makes it, later ones (in this process or another) open the
// same memory and set ERROR_ALREADY_EXISTS. It lives while any process holds a handle or a view
// of it; a process that ends without closing lets go of it too. The "Global\" and "Local\"
// prefixes name the same namespace. An unnamed mapping is private to its handle.
//
// A mapping of an open file (CreateFileA handle) maps the file itself, so every process that
// maps the file shares its bytes; its name, if any, is known within the process only.
#pragma once

#include "win/kernel.h"

inline constexpr DWORD PAGE_NOACCESS = 0x01;
inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD PAGE_READWRITE = 0x04;
inline constexpr DWORD PAGE_WRITECOPY = 0x08;
inline constexpr DWORD SEC_COMMIT = 0x08000000;

inline constexpr DWORD FILE_MAP_COPY = 0x0001;
inline constexpr DWORD FILE_MAP_WRITE = 0x0002;
inline constexpr DWORD FILE_MAP_READ = 0x0004;
inline constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

// Views start at multiples of this.
inline constexpr DWORD FILE_MAPPING_GRANULARITY = 0x10000;

// `file` INVALID_HANDLE_VALUE maps the paging file (the size must not be 0); an open file is
// grown to the size when mapped for writing (0: the file's own size; an empty file cannot be mapped).
HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD size_high,
                          DWORD size_low, LPCSTR name);
HANDLE OpenFileMappingA(DWORD access, BOOL inherit, LPCSTR name);
// `bytes` 0 maps from the offset to the end.
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low, SIZE_T bytes);
BOOL UnmapViewOfFile(LPCVOID address);
