// XmlLite, reached by name: MinGW here ships its header but no import library for it.
#include "platform/win32.h"
// win32.h first: these expect the Windows types.
#include <objidl.h>
#if defined(PAVOKE_WINELIB)
// win32.h removes the COM keyword macro again; xmllite.h needs it.
#define interface struct
#include <xmllite.h>
#undef interface
#else
#include <xmllite.h>
#endif

#include <vector>

#include "platform/system_function.h"
#include "platform/utf.h"
#include "reporter/common/detail/wide_p.h"
#include "reporter/common/xml_tree.h"

namespace pavoke::reporter {
namespace {

// {7279FC81-709D-4095-B63D-69FE4B0D9030}
constexpr GUID kIidXmlReader = {
    0x7279FC81, 0x709D, 0x4095, {0xB6, 0x3D, 0x69, 0xFE, 0x4B, 0x0D, 0x90, 0x30}};

using CreateXmlReaderFn = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);
using SHCreateMemStreamFn = IStream*(WINAPI*)(const BYTE*, UINT);

// A library loaded here is never freed, because ParseXml keeps function pointers into it for the
// life of the process.
HMODULE Module(const char16_t* name) {
  HMODULE m = GetModuleHandleW(detail::W(name));
  return m != nullptr ? m : LoadLibraryW(detail::W(name));
}

template <typename T>
struct Releaser {
  // Holds one COM reference and gives it back on every way out of ParseXml, the early returns
  // included. It can be null when creation failed.
  T* p = nullptr;
  ~Releaser() {
    if (p != nullptr) p->Release();
  }
};

std::string Utf8(const WCHAR* text, UINT length) {
  return platform::Utf16ToUtf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

// Unlike expat, the reader hands over text as whole nodes, so no buffer for pending characters is
// needed.
struct Frame {
  XmlNode node;
  bool had_child = false;
  bool kept = true;  // false beyond the depth limit
};

}  // namespace

std::optional<XmlNode> ParseXml(std::string_view utf8) {
  // Both functions are looked up on the first call only. The result is kept even when it is null,
  // and then every later call gives nothing as well.
  static const auto create =
      platform::ModuleFunction<CreateXmlReaderFn>(Module(u"xmllite.dll"), "CreateXmlReader");
  static const auto mem_stream =
      platform::ModuleFunction<SHCreateMemStreamFn>(Module(u"shlwapi.dll"), "SHCreateMemStream");
  if (create == nullptr || mem_stream == nullptr || utf8.size() > 0x7FFFFFFF) return std::nullopt;

  Releaser<IStream> stream{
      mem_stream(reinterpret_cast<const BYTE*>(utf8.data()), static_cast<UINT>(utf8.size()))};
  // Declared after the stream, so it is destroyed first and the reader lets go of its input before
  // the stream's own reference is released.
  Releaser<IXmlReader> reader;
  if (stream.p == nullptr ||
      FAILED(create(kIidXmlReader, reinterpret_cast<void**>(&reader.p), nullptr)) ||
      FAILED(reader.p->SetInput(stream.p))) {
    return std::nullopt;
  }
  // A DTD is refused (XmlLite's default, set anyway): no entity expansion from outside input.
  reader.p->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);

  std::vector<Frame> stack;
  std::optional<XmlNode> root;
  // Pops the innermost element and hands it to its parent, or makes it the root when it was the
  // outermost. The stack must not be empty. A frame beyond the depth limit is popped and
  // discarded.
  auto close = [&]() {
    Frame frame = std::move(stack.back());
    stack.pop_back();
    if (stack.empty()) {
      root = std::move(frame.node);
    } else if (frame.kept) {
      stack.back().node.children.push_back(std::move(frame.node));
    }
  };

  XmlNodeType type = XmlNodeType_None;
  HRESULT hr;
  while ((hr = reader.p->Read(&type)) == S_OK) {
    const WCHAR* value = nullptr;
    UINT length = 0;
    switch (type) {
      case XmlNodeType_Element: {
        if (root.has_value()) return std::nullopt;  // a second root
        // Set even when the new element itself is beyond the depth limit, so text after it is
        // never taken for the parent's.
        if (!stack.empty()) stack.back().had_child = true;
        Frame frame;
        // The root is kept whatever the limit. Otherwise the parent must be kept and fewer than
        // kXmlMaxDepth elements be open, so a dropped element takes its whole subtree with it.
        frame.kept =
            stack.empty() || (stack.back().kept && static_cast<int>(stack.size()) < kXmlMaxDepth);
        reader.p->GetQualifiedName(&value, &length);
        frame.node.name = Utf8(value, length);
        // Asked while the reader still stands on the element, before the loop moves it to the
        // attributes. The reader reports no end element for <a/>, so the answer decides whether
        // the frame is closed right after its push.
        const bool empty = reader.p->IsEmptyElement();
        for (HRESULT a = reader.p->MoveToFirstAttribute(); a == S_OK;
             a = reader.p->MoveToNextAttribute()) {
          const WCHAR* name = nullptr;
          UINT name_length = 0;
          reader.p->GetQualifiedName(&name, &name_length);
          reader.p->GetValue(&value, &length);
          // The name and value pointers belong to the reader and hold only until it moves on, so
          // both are copied before the next attribute.
          frame.node.attributes.emplace_back(Utf8(name, name_length), Utf8(value, length));
        }
        reader.p->MoveToElement();
        stack.push_back(std::move(frame));
        if (empty) close();
        break;
      }
      case XmlNodeType_EndElement:
        if (!stack.empty()) close();
        break;
      case XmlNodeType_Text:
      case XmlNodeType_CDATA:
        if (!stack.empty()) {
          Frame& top = stack.back();
          // Only a text or CDATA node that comes before any other child is stored; later ones are
          // passed over.
          if (!top.had_child) {
            reader.p->GetValue(&value, &length);
            top.node.text = Utf8(value, length);
          }
          top.had_child = true;
        }
        break;
      case XmlNodeType_Comment:
      case XmlNodeType_ProcessingInstruction:
        if (!stack.empty()) stack.back().had_child = true;
        break;
      // White space between elements arrives as a node type of its own and lands here. It does not
      // count as a child, so indentation does not hide a text that follows.
      default:
        break;
    }
  }
  // Read ends the loop with S_FALSE at the end of the input, which is no failure; a malformed
  // document gives a failure code. An element still open also means no result.
  if (FAILED(hr) || !stack.empty()) return std::nullopt;
  return root;
}

}  // namespace pavoke::reporter
