// The rich edit control's entry cut: every message that brings text to the Text Services is
// answered here, with the text cut (CutTextEntry) before the engine sees it. Wine's engine
// grows its own limit to fit whatever an insertion other than typing brings (a paste of
// 50,000 marks took 72 s), so no limit of the engine's can stand in for this.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "ui/UiLib/Core/base/engine_log.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/rich_edit/rich_edit.h"
#include "ui/controls/rich_edit/txt_win_host.h"

namespace UiLib {
namespace {

constexpr int kLogWarning = 3;
constexpr UINT kUtf16CodePage = 1200;
// Units of context read on each side of an entry: more than a capped cluster.
constexpr int32_t kContextUnits = 2 * kMaxMarksPerCluster + 2;
// A stream is read at most this far: past it the text would pass any room.
constexpr size_t kMaxStreamBytes = 8 * static_cast<size_t>(CRichEditUI::kMaxTextUnits);

bool IsRichTextSource(std::string_view bytes) {
  return bytes.substr(0, 5) == "{\\rtf" || bytes.substr(0, 6) == "{\\urtf";
}

bool IsRichTextSource(std::u16string_view text) {
  return text.substr(0, 5) == u"{\\rtf" || text.substr(0, 6) == u"{\\urtf";
}

std::u16string Widen(std::string_view bytes, UINT code_page) {
  if (bytes.empty()) return {};
  const int length = static_cast<int>(std::min<size_t>(bytes.size(), INT32_MAX));
  const int units = MultiByteToWideChar(code_page, 0, bytes.data(), length, nullptr, 0);
  std::u16string out(static_cast<size_t>(std::max(units, 0)), u'\0');
  if (units > 0) MultiByteToWideChar(code_page, 0, bytes.data(), length, out.data(), units);
  return out;
}

// The clipboard's text; false when it holds none.
bool ClipboardText(HWND owner, std::u16string* text) {
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(owner)) return false;
  bool found = false;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    const size_t bytes = GlobalSize(data);
    if (const auto* units = static_cast<const char16_t*>(GlobalLock(data))) {
      // The handle's size bounds the read whether or not the text ends in a zero.
      const std::u16string_view all(units, bytes / sizeof(char16_t));
      *text = std::u16string(all.substr(0, std::min(all.find(u'\0'), all.size())));
      GlobalUnlock(data);
      found = true;
    }
  }
  CloseClipboard();
  return found;
}

// Hands the Text Services a stream out of memory.
struct MemoryStream {
  const char* bytes;
  size_t size;
  size_t at = 0;
};

DWORD CALLBACK ReadMemoryStream(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given) {
  auto* stream = reinterpret_cast<MemoryStream*>(cookie);
  const size_t n =
      std::min(static_cast<size_t>(std::max<LONG>(wanted, 0)), stream->size - stream->at);
  std::copy_n(stream->bytes + stream->at, n, buffer);
  stream->at += n;
  *given = static_cast<LONG>(n);
  return 0;
}

}  // namespace

bool CRichEditUI::IsEngineReadOnly() const {
  LRESULT options = 0;
  Forward(EM_GETOPTIONS, 0, 0, &options);
  return (options & ECO_READONLY) != 0;
}

TextEntryCut CRichEditUI::CutEntry(const char* way, std::u16string_view text, bool whole) {
  const int32_t limit = GetEffectiveLimitText();
  if (whole || host_ == nullptr) {
    TextEntryCut cut = CutTextEntry(text, limit);
    ReportCut(way, cut, false);
    return cut;
  }
  CHARRANGE range{0, 0};
  GetSel(&range);
  const int32_t length = GetTextLength();
  const int32_t start = std::clamp(std::min(range.cpMin, range.cpMax), 0, length);
  const int32_t end = range.cpMin < 0 || range.cpMax < 0 || range.cpMax > length
                          ? length
                          : std::clamp(std::max(range.cpMin, range.cpMax), start, length);
  // The units around the selection, which the marks of the entry join.
  auto read = [this](int32_t from, int32_t to) {
    std::vector<char16_t> buffer(static_cast<size_t>(to - from) + 1, u'\0');
    TEXTRANGEW text_range{{from, to}, buffer.data()};
    LRESULT got = 0;
    Forward(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&text_range), &got);
    return std::u16string(
        buffer.data(), std::min(static_cast<size_t>(std::max<LRESULT>(got, 0)), buffer.size() - 1));
  };
  const std::u16string before = read(std::max(0, start - kContextUnits), start);
  const std::u16string after = read(end, std::min(length, end + kContextUnits));
  TextEntryCut cut = CutTextEntry(text, limit - (length - (end - start)), before, after);
  ReportCut(way, cut, false);
  return cut;
}

