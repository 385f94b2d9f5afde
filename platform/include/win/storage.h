// Structured storage: compound files (IStorage, IStream), memory streams over global blocks, and
// the helpers that store class identifiers and persistent objects in streams. Constants and
// result codes have the values Windows documents, so stored codes keep their meaning.
#pragma once

#include "win/unknown.h"

// ---- Result codes (FACILITY_STORAGE) ------------------------------------------------------
#define NORV_STG(value) static_cast<HRESULT>(value##u)
inline constexpr HRESULT STG_E_INVALIDFUNCTION = NORV_STG(0x80030001);
inline constexpr HRESULT STG_E_FILENOTFOUND = NORV_STG(0x80030002);
inline constexpr HRESULT STG_E_PATHNOTFOUND = NORV_STG(0x80030003);
inline constexpr HRESULT STG_E_TOOMANYOPENFILES = NORV_STG(0x80030004);
inline constexpr HRESULT STG_E_ACCESSDENIED = NORV_STG(0x80030005);
inline constexpr HRESULT STG_E_INVALIDHANDLE = NORV_STG(0x80030006);
inline constexpr HRESULT STG_E_INSUFFICIENTMEMORY = NORV_STG(0x80030008);
inline constexpr HRESULT STG_E_INVALIDPOINTER = NORV_STG(0x80030009);
inline constexpr HRESULT STG_E_NOMOREFILES = NORV_STG(0x80030012);
inline constexpr HRESULT STG_E_DISKISWRITEPROTECTED = NORV_STG(0x80030013);
inline constexpr HRESULT STG_E_SEEKERROR = NORV_STG(0x80030019);
inline constexpr HRESULT STG_E_WRITEFAULT = NORV_STG(0x8003001D);
inline constexpr HRESULT STG_E_READFAULT = NORV_STG(0x8003001E);
inline constexpr HRESULT STG_E_SHAREVIOLATION = NORV_STG(0x80030020);
inline constexpr HRESULT STG_E_LOCKVIOLATION = NORV_STG(0x80030021);
inline constexpr HRESULT STG_E_FILEALREADYEXISTS = NORV_STG(0x80030050);
inline constexpr HRESULT STG_E_INVALIDPARAMETER = NORV_STG(0x80030057);
inline constexpr HRESULT STG_E_MEDIUMFULL = NORV_STG(0x80030070);
inline constexpr HRESULT STG_E_ABNORMALAPIEXIT = NORV_STG(0x800300FA);
inline constexpr HRESULT STG_E_INVALIDHEADER = NORV_STG(0x800300FB);
inline constexpr HRESULT STG_E_INVALIDNAME = NORV_STG(0x800300FC);
inline constexpr HRESULT STG_E_UNKNOWN = NORV_STG(0x800300FD);
inline constexpr HRESULT STG_E_UNIMPLEMENTEDFUNCTION = NORV_STG(0x800300FE);
inline constexpr HRESULT STG_E_INVALIDFLAG = NORV_STG(0x800300FF);
inline constexpr HRESULT STG_E_INUSE = NORV_STG(0x80030100);
inline constexpr HRESULT STG_E_NOTCURRENT = NORV_STG(0x80030101);
inline constexpr HRESULT STG_E_REVERTED = NORV_STG(0x80030102);
inline constexpr HRESULT STG_E_CANTSAVE = NORV_STG(0x80030103);
inline constexpr HRESULT STG_E_OLDFORMAT = NORV_STG(0x80030104);
inline constexpr HRESULT STG_E_OLDDLL = NORV_STG(0x80030105);
inline constexpr HRESULT STG_E_SHAREREQUIRED = NORV_STG(0x80030106);
inline constexpr HRESULT STG_E_NOTFILEBASEDSTORAGE = NORV_STG(0x80030107);
inline constexpr HRESULT STG_E_EXTANTMARSHALLINGS = NORV_STG(0x80030108);
inline constexpr HRESULT STG_E_DOCFILECORRUPT = NORV_STG(0x80030109);
inline constexpr HRESULT STG_E_BADBASEADDRESS = NORV_STG(0x80030110);
inline constexpr HRESULT STG_E_DOCFILETOOLARGE = NORV_STG(0x80030111);
inline constexpr HRESULT STG_E_NOTSIMPLEFORMAT = NORV_STG(0x80030112);
inline constexpr HRESULT STG_E_INCOMPLETE = NORV_STG(0x80030201);
inline constexpr HRESULT STG_E_TERMINATED = NORV_STG(0x80030202);
inline constexpr HRESULT STG_S_CONVERTED = 0x00030200;
inline constexpr HRESULT OLE_E_BLANK = NORV_STG(0x80040007);
#undef NORV_STG

