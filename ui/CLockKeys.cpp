/*
 * Reads the three lock keys from the X server when Qt runs on X11, and otherwise from the presses
 * counted in m_tracked. The library functions are looked up once, the display connection is Qt's
 * own, and state merges the server's answers over the tracked values.
 */
#include "ui/CLockKeys.h"

#include <dlfcn.h>

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

namespace {

// The few X library entry points needed, declared here so that no X headers
// are needed either. The display is passed as an untyped pointer.
using Atom = unsigned long;
using FnInternAtom = Atom (*)(void*, const char*, int);
using FnGetNamedIndicator = int (*)(void*, Atom, int*, int*, void*, int*);

struct CXkb {
  FnInternAtom fnInternAtom = nullptr;
  FnGetNamedIndicator fnGetNamedIndicator = nullptr;
  bool bUsable() const { return fnInternAtom != nullptr && fnGetNamedIndicator != nullptr; }
};

const CXkb& xkb() {
  // Loaded on the first call and never closed, since the function pointers need the library to
  // stay in memory. A failed load is not retried: the pointers stay null and bUsable is false.
  static const CXkb lib = [] {
    CXkb result;
    void* const pLib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (pLib == nullptr) return result;
    result.fnInternAtom = reinterpret_cast<FnInternAtom>(dlsym(pLib, "XInternAtom"));
    result.fnGetNamedIndicator =
        reinterpret_cast<FnGetNamedIndicator>(dlsym(pLib, "XkbGetNamedIndicator"));
    return result;
  }();
  return lib;
}

void* pX11Display() {
#if QT_CONFIG(xcb)
  if (const auto* const pX11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
    return pX11->display();
  }
#endif
  return nullptr;
}

// Leaves bOn untouched when there is no answer; state relies on this to keep the tracked value.
bool bQueryIndicator(void* pDisplay, const char* pszName, bool& bOn) {
  const Atom atom = xkb().fnInternAtom(pDisplay, pszName, 1 /* only if it exists */);
  if (atom == 0) return false;
  int nOn = 0;
  if (!xkb().fnGetNamedIndicator(pDisplay, atom, nullptr, &nOn, nullptr, nullptr)) return false;
  bOn = nOn != 0;
  return true;
}

}  // namespace

CLockState CLockKeys::state() const {
  void* const pDisplay = qGuiApp != nullptr ? pX11Display() : nullptr;
  if (pDisplay == nullptr || !xkb().bUsable()) return m_tracked;
  CLockState result = m_tracked;
  bool bAnswered = bQueryIndicator(pDisplay, "Caps Lock", result.bCaps);
  // The query stands left of the ||, so it runs even if Caps Lock has answered. When Caps Lock
  // alone answers, the other two keep their tracked values.
  bAnswered = bQueryIndicator(pDisplay, "Num Lock", result.bNum) || bAnswered;
  bAnswered = bQueryIndicator(pDisplay, "Scroll Lock", result.bScroll) || bAnswered;
  return bAnswered ? result : m_tracked;
}

void CLockKeys::vOnKeyPress(int nKey) {
  switch (nKey) {
    case Qt::Key_CapsLock:
      m_tracked.bCaps = !m_tracked.bCaps;
      break;
    case Qt::Key_NumLock:
      m_tracked.bNum = !m_tracked.bNum;
      break;
    case Qt::Key_ScrollLock:
      m_tracked.bScroll = !m_tracked.bScroll;
      break;
    default:
      break;
  }
}
