// The accessibility interfaces that have no header on this platform: IAccessible2 and its
// text interface, and UI Automation's invoke and scroll patterns, with their published
// interface ids. Also brings in the UI Automation core and service provider headers.
#pragma once

#include "platform/win32.h"

#include "platform/win32_headers_begin.h"
#include <servprov.h>
#include <uiautomationclient.h>
#include <uiautomationcore.h>
#include <uiautomationcoreapi.h>
#include "platform/win32_headers_end.h"

namespace UiLib {

// Clients ask for an interface by these bytes, and one wrong digit makes the query fail. The
// structs below have no uuid attached, so QueryInterface code has to compare with these constants.
inline constexpr IID kIID_IAccessible2 = {
    0xE89F726E, 0xC4F4, 0x4C19, {0xBB, 0x19, 0xB6, 0x47, 0xD7, 0xFA, 0x84, 0x78}};
inline constexpr IID kIID_IAccessibleText = {
    0x24FD2FFB, 0x3AAD, 0x4A08, {0x83, 0x35, 0xA3, 0xAD, 0x89, 0xC0, 0xFB, 0x4B}};
inline constexpr IID kIID_IInvokeProvider = {
    0x54FCB24B, 0xE18E, 0x47A2, {0xB4, 0xD3, 0xEC, 0xCB, 0xE7, 0x75, 0x99, 0xA2}};
inline constexpr IID kIID_IScrollProvider = {
    0xB38B8077, 0x1FC3, 0x42A5, {0x8C, 0xAE, 0xD4, 0x0C, 0x22, 0x15, 0x05, 0x5A}};

}  // namespace UiLib

// The values cross to other processes as plain numbers, counting from 0 for the top left to 6 for
// anywhere. Inserting or reordering a name would change what clients ask for.
enum IA2ScrollType : int {
  IA2_SCROLL_TYPE_TOP_LEFT,
  IA2_SCROLL_TYPE_BOTTOM_RIGHT,
  IA2_SCROLL_TYPE_TOP_EDGE,
  IA2_SCROLL_TYPE_BOTTOM_EDGE,
  IA2_SCROLL_TYPE_LEFT_EDGE,
  IA2_SCROLL_TYPE_RIGHT_EDGE,
  IA2_SCROLL_TYPE_ANYWHERE,
};
// Says what the x and y of a call are measured from; an implementation has to convert for both.
enum IA2CoordinateType : int { IA2_COORDTYPE_SCREEN_RELATIVE, IA2_COORDTYPE_PARENT_RELATIVE };
// The unit of text that the before, after and at offset calls return. Numbered from 0 to 5 by
// position, so the order is fixed here too.
enum IA2TextBoundaryType : int {
  IA2_TEXT_BOUNDARY_CHAR,
  IA2_TEXT_BOUNDARY_WORD,
  IA2_TEXT_BOUNDARY_SENTENCE,
  IA2_TEXT_BOUNDARY_PARAGRAPH,
  IA2_TEXT_BOUNDARY_LINE,
  IA2_TEXT_BOUNDARY_ALL,
};
// Single bits, to be combined with OR: an editable field of several lines reports 0x8 | 0x200 =
// 0x208.
enum : LONG { IA2_STATE_EDITABLE = 0x8, IA2_STATE_MULTI_LINE = 0x200 };
// 32-bit, as in the interface definitions: "long" is 64-bit on this platform.
typedef LONG AccessibleStates;

// Filled by the callee. By COM's rules for out values the strings then belong to the caller, who
// frees each with SysFreeString.
struct IA2Locale {
  BSTR language;
  BSTR country;
  BSTR variant;
};
// A piece of changed text with its offsets; the string is the caller's to free.
struct IA2TextSegment {
  BSTR text;
  LONG start;
  LONG end;
};

// Only passed through as a pointer: no relation objects are served.
struct IAccessibleRelation;