// ---- Access modes -------------------------------------------------------------------------
inline constexpr DWORD STGM_DIRECT = 0x00000000;
inline constexpr DWORD STGM_TRANSACTED = 0x00010000;
inline constexpr DWORD STGM_SIMPLE = 0x08000000;
inline constexpr DWORD STGM_READ = 0x00000000;
inline constexpr DWORD STGM_WRITE = 0x00000001;
inline constexpr DWORD STGM_READWRITE = 0x00000002;
inline constexpr DWORD STGM_SHARE_DENY_NONE = 0x00000040;
inline constexpr DWORD STGM_SHARE_DENY_READ = 0x00000030;
inline constexpr DWORD STGM_SHARE_DENY_WRITE = 0x00000020;
inline constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x00000010;
inline constexpr DWORD STGM_PRIORITY = 0x00040000;
inline constexpr DWORD STGM_DELETEONRELEASE = 0x04000000;
inline constexpr DWORD STGM_NOSCRATCH = 0x00100000;
inline constexpr DWORD STGM_CREATE = 0x00001000;
inline constexpr DWORD STGM_CONVERT = 0x00020000;
inline constexpr DWORD STGM_FAILIFTHERE = 0x00000000;
inline constexpr DWORD STGM_NOSNAPSHOT = 0x00200000;
inline constexpr DWORD STGM_DIRECT_SWMR = 0x00400000;

// IStorage::Commit flags.
inline constexpr DWORD STGC_DEFAULT = 0;
inline constexpr DWORD STGC_OVERWRITE = 1;
inline constexpr DWORD STGC_ONLYIFCURRENT = 2;
inline constexpr DWORD STGC_DANGEROUSLYCOMMITMERELYTODISKCACHE = 4;
inline constexpr DWORD STGC_CONSOLIDATE = 8;

// STATSTG::type.
inline constexpr DWORD STGTY_STORAGE = 1;
inline constexpr DWORD STGTY_STREAM = 2;
inline constexpr DWORD STGTY_LOCKBYTES = 3;
inline constexpr DWORD STGTY_PROPERTY = 4;

// IStream::Seek origins.
inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;

// Stat flags.
inline constexpr DWORD STATFLAG_DEFAULT = 0;
inline constexpr DWORD STATFLAG_NONAME = 1;
inline constexpr DWORD STATFLAG_NOOPEN = 2;

// ---- Records ------------------------------------------------------------------------------
// What Stat and IEnumSTATSTG report about an element. pwcsName is allocated with CoTaskMemAlloc
// and freed by the caller (absent with STATFLAG_NONAME).
struct STATSTG {
  LPOLESTR pwcsName;
  DWORD type;
  ULARGE_INTEGER cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
};

// A block of element names to leave out (null-terminated array of names).
using SNB = OLECHAR**;

