// The drag source's data object and format enumerator, as a drop target calls them.
#include <gtest/gtest.h>

#include "reporter/dialogs/report_data_object_win.h"

#include <cstring>

#include "reporter/dialogs/drop_files.h"

namespace pavoke::reporter {
namespace {

// Asks for the whole content (-1) in global memory, for no particular target device.
FORMATETC Format(CLIPFORMAT format) {
  return {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

// The object starts with one reference, held by the test, and is destroyed by the Release that
// returns 0.
TEST(ReportDataObject, HandsOutTheFilesAsAFileListOnly) {
  auto* data = new ReportDataObject();
  data->AddPath(u"C:\\r\\a.txt");
  data->AddPath(u"C:\\r\\b_mid.dmp");
  FORMATETC drop = Format(CF_HDROP);
  FORMATETC text = Format(CF_UNICODETEXT);
  EXPECT_EQ(data->QueryGetData(&drop), S_OK);
  EXPECT_EQ(data->QueryGetData(&text), DV_E_FORMATETC);
  STGMEDIUM medium{};
  // An unsupported format gets a different error here than from QueryGetData.
  EXPECT_EQ(data->GetData(&text, &medium), E_INVALIDARG);
  ASSERT_EQ(data->GetData(&drop, &medium), S_OK);
  EXPECT_EQ(medium.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
  // A null pUnkForRelease leaves the block to the receiver, so ReleaseStgMedium below frees it.
  EXPECT_EQ(medium.pUnkForRelease, nullptr);
  const std::vector<uint8_t> expected = BuildDropFiles({u"C:\\r\\a.txt", u"C:\\r\\b_mid.dmp"});
  // The size is asserted first, so memcmp does not read past the block.
  ASSERT_EQ(GlobalSize(medium.hGlobal), expected.size());
  EXPECT_EQ(std::memcmp(GlobalLock(medium.hGlobal), expected.data(), expected.size()), 0);
  GlobalUnlock(medium.hGlobal);
  // The shell reads the same block back.
  WCHAR name[MAX_PATH] = {};
  // Index 0xFFFFFFFF asks for the number of files instead of a name.
  EXPECT_EQ(DragQueryFileW(static_cast<HDROP>(medium.hGlobal), 0xFFFFFFFF, nullptr, 0), 2u);
  DragQueryFileW(static_cast<HDROP>(medium.hGlobal), 1, name, MAX_PATH);
  EXPECT_EQ(std::u16string(U(name)), u"C:\\r\\b_mid.dmp");
  ReleaseStgMedium(&medium);

  IUnknown* unknown = nullptr;
  IDropTarget* target = nullptr;
  EXPECT_EQ(data->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(data->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&target)),
            E_NOINTERFACE);
  // A refused QueryInterface must also leave the pointer null.
  EXPECT_EQ(target, nullptr);
  // QueryInterface added a second reference, so this Release returns 1 and the next one 0.
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(data->Release(), 0u);
}

TEST(FormatEnumerator, YieldsTheOneFormatOnceAndChecksItsArguments) {
  IEnumFORMATETC* formats = nullptr;
  auto* data = new ReportDataObject();
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
  FORMATETC got[2] = {};
  // The odd starting value shows that Next really writes the count.
  ULONG fetched = 7;
  // The refused call consumes nothing: the next one still yields the format.
  EXPECT_EQ(formats->Next(2, got, nullptr), S_FALSE);  // more than one needs `fetched`
  EXPECT_EQ(formats->Next(2, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(got[0].cfFormat, CF_HDROP);
  EXPECT_EQ(got[0].tymed, static_cast<DWORD>(TYMED_HGLOBAL));
  // At the end Next still sets the count, now to 0.
  EXPECT_EQ(formats->Next(1, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  IEnumFORMATETC* copy = nullptr;
  ASSERT_EQ(formats->Clone(&copy), S_OK);
  EXPECT_EQ(copy->Next(1, got, nullptr), S_FALSE);  // at the same position
  EXPECT_EQ(formats->Reset(), S_OK);
  EXPECT_EQ(formats->Next(1, got, nullptr), S_OK);
  // Next has just taken the only format after the Reset, so there is nothing left to skip.
  EXPECT_EQ(formats->Skip(1), S_FALSE);
  EXPECT_EQ(formats->Next(0, nullptr, nullptr), S_FALSE);
  copy->Release();
  formats->Release();
  data->Release();
}

// The first argument is the Escape state and the second the buttons held. Escape cancels even with
// the left button down, and so does the right button beside it.
TEST(ReportDropSource, CancelsOnEscapeOrTheRightButton) {
  auto* source = new ReportDropSource();
  EXPECT_EQ(source->QueryContinueDrag(TRUE, MK_LBUTTON), DRAGDROP_S_CANCEL);
  EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_LBUTTON | MK_RBUTTON), DRAGDROP_S_CANCEL);
  // No button is down in the test: the drop happens.
  EXPECT_EQ(source->QueryContinueDrag(FALSE, 0), DRAGDROP_S_DROP);
  EXPECT_EQ(source->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
  EXPECT_EQ(source->Release(), 0u);
}

}  // namespace
}  // namespace pavoke::reporter