// Clients call through the vtable by position, so the order, the signatures and the base are the
// contract. IUnknown, IDispatch and IAccessible take 3 + 4 + 21 = 28 slots, which puts
// get_nRelations at slot 28, counting from 0. Adding a method or a virtual destructor in between
// would shift the ones after it; objects are let go through Release instead.
struct IAccessible2 : public IAccessible {
  virtual HRESULT STDMETHODCALLTYPE get_nRelations(LONG* n) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_relation(LONG index, IAccessibleRelation** relation) = 0;
  // The caller supplies an array with room for max entries, and n returns how many were filled.
  virtual HRESULT STDMETHODCALLTYPE get_relations(LONG max, IAccessibleRelation** relations,
                                                  LONG* n) = 0;
  virtual HRESULT STDMETHODCALLTYPE role(LONG* role) = 0;
  virtual HRESULT STDMETHODCALLTYPE scrollTo(IA2ScrollType type) = 0;
  virtual HRESULT STDMETHODCALLTYPE scrollToPoint(IA2CoordinateType type, LONG x, LONG y) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_groupPosition(LONG* level, LONG* similar,
                                                      LONG* position) = 0;
  // A mask of IA2_STATE_ bits, separate from the state that IAccessible reports.
  virtual HRESULT STDMETHODCALLTYPE get_states(AccessibleStates* states) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_extendedRole(BSTR* role) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_localizedExtendedRole(BSTR* role) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_nExtendedStates(LONG* n) = 0;
  // The extra level of pointer means that the callee allocates the array, unlike in get_relations.
  // The caller frees the strings and then the array, with CoTaskMemFree.
  virtual HRESULT STDMETHODCALLTYPE get_extendedStates(LONG max, BSTR** states, LONG* n) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_localizedExtendedStates(LONG max, BSTR** states,
                                                                LONG* n) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_uniqueID(LONG* id) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_windowHandle(HWND* window) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_indexInParent(LONG* index) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_locale(IA2Locale* locale) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_attributes(BSTR* attributes) = 0;
};

// Derives from IUnknown directly, so its own methods start at slot 3 and their order is as binding
// as above. A class that implements this beside IAccessible2 has two IUnknown bases and must
// choose one of them for its identity.
struct IAccessibleText : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE addSelection(LONG start, LONG end) = 0;
  // Shares its name with the method of IAccessible2 but not its parameters: a class with both
  // interfaces must override each signature.
  virtual HRESULT STDMETHODCALLTYPE get_attributes(LONG offset, LONG* start, LONG* end,
                                                   BSTR* attributes) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_caretOffset(LONG* offset) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_characterExtents(LONG offset, IA2CoordinateType type,
                                                         LONG* x, LONG* y, LONG* width,
                                                         LONG* height) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_nSelections(LONG* n) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_offsetAtPoint(LONG x, LONG y, IA2CoordinateType type,
                                                      LONG* offset) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_selection(LONG index, LONG* start, LONG* end) = 0;
  // The end is exclusive: 2 to 5 is three characters.
  virtual HRESULT STDMETHODCALLTYPE get_text(LONG start, LONG end, BSTR* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_textBeforeOffset(LONG offset, IA2TextBoundaryType type,
                                                         LONG* start, LONG* end, BSTR* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_textAfterOffset(LONG offset, IA2TextBoundaryType type,
                                                        LONG* start, LONG* end, BSTR* text) = 0;
  // Here start and end are results, the range of the unit that holds the offset: in "one two",
  // offset 5 by word gives 4 to 7.
  virtual HRESULT STDMETHODCALLTYPE get_textAtOffset(LONG offset, IA2TextBoundaryType type,
                                                     LONG* start, LONG* end, BSTR* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE removeSelection(LONG index) = 0;
  virtual HRESULT STDMETHODCALLTYPE setCaretOffset(LONG offset) = 0;
  virtual HRESULT STDMETHODCALLTYPE setSelection(LONG index, LONG start, LONG end) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_nCharacters(LONG* n) = 0;
  virtual HRESULT STDMETHODCALLTYPE scrollSubstringTo(LONG start, LONG end, IA2ScrollType type) = 0;
  virtual HRESULT STDMETHODCALLTYPE scrollSubstringToPoint(LONG start, LONG end,
                                                           IA2CoordinateType type, LONG x,
                                                           LONG y) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_newText(IA2TextSegment* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_oldText(IA2TextSegment* text) = 0;
};

// The value for no movement is 2, not 0, so a zeroed variable asks for a large decrement. An axis
// that should stay put needs NoAmount spelled out.
enum ScrollAmountValue : int {
  ScrollAmount_LargeDecrement = 0,
  ScrollAmount_SmallDecrement = 1,
  ScrollAmount_NoAmount = 2,
  ScrollAmount_LargeIncrement = 3,
  ScrollAmount_SmallIncrement = 4,
};

// UI Automation expects Invoke to return without waiting for what it sets off, such as a modal
// dialog.
struct IInvokeProvider : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke() = 0;
};

// Positions and view sizes are percentages, not pixels. A view of 200 over content of 800 has a
// view size of 25, and scrolled by 150 of the possible 600 it is at 25 percent. For an axis that
// does not scroll, UI Automation uses -1 as the position.
struct IScrollProvider : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Scroll(ScrollAmountValue horizontal,
                                           ScrollAmountValue vertical) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetScrollPercent(double horizontal, double vertical) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_HorizontalScrollPercent(double* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_VerticalScrollPercent(double* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_HorizontalViewSize(double* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_VerticalViewSize(double* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_HorizontallyScrollable(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_VerticallyScrollable(BOOL* value) = 0;
};
