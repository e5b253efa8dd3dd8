// Small interface helpers: table, image, colour, font, view, text-field and application additions,
// colours and fonts kept in the user defaults, open and save sheets, a substring without copying,
// and the widget set's version.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QTableView;
class QLineEdit;
class QTextEdit;
class QWidget;
class NorvModule;

// ---- Tables, images, colours, fonts, views, text ----
void NorvSelectLastRow(QTableView* table);
// The picture of that name in the bundle (resource folder) of bundleName: a "tiff" resource or any
// image resource of that name; remembered by name; names not found are not searched again.
std::optional<QImage> NorvImageNamedForClass(const QString& name, const QString& bundleName);
QSize NorvImageSmallestSize(const QIcon& image); // 100000 x 100000 without representations
std::optional<QSize> NorvImageSmallestRep(const QIcon& image);
QColor Norv_resultsBackgroundColor();
QFont NorvBoldedControlContentFontOfSize(double size);
QFont NorvItalicizedControlContentFontOfSize(double size);
QFont NorvBoldedMessageFontOfSize(double size);
QFont NorvItalicizedMessageFontOfSize(double size);
QFont NorvBoldedUserFixedPitchFontOfSize(double size);
QFont NorvItalicizedUserFixedPitchFontOfSize(double size);
// Scrolls rect (in view's coordinates) into sight in the scroll area around view; true when it scrolled.
bool NorvScrollRectToVisible(QWidget* view, const QRect& rect);
// A field's text without its marked (not yet committed input-method) range.
QString NorvStringWithoutMarkedRange(const QString& text, qsizetype markedLocation, qsizetype markedLength);
QString NorvUnvalidatedStringValue(const QLineEdit* field);
bool NorvIsBeingEdited(const QLineEdit* field);
bool NorvIsBeingEdited(const QTextEdit* textView);

// ---- Application ----
// "Linwright Extras" (with the subpath) under each application-data folder, then the program's own
// resource of that subpath (or its resource folder) when it exists.
QStringList NorvSearchPathsForAppSupportFilesWithSubpath(const QString& subpath = QString());
QString NorvCanonicalApplicationPath();
// The active module of a module window, of the key window (the one with the keyboard focus; the
// module a menu command concerns) and of the main window.
NorvModule* NorvWindowActiveModule(const QWidget* window);
NorvModule* NorvKeyWindowActiveModule();
NorvModule* NorvMainWindowActiveModule();

// ---- Colours and fonts in the user defaults ----
std::optional<QColor> NorvColorForDefaultsKey(const QString& key);
void NorvSetColorForDefaultsKey(const QString& key, const QColor& color);
std::optional<QFont> NorvFontForDefaultsKeys(const QString& nameKey, const QString& sizeKey, double defaultSize);
void NorvSetFontForDefaultsKeys(const QString& nameKey, const QString& sizeKey, const QFont& font);

// ---- Open and save sheets ----
// The answer arrives through done(returnCode, path, context): 1 and the chosen path for OK, 0 and
// an empty path for Cancel.
using NorvSheetCallback = std::function<void(int returnCode, const QString& path, void* context)>;
void Norv_askUserForExistingFileSystemLocationWithTitle(const QString& title, const QString& prompt,
                                                        const QString& startingPath, bool chooseFolders,
                                                        QWidget* window, NorvSheetCallback done, void* context);
void Norv_askUserForNewFileSystemLocationWithTitle(const QString& title, const QString& prompt,
                                                   const QString& startingPath, bool folderLocation, QWidget* window,
                                                   NorvSheetCallback done, void* context);

// ---- A substring that presents a range of another string without copying ----
class NorvCheapReusableSubstring {
public:
    NorvCheapReusableSubstring() = default;
    NorvCheapReusableSubstring(const QString* realString, qsizetype location, qsizetype length)
    {
        setRealString(realString, location, length);
    }
    // The string is not copied: it must outlive the substring, and changes to it show through.
    void setRealString(const QString* realString, qsizetype location, qsizetype length)
    {
        m_realString = realString;
        m_location = location;
        m_length = length;
    }
    qsizetype length() const { return m_realString ? m_length : 0; }
    QChar characterAtIndex(qsizetype index) const { return m_realString->at(m_location + index); }
    QString toString() const { return m_realString ? m_realString->mid(m_location, m_length) : QString(); }

private:
    const QString* m_realString = nullptr;
    qsizetype m_location = 0;
    qsizetype m_length = 0;
};

struct DVDUIFactory {
    static int DVDUIVersion() { return 10; }
};
