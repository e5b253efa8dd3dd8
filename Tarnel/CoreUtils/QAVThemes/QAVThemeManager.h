// The shared list of every theme and single style the application offers: stock elements, the
// user's and the machine's own, and those stored in the open project. Kept per kind (list index =
// kind code − 101), per video system and per location, and filtered by the DVD standard of the open
// project (standard definition or HD). Saves, imports and deletes bundles. Main thread only.
#pragma once

#include "CoreUtils/QAVThemes/QAVTheme.h"

#include <QImage>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

// What the manager asks of the user interface: the modal progress of a reload and error dialogs.
class QAVThemeManagerUI {
public:
    virtual ~QAVThemeManagerUI() = default;
    virtual void startProgressDialogNoCancelButton() = 0;
    virtual void setProgressToBarberPole() = 0;
    virtual void setProgressText1(const QString& text) = 0;
    virtual void setProgressText2(const QString& text) = 0;
    virtual void stopProgressDialog() = 0;
    virtual void showErrorDialog(const QString& message) = 0;

    // Sends every request through the dialog manager to the reporting context.
    static std::shared_ptr<QAVThemeManagerUI> dialogManagerUI();
};

class QAVThemeManager {
public:
    // Results of saving and importing.
    enum : int32_t { kSaveSucceeded = 0, kSaveFailed = 2 };

    // Loads the element folders at once, without progress.
    explicit QAVThemeManager(std::shared_ptr<QAVThemeManagerUI> ui = QAVThemeManagerUI::dialogManagerUI());
    static QAVThemeManager& getSharedThemeManager();

    // YES: a full reload from disk with progress; NO: only re-filters for the standard.
    void reloadThemesFromDisk(bool fromDisk);
    void reloadThemes() { reloadThemesFromDisk(false); }
    // Stores the HD flag and reads the project's elements; true when the state changed.
    bool setProjectPath(const QString& projectPath, bool isHDProject);
    void setProjectPath(const QString& projectPath);
    void clearProjectPath();
    const QString& projectPath() const { return mPathToProject; }

    // Saves a temporary theme or style as a new bundle in the shared folder or the project and
    // lists it; kSaveSucceeded or kSaveFailed.
    int32_t saveAndAddThemeToThemeManager(const QAVThemePtr& theme, const QString& userName, const QImage& thumbnail,
                                          bool shared, bool selfContained);
    // Copies a bundle into the shared folder or the project and lists the copy.
    int32_t importThemeToThemeManager(const QString& bundlePath, bool shared);
    // Removes the element's bundle and takes it out of every list.
    void deleteTheme(const QAVThemePtr& theme);

    uint32_t getNumOfThemeStyle(int32_t type, int32_t location, bool ntsc) const;
    QAVThemePtr getNthOfThemeStyle(int32_t type, int32_t location, uint32_t nth, bool ntsc) const;
    uint32_t getNumOfThemeStyle(int32_t type, bool locProject, bool locShared, bool locStock, bool ntsc) const;
    QAVThemePtr getNthOfThemeStyle(int32_t type, bool locProject, bool locShared, bool locStock, uint32_t nth,
                                   bool ntsc) const;
    uint32_t getNumOfAllThemeStyle(bool ntsc = true) const;
    QAVThemePtr getNthOfAllThemeStyle(uint32_t nth, bool ntsc = true) const;
    uint32_t getNumOfThemeStyle(int32_t type) const { return getNumOfThemeStyle(type, kQAVThemeLocationAny, true); }
    QAVThemePtr getNthOfThemeStyle(int32_t type, uint32_t nth) const
    {
        return getNthOfThemeStyle(type, kQAVThemeLocationAny, nth, true);
    }

    QAVThemePtr getThemeWithID(const QString& themeID, bool ntsc) const;
    // Kind 101: every theme; other kinds: the elements associated with the theme's id.
    QList<QAVThemePtr> getAssociatedStyles(const QAVThemePtr& theme, int32_t type, bool ntsc) const;
    QAVThemePtr getDefaultButtonStyle(bool ntsc) const
    {
        return ntsc ? m_DefaultButtonStyleNTSC : m_DefaultButtonStylePAL;
    }
    // "/" and ":" become "!", "." ",", "~" "-"; at most 50 characters.
    static QString removeInvalideCharacters(const QString& text);

    bool isHDProject() const { return m_IsHDProject; }

private:
    using ThemeList = QList<QAVThemePtr>;
    using ThemeLists = std::array<ThemeList, 8>;

    void _loadFromDirectoriesWithProgress(bool progress);
    void _loadFolder(const QString& folder, const QString& extension, const QString& prefix, int32_t location,
                     QString* hint, bool progress, bool defaultsFolder);
    void _considerDefaultButtonStyle(const QAVThemePtr& element);
    bool _addLoadedThemeStyle(const QAVThemePtr& element);
    void _updateThemeArrays();
    static bool _isTheme(const QAVThemePtr& element, bool compatibleWithProjectStandardHD);
    bool _isCompatibleTheme(const QAVThemePtr& element, bool ntsc, bool checkDVDStandard) const;
    static void _checkAllStylesInThemeArray(ThemeLists& lists, const QAVThemePtr& element);
    void _unloadThemes();
    // The folder a save or an import goes to, with its location; null (after the error dialog when
    // there is no project) when there is none.
    QString _targetFolder(bool isTheme, bool shared, int32_t* location) const;
    // The first free bundle name in folder for the base name; null after 99,999 taken names.
    static QString _freeBundleName(const QString& folder, const QString& base, bool isTheme);

    static void sortByName(ThemeList& list);
    const ThemeList& generalList(int32_t type, bool ntsc) const
    {
        return (ntsc ? mThemeArrayNTSC : mThemeArrayPAL)[size_t(type - kQAVStyleTheme)];
    }
    const ThemeList& projectList(int32_t type, bool ntsc) const
    {
        return (ntsc ? mProjectThemeArrayNTSC : mProjectThemeArrayPAL)[size_t(type - kQAVStyleTheme)];
    }

    std::shared_ptr<QAVThemeManagerUI> mUI;
    bool m_IsHDProject = false;
    QString mPathToProject;
    ThemeLists mThemeArrayNTSC;
    ThemeLists mThemeArrayPAL;
    ThemeLists mProjectThemeArrayNTSC;
    ThemeLists mProjectThemeArrayPAL;
    ThemeLists mHDResThemeArrayNTSC;
    ThemeLists mHDResThemeArrayPAL;
    ThemeLists mSDOnlyThemeArrayNTSC;
    ThemeLists mSDOnlyThemeArrayPAL;
    QAVThemePtr m_DefaultButtonStyleNTSC;
    QAVThemePtr m_DefaultButtonStylePAL;
};
