// Automation values: strings with their length prefix, coercions between the value types,
// one-dimensional arrays, and picture objects over bitmaps.
#include <gtest/gtest.h>

#include <string>

#include "gdi_test_util.h"
#include "norv/com_ref.h"
#include "win/gdi_window.h"
#include "win/kernel.h"
#include "win/olectl.h"

namespace {

// Exercises the Automation value functions and picture objects through their C interface. This
// wrapper initialises a value when it is made and clears it when it goes, so strings and arrays
// placed in it are freed even when an assertion leaves a test early; copying is deleted because
// two wrappers would free the same payload. Small factories build raw values, which the coercion
// table calls one row at a time and hands to a wrapper. The picture tests share a two-colour
// bitmap and differ in who must delete it.
struct Variant : VARIANT {
  Variant() { VariantInit(this); }
  ~Variant() { VariantClear(this); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
};

// Takes the length from the prefix and not from the first NUL, so embedded NULs take part in
// comparisons. A null string reads as empty text.
std::u16string text_of(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : u""; }

TEST(AutomationStrings, KeepTheirLengthEmbeddedNulsAndAnOddByteCount) {
  BSTR plain = SysAllocString(u"Fotrix");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(SysStringLen(plain), 6u);
  EXPECT_EQ(SysStringByteLen(plain), 12u);
  // The terminator lies beyond the counted length: six characters are twelve bytes, and index 6
  // still reads as zero.
  EXPECT_EQ(plain[6], 0);

  const char16_t with_nul[] = {u'a', 0, u'b'};
  // The explicit count carries the copy past the NUL at index 1; a copy that stopped at the
  // terminator would have length 1.
  BSTR embedded = SysAllocStringLen(with_nul, 3);
  EXPECT_EQ(SysStringLen(embedded), 3u);
  EXPECT_EQ(text_of(embedded), std::u16string(with_nul, 3));

  BSTR odd = SysAllocStringByteLen("abc", 3);
  EXPECT_EQ(SysStringByteLen(odd), 3u);
  // Three bytes make one whole 16-bit character and a spare byte, so 3 / 2 rounds down to 1.
  EXPECT_EQ(SysStringLen(odd), 1u);

  BSTR zeroed = SysAllocStringLen(nullptr, 4);
  EXPECT_EQ(text_of(zeroed), std::u16string(4, u'\0'));

  // The call frees the old string and stores the new pointer in the variable, so the loop below
  // frees the replacement once.
  EXPECT_TRUE(SysReAllocString(&plain, u"Snap"));
  EXPECT_EQ(text_of(plain), u"Snap");
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  for (BSTR s : {plain, embedded, odd, zeroed}) SysFreeString(s);
  SysFreeString(nullptr);
}

// One row of the conversion table. The value is made by a function, so a string is allocated only
// when its row runs and has one owner. Failing rows leave the last two members as fillers that are
// not compared.
struct Coercion {
  const char* name;
  VARIANT (*make)();
  VARTYPE to;
  HRESULT expected;
  LONG as_long;          // the converted value read as a number (not for VT_BSTR)
  const char16_t* text;  // the converted text for VT_BSTR
};

VARIANT i2(SHORT v) { VARIANT x{}; x.vt = VT_I2; x.iVal = v; return x; }
VARIANT i4(LONG v) { VARIANT x{}; x.vt = VT_I4; x.lVal = v; return x; }
VARIANT ui4(ULONG v) { VARIANT x{}; x.vt = VT_UI4; x.ulVal = v; return x; }
// VARIANT_TRUE is -1, not 1, which is why the row "truth to short" expects -1.
VARIANT boolean(bool v) { VARIANT x{}; x.vt = VT_BOOL; x.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE; return x; }
// The returned value owns a new string, and the caller has to clear it; the tests do so by
// assigning it into a Variant.
VARIANT bstr(const char16_t* v) { VARIANT x{}; x.vt = VT_BSTR; x.bstrVal = SysAllocString(v); return x; }
VARIANT null() { VARIANT x{}; x.vt = VT_NULL; return x; }

// Reads just the member the type tag names, since the members share storage. A type outside the
// list gives a number that no row expects, so the comparison fails.
LONG read_number(const VARIANT& v) {
  switch (v.vt) {
    case VT_I2: return v.iVal;
    case VT_I4: return v.lVal;
    case VT_UI4: return static_cast<LONG>(v.ulVal);
    case VT_BOOL: return v.boolVal;
    default: return 0x7EADBEEF;
  }
}

TEST(VariantChangeType, ConvertsBetweenTheAutomationTypes) {
  // Range limits are tried on both sides: 32767 fits a short and 32768 overflows. A number out of
  // range is an overflow, even when it comes from text such as "70000", while text that is no
  // number is a type mismatch.
  const Coercion cases[] = {
      {"short to long", [] { return i2(-7); }, VT_I4, S_OK, -7, nullptr},
      {"long to short", [] { return i4(32767); }, VT_I2, S_OK, 32767, nullptr},
      {"long too big for short", [] { return i4(32768); }, VT_I2, DISP_E_OVERFLOW, 0, nullptr},
      {"negative to unsigned", [] { return i4(-1); }, VT_UI4, DISP_E_OVERFLOW, 0, nullptr},
      {"unsigned to long", [] { return ui4(4000000000u); }, VT_I4, DISP_E_OVERFLOW, 0, nullptr},
      {"number to truth", [] { return i2(5); }, VT_BOOL, S_OK, VARIANT_TRUE, nullptr},
      {"zero to truth", [] { return i4(0); }, VT_BOOL, S_OK, VARIANT_FALSE, nullptr},
      {"truth to short", [] { return boolean(true); }, VT_I2, S_OK, -1, nullptr},
      {"text to short", [] { return bstr(u" 42 "); }, VT_I2, S_OK, 42, nullptr},
      {"signed text to long", [] { return bstr(u"-300"); }, VT_I4, S_OK, -300, nullptr},
      {"text too big for short", [] { return bstr(u"70000"); }, VT_I2, DISP_E_OVERFLOW, 0, nullptr},
      {"words to short", [] { return bstr(u"PAL"); }, VT_I2, DISP_E_TYPEMISMATCH, 0, nullptr},
      {"empty text to long", [] { return bstr(u""); }, VT_I4, DISP_E_TYPEMISMATCH, 0, nullptr},
      {"text to truth", [] { return bstr(u"true"); }, VT_BOOL, S_OK, VARIANT_TRUE, nullptr},
      {"null to long", null, VT_I4, DISP_E_TYPEMISMATCH, 0, nullptr},
      {"long to text", [] { return i4(-12); }, VT_BSTR, S_OK, 0, u"-12"},
      {"truth to text", [] { return boolean(false); }, VT_BSTR, S_OK, 0, u"False"},
      {"number to interface", [] { return i4(1); }, VT_DISPATCH, DISP_E_TYPEMISMATCH, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Variant source;
    // Assigning through the base gets past the deleted copy assignment and takes over the raw
    // value. The source is still empty here, so nothing that needs freeing is overwritten.
    static_cast<VARIANT&>(source) = c.make();
    Variant target;
    // A known value is put in the destination first, so that a failing row can show it was left
    // alone.
    target.vt = VT_I4;
    target.lVal = 99;
    EXPECT_EQ(VariantChangeType(&target, &source, 0, c.to), c.expected);
    if (FAILED(c.expected)) {
      EXPECT_EQ(target.vt, VT_I4) << "a failed coercion leaves the destination";
      EXPECT_EQ(target.lVal, 99);
      continue;
    }
    // The tag is asserted before a member is read, because a number read as a string pointer would
    // be followed into arbitrary memory.
    ASSERT_EQ(target.vt, c.to);
    if (c.to == VT_BSTR) EXPECT_EQ(text_of(target.bstrVal), c.text);
    else EXPECT_EQ(read_number(target), c.as_long);
  }
}

TEST(VariantChangeType, ReadsThroughReferencesAndConvertsInPlace) {
  SHORT held = 12;
  Variant by_ref;
  // A by-reference value points at the caller's variable and does not own it, so clearing it
  // leaves the variable alone.
  by_ref.vt = VT_I2 | VT_BYREF;
  by_ref.piVal = &held;
  Variant out;
  ASSERT_EQ(VariantChangeType(&out, &by_ref, 0, VT_BSTR), S_OK);
  EXPECT_EQ(text_of(out.bstrVal), u"12");
  // The destination holds the very string being converted, so "12" has to be read before it is
  // released to make room for the number 12.
  ASSERT_EQ(VariantChangeType(&out, &out, 0, VT_I4), S_OK) << "the same value as source and destination";
  EXPECT_EQ(out.vt, VT_I4);
  EXPECT_EQ(out.lVal, 12);

  Variant inner;
  inner.vt = VT_BOOL;
  inner.boolVal = VARIANT_TRUE;
  Variant to_variant;
  // This refers to a whole variant and not to a bare number, so the conversion has to look inside
  // it to find the boolean, which becomes -1.
  to_variant.vt = VT_VARIANT | VT_BYREF;
  to_variant.pvarVal = &inner;
  ASSERT_EQ(VariantChangeType(&out, &to_variant, 0, VT_I2), S_OK);
  EXPECT_EQ(out.iVal, -1);
}

TEST(VariantCopy, CopiesStringsAndArraysAndReferencesInterfaces) {
  Variant text;
  static_cast<VARIANT&>(text) = bstr(u"Snap");
  Variant copy;
  ASSERT_EQ(VariantCopy(&copy, &text), S_OK);
  // The pointers must differ, since each wrapper frees its own string at the end of the test.
  EXPECT_NE(copy.bstrVal, text.bstrVal);
  EXPECT_EQ(text_of(copy.bstrVal), u"Snap");

  Variant bytes;
  bytes.vt = VT_ARRAY | VT_UI1;
  bytes.parray = SafeArrayCreateVector(VT_UI1, 0, 3);
  ASSERT_NE(bytes.parray, nullptr);
  static_cast<BYTE*>(bytes.parray->pvData)[2] = 7;
  // The destination still holds the string from the first copy, so this also covers replacing one
  // kind of payload with another.
  ASSERT_EQ(VariantCopy(&copy, &bytes), S_OK);
  ASSERT_NE(copy.parray, bytes.parray);
  EXPECT_EQ(static_cast<BYTE*>(copy.parray->pvData)[2], 7);

  Variant strange;
  strange.vt = 0x0FFE;
  EXPECT_EQ(VariantClear(&strange), DISP_E_BADVARTYPE);
  // The tag goes back to empty so that the destructor's clear meets a valid type.
  strange.vt = VT_EMPTY;
}

TEST(SafeArray, HoldsOneDimensionAndRefusesToGoWhileAccessed) {
  // The arguments are the lower bound and the count, so the upper bound is 1 + 5 - 1 = 5.
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 1, 5);
  ASSERT_NE(array, nullptr);
  LONG low = 0, high = 0;
  EXPECT_EQ(SafeArrayGetLBound(array, 1, &low), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(array, 1, &high), S_OK);
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 5);
  // Dimensions are numbered from 1, so 2 is already out of range for a vector.
  EXPECT_EQ(SafeArrayGetUBound(array, 2, &high), DISP_E_BADINDEX);
  VARTYPE vt = VT_EMPTY;
  EXPECT_EQ(SafeArrayGetVartype(array, &vt), S_OK);
  EXPECT_EQ(vt, VT_UI1);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(array, &data), S_OK);
  // Access locks the array. The refused destroy must leave it whole, because the next calls unlock
  // it and destroy it for good.
  EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayUnaccessData(array), S_OK);
  EXPECT_EQ(SafeArrayDestroy(array), S_OK);

  SAFEARRAYBOUND two[2] = {{2, 0}, {2, 0}};
  EXPECT_EQ(SafeArrayCreate(VT_UI1, 2, two), nullptr) << "only one dimension is made";
  EXPECT_EQ(SafeArrayCreateVector(VT_BSTR, 0, 2), nullptr);
}

