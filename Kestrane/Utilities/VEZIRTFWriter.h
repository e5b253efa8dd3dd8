// A small RTF writer for styled text put on the clipboard: a font table, a colour table, and per run
// the font, its size, bold, italic and underline, and the foreground colour; paragraph breaks end
// paragraphs. Characters outside ASCII are written as \uN escapes with a "?" fallback. The reader
// on the other side is DVDStyledTextFromRTF (or any program that takes text/rtf).
#pragma once

#include <QByteArray>

class DVDStyledText;

QByteArray VEZIRTFDataFromStyledText(const DVDStyledText& text);
