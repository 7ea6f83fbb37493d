/*
 * Turns a layout document into live controls. A build enters its file on the shared build stack,
 * parses the bytes, hands the root's resources and window attributes to the manager, and then
 * walks the elements recursively. Resources go first because the walk looks up default attribute
 * lists as it sets up controls. Includes and child layouts run through further builders on that
 * same stack, so nesting and cost are judged for the whole outermost build. Once the stack has
 * failed, the element walk stops, and Build takes back the controls it recorded and answers null.
 */
#include "ui/UiLib/Core/layout/layout_builder.h"

#include <string>
#include <string_view>

#include "ui/UiLib/Core/layout/control_register.h"
#include "ui/UiLib/Core/layout/control_tags.h"
#include "ui/UiLib/Core/base/engine_log.h"
#include "ui/UiLib/Core/layout/fragment_container_ui.h"
#include "ui/UiLib/Core/layout/fragment_register.h"
#include "ui/UiLib/Core/layout/layout_builder_document.h"
#include "ui/UiLib/Core/resources/theme.h"

namespace UiLib {

namespace {

constexpr int kLogWarning = 3;

// A null name matches nothing. The null test has to come first, since a string view must not be
// made from a null pointer.
bool Is(const char16_t* a, std::u16string_view b) { return a != nullptr && b == a; }

// Resource elements belong to the root alone; theme elements to theme files.
// One element level of the build for its lifetime.
class LevelScope {
 public:
  LevelScope() : entered_(LayoutBuildStack::Get().EnterLevel()) {}
  // Runs for a refused level too: the stack expects a leave for each enter, and skipping it would
  // leave the level count wrong for the rest of the build.
  ~LevelScope() { LayoutBuildStack::Get().LeaveLevel(); }
  // A copy would leave the same level twice.
  LevelScope(const LevelScope&) = delete;
  LevelScope& operator=(const LevelScope&) = delete;
  bool Entered() const { return entered_; }

 private:
  bool entered_;
};

// These tags make no control, so the walk passes over them before CreateControl would offer them
// to the factories and the callback. An "Image" below the root's own children is therefore
// ignored. The tag must not be null here, unlike in Is.
bool IsSkipped(const char16_t* tag) {
  for (std::u16string_view skipped :
       {u"Image", u"Font", u"Default", u"Color", u"Style", u"IncludeTheme"}) {
    if (skipped == tag) return true;
  }
  return false;
}

// Length in UTF-16 units without the terminator, so a surrogate pair counts as two. The text must
// not be null.
uint64_t Units(const char16_t* text) { return std::u16string_view(text).size(); }

// Counts in the build's budget what a control, fragment or tree node is given while it lives:
// its element's attributes, its default list and every attribute that styles set on it.
class AttributeCount {
 public:
  // Remembers the running totals of what styles have applied, so that the destructor can charge
  // only the difference made during this object's life.
  AttributeCount()
      : sets_before_(ThemeAttributeSetsApplied()), text_before_(ThemeTextUnitsApplied()) {}
  ~AttributeCount() {
    // With 3 attributes of the element and a total of style sets going from 10 to 14, 3 + 14 - 10
    // = 7 attributes are charged. The answer is dropped because an overrun also marks the stack
    // failed, which the building loops check.
    LayoutBuildStack::Get().CountAttributes(count_ + ThemeAttributeSetsApplied() - sets_before_,
                                            units_ + ThemeTextUnitsApplied() - text_before_);
  }
  // A copy would charge the same attributes a second time.
  AttributeCount(const AttributeCount&) = delete;
  AttributeCount& operator=(const AttributeCount&) = delete;

  // A default attribute list counts as one attribute of its length.
  void List(const char16_t* list) {
    ++count_;
    units_ += Units(list);
  }
  void Element(CLayoutMarkupNode node) {
    for (int i = 0; i < node.GetAttributeCount(); ++i) {
      ++count_;
      // Names cost as much as values: width="100" is one attribute of 5 + 3 = 8 units.
      units_ += Units(node.GetAttributeName(i)) + Units(node.GetAttributeValue(i));
    }
  }