// A 2 x 2 bitmap: red top row, blue bottom row.
HBITMAP two_rows() {
  // The negative height stores the rows from the top down, so the first two pixels are the top
  // row. The caller owns the returned bitmap.
  auto i = gdi_test::info(2, -2, 32);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, i.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* pixels = static_cast<std::uint32_t*>(bits);
  pixels[0] = pixels[1] = 0x00FF0000;  // BGRA red
  pixels[2] = pixels[3] = 0x000000FF;  // blue
  return bitmap;
}

TEST(Picture, ReportsItsBitmapAndHimetricSizeAndRendersUpright) {
  HBITMAP bitmap = two_rows();
  PICTDESC description{sizeof(PICTDESC), static_cast<UINT>(PICTYPE_BITMAP), {}};
  description.bmp.hbitmap = bitmap;
  norv::ComRef<IPicture> picture;
  // FALSE leaves the bitmap with the caller, which is why this test deletes it at the end.
  ASSERT_EQ(OleCreatePictureIndirect(&description, IID_IPicture, FALSE, reinterpret_cast<void**>(picture.put())), S_OK);

  SHORT type = 0;
  picture->get_Type(&type);
  EXPECT_EQ(type, PICTYPE_BITMAP);
  OLE_HANDLE handle = 0;
  picture->get_Handle(&handle);
  // An OLE_HANDLE is 32 bits wide, so the expected handle is narrowed the same way before the
  // comparison.
  EXPECT_EQ(handle, static_cast<OLE_HANDLE>(reinterpret_cast<std::uintptr_t>(bitmap)));
  HDC screen = GetDC(nullptr);
  // Himetric counts 2540 units to the inch: at 96 dots per inch, two pixels are 2 x 2540 / 96,
  // rounded to 53.
  const LONG expected_width = MulDiv(2, 2540, GetDeviceCaps(screen, LOGPIXELSX));
  ReleaseDC(nullptr, screen);
  LONG width = 0, height = 0;
  picture->get_Width(&width);
  picture->get_Height(&height);
  EXPECT_EQ(width, expected_width);

  // The whole picture, as a container draws it: y counts up from the bottom.
  gdi_test::Canvas canvas(4, 4);
  // The source starts at the full height and runs by minus the height, which turns the upward y
  // axis over. Each bitmap pixel covers 2 x 2 canvas pixels, so opposite corners show different
  // rows.
  ASSERT_EQ(picture->Render(canvas.dc, 0, 0, 4, 4, 0, height, width, -height, nullptr), S_OK);
  EXPECT_EQ(canvas.at(0, 0), 0x00FF0000u) << "top row stays on top";
  EXPECT_EQ(canvas.at(3, 3), 0x000000FFu);

  // The same object answers late-bound callers.
  norv::ComRef<IPictureDisp> disp;
  ASSERT_EQ(picture->QueryInterface(IID_IPictureDisp, reinterpret_cast<void**>(disp.put())), S_OK);
  Variant got;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  ASSERT_EQ(disp->Invoke(DISPID_PICT_TYPE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &got, nullptr, nullptr), S_OK);
  EXPECT_EQ(got.iVal, PICTYPE_BITMAP);
  // Both references must go before the bitmap is checked, or the picture would still be alive and
  // the check would prove nothing.
  disp = {};
  picture = {};
  BITMAP info{};
  EXPECT_NE(GetObjectA(bitmap, sizeof(info), &info), 0) << "a picture that does not own its bitmap leaves it";
  DeleteObject(bitmap);
}

