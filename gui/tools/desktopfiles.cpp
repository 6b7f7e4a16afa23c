// A tool the build runs: the files the desktop takes from the dialog
// program. "icons FOLDER" draws the program's and its archives' icons from
// the program's own artwork into a hicolor theme tree below FOLDER;
// "manual GROFF PAGE PDF" typesets the manual page PAGE with GROFF and
// prints it into the PDF that Help opens.
#include <cstdio>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QTextCursor>
#include <QTextDocument>

#include "gui/artwork.h"
#include "gui/resources.h"

// Fontconfig keeps its caches until the process ends; a sanitized build
// would count them as leaks and fail the build.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

int fail(const QString& text) {
  std::fprintf(stderr, "desktopfiles: %s\n", text.toLocal8Bit().constData());
  return 1;
}

int drawicons(const QString& folder) {
  struct themedicon {
    const char* place;  // context folder and name in the theme
    int id;
  };
  const themedicon icons[] = {{"apps/kavrel.png", resource::programicon},
                              {"mimetypes/application-x-kavrel.png", resource::archivefileicon}};
  for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
    for (const themedicon& icon : icons) {
      QString path = QString("%1/hicolor/%2x%2/%3").arg(folder).arg(side).arg(icon.place);
      if (!QDir().mkpath(QFileInfo(path).path()) || !drawicon(icon.id, side).save(path, "PNG"))
        return fail("cannot write " + path);
    }
  }
  return 0;
}

// Typewriter output of groff: "c\bc" is a bold c, "_\bc" an underlined one,
// shown in italics as printed manuals show it.
void typeset(const QString& text, QTextCursor& cursor) {
  QTextCharFormat plain, bold, italic;
  bold.setFontWeight(QFont::Bold);
  italic.setFontItalic(true);
  QString run;
  const QTextCharFormat* current = &plain;
  auto put = [&](QChar c, const QTextCharFormat* format) {
    if (format != current) {
      cursor.insertText(run, *current);
      run.clear();
      current = format;
    }
    run += c;
  };
  for (qsizetype k = 0; k < text.size(); ++k) {
    if (k + 2 < text.size() && text[k + 1] == '\b') {
      const QChar shown = text[k + 2];
      put(shown, text[k] == '_' && shown != '_' ? &italic : &bold);
      k += 2;
    } else {
      put(text[k], &plain);
    }
  }
  cursor.insertText(run, *current);
}

int printmanual(const QString& groff, const QString& page, const QString& pdf) {
  QProcess typesetter;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("GROFF_NO_SGR", "1");  // bold and underline by overstriking, as parsed above
  typesetter.setProcessEnvironment(environment);
  typesetter.start(groff, {"-man", "-Tutf8", "-rLL=78n", page});
  if (!typesetter.waitForFinished(-1) || typesetter.exitStatus() != QProcess::NormalExit ||
      typesetter.exitCode() != 0)
    return fail(groff + " failed on " + page + ": " + QString::fromLocal8Bit(typesetter.readAllStandardError()));

  QTextDocument document;
  QFont typewriter("DejaVu Sans Mono");
  typewriter.setStyleHint(QFont::TypeWriter);
  typewriter.setPointSizeF(9);
  document.setDefaultFont(typewriter);
  QTextCursor cursor(&document);
  typeset(QString::fromUtf8(typesetter.readAllStandardOutput()), cursor);

  QPdfWriter writer(pdf);
  writer.setTitle("Kavrel manual");
  writer.setCreator("Kavrel");
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 15, 18, 15),
                                   QPageLayout::Millimeter));
  document.print(&writer);
  return QFileInfo(pdf).size() > 0 ? 0 : fail("cannot write " + pdf);
}

}  // namespace

int main(int argc, char** argv) {
  // Run by the build, where there may be no display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const QStringList arguments = application.arguments();
  if (arguments.size() == 3 && arguments[1] == "icons") return drawicons(arguments[2]);
  if (arguments.size() == 5 && arguments[1] == "manual") return printmanual(arguments[2], arguments[3], arguments[4]);
  return fail("usage: desktopfiles icons FOLDER | desktopfiles manual GROFF PAGE PDF");
}
