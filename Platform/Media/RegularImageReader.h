// An image reader over a picture file that comes from outside: the file is opened only when it is a
// regular file (Runtime/FileAccess.h), so that a FIFO or device under a picture's name never blocks.
// For anything else the reader has no device, reads nothing, and errorString() gives the reason. The
// file's name still hints its format, as with QImageReader(path).
#pragma once

#include "Runtime/FileAccess.h"

#include <QFile>
#include <QImageReader>

namespace Platform {

class RegularImageReader {
public:
    explicit RegularImageReader(const QString& path) : m_file(path)
    {
        if (openRegularFileForReading(m_file, &m_error))
            m_reader.setDevice(&m_file);
    }
    RegularImageReader(const RegularImageReader&) = delete;
    RegularImageReader& operator=(const RegularImageReader&) = delete;

    QImageReader* operator->() { return &m_reader; }
    QImageReader& reader() { return m_reader; }
    bool isOpen() const { return m_file.isOpen(); }
    QString errorString() const { return isOpen() ? m_reader.errorString() : m_error; }

private:
    QFile m_file;
    QString m_error;
    QImageReader m_reader; // after the file: it goes first
};

} // namespace Platform
