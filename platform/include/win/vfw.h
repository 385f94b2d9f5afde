// Video for Windows: AVI files as sets of streams (the AVIFile calls) and the video compressors
// (the ICxxx calls). AVI files are read and written by the layer itself; compressed pictures are
// decoded and encoded by FFmpeg's codecs, which also make up the list of installed compressors.
//
// AVIFileOpenA opens RIFF AVI files. A file opened for writing keeps what is appended in memory
// and writes the whole movie (headers, frames, index) when the file is released, through a
// temporary file that then replaces the old one; the chunks of every stream, and their index
// entries, survive such a rewrite. AVISaveOptions answers without its dialog when one of these
// settings is set (the unset ones keep what the caller passed):
//   NORV_AVI_COMPRESSOR   the compressor's four-character code; "none" = uncompressed
//   NORV_AVI_QUALITY      0..10000 (out of range: the compressor's own)
//   NORV_AVI_SAVE_OPTIONS "cancel" answers as a user who cancels the dialog
// With none set, the dialog asks for the compressor (those taking the stream's pictures, after
// "Uncompressed") and, where it has one, the quality; the caller's options are shown first.
// Its controls: the compressor list cmb1 and the quality box edt1 (win/commdlg.h).
#pragma once

#include "win/bitmap.h"
#include "win/crt.h"
#include "win/guid.h"
#include "win/mmsystem.h"
#include "win/types.h"

// ---- AVI files and streams ----

struct IAVIFile;
struct IAVIStream;
struct IGetFrame;
using PAVIFILE = IAVIFile*;
using PAVISTREAM = IAVIStream*;
using PGETFRAME = IGetFrame*;

inline constexpr int OF_CREATE = 0x1000;

inline constexpr FOURCC streamtypeVIDEO = mmioFOURCC('v', 'i', 'd', 's');
inline constexpr FOURCC streamtypeAUDIO = mmioFOURCC('a', 'u', 'd', 's');
inline constexpr FOURCC ICTYPE_VIDEO = mmioFOURCC('v', 'i', 'd', 'c');

inline constexpr HRESULT AVIERR_OK = 0;
inline constexpr HRESULT AVIERR_UNSUPPORTED = static_cast<HRESULT>(0x80044065);
inline constexpr HRESULT AVIERR_BADFORMAT = static_cast<HRESULT>(0x80044066);
inline constexpr HRESULT AVIERR_MEMORY = static_cast<HRESULT>(0x80044067);
inline constexpr HRESULT AVIERR_INTERNAL = static_cast<HRESULT>(0x80044068);
inline constexpr HRESULT AVIERR_BADFLAGS = static_cast<HRESULT>(0x80044069);
inline constexpr HRESULT AVIERR_BADPARAM = static_cast<HRESULT>(0x8004406A);
inline constexpr HRESULT AVIERR_BADSIZE = static_cast<HRESULT>(0x8004406B);
inline constexpr HRESULT AVIERR_BADHANDLE = static_cast<HRESULT>(0x8004406C);
inline constexpr HRESULT AVIERR_FILEREAD = static_cast<HRESULT>(0x8004406D);
inline constexpr HRESULT AVIERR_FILEWRITE = static_cast<HRESULT>(0x8004406E);
inline constexpr HRESULT AVIERR_FILEOPEN = static_cast<HRESULT>(0x8004406F);
inline constexpr HRESULT AVIERR_COMPRESSOR = static_cast<HRESULT>(0x80044070);
inline constexpr HRESULT AVIERR_NOCOMPRESSOR = static_cast<HRESULT>(0x80044071);
inline constexpr HRESULT AVIERR_READONLY = static_cast<HRESULT>(0x80044072);
inline constexpr HRESULT AVIERR_NODATA = static_cast<HRESULT>(0x80044073);
inline constexpr HRESULT AVIERR_BUFFERTOOSMALL = static_cast<HRESULT>(0x80044074);
inline constexpr HRESULT AVIERR_CANTCOMPRESS = static_cast<HRESULT>(0x80044075);
inline constexpr HRESULT AVIERR_USERABORT = static_cast<HRESULT>(0x800440C6);
inline constexpr HRESULT AVIERR_ERROR = static_cast<HRESULT>(0x800440C7);

