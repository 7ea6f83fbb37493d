// The fragments a drop-down window shows: any layout file (SimpleDropdownFragment), and the
// suggestion list of a drop-down text edit (DropdownTextRichEditFragment), made by its
// factory (TemplateDropdownFragmentFactory).
#pragma once

#include "ui/LumoComponents/src/dropdown/dropdown_window.h"

namespace UiLib {
class CListUI;
}  // namespace UiLib

namespace lumo {

class SimpleDropdownFragment : public DropdownBaseFragment {
 public:
  explicit SimpleDropdownFragment(const UiLib::CUiString& layout_file)
      : layout_file_(layout_file) {}
  UiLib::CUiString GetLayoutFile() const override { return layout_file_; }
  UiLib::CUiString GetWindowClassName() const override {
    return UiLib::CUiString(u"SimpleDropdownWindow");
  }

 private:
  UiLib::CUiString layout_file_;
};

// A fragment that follows a text.
class IDropdownText {
 public:
  virtual void SetText(const UiLib::CUiString& text) = 0;
  virtual UiLib::CUiString GetText() const = 0;

 protected:
  ~IDropdownText() = default;
};

// Three suggestions "[0]text", "[1]text", "[2]text" in "result_list"; the arrow, Return and
// Space keys move and act in the list.
class DropdownTextRichEditFragment : public DropdownBaseFragment, public IDropdownText {
 public:
  static constexpr char16_t kLayout[] = u"lumo\\Dropdown\\TestDropdown.xml";
  static constexpr int kItemHeight = 30;

  // Starts with the owner's text when the owner is a rich edit.
  explicit DropdownTextRichEditFragment(UiLib::CControlUI* owner);

  UiLib::CUiString GetLayoutFile() const override { return UiLib::CUiString(kLayout); }
  // As wide as the edit it suggests for, its height wrapping the list.
  SIZE GetWindowSize() const override;
  // Finds the list, lets it fill the window's width, then fills it.
  void OnAttached() override;
  bool OnArrowUp(UiLib::UiEvent& event) override { return ToList(event); }
  bool OnArrowDown(UiLib::UiEvent& event) override { return ToList(event); }
  bool OnReturnKey(UiLib::UiEvent& event) override { return ToList(event); }
  bool OnSpaceKey(UiLib::UiEvent& event) override { return ToList(event); }

  // Stores the text, fills the list again and asks the window to fit it.
  void SetText(const UiLib::CUiString& text) override;
  UiLib::CUiString GetText() const override { return text_; }

  UiLib::CListUI* GetResultList() const { return list_; }

 private:
  void Refresh();
  bool ToList(UiLib::UiEvent& event);

  UiLib::CUiString text_;
  UiLib::CListUI* list_ = nullptr;
};

// What a drop-down text edit makes its fragments with.
class DropdownFragmentFactory {
 public:
  virtual ~DropdownFragmentFactory() = default;
  virtual DropdownBaseFragment* Create(UiLib::CControlUI* owner) = 0;
};

template <class Fragment>
class TemplateDropdownFragmentFactory : public DropdownFragmentFactory {
 public:
  DropdownBaseFragment* Create(UiLib::CControlUI* owner) override { return new Fragment(owner); }
};

}  // namespace lumo
