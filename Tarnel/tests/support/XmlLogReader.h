// Reads a performance log with python3's XML parser, independently of the code that wrote it.
// The log is a sequence of "Run" elements; the reader wraps it in one root before parsing.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

struct ParsedMeasurement {
    QMap<QString, QString> attributes;
};

struct ParsedRun {
    QMap<QString, QString> attributes;
    QList<ParsedMeasurement> measurements;
};

// Returns false (with the parser's message in error) when the log is not well-formed XML.
bool parsePerformanceLog(const QString& path, QList<ParsedRun>* runs, QString* error);
