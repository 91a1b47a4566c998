#pragma once
// The state of Caps Lock, Num Lock and Scroll Lock for the status bar's
// indicators. Qt has no portable query; on X11 the keyboard extension is
// asked through the X library, loaded when first needed (so the program does
// not depend on it); elsewhere the states follow the lock keys pressed while
// the program runs.

struct CLockState {
  bool bCaps = false;
  bool bNum = false;
  bool bScroll = false;
  bool operator==(const CLockState&) const = default;
};

class CLockKeys {
 public:
  // The system's answer when there is one, else the tracked state.
  CLockState state() const;
  // A lock key was pressed (Qt key code); flips the tracked state.
  void vOnKeyPress(int nKey);

 private:
  CLockState m_tracked;
};
