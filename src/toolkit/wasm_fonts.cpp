// The browser's fonts: a browser gives Qt none, so the faces the window is
// drawn in are built in as resources, cut down to Latin and Cyrillic.

#include "wasm_setup.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

#include <cstdio>

void UseBuiltInFonts()
{
    // Registered before the window asks which families are installed.
    for (const char *face : {"LiberationSans-Regular", "LiberationSans-Bold", "LiberationMono-Regular",
                             "LiberationMono-Bold"}) {
        if (QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/%1.ttf").arg(QLatin1String(face))) < 0)
            std::fprintf(stderr, "tivlon: the built-in font %s did not load\n", face);
    }
    // Qt's wasm platform names a face of its own as the application's, which
    // is not built in: what sets no font of its own (the journal's context
    // menu) is drawn in Liberation Sans. Without fontconfig Qt renders glyphs
    // unhinted; a desktop's fontconfig (Debian's too) asks for slight hinting,
    // vertical only, and every font the window sets inherits it from here.
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("Liberation Sans"));
    font.setHintingPreference(QFont::PreferVerticalHinting);
    QApplication::setFont(font);
}
