// Builds a control tree from an XML layout file: registers the window-wide resources the file
// declares with the window's paint manager, applies a "Window" root's attributes to it,
// makes one control per element (the built-in tags, then the control registries, then the
// window's callback) and hands fragment elements to their fragment container. Made on the
// stack for one build.
#pragma once

#include <vector>

#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/UiLib/Core/base/layout_markup.h"
#include "ui/UiLib/Core/paint/paint_manager.h"

namespace UiLib {

// Windows create their own control classes here; null for a tag they do not know.
class IDialogBuilderCallback {
 public:
  virtual CControlUI* CreateControl(const char16_t* tag) = 0;

 protected:
  ~IDialogBuilderCallback() = default;
};

// What a tree node answers for the interface "TreeNode": the row container that takes the
// node's child controls other than tree nodes (child nodes go to its "IContainer" list).
// The builder makes tree nodes from the built-in tag "TreeNode".
class ITreeNodeUI {
 public:
  virtual IContainerUI* GetRowContainer() = 0;

 protected:
  ~ITreeNodeUI() = default;
};

// What a tree view answers for "TreeView": false when it refuses a top-level node.
class ITreeViewUI {
 public:
  virtual bool AddNode(CControlUI* node) = 0;

 protected:
  ~ITreeViewUI() = default;
};

// What a composition box answers for "CompositionBox": builds its own layout as soon as it
// is created, before its attributes and children.
class ICompositionBoxUI {
 public:
  virtual void BuildContent(CPaintManagerUI* manager) = 0;

 protected:
  ~ICompositionBoxUI() = default;
};

class CLayoutBuilder {
 public:
  CLayoutBuilder() = default;
  CLayoutBuilder(const CLayoutBuilder&) = delete;
  CLayoutBuilder& operator=(const CLayoutBuilder&) = delete;

  // Builds the file `name` (read through the layout file reader) with the controls joining
  // `manager` (may be null) and the top-level controls added to `parent` (may be null).
  // Returns the first top-level control; null when none was made, the file cannot be read
  // or parsed, or the file is already being built further out (self-inclusion), nests
  // too deep or the outermost build goes past its budget (LayoutBuildStack: element levels
  // across files, controls made, files read, bytes parsed, attribute text given, resource
  // elements), which fails the whole outermost build: every build on the way gives null and
  // takes back the controls it added, those its finished includes added included. Without a
  // parent the
  // top-level controls after the first are destroyed, since nothing could own them. `type` is not
  // used.
  CControlUI* Create(const char16_t* name, const char16_t* type, IDialogBuilderCallback* callback,
                     CPaintManagerUI* manager, CControlUI* parent);
  // Builds the children of `node` into `parent`; the first control made at that level.
  CControlUI* Parse(CLayoutMarkupNode* node, CControlUI* parent, CPaintManagerUI* manager);
  // The built-in table, then each control registry in order, then the callback; else null.
  CControlUI* CreateControl(const char16_t* tag);

 private:
  // Create, appending what a successful build added to `parent` to `report` (when not
  // null), so that an including build that fails later takes that back too.
  CControlUI* Build(const char16_t* name, IDialogBuilderCallback* callback,
                    CPaintManagerUI* manager, CControlUI* parent, std::vector<CControlUI*>* report);
  CControlUI* ParseLevel(CLayoutMarkupNode node, CControlUI* parent, CPaintManagerUI* manager,
                         std::vector<CControlUI*>* added);
  void RegisterResources(CLayoutMarkupNode root, CPaintManagerUI* manager);
  void ApplyWindowAttributes(CLayoutMarkupNode root, CPaintManagerUI* manager);
  void BuildInclude(CLayoutMarkupNode node, CControlUI* parent, CPaintManagerUI* manager,
                    std::vector<CControlUI*>* added);
  void BuildTreeNode(CLayoutMarkupNode node, CControlUI* parent, CPaintManagerUI* manager);
  // "class" names the fragment (asked of the fragment registries); a fragment container
  // parent takes it, then the fragment gets the element's other attributes. An unknown
  // class is logged.
  static void BuildFragment(CLayoutMarkupNode node, CControlUI* parent);
  // Takes back what a failed build added to `parent`.
  static void Discard(CControlUI* parent, const std::vector<CControlUI*>& added);

  CLayoutMarkup markup_;
  IDialogBuilderCallback* callback_ = nullptr;
};

// The child layouts' source (SetChildLayoutSource): builds `file` for `manager` with no
// callback and no parent.
CControlUI* BuildChildLayout(const CUiString& file, CPaintManagerUI* manager);

}  // namespace UiLib
