// Settings files in the Windows "[section] key=value" form. A file name without a folder is in
// the Windows folder; the Windows profile is its "win.ini". Sections and keys match ignoring
// case; changes are written to a temporary file that then replaces the old one.
#pragma once

#include "win/kernel.h"

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer, DWORD size,
                               LPCSTR file);
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT fallback, LPCSTR file);
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR file);
DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR file);
// A null key deletes the section; a null value deletes the key.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer, DWORD size);
UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT fallback);
BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value);
