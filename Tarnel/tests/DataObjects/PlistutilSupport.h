// Reading what plistutil makes of a binary property list that the program wrote: the XML it
// prints is read with Qt's own XML reader, not with the library the program writes with.
#pragma once

#include "Runtime/PropertyList.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QVariantMap>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

// A plist in XML (as plistutil writes it) read with Qt's own XML reader, not with the library the
// program writes with.
inline QVariant readXmlValue(QXmlStreamReader& x)
{
    const QString tag = x.name().toString();
    if (tag == "dict") {
        QVariantMap map;
        QString key;
        while (x.readNextStartElement()) {
            if (x.name() == QLatin1String("key"))
                key = x.readElementText();
            else
                map.insert(key, readXmlValue(x));
        }
        return map;
    }
    if (tag == "array") {
        QVariantList list;
        while (x.readNextStartElement())
            list.append(readXmlValue(x));
        return list;
    }
    if (tag == "true" || tag == "false") {
        x.skipCurrentElement();
        return tag == "true";
    }
    const QString text = x.readElementText();
    if (tag == "integer")
        return text.toLongLong();
    if (tag == "real")
        return text.toDouble();
    if (tag == "data")
        return QByteArray::fromBase64(text.simplified().remove(' ').toLatin1());
    return text;
}

// What plistutil makes of the property-list file at path (binary or XML); invalid when it fails.
inline QVariant plistutilRead(const QString& path)
{
    QTemporaryDir dir;
    const QString xml = dir.filePath("tree.xml");
    QProcess p;
    p.start("plistutil", {"-i", path, "-f", "xml", "-o", xml});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QFile f(xml);
    if (!f.open(QIODevice::ReadOnly))
        return QVariant();
    QXmlStreamReader x(&f);
    QVariant root;
    if (x.readNextStartElement() && x.name() == QLatin1String("plist") && x.readNextStartElement())
        root = readXmlValue(x);
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    return root;
}

// Writes dict as a binary plist through the program's writer and answers what plistutil makes of it.
inline QVariantMap throughPlistutil(const QVariantMap& dict)
{
    QTemporaryDir dir;
    const QString bin = dir.filePath("tree.plist");
    EXPECT_TRUE(Platform::writePropertyListFile(dict, bin, Platform::PropertyListFormat::Binary));
    return plistutilRead(bin).toMap();
}
