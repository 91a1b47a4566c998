// The workbench: lexorbis [FILE] opens a new grammar, or FILE.

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <exception>

#include "foundation/ctkErrors.h"
#include "ui/CCommands.h"
#include "ui/CLexorbisApp.h"

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  QCoreApplication::setOrganizationName(QString::fromLatin1(kSettingsOrganisation));
  QCoreApplication::setApplicationName(QString::fromLatin1(kSettingsApplication));
  QGuiApplication::setDesktopFileName(QStringLiteral("lexorbis"));
  vInitResources();
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/res/lexorbis.png")));

  // Qt has taken its own options; what is left is the file to open.
  const QStringList vecArguments = QCoreApplication::arguments().mid(1);
  if (vecArguments.size() > 1 || (!vecArguments.isEmpty() && vecArguments.front().startsWith('-'))) {
    std::fprintf(stderr, "usage: lexorbis [FILE]\n");
    return 2;
  }

  // The commands catch what they raise; this is the last resort for the
  // start-up and the end.
  try {
    CLexorbisApp app;
    if (!app.InitInstance(vecArguments)) return 1;
    return QApplication::exec();
  } catch (const ctkExceptionBase& e) {
    std::fprintf(stderr, "lexorbis: error %s: %s\n", pszErrorName(e.nCode()),
                 e.pszText() != nullptr ? e.pszText() : "");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lexorbis: %s\n", e.what());
  }
  return 1;
}
