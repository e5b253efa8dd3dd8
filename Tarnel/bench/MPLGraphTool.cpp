// mpl-graph: builds a pipeline graph from filter class names, one chain in the order given, and
// prints its text picture and the filter classes the library registers.
//   mpl-graph [Class[=instance] ...]
// Instances are named after their class unless a name follows "=". Exit status 1 when a filter
// cannot be made or connected.
#include "DVDUtils/MediaPipeline/QAVMediaPipeline.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    int status = 0;
    {
        QAVMediaPipeline pipeline;
        QString previous;
        for (const QString& argument : arguments) {
            const QString className = argument.section('=', 0, 0);
            const QString name = argument.contains('=') ? argument.section('=', 1) : className;
            if (!pipeline.createFilter(className, QVariantMap(), name)) {
                std::fprintf(stderr, "mpl-graph: cannot create %s as %s\n", qPrintable(className), qPrintable(name));
                status = 1;
                break;
            }
            if (!previous.isEmpty() && !pipeline.connectFilter(previous, name)) {
                std::fprintf(stderr, "mpl-graph: cannot connect %s to %s\n", qPrintable(previous), qPrintable(name));
                status = 1;
                break;
            }
            previous = name;
        }
        std::printf("%s\n", qPrintable(pipeline.graphRepresentation()));
    }
    const QStringList registered = QAVMediaPipeline::availableFilters();
    std::printf("%lld registered filter classes\n", static_cast<long long>(registered.size()));
    for (const QString& name : registered)
        std::printf("%s\n", qPrintable(name));
    return status;
}
