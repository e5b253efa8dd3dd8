// DVDSubtitleAsset: a subtitle file used as the source of subpicture streams. It is never
// recognised by a file's content: it is made for a path the caller already knows to be a subtitle
// file, with the subtitle formats 18 (movie subtitles) or 19 (subpicture stream). Kind 5; its
// duration comes from its attribute record, which only archives set (a new asset lasts 0).
#pragma once

#include "DataObjects/DVDAsset.h"

class DVDSubtitleAsset : public DVDStillAsset {
public:
    struct SubtitleAttributes {
        uint64_t duration = 0; // DVD time
    };

    // Format 19 for the resolved path; none when the path does not resolve.
    static std::shared_ptr<DVDSubtitleAsset> createAsset(DVDProject* project, Tarnelobject* parent,
                                                         const QString& path);
    // None unless the format code is 18 or 19.
    static std::shared_ptr<DVDSubtitleAsset> createAsset(DVDProject* project, const QString& name,
                                                         Tarnelobject* parent, bool hasSize, const QString& path,
                                                         const QString& format, int32_t fType);
    static bool isValidFileType(const QString&, bool, int32_t) { return false; }
    // The display text of formats 18 and 19; none for others.
    static QString formatStringForAssetType(int32_t format);

    bool init(DVDProject* project, const QString& name, Tarnelobject* parent, bool hasSize, const QString& file,
              const QString& format, int32_t fType);
    int32_t getClassID() const override { return eDVDSubtitleAsset_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDSubtitleAsset"); }
    QString formatString() const override { return formatStringForAssetType(m_AssetFormat); }

    const SubtitleAttributes& subtitleAttributes() const { return m_SubtitleAttributes; }
    uint64_t getAssetDuration() override { return m_SubtitleAttributes.duration; }
    uint64_t getAssetSize() override { return getSize(); }
    void recalcDuration_recalcParent(bool recalcParent) override;
    // After loading: the file is associated again; false when it has gone.
    bool postProcessAsset() override;
    // No content check exists: a relink takes a file with the lost file's extension.
    bool acceptsFileTypeForRelink(const QString& path) override;
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

protected:
    bool associateWithFile(const QString& path) override;

private:
    SubtitleAttributes m_SubtitleAttributes;
};
