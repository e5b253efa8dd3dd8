#include "support/XmlLogReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {
const char* kScript = R"PY(
import json, sys, xml.etree.ElementTree as ET
text = open(sys.argv[1], encoding='utf-8').read()
root = ET.fromstring('<Log>' + text + '</Log>')
runs = []
for run in root:
    if run.tag != 'Run':
        raise SystemExit('unexpected element ' + run.tag)
    ms = []
    for m in run:
        if m.tag != 'Measurement' or len(m):
            raise SystemExit('unexpected child ' + m.tag)
        ms.append(dict(m.attrib))
    runs.append({'attributes': dict(run.attrib), 'measurements': ms})
json.dump(runs, sys.stdout)
)PY";

QMap<QString, QString> toMap(const QJsonObject& o)
{
    QMap<QString, QString> out;
    for (auto it = o.begin(); it != o.end(); ++it)
        out.insert(it.key(), it.value().toString());
    return out;
}
} // namespace

bool parsePerformanceLog(const QString& path, QList<ParsedRun>* runs, QString* error)
{
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(kScript), path});
    if (!python.waitForFinished(30000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        *error = QString::fromUtf8(python.readAllStandardError());
        return false;
    }
    const QJsonArray array = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    runs->clear();
    for (const QJsonValue& r : array) {
        ParsedRun run;
        run.attributes = toMap(r.toObject().value(QStringLiteral("attributes")).toObject());
        for (const QJsonValue& m : r.toObject().value(QStringLiteral("measurements")).toArray())
            run.measurements.append(ParsedMeasurement{toMap(m.toObject())});
        runs->append(run);
    }
    return true;
}