// Index flags of a chunk (AVIStreamWrite's flags).
inline constexpr DWORD AVIIF_LIST = 0x00000001;
inline constexpr DWORD AVIIF_KEYFRAME = 0x00000010;

struct AVIFILEINFOA {
  DWORD dwMaxBytesPerSec;
  DWORD dwFlags;
  DWORD dwCaps;
  DWORD dwStreams;
  DWORD dwSuggestedBufferSize;
  DWORD dwWidth;
  DWORD dwHeight;
  DWORD dwScale;
  DWORD dwRate;
  DWORD dwLength;
  DWORD dwEditCount;
  char szFileType[64];
};

struct AVISTREAMINFOA {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwCaps;
  WORD wPriority;
  WORD wLanguage;
  DWORD dwScale;
  DWORD dwRate;  // dwRate / dwScale = samples a second
  DWORD dwStart;
  DWORD dwLength;  // in samples (frames for video)
  DWORD dwInitialFrames;
  DWORD dwSuggestedBufferSize;
  DWORD dwQuality;
  DWORD dwSampleSize;  // 0 for streams whose samples vary in size (video)
  RECT rcFrame;
  DWORD dwEditCount;
  DWORD dwFormatChangeCount;
  char szName[64];
};
static_assert(sizeof(AVISTREAMINFOA) == 140);
using LPAVISTREAMINFOA = AVISTREAMINFOA*;

void AVIFileInit();
void AVIFileExit();
// mode: OF_READ, OF_WRITE or OF_READWRITE, with OF_CREATE for a new (emptied) file. `handler`
// must be null.
HRESULT AVIFileOpenA(PAVIFILE* file, LPCSTR name, UINT mode, CLSID* handler);
ULONG AVIFileAddRef(PAVIFILE file);
// Writes a changed file; the last release of the file and of its streams closes it.
ULONG AVIFileRelease(PAVIFILE file);
HRESULT AVIFileInfoA(PAVIFILE file, AVIFILEINFOA* info, LONG size);
// The `index`-th stream of type `type` (0 = any type); AVIERR_NODATA when there is none.
HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, DWORD type, LONG index);
HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* stream, AVISTREAMINFOA* info);

ULONG AVIStreamAddRef(PAVISTREAM stream);
ULONG AVIStreamRelease(PAVISTREAM stream);
HRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFOA* info, LONG size);
// With a null `format` only the size is given.
HRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG* size);
// Sets the format of a new stream (before its first sample).
HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG size);
LONG AVIStreamStart(PAVISTREAM stream);
LONG AVIStreamLength(PAVISTREAM stream);
// Reads `samples` samples from `start` (one chunk for video); with a null buffer only the sizes
// are given. AVIERR_BUFFERTOOSMALL when the buffer cannot hold one sample.
HRESULT AVIStreamRead(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bufferSize,
                      LONG* bytes, LONG* samplesRead);
// Appends samples at the end of the stream (`start` must be its length).
HRESULT AVIStreamWrite(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bufferSize,
                       DWORD flags, LONG* samplesWritten, LONG* bytesWritten);

// Frames of a video stream as packed bitmaps (header, colour table, bits), bottom-up; `wanted`
// null or AVIGETFRAMEF_BESTDISPLAYFMT gives the stream's own depth for uncompressed frames and
// 24 bits (8 bits for paletted pictures) for compressed ones; a header asking 24 bits gives 24.
inline LPBITMAPINFOHEADER const AVIGETFRAMEF_BESTDISPLAYFMT = reinterpret_cast<LPBITMAPINFOHEADER>(1);
PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, LPBITMAPINFOHEADER wanted);
// The frame stays valid until the next call on the same reader; null when it cannot be read.
LPVOID AVIStreamGetFrame(PGETFRAME reader, LONG position);
HRESULT AVIStreamGetFrameClose(PGETFRAME reader);

