// The list box's own interface: hosts fill it with rows and read back which are marked.
// Slots in table order after IUnknown; the older build's table ends after GetItemIndices.
#pragma once

#include "ctlkit/control.h"

inline constexpr IID IID_INorvListBox = ctlkit::interface_id(0x432);

namespace ctlkit {

// Non-zero hides the check column (and the indent for it).
inline constexpr long kAttrHideChecks = 81;

// Kinds of GetItemCount and GetItemIndices.
inline constexpr long kItemsAll = 0;
inline constexpr long kItemsSelected = 1;
inline constexpr long kItemsUnselected = 2;

}  // namespace ctlkit

struct INorvListBox : IUnknown {
  // position: 0 first, n > 0 after item n - 1 when it exists, otherwise last.
  virtual HRESULT AddItem(const char* text, long position) = 0;
  // S_FALSE when the text was cut to size - 1 characters.
  virtual HRESULT GetItemText(long index, char* buffer, long size) = 0;
  virtual HRESULT RemoveItem(long index) = 0;
  // Switches to single selection and marks only that item.
  virtual HRESULT SelectOnly(long index) = 0;
  virtual HRESULT GetItemCount(long kind, long* count) = 0;
  // *count: the buffer's capacity on entry, the indices written on return.
  virtual HRESULT GetItemIndices(long kind, long* indices, long* count) = 0;
  virtual HRESULT SelectItem(long index) = 0;
  virtual HRESULT DeselectItem(long index) = 0;
};
