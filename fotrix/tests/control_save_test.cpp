// The control's save type and its clipboard through a container's calls: a type chosen by its
// extension in any case with its key, the compression kept within the type's maximum, saves
// refused without a picture, and the Picture handed to the clipboard and to data transfers as
// copies that outlive another program emptying the clipboard.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "control_host.h"
#include "norv/com_ref.h"
#include "olecontrol/property_bag.h"
#include "saving/file_type_catalog.h"
#include "win/gdi.h"
#include "win/memory.h"
#include "win/user.h"

namespace fotrix::test {
namespace {

using norv::ComRef;

class ControlSave : public ControlHost {
 protected:
  // The saved properties of the control as a container stores them.
  DWORD SavedDword(const char* name) {
    ComRef<PropertyBag> bag = ComRef<PropertyBag>::adopt(PropertyBag::Create());
    EXPECT_EQ(site_.save(bag.get()), S_OK);
    VARIANT value = bag->value(name);
    VARIANT coerced{};
    const DWORD result = VariantChangeType(&coerced, &value, 0, VT_UI4) == S_OK ? coerced.ulVal : 0;
    VariantClear(&value);
    return result;
  }
};

// The catalogue's key of a type, as the picture library gives it.
DWORD KeyOf(const char* extension) {
  FileTypeCatalog catalogue;
  catalogue.Build("");
  std::uint32_t index = 0;
  EXPECT_EQ(catalogue.FindByExt(extension, &index), 0) << extension;
  return catalogue.GetKey(index);
}

TEST_F(ControlSave, ATypeIsChosenByItsExtensionInAnyCase) {
  Create();
  ASSERT_EQ(site_.put("SaveFileType", "jpg"), S_OK);
  EXPECT_EQ(site_.get("SaveFileType").as_string(), "JPG");
  EXPECT_EQ(SavedDword("SaveFileTypeID"), KeyOf("JPG"));
  // A type the library does not save leaves the type as it was.
  ASSERT_EQ(site_.put("SaveFileType", "xyz"), S_OK);
  EXPECT_EQ(site_.get("SaveFileType").as_string(), "JPG");
  ASSERT_EQ(site_.put("SaveFileType", "Png"), S_OK);
  EXPECT_EQ(site_.get("SaveFileType").as_string(), "PNG");
  EXPECT_EQ(SavedDword("SaveFileTypeID"), KeyOf("PNG"));
}

TEST_F(ControlSave, TheCompressionStaysWithinTheTypesMaximum) {
  Create();
  const struct {
    const char* type;
    SHORT value, kept;
  } cases[] = {{"JPG", 120, 100}, {"JPG", 40, 40}, {"BMP", 120, 120}};
  for (const auto& c : cases) {
    ASSERT_EQ(site_.put("SaveFileType", c.type), S_OK);
    ASSERT_EQ(site_.put("SaveFileCompression", c.value), S_OK);
    EXPECT_EQ(site_.get("SaveFileCompression").as_long(), c.kept) << c.type << " " << c.value;
  }
}

TEST_F(ControlSave, NothingIsSavedWithoutAPicture) {
  Create();
  site_.put("SaveFileName", "C:\\nowhere\\picture.bmp");
  EXPECT_FALSE(site_.call("SavePicture").as_bool());
  EXPECT_FALSE(site_.call("CopyToClipboard").as_bool());
}

// A 16 x 8 picture of a palette bitmap with its palette.
ComRef<IPictureDisp> PalettePicture(HBITMAP* bitmap_out, HPALETTE* palette_out) {
  std::vector<std::uint8_t> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * 3);
  auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
  logical->palVersion = 0x300;
  logical->palNumEntries = 4;
  for (int i = 0; i < 4; ++i) logical->palPalEntry[i] = {BYTE(i * 60), BYTE(255 - i * 60), BYTE(i * 20), 0};
  HPALETTE palette = CreatePalette(logical);
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 8);
  ReleaseDC(nullptr, screen);
  PICTDESC description{sizeof(PICTDESC), PICTYPE_BITMAP, {}};
  description.bmp.hbitmap = bitmap;
  description.bmp.hpal = palette;
  ComRef<IPictureDisp> picture;
  EXPECT_EQ(OleCreatePictureIndirect(&description, IID_IPictureDisp, TRUE, reinterpret_cast<void**>(picture.put())), S_OK);
  *bitmap_out = bitmap;
  *palette_out = palette;
  return picture;
}