// ---- saving with compression ----

struct AVICOMPRESSOPTIONS {
  DWORD fccType;
  DWORD fccHandler;  // the compressor, 0 = uncompressed
  DWORD dwKeyFrameEvery;
  DWORD dwQuality;  // 0..10000
  DWORD dwBytesPerSecond;
  DWORD dwFlags;
  LPVOID lpFormat;
  DWORD cbFormat;
  LPVOID lpParms;
  DWORD cbParms;
  DWORD dwInterleaveEvery;
};
using LPAVICOMPRESSOPTIONS = AVICOMPRESSOPTIONS*;

inline constexpr DWORD AVICOMPRESSF_INTERLEAVE = 0x1;
inline constexpr DWORD AVICOMPRESSF_DATARATE = 0x2;
inline constexpr DWORD AVICOMPRESSF_KEYFRAMES = 0x4;
inline constexpr DWORD AVICOMPRESSF_VALID = 0x8;
inline constexpr UINT ICMF_CHOOSE_KEYFRAME = 0x1;
inline constexpr UINT ICMF_CHOOSE_DATARATE = 0x2;

// Percent done; a non-zero answer stops the save (AVIERR_USERABORT).
using AVISAVECALLBACK = BOOL (*)(int percent);

// Fills the options of each stream from settings or the dialog (see above), one video choice
// for all video streams; TRUE when accepted.
BOOL AVISaveOptions(HWND owner, UINT flags, int streams, PAVISTREAM* stream, LPAVICOMPRESSOPTIONS* options);
HRESULT AVISaveOptionsFree(int streams, LPAVICOMPRESSOPTIONS* options);
// Writes a new AVI file from streams, each video stream compressed as its options say; audio
// and other streams are copied.
HRESULT AVISaveVA(LPCSTR name, CLSID* handler, AVISAVECALLBACK callback, int streams, PAVISTREAM* stream,
                  LPAVICOMPRESSOPTIONS* options);
// The variadic form: `streams` pairs of stream and options.
HRESULT AVISaveA(LPCSTR name, CLSID* handler, AVISAVECALLBACK callback, int streams, PAVISTREAM stream,
                 LPAVICOMPRESSOPTIONS options, ...);

// ---- video compressors ----

NORV_DECLARE_HANDLE(HIC);

struct ICINFO {
  DWORD dwSize;
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwVersion;
  DWORD dwVersionICM;
  WCHAR szName[16];
  WCHAR szDescription[128];
  WCHAR szDriver[128];
};
static_assert(sizeof(ICINFO) == 568);

inline constexpr DWORD VIDCF_QUALITY = 0x0001;
inline constexpr DWORD VIDCF_CRUNCH = 0x0002;
inline constexpr DWORD VIDCF_TEMPORAL = 0x0004;
inline constexpr DWORD VIDCF_COMPRESSFRAMES = 0x0008;
inline constexpr DWORD VIDCF_FASTTEMPORALC = 0x0020;

inline constexpr UINT ICMODE_COMPRESS = 1;
inline constexpr UINT ICMODE_DECOMPRESS = 2;
inline constexpr UINT ICMODE_QUERY = 4;

inline constexpr LRESULT ICERR_OK = 0;
inline constexpr LRESULT ICERR_UNSUPPORTED = -1;
inline constexpr LRESULT ICERR_BADFORMAT = -2;
inline constexpr LRESULT ICERR_MEMORY = -3;
inline constexpr LRESULT ICERR_INTERNAL = -4;
inline constexpr LRESULT ICERR_BADPARAM = -6;
inline constexpr LRESULT ICERR_ERROR = -100;

inline constexpr UINT ICM_USER = 0x4000;
inline constexpr UINT ICM_COMPRESS_GET_FORMAT = ICM_USER + 4;
inline constexpr UINT ICM_COMPRESS_GET_SIZE = ICM_USER + 5;
inline constexpr UINT ICM_COMPRESS_QUERY = ICM_USER + 6;
inline constexpr UINT ICM_COMPRESS_BEGIN = ICM_USER + 7;
inline constexpr UINT ICM_COMPRESS_END = ICM_USER + 9;

