// The names of the disc standards' resolutions; each holds its own name as its text.
// "DVDResolutionInvalid" is the answer for sizes a standard does not know.
#pragma once

#include <QString>

inline const QString DVDResolution352x240at2997i = QStringLiteral("DVDResolution352x240at2997i");
inline const QString DVDResolution352x480at2997i = QStringLiteral("DVDResolution352x480at2997i");
inline const QString DVDResolution704x480at2997i = QStringLiteral("DVDResolution704x480at2997i");
inline const QString DVDResolution720x480at2997i = QStringLiteral("DVDResolution720x480at2997i");
inline const QString DVDResolution720x480at5994p = QStringLiteral("DVDResolution720x480at5994p");
inline const QString DVDResolution1280x720at5994p = QStringLiteral("DVDResolution1280x720at5994p");
inline const QString DVDResolution1440x1080at2997i = QStringLiteral("DVDResolution1440x1080at2997i");
inline const QString DVDResolution1920x1080at2997i = QStringLiteral("DVDResolution1920x1080at2997i");
inline const QString DVDResolution352x288at25i = QStringLiteral("DVDResolution352x288at25i");
inline const QString DVDResolution352x576at25i = QStringLiteral("DVDResolution352x576at25i");
inline const QString DVDResolution704x576at25i = QStringLiteral("DVDResolution704x576at25i");
inline const QString DVDResolution720x576at25i = QStringLiteral("DVDResolution720x576at25i");
inline const QString DVDResolution720x576at50p = QStringLiteral("DVDResolution720x576at50p");
inline const QString DVDResolution1280x720at50p = QStringLiteral("DVDResolution1280x720at50p");
inline const QString DVDResolution1440x1080at25i = QStringLiteral("DVDResolution1440x1080at25i");
inline const QString DVDResolution1920x1080at25i = QStringLiteral("DVDResolution1920x1080at25i");

inline const QString DVDResolutionInvalid = QStringLiteral("DVDResolutionInvalid");
