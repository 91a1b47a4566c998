/*
 * Each run function tries its own stored runner first and falls back to exec() while that runner
 * is empty; the setters replace the runners for the whole process.
 */
#include "ui/CModal.h"

#include <QDialog>
#include <QMenu>

namespace {

// Built on first call, so a setter works even during static initialisation.
FnRunDialog& dialogRunner() {
  static FnRunDialog fnRun;
  return fnRun;
}

FnRunMenu& menuRunner() {
  static FnRunMenu fnRun;
  return fnRun;
}

}  // namespace

int nRunModal(QDialog& dlg) {
  if (dialogRunner()) return dialogRunner()(dlg);
  return dlg.exec();
}

QAction* pRunPopupMenu(QMenu& menu, const QPoint& ptScreen) {
  if (menuRunner()) return menuRunner()(menu, ptScreen);
  return menu.exec(ptScreen);
}

void vSetDialogRunner(FnRunDialog fnRun) { dialogRunner() = std::move(fnRun); }
void vSetMenuRunner(FnRunMenu fnRun) { menuRunner() = std::move(fnRun); }