void CRichEditUI::ReportCut(const char* way, const TextEntryCut& cut, bool rich_text_refused) {
  if (!cut.IsCut() && !rich_text_refused) {
    typing_refusal_logged_ = false;
    return;
  }
  last_cut_ = TextCutReport{way,
                            cut.offered_units,
                            static_cast<int32_t>(cut.kept.size()),
                            cut.units_past_room,
                            cut.marks_dropped,
                            rich_text_refused};
  ++cut_count_;
  // Keys held at the limit would log a line each; a run of them logs one.
  const bool typed = std::string_view(way) == "type";
  if (!typed || !typing_refusal_logged_) {
    EngineLog(kLogWarning, __FILE__, __LINE__, __func__, "richedit",
              "text %s into a rich edit was cut: %d units offered, %d kept (limit %d), %d past "
              "the room, %d marks past %d on one character%s",
              way, cut.offered_units, static_cast<int>(cut.kept.size()), GetEffectiveLimitText(),
              cut.units_past_room, cut.marks_dropped, kMaxMarksPerCluster,
              rich_text_refused ? ", rich text refused whole" : "");
  }
  if (typed) typing_refusal_logged_ = true;
  if (manager_ != nullptr) {
    manager_->SendNotify(this, u"textcut", static_cast<WPARAM>(cut.kept.size()),
                         static_cast<LPARAM>(cut.offered_units), false);
  }
}

bool CRichEditUI::RichTextFits(const char* way, size_t units, bool whole) {
  int32_t room = GetEffectiveLimitText();
  if (!whole) {
    CHARRANGE range{0, 0};
    GetSel(&range);
    room -= GetTextLength() - std::max(0, range.cpMax - range.cpMin);
  }
  // The text of rich text is never longer than its source.
  if (units <= static_cast<size_t>(std::max(room, 0))) return true;
  TextEntryCut refused;
  refused.offered_units = static_cast<int32_t>(std::min<size_t>(units, INT32_MAX));
  refused.units_past_room = refused.offered_units;
  ReportCut(way, refused, true);
  return false;
}

HRESULT CRichEditUI::EnterText(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  switch (msg) {
    case WM_CHAR:
    case WM_UNICHAR:
    case WM_IME_CHAR:
      return EnterTyped(msg, wparam, lparam, result);
    case WM_KEYDOWN: {
      const bool control = GetKeyState(VK_CONTROL) < 0;
      const bool shift = GetKeyState(VK_SHIFT) < 0;
      if ((wparam == 'V' && control) || (wparam == VK_INSERT && shift && !control)) {
        return EnterPaste(msg, wparam, lparam, result);
      }
      if (wparam == VK_RETURN) return EnterTyped(msg, wparam, lparam, result);
      break;
    }
    case WM_PASTE:
    case EM_PASTESPECIAL:
      return EnterPaste(msg, wparam, lparam, result);
    case EM_REPLACESEL: {
      const auto* text = reinterpret_cast<const char16_t*>(lparam);
      const TextEntryCut cut = CutEntry("message", text != nullptr ? text : u"", false);
      return Forward(msg, wparam, reinterpret_cast<LPARAM>(cut.kept.c_str()), result);
    }
    case WM_SETTEXT: {
      const auto* text = reinterpret_cast<const char16_t*>(lparam);
      const std::u16string_view all = text != nullptr ? text : u"";
      if (IsRichTextSource(all)) {
        if (!RichTextFits("message", all.size(), true)) return S_OK;
        break;
      }
      const TextEntryCut cut = CutEntry("message", all, true);
      return Forward(msg, wparam, reinterpret_cast<LPARAM>(cut.kept.c_str()), result);
    }
    case EM_SETTEXTEX: {
      const auto* settings = reinterpret_cast<const SETTEXTEX*>(wparam);
      if (settings == nullptr || lparam == 0) break;
      const bool whole = (settings->flags & ST_SELECTION) == 0;
      std::u16string text;
      if (settings->codepage == kUtf16CodePage) {
        text = reinterpret_cast<const char16_t*>(lparam);
      } else {
        const std::string_view bytes = reinterpret_cast<const char*>(lparam);
        if (IsRichTextSource(bytes)) {
          if (!RichTextFits("message", bytes.size(), whole)) return S_OK;
          break;
        }
        text = Widen(bytes, settings->codepage);
      }
      const TextEntryCut cut = CutEntry("message", text, whole);
      SETTEXTEX wide = *settings;
      wide.codepage = kUtf16CodePage;
      return Forward(msg, reinterpret_cast<WPARAM>(&wide),
                     reinterpret_cast<LPARAM>(cut.kept.c_str()), result);
    }
    case EM_STREAMIN:
      return EnterStream(wparam, reinterpret_cast<EDITSTREAM*>(lparam), result);
    case EM_EXLIMITTEXT:
    case EM_LIMITTEXT:
      SetLimitText(static_cast<int32_t>(std::min<uint64_t>(
          msg == EM_EXLIMITTEXT ? static_cast<uint64_t>(lparam) : wparam, INT32_MAX)));
      *result = 0;
      return S_OK;
    default:
      break;
  }
  return Forward(msg, wparam, lparam, result);
}

