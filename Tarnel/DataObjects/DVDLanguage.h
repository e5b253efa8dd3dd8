// DVDLanguage and DVDLanguageArray: the disc's languages, the second child of the disc. Each
// language holds one DVD language code ("Language": two lower-case letters, the first in the high
// byte, English 0x656E) and is named after that code in the project's language list (list 9).
// Objects with per-language values keep one slot per language in the folder's order (see the
// language runs of Tarnelobject). A disc has at most 16 languages.
#pragma once

#include "DataObjects/TarnelobjectArray.h"

class DVDLanguage : public Tarnelobject {
public:
    static constexpr int32_t kLanguageNr = 91;

    // A language with the user's default code, named after it; the name handed in is not used.
    static std::shared_ptr<DVDLanguage> createLanguage(DVDProject* project, const QString& name,
                                                       Tarnelobject* parent);
    bool init(DVDProject* project, Tarnelobject* parent);

    int32_t getClassID() const override { return eDVDLanguage_CLASSID; }
    QString getBaseName() const override;
    QString archiveClassName() const override { return QStringLiteral("DVDLanguage"); }

    // The code; setting it travels as a change message (undoable) and renames the language.
    uint16_t getCode() const;
    bool setCode(uint16_t code);
    // The language list's name for a code; none when the list does not hold it.
    static QString nameForCode(DVDProject* project, uint64_t code);

    bool changeProperty(DVDProperty* property, DVDMessage* message) override;
    // Read back from an archive (undo, redo, the clipboard): the code's property is found again.
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

private:
    void announceNameToCurrentLanguage();
    uint32_t m_languageId = kNotFound;
};

class DVDLanguageArray : public TarnelobjectArray {
public:
    static constexpr uint32_t kMaxLanguages = 16;

    // With defLanguage one language is made at position 0.
    static std::shared_ptr<DVDLanguageArray> createLanguageFolder(DVDProject* project, const QString& name,
                                                                  Tarnelobject* parent, bool defLanguage);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent, bool defLanguage);

    int32_t getClassID() const override { return eDVDLanguageFolder_CLASSID; }
    QString getBaseName() const override { return QStringLiteral("Languages"); }
    QString archiveClassName() const override { return QStringLiteral("DVDLanguageArray"); }

    // A new language; none (and one recorded "MaxNumberOfLanguagesError") when 16 exist.
    std::shared_ptr<Tarnelobject> createChild(DVDMessage* request) override;
};
