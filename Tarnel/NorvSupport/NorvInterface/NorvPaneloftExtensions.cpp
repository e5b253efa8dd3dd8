#include "NorvSupport/NorvInterface/NorvPaneloftExtensions.h"

#include "Glaze/Glaze.h"
#include "NorvSupport/NorvCore/NorvPathUtilities.h"
#include "NorvSupport/NorvInterface/NorvModule.h"
#include "NorvSupport/NorvInterface/NorvWindowController.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/Exception.h"
#include "Runtime/SequentialArchive.h"
#include "Runtime/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QImageReader>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStandardPaths>
#include <QTableView>
#include <QTextEdit>
#include <unistd.h>

// ---- Tables, images ----

void NorvSelectLastRow(QTableView* table)
{
    if (!table || !table->model())
        return;
    const int rows = table->model()->rowCount();
    if (rows == 0)
        return;
    table->clearSelection();
    table->selectRow(rows - 1);
    table->scrollTo(table->model()->index(rows - 1, 0));
}

namespace {

QHash<QString, QImage>& namedImages()
{
    static QHash<QString, QImage> images;
    return images;
}

QHash<QString, QSet<QString>>& negativeImageCache()
{
    static QHash<QString, QSet<QString>> cache;
    return cache;
}

QFont withTraits(QFont font, double size, bool bold, bool italic)
{
    font.setPointSizeF(size);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QFont controlContentFont()
{
    return QApplication::font();
}

QFont messageFont()
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

QFont fixedPitchFont()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

const QHash<QString, QColor>& namedColors()
{
    static const QHash<QString, QColor> colors{
        {QStringLiteral("blackColor"), QColor(0, 0, 0)},
        {QStringLiteral("blueColor"), QColor(0, 0, 255)},
        {QStringLiteral("brownColor"), QColor::fromRgbF(0.6, 0.4, 0.2)},
        {QStringLiteral("clearColor"), QColor(0, 0, 0, 0)},
        {QStringLiteral("cyanColor"), QColor(0, 255, 255)},
        {QStringLiteral("darkGrayColor"), QColor::fromRgbF(1.0 / 3, 1.0 / 3, 1.0 / 3)},
        {QStringLiteral("grayColor"), QColor::fromRgbF(0.5, 0.5, 0.5)},
        {QStringLiteral("greenColor"), QColor(0, 255, 0)},
        {QStringLiteral("lightGrayColor"), QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3)},
        {QStringLiteral("magentaColor"), QColor(255, 0, 255)},
        {QStringLiteral("orangeColor"), QColor::fromRgbF(1.0, 0.5, 0.0)},
        {QStringLiteral("purpleColor"), QColor::fromRgbF(0.5, 0.0, 0.5)},
        {QStringLiteral("redColor"), QColor(255, 0, 0)},
        {QStringLiteral("whiteColor"), QColor(255, 255, 255)},
        {QStringLiteral("yellowColor"), QColor(255, 255, 0)},
        {QStringLiteral("darkWindowBackgroundColor"), Glaze::darkWindowBackgroundColor()},
        {QStringLiteral("controlShadowColor"), Glaze::controlShadowColor()},
        {QStringLiteral("controlColor"), Glaze::controlColor()},
    };
    return colors;
}

// A colour as the user defaults keep it: an archived object of the class "Color".
struct ArchivedColor : Platform::SequentialCodable {
    explicit ArchivedColor(const QColor& c) : color(c) {}
    QString archiveClassName() const override { return QStringLiteral("Color"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override
    {
        coder.encodeFloat(float(color.redF()));
        coder.encodeFloat(float(color.greenF()));
        coder.encodeFloat(float(color.blueF()));
        coder.encodeFloat(float(color.alphaF()));
    }
    QColor color;
};

void registerArchivedColorClass()
{
    static const bool registered = [] {
        Platform::registerSequentialClass(QStringLiteral("Color"), [](Platform::SequentialUnarchiver& coder) {
            const float r = coder.decodeFloat(), g = coder.decodeFloat(), b = coder.decodeFloat(), a = coder.decodeFloat();
            auto clamp01 = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
            return std::make_shared<ArchivedColor>(QColor::fromRgbF(clamp01(r), clamp01(g), clamp01(b), clamp01(a)));
        });
        return true;
    }();
    (void)registered;
}

} // namespace

std::optional<QImage> NorvImageNamedForClass(const QString& name, const QString& bundleName)
{
    auto known = namedImages().constFind(name);
    if (known != namedImages().constEnd())
        return *known;
    if (bundleName.isEmpty())
        return std::nullopt;
    if (negativeImageCache().value(bundleName).contains(name))
        return std::nullopt;
    const Platform::Bundle& bundle = Platform::Bundle::named(bundleName);
    QString path = bundle.pathForResource(name, QStringLiteral("tiff"));
    if (path.isEmpty()) {
        for (const QByteArray& format : QImageReader::supportedImageFormats()) {
            path = bundle.pathForResource(name, QString::fromLatin1(format));
            if (!path.isEmpty())
                break;
        }
    }
    if (!path.isEmpty()) {
        QImage image(path);
        if (!image.isNull()) {
            namedImages().insert(name, image); // later lookups by name find it
            return image;
        }
    }
    negativeImageCache()[bundleName].insert(name);
    return std::nullopt;
}

QSize NorvImageSmallestSize(const QIcon& image)
{
    if (auto rep = NorvImageSmallestRep(image))
        return *rep;
    return QSize(100000, 100000);
}

std::optional<QSize> NorvImageSmallestRep(const QIcon& image)
{
    std::optional<QSize> best;
    for (const QSize& s : image.availableSizes())
        if (!best || s.width() < best->width())
            best = s;
    return best;
}

QColor Norv_resultsBackgroundColor()
{
    const float grey = 14.0f / 15.0f;
    return QColor::fromRgbF(grey, grey, grey, 1.0f);
}

QFont NorvBoldedControlContentFontOfSize(double size) { return withTraits(controlContentFont(), size, true, false); }
QFont NorvItalicizedControlContentFontOfSize(double size) { return withTraits(controlContentFont(), size, false, true); }
QFont NorvBoldedMessageFontOfSize(double size) { return withTraits(messageFont(), size, true, false); }
QFont NorvItalicizedMessageFontOfSize(double size) { return withTraits(messageFont(), size, false, true); }
QFont NorvBoldedUserFixedPitchFontOfSize(double size) { return withTraits(fixedPitchFont(), size, true, false); }
QFont NorvItalicizedUserFixedPitchFontOfSize(double size) { return withTraits(fixedPitchFont(), size, false, true); }

bool NorvScrollRectToVisible(QWidget* view, const QRect& rect)
{
    if (!view)
        return false;
    for (QWidget* w = view->parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            const QPoint before(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
            const QRect inContent(view->mapTo(area->widget(), rect.topLeft()), rect.size());
            area->ensureVisible(inContent.center().x(), inContent.center().y(), rect.width() / 2, rect.height() / 2);
            return before != QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
        }
    }
    return false;
}

QString NorvStringWithoutMarkedRange(const QString& text, qsizetype markedLocation, qsizetype markedLength)
{
    if (markedLength <= 0 || markedLocation < 0 || markedLocation >= text.size())
        return text;
    QString out = text;
    out.remove(markedLocation, markedLength);
    return out;
}

QString NorvUnvalidatedStringValue(const QLineEdit* field)
{
    // Qt keeps input-method text apart from the committed text, so the field's text has no marked range.
    return field ? field->text() : QString();
}

bool NorvIsBeingEdited(const QLineEdit* field)
{
    return field && field->hasFocus();
}

bool NorvIsBeingEdited(const QTextEdit* textView)
{
    return textView && textView->hasFocus();
}

// ---- Application ----

QStringList NorvSearchPathsForAppSupportFilesWithSubpath(const QString& subpath)
{
    QString folder = QStringLiteral("Linwright Extras");
    if (!subpath.isEmpty())
        folder += QLatin1Char('/') + subpath;
    QStringList paths;
    for (const QString& base : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        paths << QDir(base).filePath(QStringLiteral("Vantaro/") + folder);
    const QString resources = Platform::Bundle::named(QStringLiteral("Vantaro")).resourcePath();
    const QString own = subpath.isEmpty() ? resources : QDir(resources).filePath(subpath);
    if (QFileInfo::exists(own))
        paths << own;
    return paths;
}

QString NorvCanonicalApplicationPath()
{
    static const QString path = [] {
        char buf[4096];
        const ssize_t len = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (len <= 0)
            return QString();
        buf[len] = 0;
        return Norv_stringByResolvingSymlinksInPath(QString::fromLocal8Bit(buf));
    }();
    return path;
}

NorvModule* NorvWindowActiveModule(const QWidget* window)
{
    if (NorvWindowController* wc = NorvWindowController::controllerOfWidget(window))
        return wc->activeModule();
    return nullptr;
}

NorvModule* NorvKeyWindowActiveModule()
{
    return NorvWindowActiveModule(Glaze::keyWindow());
}

NorvModule* NorvMainWindowActiveModule()
{
    return NorvWindowActiveModule(Glaze::mainWindow());
}

// ---- Colours and fonts in the user defaults ----

std::optional<QColor> NorvColorForDefaultsKey(const QString& key)
{
    const QVariant value = Platform::UserDefaults::standard().objectForKey(key);
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::QString) {
        const QString s = value.toString();
        if (auto it = namedColors().constFind(s); it != namedColors().constEnd())
            return *it;
        if (auto it = namedColors().constFind(s + QStringLiteral("Color")); it != namedColors().constEnd())
            return *it;
        static const QRegularExpression three(
            QStringLiteral(R"(^\s*([-+]?[0-9]*\.?[0-9]+(?:[eE][-+]?[0-9]+)?)\s+([-+]?[0-9]*\.?[0-9]+(?:[eE][-+]?[0-9]+)?)\s+([-+]?[0-9]*\.?[0-9]+(?:[eE][-+]?[0-9]+)?)\s*$)"));
        const auto m = three.match(s);
        if (!m.hasMatch())
            return std::nullopt;
        auto clamp01 = [](double v) { return std::clamp(v, 0.0, 1.0); };
        return QColor::fromRgbF(clamp01(m.captured(1).toDouble()), clamp01(m.captured(2).toDouble()),
                                clamp01(m.captured(3).toDouble()), 1.0);
    }
    if (value.typeId() == QMetaType::QByteArray) {
        registerArchivedColorClass();
        try {
            const auto object = Platform::SequentialUnarchiver::unarchiveObjectWithData(value.toByteArray());
            if (auto* color = dynamic_cast<const ArchivedColor*>(object.get()))
                return color->color;
        } catch (const Platform::Exception&) {
        }
        return std::nullopt;
    }
    return std::nullopt;
}

void NorvSetColorForDefaultsKey(const QString& key, const QColor& color)
{
    registerArchivedColorClass();
    const ArchivedColor archived{color};
    Platform::UserDefaults::standard().setObject(Platform::SequentialArchiver::archivedDataWithRootObject(&archived),
                                                 key);
}

std::optional<QFont> NorvFontForDefaultsKeys(const QString& nameKey, const QString& sizeKey, double defaultSize)
{
    auto& defaults = Platform::UserDefaults::standard();
    const QVariant name = defaults.objectForKey(nameKey);
    if (name.typeId() != QMetaType::QString)
        return std::nullopt;
    double size = defaultSize;
    const QVariant sizeValue = defaults.objectForKey(sizeKey);
    bool ok = false;
    const double stored = sizeValue.toDouble(&ok);
    if (sizeValue.isValid() && ok && stored > 0)
        size = stored;
    QFont font(name.toString());
    font.setPointSizeF(size);
    return font;
}

void NorvSetFontForDefaultsKeys(const QString& nameKey, const QString& sizeKey, const QFont& font)
{
    auto& defaults = Platform::UserDefaults::standard();
    defaults.setString(font.family(), nameKey);
    defaults.setString(Platform::stringWithFormat(QStringLiteral("%.1f"), font.pointSizeF()), sizeKey);
}

// ---- Open and save sheets ----

namespace {

void runSheet(QFileDialog* dialog, const QString& startingPath, bool useStartingPath, NorvSheetCallback done,
              void* context)
{
    if (useStartingPath && !startingPath.isEmpty()) {
        const QFileInfo info(startingPath);
        dialog->setDirectory(info.absolutePath());
        dialog->selectFile(info.fileName());
    }
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done), context](int result) {
        const bool ok = result == QDialog::Accepted && !dialog->selectedFiles().isEmpty();
        if (done)
            done(ok ? 1 : 0, ok ? dialog->selectedFiles().first() : QString(), context);
    });
    dialog->open(); // window-modal when it has a parent: a sheet
}

} // namespace

void Norv_askUserForExistingFileSystemLocationWithTitle(const QString& title, const QString& prompt,
                                                        const QString& startingPath, bool chooseFolders,
                                                        QWidget* window, NorvSheetCallback done, void* context)
{
    auto* dialog = new QFileDialog(window, title);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, prompt);
    dialog->setFileMode(chooseFolders ? QFileDialog::Directory : QFileDialog::ExistingFile);
    if (chooseFolders)
        dialog->setOption(QFileDialog::ShowDirsOnly);
    runSheet(dialog, startingPath, !chooseFolders, std::move(done), context);
}

void Norv_askUserForNewFileSystemLocationWithTitle(const QString& title, const QString& prompt,
                                                   const QString& startingPath, bool folderLocation, QWidget* window,
                                                   NorvSheetCallback done, void* context)
{
    auto* dialog = new QFileDialog(window, title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setLabelText(QFileDialog::Accept, prompt);
    dialog->setFileMode(QFileDialog::AnyFile);
    runSheet(dialog, startingPath, !folderLocation, std::move(done), context);
}
