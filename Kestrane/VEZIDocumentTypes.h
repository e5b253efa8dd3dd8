// The document types the shell opens, and the table (resource "DocumentTypes.plist" of the
// interface's bundle) that gives each file extension its type.
#pragma once

#include <QString>
#include <QStringList>

inline const QString QAV_2_0_DocumentType = QStringLiteral("Vantaro Project");
inline const QString QAV_1_0_DocumentType = QStringLiteral("Vantaro Project 1.0");
inline const QString Nimbrel_2_0_DocumentType = QStringLiteral("Nimbrel 2 Project");
inline const QString itemDescription_DocumentType = QStringLiteral("QAV Disc Item Description");
inline const QString template_DocumentType = QStringLiteral("QAV Template");
inline const QString style_DocumentType = QStringLiteral("Vantaro Style");
inline const QString configuration_DocumentType = QStringLiteral("QAV Configuration");
inline const QString trackItemDescription_DocumentType = QStringLiteral("QAV Track Item Description");
inline const QString slideshowItemDescription_DocumentType = QStringLiteral("QAV Slideshow Item Description");
inline const QString menuItemDescription_DocumentType = QStringLiteral("QAV Menu Item Description");
inline const QString scriptItemDescription_DocumentType = QStringLiteral("QAV Script Item Description");
inline const QString mpegParseInformation_DocumentType = QStringLiteral("QAV MPEG Parse Information");
inline const QString transition_DocumentType = QStringLiteral("Vantaro Transition");
inline const QString gprmPartitionInfo_DocumentType = QStringLiteral("QAV GPRM Partition Info");
inline const QString ac3AudioFile_DocumentType = QStringLiteral("AC3 Audio File");

class VEZIDocumentTypes {
public:
    // The eleven types that never become project documents.
    static const QStringList& nonProjectTypes();
    // The type of the file by its extension (case ignored); none for an unknown extension.
    static QString typeForFile(const QString& path);
};