 private:
  const uint64_t sets_before_, text_before_;
  uint64_t count_ = 0, units_ = 0;
};

// Default attribute list of the tag, then the "style" attribute, then the others in order.
// Kept out of the builder's recursion, whose every level would carry its frame.
[[gnu::noinline]] void ApplyElementAttributes(CControlUI* control, CLayoutMarkupNode node,
                                              const char16_t* tag, CPaintManagerUI* manager) {
  // Declared first so that it is destroyed last: the sets made by the default list and the styles
  // must fall between its two readings.
  AttributeCount counted;
  if (manager != nullptr) {
    // The parent (set when a live container took the control) stays.
    control->SetManager(manager, control->GetParent(), false);
    if (const char16_t* list = manager->GetDefaultAttributeList(tag)) {
      counted.List(list);
      control->ApplyAttributeList(list);
    }
  }
  // The class default style is applied only inside this branch, so an element without attributes
  // gets just the default list of its tag.
  if (node.HasAttributes()) {
    counted.Element(node);
    const int count = node.GetAttributeCount();
    int style = -1;
    for (int i = 0; i < count; ++i) {
      // Only the first "style" is moved to the front. For width, style, height the order set is
      // style, width, height; a second "style" would be set at its own place among the others.
      if (style < 0 && Is(node.GetAttributeName(i), u"style")) style = i;
    }
    control->ApplyClassDefaultStyle();
    if (style >= 0) control->SetAttribute(u"style", node.GetAttributeValue(style));
    for (int i = 0; i < count; ++i) {
      if (i != style) control->SetAttribute(node.GetAttributeName(i), node.GetAttributeValue(i));
    }
  }
}

// The default list of tree nodes, then the attributes in order.
[[gnu::noinline]] void ApplyTreeNodeAttributes(CControlUI* tree_node, CLayoutMarkupNode node,
                                               CPaintManagerUI* manager) {
  AttributeCount counted;
  if (manager != nullptr) {
    tree_node->SetManager(manager, tree_node->GetParent(), false);
    if (const char16_t* list = manager->GetDefaultAttributeList(u"TreeNode")) {
      counted.List(list);
      tree_node->ApplyAttributeList(list);
    }
  }
  counted.Element(node);
  // A "style" is not moved to the front here as it is for ordinary elements, so attributes written
  // before it are set before it.
  for (int i = 0; i < node.GetAttributeCount(); ++i) {
    tree_node->SetAttribute(node.GetAttributeName(i), node.GetAttributeValue(i));
  }
}

}  // namespace

// The second argument is ignored. Without a parent the caller owns the returned control. Null can
// mean a refused or unreadable file, a failed build, or simply a document that made no control of
// its own.
CControlUI* CLayoutBuilder::Create(const char16_t* name, const char16_t*,
                                   IDialogBuilderCallback* callback, CPaintManagerUI* manager,
                                   CControlUI* parent) {
  return Build(name, callback, manager, parent, nullptr);
}

// The report, when given, receives the controls that joined the parent's container, and only if
// the build succeeded. An enclosing build needs them to undo an include when it fails later
// itself.
CControlUI* CLayoutBuilder::Build(const char16_t* name, IDialogBuilderCallback* callback,
                                  CPaintManagerUI* manager, CControlUI* parent,
                                  std::vector<CControlUI*>* report) {
  if (name == nullptr) return nullptr;
  const CUiString file(name);
  LayoutBuildStack& stack = LayoutBuildStack::Get();
  // A refused file was not entered, so this path must not call Leave.
  if (!stack.Enter(file)) return nullptr;
  CControlUI* result = nullptr;
  std::vector<CControlUI*> added;
  const std::shared_ptr<const std::string> bytes = stack.Read(file);
  if (bytes && markup_.LoadFromMem(bytes->data(), bytes->size())) {
    // Kept in the member because CreateControl and BuildInclude take the callback from there.
    callback_ = callback;
    CLayoutMarkupNode root = markup_.GetRoot();
    if (root.IsValid()) {
      if (manager != nullptr) {
        RegisterResources(root, manager);
        // Needs a window that already exists. An included file with a "Window" root passes this
        // test too, so its attributes are applied after those of the file including it.
        if (Is(root.GetName(), u"Window") && manager->GetPaintWindow() != nullptr) {
          ApplyWindowAttributes(root, manager);
        }
      }
      result = ParseLevel(root, parent, manager, &added);
    }
  }
  // Read before Leave: leaving the outermost file empties the stack, and the failure lasts only
  // until then.
  const bool failed = stack.HasFailed();
  stack.Leave();
  if (failed) {
    // With a parent the recorded controls are taken out of it again. Without one nothing was
    // recorded, and the first control is deleted here instead.
    Discard(parent, added);
    if (parent == nullptr) delete result;
    return nullptr;
  }
  // Appends rather than replaces, since an include with a count of 3 passes the same list to three
  // builds.
  if (report != nullptr) report->insert(report->end(), added.begin(), added.end());
  return result;
}

// The node itself makes no control; building starts at its first child.
CControlUI* CLayoutBuilder::Parse(CLayoutMarkupNode* node, CControlUI* parent,
                                  CPaintManagerUI* manager) {
  return node != nullptr ? ParseLevel(*node, parent, manager, nullptr) : nullptr;
}

// Builds the children of one element and returns the first control made from an ordinary tag. What
// includes, tree nodes and fragments make is not returned, so null does not prove that nothing was
// built.
CControlUI* CLayoutBuilder::ParseLevel(CLayoutMarkupNode level, CControlUI* parent,
                                       CPaintManagerUI* manager, std::vector<CControlUI*>* added) {
  CControlUI* result = nullptr;
  IContainerUI* container = nullptr;
  bool container_known = false;
  LayoutBuildStack& stack = LayoutBuildStack::Get();
  // Has to be a named local, so that the level stays counted while the recursion below runs.
  const LevelScope level_scope;
  if (!level_scope.Entered()) return nullptr;
  // The stack is asked before each sibling, so a failure deep in the tree unwinds through the
  // outer levels without starting further elements.
  for (CLayoutMarkupNode node = level.GetChild(); node.IsValid() && !stack.HasFailed();
       node = node.GetSibling()) {
    const char16_t* tag = node.GetName();
    if (IsSkipped(tag)) continue;
    if (Is(tag, u"Include")) {
      BuildInclude(node, parent, manager, added);
      continue;
    }
    if (Is(tag, u"TreeNode")) {
      BuildTreeNode(node, parent, manager);
      continue;
    }
    if (Is(tag, u"Fragment")) {
      BuildFragment(node, parent);
      continue;
    }
    CControlUI* control = CreateControl(tag);
    // An unknown tag drops its whole subtree, as children are walked only further down.
    if (control == nullptr) continue;
    // The control has no owner yet, so a refusal must delete it here.
    if (!stack.CountControl()) {
      delete control;
      break;
    }
    if (parent == nullptr && result != nullptr) {
      // Only the first control of a level without a parent reaches the caller.
      delete control;
      continue;
    }
    // The box builds its content before the element's own children are parsed and before its
    // attributes are set.
    if (auto* box = static_cast<ICompositionBoxUI*>(control->GetInterface(u"CompositionBox"))) {
      box->BuildContent(manager);
    }
    // Children first: they are built before the control joins its parent.
    if (node.HasChildren()) ParseLevel(node, control, manager, nullptr);
    if (parent != nullptr) {
      // Ordinary controls inside a tree node go into its row container. The node's own IContainer
      // is for child nodes, which BuildTreeNode adds.
      if (auto* tree_node = static_cast<ITreeNodeUI*>(parent->GetInterface(u"TreeNode"))) {
        IContainerUI* row = tree_node->GetRowContainer();
        if (row == nullptr || !row->Add(control)) {
          delete control;
          continue;
        }
      } else {
        // The parent's container is looked up for the first control that needs it and reused for
        // the rest of the level.
        if (!container_known) {
          container = static_cast<IContainerUI*>(parent->GetInterface(u"IContainer"));
          container_known = true;
        }
        // No later sibling could join this parent either, so the whole level is given up.
        if (container == nullptr) {
          delete control;
          return nullptr;
        }
        // A refused control still belongs to this loop, which deletes it and goes on with the next
        // element.
        if (!container->Add(control)) {
          delete control;
          continue;
        }
        // Only direct children of the parent are recorded; deeper levels are walked with a null
        // list.
        if (added != nullptr) added->push_back(control);
      }
    }
    // Comes after the control joined its parent, because the manager is set together with the
    // parent the control then has.
    ApplyElementAttributes(control, node, tag, manager);
    if (result == nullptr) result = control;
  }
  return result;
}

// Built-in tags win over registered factories, and those, in their order, over the callback. A
// factory therefore cannot replace a built-in tag.
CControlUI* CLayoutBuilder::CreateControl(const char16_t* tag) {
  if (CControlUI* control = CreateBuiltInControl(tag)) return control;
  const CUiString name(tag);
  const CUiPtrArray& factories = CPaintManagerUI::GetControlFactories();
  for (int i = 0; i < factories.GetSize(); ++i) {
    if (CControlUI* control = static_cast<ControlRegister*>(factories[i])->Create(name)) {
      return control;
    }
  }
  return callback_ != nullptr ? callback_->CreateControl(tag) : nullptr;
}

void CLayoutBuilder::RegisterResources(CLayoutMarkupNode root, CPaintManagerUI* manager) {
  LayoutBuildStack& stack = LayoutBuildStack::Get();
  for (CLayoutMarkupNode node = root.GetChild(); node.IsValid(); node = node.GetSibling()) {
    const char16_t* tag = node.GetName();
    const bool resource = Is(tag, u"Image") || Is(tag, u"Font") || Is(tag, u"Default");
    // Counted before it is read, so an element without a name uses up the limit too. After a
    // refusal Build still calls ParseLevel, whose loop then ends at once.
    if (resource && !stack.CountResource()) return;
    if (Is(tag, u"Image")) {
      LayoutImageResource image;
      if (ReadImageResource(node, &image)) {
        // Null tells a missing "restype" apart from an empty one.
        manager->AddImage(image.name.GetData(), image.has_type ? image.type.GetData() : nullptr,
                          image.mask);
      }
    } else if (Is(tag, u"Font")) {
      LayoutFontResource font;
      if (!ReadFontResource(node, &font)) continue;
      manager->AddFont(font.face.GetData(), font.size, font.bold, font.underline, font.italic);
      if (font.is_default) {
        manager->SetDefaultFont(font.face.GetData(), font.size, font.bold, font.underline,
                                font.italic);
      }
    } else if (Is(tag, u"Default")) {
      LayoutDefaultResource list;
      if (ReadDefaultResource(node, &list)) {
        manager->AddDefaultAttributeList(list.name.GetData(), list.value.GetData());
      }
    }
  }
}

void CLayoutBuilder::ApplyWindowAttributes(CLayoutMarkupNode root, CPaintManagerUI* manager) {
  for (int i = 0; i < root.GetAttributeCount(); ++i) {
    // Made anew for each attribute, so no number or flag carries over from the one before.
    WindowAttributeValue a;
    if (!DecodeWindowAttribute(root.GetAttributeName(i), root.GetAttributeValue(i), &a)) {
      continue;
    }
    const int32_t* n = a.numbers;
    switch (a.kind) {
      case WindowAttribute::kSize:
        manager->SetInitSize(n[0], n[1]);
        break;
      case WindowAttribute::kSizeBox:
        manager->SetSizeBox(RECT{n[0], n[1], n[2], n[3]});
        break;
      case WindowAttribute::kCaption:
        manager->SetCaptionRect(RECT{n[0], n[1], n[2], n[3]});
        break;
      case WindowAttribute::kRoundCorner:
        manager->SetRoundCorner(n[0], n[1]);
        break;
      case WindowAttribute::kMinInfo:
        manager->SetMinInfo(n[0], n[1]);
        break;
      case WindowAttribute::kMaxInfo:
        manager->SetMaxInfo(n[0], n[1]);
        break;
      case WindowAttribute::kShowDirty:
        manager->SetShowDirty(a.flag);
        break;
      case WindowAttribute::kAlpha:
        manager->SetOpacity(n[0]);
        break;
      case WindowAttribute::kBackgroundTransparent:
        manager->SetBackgroundTransparent(a.flag);
        break;
      case WindowAttribute::kDisabledFontColor:
        manager->SetDefaultDisabledColor(a.color);
        break;
      case WindowAttribute::kDefaultFontColor:
        manager->SetDefaultFontColor(a.color);
        break;
      case WindowAttribute::kLinkFontColor:
        manager->SetDefaultLinkFontColor(a.color);
        break;
      case WindowAttribute::kLinkHoverFontColor:
        manager->SetDefaultLinkHoverFontColor(a.color);
        break;
      case WindowAttribute::kSelectedColor:
        manager->SetDefaultSelectedBkColor(a.color);
        break;
      case WindowAttribute::kCenterWindow:
        manager->SetCenterWindow(a.flag);
        break;
      case WindowAttribute::kEnablePaintLayer:
        manager->SetPaintLayerEnabled(a.flag);
        break;
      case WindowAttribute::kOnlyRenderOffscreen:
        manager->SetRenderOffscreenOnly(a.flag);
        break;
      case WindowAttribute::kNoActivate:
        // The flag is inverted: true makes the window not activatable.
        manager->SetActivatable(!a.flag);
        break;
      case WindowAttribute::kTheme:
        manager->SetDarkTheme(a.flag);
        break;
    }
  }
}

void CLayoutBuilder::BuildInclude(CLayoutMarkupNode node, CControlUI* parent,
                                  CPaintManagerUI* manager, std::vector<CControlUI*>* added) {
  if (!node.HasAttributes()) return;
  const char16_t* source = nullptr;
  int count = 1;
  for (int i = 0; i < node.GetAttributeCount(); ++i) {
    const char16_t* name = node.GetAttributeName(i);
    if (Is(name, u"source")) {
      source = node.GetAttributeValue(i);
    } else if (Is(name, u"count")) {
      // The last "count" wins, and a count of zero builds nothing.
      count = ParseIncludeCount(node.GetAttributeValue(i));
    }
  }
  if (source == nullptr) return;
  for (int i = 0; i < count && !LayoutBuildStack::Get().HasFailed(); ++i) {
    // Each copy needs its own builder: this one's markup_ is still being walked, and Build would
    // load another document into it.
    CLayoutBuilder builder;
    // A copy that fails removes its own controls; one that succeeds adds them to the enclosing
    // list, where a later failure finds them.
    CControlUI* first = builder.Build(source, callback_, manager, parent, added);
    // Without a parent nothing owns what the include made.
    if (parent == nullptr) delete first;
  }
}

// A node under another node is attached first and filled afterwards. A top node is filled first
// and handed to the tree view last.
void CLayoutBuilder::BuildTreeNode(CLayoutMarkupNode node, CControlUI* parent,
                                   CPaintManagerUI* manager) {
  if (parent == nullptr) return;
  const bool under_node = parent->GetInterface(u"TreeNode") != nullptr;
  CControlUI* tree_node = CreateBuiltInControl(u"TreeNode");
  if (tree_node == nullptr) return;
  if (!LayoutBuildStack::Get().CountControl()) {
    delete tree_node;
    return;
  }
  if (under_node) {
    auto* children = static_cast<IContainerUI*>(parent->GetInterface(u"IContainer"));
    if (children == nullptr || !children->Add(tree_node)) {
      delete tree_node;
      return;
    }
  }
  ApplyTreeNodeAttributes(tree_node, node, manager);
  if (node.HasChildren() && !LayoutBuildStack::Get().HasFailed()) {
    ParseLevel(node, tree_node, manager, nullptr);
  }
  if (under_node) return;
  auto* view = static_cast<ITreeViewUI*>(parent->GetInterface(u"TreeView"));
  // Reached only by a top node. If the parent is no tree view, or refuses the node, nobody has
  // taken it and it is deleted.
  if (view == nullptr || !view->AddNode(tree_node)) delete tree_node;
}

void CLayoutBuilder::BuildFragment(CLayoutMarkupNode node, CControlUI* parent) {
  if (!node.HasAttributes()) return;
  char16_t class_name[CLayoutMarkupNode::kValueUnits] = {};
  if (!node.GetAttributeValue(u"class", class_name)) return;
  // Charged before the class is looked up, so an unknown class costs a control as well.
  if (!LayoutBuildStack::Get().CountControl()) return;
  WindowFragment* fragment = CreateFragmentFromCallbacks(class_name);
  if (fragment == nullptr) {
    EngineLog(kLogWarning, __FILE__, __LINE__, __func__, "layout",
              "no fragment registry knows the class %s", CUiString(class_name).ToUtf8().c_str());
    return;
  }
  auto* container =
      parent != nullptr
          ? static_cast<CFragmentContainerUI*>(parent->GetInterface(u"FragmentContainer"))
          : nullptr;
  if (container == nullptr) {
    delete fragment;
    return;
  }
  // The fragment joins its container before its attributes are set; "class" is left out below
  // because it has already chosen the type.
  container->AddFragment(fragment);
  AttributeCount counted;
  counted.Element(node);
  for (int i = 0; i < node.GetAttributeCount(); ++i) {
    const char16_t* name = node.GetAttributeName(i);
    if (!Is(name, u"class")) fragment->SetAttribute(name, node.GetAttributeValue(i));
  }
}

// Undoes a failed build under a parent. A control that Remove refuses is left alone, and one is
// deleted here only when the container says that it does not destroy its children.
void CLayoutBuilder::Discard(CControlUI* parent, const std::vector<CControlUI*>& added) {
  if (parent == nullptr) return;
  auto* container = static_cast<IContainerUI*>(parent->GetInterface(u"IContainer"));
  auto* owner = static_cast<CContainerUI*>(parent->GetInterface(u"Container"));
  if (container == nullptr) return;
  for (CControlUI* control : added) {
    // A container that does not destroy its children leaves that to whoever removes them.
    if (container->Remove(control) && owner != nullptr && !owner->IsAutoDestroy()) delete control;
  }
}

// Has no callback, so only built-in and registered controls can appear. Called during a build, it
// counts as nested in it. The caller owns the result.
CControlUI* BuildChildLayout(const CUiString& file, CPaintManagerUI* manager) {
  CLayoutBuilder builder;
  return builder.Create(file.GetData(), nullptr, nullptr, manager, nullptr);
}

}  // namespace UiLib