// ---- Interfaces ---------------------------------------------------------------------------
inline constexpr IID IID_ISequentialStream{0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
inline constexpr IID IID_IStream{0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IStorage{0x0000000B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_ILockBytes{0x0000000A, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IEnumSTATSTG{0x0000000D, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IPersist{0x0000010C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IPersistStream{0x00000109, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct ISequentialStream : IUnknown {
  virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
  virtual HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
};

struct IStream : ISequentialStream {
  virtual HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) = 0;
  virtual HRESULT SetSize(ULARGE_INTEGER libNewSize) = 0;
  virtual HRESULT CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                         ULARGE_INTEGER* pcbWritten) = 0;
  virtual HRESULT Commit(DWORD grfCommitFlags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
  virtual HRESULT UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
  virtual HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
  virtual HRESULT Clone(IStream** ppstm) = 0;
};
using LPSTREAM = IStream*;

struct IEnumSTATSTG : IUnknown {
  virtual HRESULT Next(ULONG celt, STATSTG* rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumSTATSTG** ppenum) = 0;
};

struct IStorage : IUnknown {
  virtual HRESULT CreateStream(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1,
                               DWORD reserved2, IStream** ppstm) = 0;
  virtual HRESULT OpenStream(const OLECHAR* pwcsName, void* reserved1, DWORD grfMode,
                             DWORD reserved2, IStream** ppstm) = 0;
  virtual HRESULT CreateStorage(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1,
                                DWORD reserved2, IStorage** ppstg) = 0;
  virtual HRESULT OpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode,
                              SNB snbExclude, DWORD reserved, IStorage** ppstg) = 0;
  virtual HRESULT CopyTo(DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude,
                         IStorage* pstgDest) = 0;
  virtual HRESULT MoveElementTo(const OLECHAR* pwcsName, IStorage* pstgDest,
                                const OLECHAR* pwcsNewName, DWORD grfFlags) = 0;
  virtual HRESULT Commit(DWORD grfCommitFlags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                               IEnumSTATSTG** ppenum) = 0;
  virtual HRESULT DestroyElement(const OLECHAR* pwcsName) = 0;
  virtual HRESULT RenameElement(const OLECHAR* pwcsOldName, const OLECHAR* pwcsNewName) = 0;
  virtual HRESULT SetElementTimes(const OLECHAR* pwcsName, const FILETIME* pctime,
                                  const FILETIME* patime, const FILETIME* pmtime) = 0;
  virtual HRESULT SetClass(REFCLSID clsid) = 0;
  virtual HRESULT SetStateBits(DWORD grfStateBits, DWORD grfMask) = 0;
  virtual HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
};
using LPSTORAGE = IStorage*;

// The byte array under a compound file.
struct ILockBytes : IUnknown {
  virtual HRESULT ReadAt(ULARGE_INTEGER ulOffset, void* pv, ULONG cb, ULONG* pcbRead) = 0;
  virtual HRESULT WriteAt(ULARGE_INTEGER ulOffset, const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
  virtual HRESULT Flush() = 0;
  virtual HRESULT SetSize(ULARGE_INTEGER cb) = 0;
  virtual HRESULT LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
  virtual HRESULT UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
  virtual HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
};

struct IPersist : IUnknown {
  virtual HRESULT GetClassID(CLSID* pClassID) = 0;
};

struct IPersistStream : IPersist {
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT Load(IStream* pStm) = 0;
  virtual HRESULT Save(IStream* pStm, BOOL fClearDirty) = 0;
  virtual HRESULT GetSizeMax(ULARGE_INTEGER* pcbSize) = 0;
};
using LPPERSISTSTREAM = IPersistStream*;

inline constexpr IID IID_IPersistFile{0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IPersistFile : IPersist {
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT Load(LPCOLESTR pszFileName, DWORD dwMode) = 0;
  virtual HRESULT Save(LPCOLESTR pszFileName, BOOL fRemember) = 0;
  virtual HRESULT SaveCompleted(LPCOLESTR pszFileName) = 0;
  virtual HRESULT GetCurFile(LPOLESTR* ppszFileName) = 0;
};
using LPPERSISTFILE = IPersistFile*;

// ---- Compound files -----------------------------------------------------------------------
// Creates a compound file (version 3). STGM_CREATE replaces an existing file; without it an
// existing file answers STG_E_FILEALREADYEXISTS. Direct mode: what is written reaches the file
// when the root storage is committed or the last element of the file is released.
HRESULT StgCreateDocfile(const WCHAR* pwcsName, DWORD grfMode, DWORD reserved, IStorage** ppstgOpen);
// Opens a compound file (version 3 or 4). A file that is not a compound file answers
// STG_E_FILEALREADYEXISTS; a damaged one STG_E_DOCFILECORRUPT.
HRESULT StgOpenStorage(const WCHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode,
                       SNB snbExclude, DWORD reserved, IStorage** ppstgOpen);
// S_OK for a compound file, S_FALSE for another file, STG_E_FILENOTFOUND when it is missing.
HRESULT StgIsStorageFile(const WCHAR* pwcsName);

HRESULT ReadClassStg(IStorage* pStg, CLSID* pclsid);
HRESULT WriteClassStg(IStorage* pStg, REFCLSID rclsid);
HRESULT ReadClassStm(IStream* pStm, CLSID* pclsid);
HRESULT WriteClassStm(IStream* pStm, REFCLSID rclsid);

// ---- Memory streams -----------------------------------------------------------------------
// A stream over a global memory block (a new movable block when hGlobal is null). With
// fDeleteOnRelease the block is freed when the last stream over it goes away.
HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, IStream** ppstm);
// The block under a stream made by CreateStreamOnHGlobal; E_INVALIDARG for any other stream.
HRESULT GetHGlobalFromStream(IStream* pstm, HGLOBAL* phglobal);

// ---- Persistent objects in streams --------------------------------------------------------
// Writes the object's class identifier, then the object's own stream form (Save, clearing its
// dirty flag).
HRESULT OleSaveToStream(IPersistStream* pPStm, IStream* pStm);
// Reads a class identifier, creates that class (CoCreateInstance) asking for iidInterface, and
// loads the object from the rest of the stream through its IPersistStream.
HRESULT OleLoadFromStream(IStream* pStm, REFIID iidInterface, void** ppvObj);
