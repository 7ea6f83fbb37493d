#include <algorithm>
#include <string_view>

#include "ui/UiLib/Core/layout/fragment_container_ui.h"
#include "ui/UiLib/Core/layout/layout_builder_document.h"
#include "ui/UiLib/Core/paint/paint_manager.h"

namespace UiLib {

CFragmentContainerUI::CFragmentContainerUI() { fragments_.reserve(10); }

CFragmentContainerUI::~CFragmentContainerUI() {
  // The window may never process another clean-up message.
  delayed_destroy_ = false;
  RemoveAllFragments();
}

void* CFragmentContainerUI::GetInterface(const char16_t* name) {
  if (std::u16string_view(name) == u"FragmentContainer") {
    return static_cast<CFragmentContainerUI*>(this);
  }
  return CContainerUI::GetInterface(name);
}

void CFragmentContainerUI::DoInit() {
  CContainerUI::DoInit();
  // By index: OnAttached may add fragments.
  for (size_t i = 0; i < fragments_.size(); ++i) AttachFragment(fragments_[i], -1);
}

void CFragmentContainerUI::AddFragment(WindowFragment* fragment) {
  if (fragment == nullptr) return;
  fragments_.push_back(fragment);
  fragment->SetContainer(this);
  AttachFragment(fragment, -1);
}

void CFragmentContainerUI::AddFragmentAt(WindowFragment* fragment, int index) {
  if (fragment == nullptr) return;
  const int at = std::clamp(index, 0, GetFragmentCount());
  fragments_.insert(fragments_.begin() + at, fragment);
  fragment->SetContainer(this);
  AttachFragment(fragment, index);
}

void CFragmentContainerUI::RemoveFragment(WindowFragment* fragment) {
  auto it = std::find(fragments_.begin(), fragments_.end(), fragment);
  if (fragment == nullptr || it == fragments_.end()) return;
  // Every entry goes: a fragment listed twice is still deleted once.
  fragments_.erase(std::remove(fragments_.begin(), fragments_.end(), fragment), fragments_.end());
  fragment->SetContainer(nullptr);
  DetachFragment(fragment);
  delete fragment;
}

void CFragmentContainerUI::RemoveAllFragments() {
  std::vector<WindowFragment*> fragments;
  fragments.swap(fragments_);
  for (size_t i = 0; i < fragments.size(); ++i) {
    WindowFragment* fragment = fragments[i];
    if (std::find(fragments.begin(), fragments.begin() + i, fragment) != fragments.begin() + i) {
      continue;
    }
    fragment->SetContainer(nullptr);
    DetachFragment(fragment);
    delete fragment;
  }
}

CControlUI* CFragmentContainerUI::AttachFragment(WindowFragment* fragment, int index) {
  CPaintManagerUI* manager = GetManager();
  if (fragment == nullptr || manager == nullptr) return nullptr;
  if (auto it = attached_.find(fragment); it != attached_.end()) return it->second;
  CControlUI* root = fragment->CreateContent(manager);
  if (root != nullptr) {
    // Fragments inside the content are built as it joins this container. Its file stays on
    // the build stack meanwhile, so content that holds its own fragment again is refused
    // instead of nesting forever.
    LayoutBuildStack& stack = LayoutBuildStack::Get();
    bool kept = false;
    if (stack.Enter(fragment->GetLayoutFile())) {
      kept = index == -1 ? Add(root) : AddAt(root, index);
      if (kept && stack.HasFailed()) kept = false;
      stack.Leave();
    }
    if (!kept) {
      DiscardRoot(root);
      fragment->root_ = nullptr;
      root = nullptr;
    }
  }
  // A fragment without content still hears every focus change.
  manager->SetSubtreeNotifier(root, fragment);
  attached_[fragment] = root;
  fragment->OnAttached();
  return root;
}

void CFragmentContainerUI::DetachFragment(WindowFragment* fragment) {
  if (fragment == nullptr) return;
  auto it = attached_.find(fragment);
  if (it == attached_.end()) return;
  CControlUI* root = it->second;
  attached_.erase(it);
  fragment->root_ = nullptr;
  // A container without a manager has attached nothing there.
  if (CPaintManagerUI* manager = GetManager()) manager->RemoveSubtreeNotifier(root);
  if (root != nullptr) Remove(root);
}

WindowFragment* CFragmentContainerUI::GetFragmentAt(int index) const {
  if (index < 0 || index >= GetFragmentCount()) return nullptr;
  return fragments_[static_cast<size_t>(index)];
}

void CFragmentContainerUI::DiscardRoot(CControlUI* root) {
  if (!Remove(root) || !IsAutoDestroy()) delete root;
}

}  // namespace UiLib
