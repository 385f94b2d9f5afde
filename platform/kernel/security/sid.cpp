// Security identifiers: revision 1, a count of sub-authorities, the six-byte identifier
// authority and the sub-authorities, as Windows lays them out in memory.
#include <cstdlib>
#include <cstring>

#include "win/security.h"

namespace {

// Builds, measures and compares security identifiers kept as one flat block: an eight-byte header,
// then four bytes for each sub-authority. The size is not stored but follows from the header's
// count, which is why measuring and comparing check the header first. Blocks made here come from
// malloc and must go back through FreeSid.
struct SidHeader {
  BYTE revision;
  BYTE count;
  SID_IDENTIFIER_AUTHORITY authority;
};
static_assert(sizeof(SidHeader) == 8);

constexpr BYTE kMaxSubAuthorities = 15;

const SidHeader* header_of(PSID sid) { return static_cast<const SidHeader*>(sid); }

}  // namespace

BOOL IsValidSid(PSID sid) {
  return sid != nullptr && header_of(sid)->revision == 1 && header_of(sid)->count <= kMaxSubAuthorities;
}

DWORD GetLengthSid(PSID sid) {
  // Two sub-authorities give 8 + 4 * 2 = 16 bytes; an invalid identifier gives 0.
  return IsValidSid(sid) ? DWORD(sizeof(SidHeader) + 4 * header_of(sid)->count) : 0;
}

BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD sub0, DWORD sub1, DWORD sub2,
                              DWORD sub3, DWORD sub4, DWORD sub5, DWORD sub6, DWORD sub7, PSID* sid) {
  if (authority == nullptr || sid == nullptr || count == 0 || count > 8) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD subs[8] = {sub0, sub1, sub2, sub3, sub4, sub5, sub6, sub7};
  auto* bytes = static_cast<BYTE*>(std::malloc(sizeof(SidHeader) + 4 * std::size_t(count)));
  if (bytes == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  const SidHeader header{1, count, *authority};
  std::memcpy(bytes, &header, sizeof header);
  // Copies just the first `count` values; the arguments after them are ignored.
  std::memcpy(bytes + sizeof header, subs, 4 * std::size_t(count));
  *sid = bytes;
  return TRUE;
}

PVOID FreeSid(PSID sid) {
  std::free(sid);
  return nullptr;
}

BOOL EqualSid(PSID a, PSID b) {
  if (!IsValidSid(a) || !IsValidSid(b)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  // Clears the error so that FALSE for two different identifiers can be told from FALSE for an
  // invalid one.
  SetLastError(ERROR_SUCCESS);
  return GetLengthSid(a) == GetLengthSid(b) && std::memcmp(a, b, GetLengthSid(a)) == 0;
}