TEST(Picture, OwningPictureDeletesBitmapAndPalette) {
  HBITMAP bitmap = two_rows();
  LOGPALETTE palette{0x300, 1, {{1, 2, 3, 0}}};
  HPALETTE hpal = CreatePalette(&palette);
  PICTDESC description{sizeof(PICTDESC), static_cast<UINT>(PICTYPE_BITMAP), {}};
  description.bmp.hbitmap = bitmap;
  description.bmp.hpal = hpal;
  IPicture* picture = nullptr;
  // TRUE hands the bitmap and the palette to the picture, so the test does not delete them; the
  // one Release below ends both.
  ASSERT_EQ(OleCreatePictureIndirect(&description, IID_IPicture, TRUE, reinterpret_cast<void**>(&picture)), S_OK);
  OLE_HANDLE palette_handle = 0;
  picture->get_hPal(&palette_handle);
  EXPECT_EQ(palette_handle, static_cast<OLE_HANDLE>(reinterpret_cast<std::uintptr_t>(hpal)));
  picture->Release();
  BITMAP info{};
  EXPECT_EQ(GetObjectA(bitmap, sizeof(info), &info), 0);
  EXPECT_EQ(GetObjectType(hpal), 0u);

  PICTDESC empty{sizeof(PICTDESC), static_cast<UINT>(PICTYPE_NONE), {}};
  ASSERT_EQ(OleCreatePictureIndirect(&empty, IID_IPicture, TRUE, reinterpret_cast<void**>(&picture)), S_OK);
  // The start value differs from PICTYPE_NONE, which is 0, so the check fails if nothing is
  // written.
  SHORT type = -5;
  picture->get_Type(&type);
  EXPECT_EQ(type, PICTYPE_NONE);
  picture->Release();
  // The type says bitmap but the handle is null, which must be refused instead of giving an empty
  // picture.
  PICTDESC bad{sizeof(PICTDESC), static_cast<UINT>(PICTYPE_BITMAP), {}};
  EXPECT_EQ(OleCreatePictureIndirect(&bad, IID_IPicture, TRUE, reinterpret_cast<void**>(&picture)), E_INVALIDARG);
}

}  // namespace
