// Facts about the MPEG-2 encoder that belong to no single encode: its version, and whether encodes
// embed it in their user data (the bundle resource "DVD.plist").
#pragma once

#include <QVariantMap>
#include <memory>

class DVDEncoderDefaults {
public:
    static std::unique_ptr<DVDEncoderDefaults> encoderDefaults();
    static const char* encoderVersionCString();
    DVDEncoderDefaults();
    // Reads the dictionary from a given file (tests and tools).
    explicit DVDEncoderDefaults(const QString& plistPath);
    // The low byte of "EmbedVersionInUserData"; false without the key or the file.
    bool embedVersionInUserData() const;

private:
    QVariantMap _DVDEncoderPlist;
};