inline constexpr DWORD ICCOMPRESS_KEYFRAME = 0x1;

// The `index`-th compressor of `type` (by index when `handler` is below 0x100, else the one
// with that code); FALSE when there is none.
BOOL ICInfo(DWORD type, DWORD handler, ICINFO* info);
HIC ICOpen(DWORD type, DWORD handler, UINT mode);
LRESULT ICGetInfo(HIC compressor, ICINFO* info, DWORD size);
// ICM_COMPRESS_QUERY (input header, output header or 0), ICM_COMPRESS_GET_FORMAT (input, output
// or 0: the size needed), ICM_COMPRESS_GET_SIZE (input, output: the largest frame),
// ICM_COMPRESS_BEGIN (input, output), ICM_COMPRESS_END.
LRESULT ICSendMessage(HIC compressor, UINT message, DWORD_PTR first, DWORD_PTR second);
// Compresses one frame; the output header's biSizeImage receives the compressed size.
DWORD ICCompress(HIC compressor, DWORD flags, LPBITMAPINFOHEADER outputHeader, LPVOID output,
                 LPBITMAPINFOHEADER inputHeader, LPVOID input, LPDWORD chunkId, LPDWORD frameFlags,
                 LONG frame, DWORD frameSize, DWORD quality, LPBITMAPINFOHEADER previousHeader,
                 LPVOID previous);
LRESULT ICClose(HIC compressor);

// ---- the MCI movie window ----
// A child (or pop-up) window that plays an AVI file: its pictures drawn on the window at the
// stream's rate, its first audio stream played through waveOut, timed by the layer's clock (so
// a movie plays headless on the virtual clock). The window is sized to the movie unless
// MCIWNDF_NOAUTOSIZEWINDOW. With MCIWNDF_NOTIFYMODE the window's parent (or owner) is sent
// MCIWNDM_NOTIFYMODE (wParam the movie window, lParam the new mode) when playing starts and
// when it stops, at the movie's end or on MCI_STOP. There is no menu, play bar or open dialog:
// those styles are taken and change nothing.
inline constexpr DWORD MCIWNDF_NOAUTOSIZEWINDOW = 0x0001;
inline constexpr DWORD MCIWNDF_NOPLAYBAR = 0x0002;
inline constexpr DWORD MCIWNDF_NOAUTOSIZEMOVIE = 0x0004;
inline constexpr DWORD MCIWNDF_NOMENU = 0x0008;
inline constexpr DWORD MCIWNDF_NOTIFYMODE = 0x0100;
inline constexpr DWORD MCIWNDF_NOOPEN = 0x8000;

inline constexpr UINT MCIWNDM_REALIZE = 0x0400 + 118;     // 0: nothing to realise on true colour
inline constexpr UINT MCIWNDM_CAN_PLAY = 0x0400 + 144;    // non-zero once a movie is open
inline constexpr UINT MCIWNDM_OPEN = 0x0400 + 153;        // lParam: the file; 0 or an MCI error
inline constexpr UINT MCIWNDM_NOTIFYMODE = 0x0400 + 200;  // to the parent
inline constexpr UINT MCI_PLAY = 0x0806;                  // 0 or an MCI error
inline constexpr UINT MCI_STOP = 0x0808;

inline constexpr LONG MCI_MODE_NOT_READY = 524;
inline constexpr LONG MCI_MODE_STOP = 525;
inline constexpr LONG MCI_MODE_PLAY = 526;

inline constexpr LRESULT MCIERR_INVALID_FILE = 304;
inline constexpr LRESULT MCIERR_UNSUPPORTED_FUNCTION = 274;
inline constexpr LRESULT MCIERR_FILE_NOT_FOUND = 275;

// `file`, when given, is opened at once (as MCIWNDM_OPEN; one that does not open leaves the
// window without a movie). Null when the window cannot be made.
HWND MCIWndCreateA(HWND parent, HINSTANCE instance, DWORD style, LPCSTR file);
