#pragma once
// Runs modal dialogs and popup menus through one replaceable step, so that
// the widget tests can answer them without a person (and without blocking).
// The default runs the dialog's or menu's own event loop.

#include <QPoint>
#include <functional>

class QAction;
class QDialog;
class QMenu;

using FnRunDialog = std::function<int(QDialog&)>;
using FnRunMenu = std::function<QAction*(QMenu&, const QPoint&)>;

// QDialog::exec unless a test replaced it.
int nRunModal(QDialog& dlg);
// QMenu::exec at the screen position unless a test replaced it.
QAction* pRunPopupMenu(QMenu& menu, const QPoint& ptScreen);

// An empty function restores the default.
void vSetDialogRunner(FnRunDialog fnRun);
void vSetMenuRunner(FnRunMenu fnRun);
