#pragma once

#include <QString>

// Text as a terminal would show it without its escape sequences: colours
// (CSI "ESC [ … m"), hyperlinks and titles (OSC "ESC ] … BEL" or "ESC ] … ESC \")
// and the two-character escapes. Tools print them when the user forces
// colours (-fdiagnostics-color=always, GCC_COLORS, CLICOLOR_FORCE) even
// though nothing here is a terminal. Line feeds are never removed, so a
// text keeps its line count.
QString withoutTerminalCodes(const QString &text);

// The same for text that arrives in pieces: a sequence cut off at the end of
// one piece is held back and removed with the rest of it from the next.
class TerminalCodeFilter
{
public:
    QString filter(const QString &piece);
    // What is still held back, as it stands: the stream has ended.
    QString flush();

private:
    QString held;
};
