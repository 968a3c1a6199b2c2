#pragma once

#include <QString>

// Text as a terminal would show it without its escape sequences: colours
// (CSI "ESC [ … m"), hyperlinks and titles (OSC "ESC ] … BEL" or "ESC ] … ESC \")
// and the two-character escapes. Tools print them when the user forces
// colours (-fdiagnostics-color=always, GCC_COLORS, CLICOLOR_FORCE) even
// though nothing here is a terminal. Line feeds are never removed, so a
// text keeps its line count.
QString withoutTerminalCodes(const QString &text);
