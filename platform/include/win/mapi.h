// Simple MAPI: the mail calls of MAPI32.DLL, a built-in module. It loads only while the value
// "MAPI" of HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows Messaging Subsystem is the text "1"
// (the system's mark that a Simple MAPI client is installed).
//
// MAPISendMail hands the message to the desktop's mail program (xdg-email with each attachment
// as --attach, started as an argument list through the layer's program starts), or, with
// NORV_MAIL_OUTBOX set to a folder, writes it there as a complete RFC 5322 message with MIME
// attachments (a file "*.eml", written under a temporary name and renamed). The dialog flag
// lets the mail program show the message before it goes; the outbox takes it as it is.
// Logon succeeds when one of the two routes is there. The other calls answer as a mail system
// without stored messages or an address book does.
#pragma once

#include "win/types.h"

using LHANDLE = ULONG_PTR;
using LPLHANDLE = LHANDLE*;
using FLAGS = ULONG;

struct MapiRecipDesc {
  ULONG ulReserved;
  ULONG ulRecipClass;  // MAPI_ORIG, MAPI_TO, MAPI_CC, MAPI_BCC
  LPSTR lpszName;
  LPSTR lpszAddress;
  ULONG ulEIDSize;
  LPVOID lpEntryID;
};
using lpMapiRecipDesc = MapiRecipDesc*;

struct MapiFileDesc {
  ULONG ulReserved;
  ULONG flFlags;
  ULONG nPosition;
  LPSTR lpszPathName;  // the file to attach
  LPSTR lpszFileName;  // the name the receiver sees (null: the path's name)
  LPVOID lpFileType;
};
using lpMapiFileDesc = MapiFileDesc*;

struct MapiMessage {
  ULONG ulReserved;
  LPSTR lpszSubject;
  LPSTR lpszNoteText;
  LPSTR lpszMessageType;
  LPSTR lpszDateReceived;
  LPSTR lpszConversationID;
  FLAGS flFlags;
  lpMapiRecipDesc lpOriginator;
  ULONG nRecipCount;
  lpMapiRecipDesc lpRecips;
  ULONG nFileCount;
  lpMapiFileDesc lpFiles;
};
using lpMapiMessage = MapiMessage*;

inline constexpr ULONG MAPI_ORIG = 0;
inline constexpr ULONG MAPI_TO = 1;
inline constexpr ULONG MAPI_CC = 2;
inline constexpr ULONG MAPI_BCC = 3;

inline constexpr FLAGS MAPI_LOGON_UI = 0x00000001;
inline constexpr FLAGS MAPI_NEW_SESSION = 0x00000002;
inline constexpr FLAGS MAPI_DIALOG = 0x00000008;

inline constexpr ULONG SUCCESS_SUCCESS = 0;
inline constexpr ULONG MAPI_USER_ABORT = 1;
inline constexpr ULONG MAPI_E_FAILURE = 2;
inline constexpr ULONG MAPI_E_LOGIN_FAILURE = 3;
inline constexpr ULONG MAPI_E_INSUFFICIENT_MEMORY = 5;
inline constexpr ULONG MAPI_E_ATTACHMENT_NOT_FOUND = 11;
inline constexpr ULONG MAPI_E_ATTACHMENT_OPEN_FAILURE = 12;
inline constexpr ULONG MAPI_E_UNKNOWN_RECIPIENT = 14;
inline constexpr ULONG MAPI_E_NO_MESSAGES = 16;
inline constexpr ULONG MAPI_E_INVALID_MESSAGE = 17;
inline constexpr ULONG MAPI_E_INVALID_SESSION = 19;
inline constexpr ULONG MAPI_E_INVALID_RECIPS = 25;
inline constexpr ULONG MAPI_E_NOT_SUPPORTED = 26;

ULONG MAPILogon(ULONG_PTR ui_param, LPSTR profile_name, LPSTR password, FLAGS flags, ULONG reserved,
                LPLHANDLE session);
ULONG MAPILogoff(LHANDLE session, ULONG_PTR ui_param, FLAGS flags, ULONG reserved);
// Session 0 logs on for the one message. Recipients' addresses may carry an "SMTP:" prefix;
// an address with line breaks, angle brackets or a leading "-" is refused (MAPI_E_INVALID_RECIPS).
// Attachments must be files of at most MAX_PATH - 1 characters of path.
ULONG MAPISendMail(LHANDLE session, ULONG_PTR ui_param, lpMapiMessage message, FLAGS flags, ULONG reserved);
ULONG MAPISendDocuments(ULONG_PTR ui_param, LPSTR delimiter, LPSTR file_paths, LPSTR file_names, ULONG reserved);
ULONG MAPIFindNext(LHANDLE session, ULONG_PTR ui_param, LPSTR message_type, LPSTR seed_message_id, FLAGS flags,
                   ULONG reserved, LPSTR message_id);
ULONG MAPIReadMail(LHANDLE session, ULONG_PTR ui_param, LPSTR message_id, FLAGS flags, ULONG reserved,
                   lpMapiMessage* message);
ULONG MAPISaveMail(LHANDLE session, ULONG_PTR ui_param, lpMapiMessage message, FLAGS flags, ULONG reserved,
                   LPSTR message_id);
ULONG MAPIDeleteMail(LHANDLE session, ULONG_PTR ui_param, LPSTR message_id, FLAGS flags, ULONG reserved);
ULONG MAPIFreeBuffer(LPVOID memory);
ULONG MAPIAddress(LHANDLE session, ULONG_PTR ui_param, LPSTR caption, ULONG edit_fields, LPSTR labels,
                  ULONG recipient_count, lpMapiRecipDesc recipients, FLAGS flags, ULONG reserved,
                  ULONG* new_recipient_count, lpMapiRecipDesc* new_recipients);
ULONG MAPIDetails(LHANDLE session, ULONG_PTR ui_param, lpMapiRecipDesc recipient, FLAGS flags, ULONG reserved);
ULONG MAPIResolveName(LHANDLE session, ULONG_PTR ui_param, LPSTR name, FLAGS flags, ULONG reserved,
                      lpMapiRecipDesc* recipient);