HRESULT CRichEditUI::EnterTyped(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  std::u16string text;
  if (msg == WM_KEYDOWN) {
    text = u"\r";
  } else if (msg == WM_UNICHAR) {
    if (wparam == UNICODE_NOCHAR) return Forward(msg, wparam, lparam, result);
    const char32_t c = static_cast<char32_t>(wparam);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      text = {char16_t(0xD800 + ((c - 0x10000) >> 10)), char16_t(0xDC00 + ((c - 0x10000) & 0x3FF))};
    } else {
      text = char16_t(c);
    }
  } else {
    text = static_cast<char16_t>(wparam);
  }
  // Backspace, Ctrl with a letter and the other control characters bring no text.
  const char16_t first = text[0];
  if ((first < 0x20 && first != u'\t' && first != u'\r' && first != u'\n') || first == 0x7F) {
    return Forward(msg, wparam, lparam, result);
  }
  if (IsEngineReadOnly()) return Forward(msg, wparam, lparam, result);
  // The first half of a pair typed alone needs the room of both.
  if (text.size() == 1 && first >= 0xD800 && first <= 0xDBFF) text += u'\xDC00';
  const TextEntryCut cut = CutEntry("type", text, false);
  if (cut.kept.size() != text.size()) {
    *result = 0;
    return S_OK;
  }
  return Forward(msg, wparam, lparam, result);
}

HRESULT CRichEditUI::EnterPaste(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  // The engine refuses a paste into read-only text itself.
  if (IsEngineReadOnly()) return Forward(msg, wparam, lparam, result);
  std::u16string text;
  HWND owner = manager_ != nullptr ? manager_->GetPaintWindow() : nullptr;
  if (!ClipboardText(owner, &text)) {
    // Rich text alone on the clipboard would enter uncut; a picture enters as one object.
    if (IsClipboardFormatAvailable(RegisterClipboardFormatW(u"Rich Text Format"))) {
      TextEntryCut refused;
      ReportCut("paste", refused, true);
      *result = 0;
      return S_OK;
    }
    return Forward(msg, wparam, lparam, result);
  }
  const TextEntryCut cut = CutEntry("paste", text, false);
  // As plain text, undoable as a paste is.
  return Forward(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(cut.kept.c_str()), result);
}

HRESULT CRichEditUI::EnterStream(WPARAM format, EDITSTREAM* stream, LRESULT* result) {
  if (stream == nullptr || stream->pfnCallback == nullptr)
    return Forward(EM_STREAMIN, format, 0, result);
  std::string bytes;
  bool more = true;
  while (more && bytes.size() <= kMaxStreamBytes) {
    BYTE chunk[4096];
    LONG got = 0;
    stream->dwError = stream->pfnCallback(stream->dwCookie, chunk, sizeof chunk, &got);
    if (stream->dwError != 0 || got <= 0) {
      more = false;
    } else {
      bytes.append(reinterpret_cast<const char*>(chunk),
                   static_cast<size_t>(std::min<LONG>(got, sizeof chunk)));
    }
  }
  const bool whole = (format & SFF_SELECTION) == 0;
  *result = 0;
  if ((format & SF_RTF) != 0) {
    // A source that goes on past the read is longer than any room.
    if (!RichTextFits("stream", more ? SIZE_MAX : bytes.size(), whole)) return S_OK;
    MemoryStream source{bytes.data(), bytes.size()};
    EDITSTREAM ours{reinterpret_cast<DWORD_PTR>(&source), 0, &ReadMemoryStream};
    return Forward(EM_STREAMIN, format, reinterpret_cast<LPARAM>(&ours), result);
  }
  std::u16string text;
  if ((format & SF_UNICODE) != 0) {
    text.assign(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
  } else {
    text = Widen(bytes, (format & SF_USECODEPAGE) != 0 ? HIWORD(format) : CP_ACP);
  }
  TextEntryCut cut = CutEntry("stream", text, whole);
  if (more && !cut.IsCut()) {
    // The unread rest of the stream is cut all the same.
    cut.units_past_room = 1;
    ReportCut("stream", cut, false);
  }
  MemoryStream source{reinterpret_cast<const char*>(cut.kept.data()),
                      cut.kept.size() * sizeof(char16_t)};
  EDITSTREAM ours{reinterpret_cast<DWORD_PTR>(&source), 0, &ReadMemoryStream};
  const WPARAM plain = SF_TEXT | SF_UNICODE | (format & SFF_SELECTION);
  return Forward(EM_STREAMIN, plain, reinterpret_cast<LPARAM>(&ours), result);
}

}  // namespace UiLib
