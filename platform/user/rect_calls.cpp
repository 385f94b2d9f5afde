// The rectangle helpers of USER.
#include <algorithm>

#include "user/rect_set.h"
#include "win/user.h"

using namespace norv::platform::user;

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL CopyRect(LPRECT dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}

// A null pointer counts as empty here, while the calls that write a rectangle return FALSE for
// one.
BOOL IsRectEmpty(const RECT* rect) { return !rect || rect_empty(*rect); }

// The right and bottom edges lie outside: in 0, 0, 10, 10 the point (9, 9) is inside and (10, 5)
// is not.
BOOL PtInRect(const RECT* rect, POINT pt) { return rect && rect_contains(*rect, pt); }

BOOL OffsetRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  *rect = rect_offset(*rect, dx, dy);
  return TRUE;
}

// Negative amounts shrink the rectangle and may cross its sides: 0 to 10 with dx -6 becomes 6 to
// 4, which rect_empty treats as empty.
BOOL InflateRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  *rect = RECT{rect->left - dx, rect->top - dy, rect->right + dx, rect->bottom + dy};
  return TRUE;
}

BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  *dst = rect_intersect(*a, *b);
  return !rect_empty(*dst);
}

BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  *dst = rect_union(*a, *b);
  // rect_union hands back the second rectangle as it is when the first is empty, so two empty
  // inputs could leave stray coordinates without this.
  if (rect_empty(*dst)) *dst = RECT{};
  return !rect_empty(*dst);
}

BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // Only a difference that is itself a rectangle shrinks the source; otherwise it stays whole.
  RECT r = *a;
  RECT i = rect_intersect(*a, *b);
  if (!rect_empty(i)) {
    // The overlap must span the full height or width. With a = 0, 0, 10, 10 and b = 6, -5, 20, 20
    // it is 6, 0, 10, 10, so the result is 0, 0, 6, 10.
    if (i.top == a->top && i.bottom == a->bottom) {
      if (i.left == a->left) r.left = i.right;
      else if (i.right == a->right) r.right = i.left;
    } else if (i.left == a->left && i.right == a->right) {
      if (i.top == a->top) r.top = i.bottom;
      else if (i.bottom == a->bottom) r.bottom = i.top;
    }
  }
  *dst = rect_empty(r) ? RECT{} : r;
  return !rect_empty(*dst);
}
