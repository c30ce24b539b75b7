#pragma once

#include <QGuiApplication>

namespace qm::datapack::test {

// Font metrics and image codecs need a GUI application; the offscreen platform needs no display.
inline void ensureGuiApplication()
{
    static int argc = 1;
    static char name[] = "qmd_datapack_tests";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
}

} // namespace qm::datapack::test
