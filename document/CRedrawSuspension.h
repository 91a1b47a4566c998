#pragma once
// Suspends an editor's drawing for a scope and resumes it on every way out,
// so that an exception never leaves the editor frozen. Used by the reparse
// and the renumbering, which rewrite many lines and show the result at once.

#include "document/CEditorControl.h"

class CRedrawSuspension {
 public:
  // Does not take ownership; the editor must outlive the suspension.
  explicit CRedrawSuspension(CEditorControl& editor) : m_editor(editor) {
    m_editor.vSetRedraw(false);
  }
  ~CRedrawSuspension() { m_editor.vSetRedraw(true); }
  CRedrawSuspension(const CRedrawSuspension&) = delete;
  CRedrawSuspension& operator=(const CRedrawSuspension&) = delete;

 private:
  CEditorControl& m_editor;
};
