// The composition box: a container whose one content child is a whole sub-layout, built from
// the layout file a subclass names. The layout builder loads it as soon as it makes the box,
// before the box's attributes, so a subclass can find and style its parts from then on.
#pragma once

#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/layout/layout_builder.h"

namespace UiLib {

class CCompositionBoxUI : public CContainerUI, public ICompositionBoxUI {
 public:
  CCompositionBoxUI();
  ~CCompositionBoxUI() override;

  const char16_t* GetClass() const override { return u"CompositionBoxUI"; }
  // "CompositionBox" the box's builder view, else the container's answer.
  void* GetInterface(const char16_t* name) override;
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  // Loads the content when there is none yet.
  void DoInit() override;

  // The sub-layout's file name; empty in a plain box, which loads nothing.
  virtual CUiString GetCompositionXml() { return CUiString(); }
  // After the content joined the box, with a manager bound.
  virtual void OnCompositionLoaded() {}

  // Replaces the content with a fresh build of the sub-layout for `manager`. False with no
  // name or when the layout does not build; the old content is gone either way once a name
  // was given.
  bool LoadComposition(CPaintManagerUI* manager);
  void BuildContent(CPaintManagerUI* manager) override { LoadComposition(manager); }

  CControlUI* GetContent() const { return content_; }
  // The control of that name (compared without case) below the box, through the manager's
  // search when the box has one.
  CControlUI* FindPart(const char16_t* name) const;
  const CUiString& GetCompositionName() const { return composition_name_; }

 private:
  CUiString composition_name_;
  CControlUI* content_ = nullptr;
};

}  // namespace UiLib