TEST_F(ControlSave, TheClipboardGetsCopiesThatOutliveAnotherOwner) {
  Create();
  HBITMAP bitmap = nullptr;
  HPALETTE palette = nullptr;
  ComRef<IPictureDisp> picture = PalettePicture(&bitmap, &palette);
  ASSERT_EQ(site_.put("Picture", Value(static_cast<IDispatch*>(picture.get()))), S_OK);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(site_.call("CopyToClipboard").as_bool());
    ASSERT_TRUE(OpenClipboard(nullptr));
    const auto copied = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    const auto copied_palette = static_cast<HPALETTE>(GetClipboardData(CF_PALETTE));
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied_palette, nullptr);
    EXPECT_NE(copied, bitmap);
    EXPECT_NE(copied_palette, palette);
    BITMAP info{};
    ASSERT_NE(GetObjectA(copied, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 16);
    EXPECT_EQ(info.bmHeight, 8);
    EXPECT_EQ(GetPaletteEntries(copied_palette, 0, 0, nullptr), 4u);
    // Another program takes the clipboard over.
    EmptyClipboard();
    CloseClipboard();
  }
  // The control's picture is still whole.
  BITMAP info{};
  EXPECT_NE(GetObjectA(bitmap, sizeof info, &info), 0);
  EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 4u);
  ComRef<IPictureDisp> held;
  Value got = site_.get("Picture");
  ASSERT_EQ(got.type(), VT_DISPATCH);
  ComRef<IPicture> as_picture;
  ASSERT_EQ(got.variant().pdispVal->QueryInterface(IID_IPicture, reinterpret_cast<void**>(as_picture.put())), S_OK);
  OLE_HANDLE handle = 0;
  ASSERT_EQ(as_picture->get_Handle(&handle), S_OK);
  EXPECT_EQ(reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(handle)), bitmap);
}

TEST_F(ControlSave, AnEmptyPictureLeavesTheClipboardAsItWas) {
  Create();
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 6);
  std::memcpy(GlobalLock(text), "kept!", 6);
  GlobalUnlock(text);
  SetClipboardData(CF_TEXT, text);
  CloseClipboard();
  EXPECT_FALSE(site_.call("CopyToClipboard").as_bool());
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_NE(GetClipboardData(CF_TEXT), nullptr);
  EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);
  EmptyClipboard();
  CloseClipboard();
}

TEST_F(ControlSave, ADataTransferRendersACopyOfTheBitmap) {
  Create();
  HBITMAP bitmap = nullptr;
  HPALETTE palette = nullptr;
  ComRef<IPictureDisp> picture = PalettePicture(&bitmap, &palette);
  ComRef<IDataObject> data;
  ASSERT_EQ(site_.control()->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(data.put())), S_OK);
  FORMATETC asked{CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  // Nothing to render without a bitmap picture.
  EXPECT_NE(data->GetData(&asked, &medium), S_OK);
  ASSERT_EQ(site_.put("Picture", Value(static_cast<IDispatch*>(picture.get()))), S_OK);
  ASSERT_EQ(data->GetData(&asked, &medium), S_OK);
  EXPECT_EQ(medium.tymed, DWORD(TYMED_HGLOBAL));
  const auto rendered = reinterpret_cast<HBITMAP>(medium.hGlobal);
  EXPECT_NE(rendered, bitmap);
  BITMAP info{};
  ASSERT_NE(GetObjectA(rendered, sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, 16);
  DeleteObject(rendered);
  // A palette is offered but not rendered, nor a bitmap in another medium.
  FORMATETC palette_asked{CF_PALETTE, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  EXPECT_EQ(data->QueryGetData(&palette_asked), S_OK);
  EXPECT_NE(data->GetData(&palette_asked, &medium), S_OK);
  FORMATETC file_asked{CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_FILE};
  EXPECT_NE(data->GetData(&file_asked, &medium), S_OK);
}

}  // namespace
}  // namespace fotrix::test
