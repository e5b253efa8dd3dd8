// Fills a track's subtitle stream from a file: a text subtitle script (stl, txt, rtf: "$" property
// lines, then one "start,end,text" line per subtitle) or an image subtitle list (son, scr: colour and
// contrast header lines, then "number start end picture" lines).
//
//   CSubTitleImporter importer(project.get(), 0);
//   const int32_t status = importer.ImportFromFile(path, subtitleStreamID);
//   for (const QString& line : importer.messages()) ...   // "file, line n: what went wrong"
//
// Every model change goes through the adapter layer as messages. The file is read whole and every
// subtitle is made aside first; the stream is changed only at the end, in one undo step that
// deletes its earlier clips and adds the new ones. A cancel, or a file without a usable subtitle,
// leaves the stream (and its palette) as it was. Picture names are taken inside the file's folder
// only. Main thread only.
#pragma once

#include "CoreUtils/ToolSupport/CTimeCode.h"
#include "DataObjects/DVDObjectID.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/Menus/DVDColorRecords.h"
#include "DataObjects/Tracks/DVDStream.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DVDClip;
class DVDMessageClient;
class DVDUndoManager;
class ModalProgressController;

// Import statuses (also those of DVDSubTitleImporter).
constexpr int32_t STIMPORT_NO_SUBTITLES_FOUND = 0x41060000;
constexpr int32_t STIMPORT_SOME_SUBTITLES_FOUND = 0x41060001;
constexpr int32_t STIMPORT_FONT_ERR = 0x41060002;
constexpr int32_t SUBTITLE_IMPORT_ERR = int32_t(0xC1100010u);
constexpr int32_t SUBTITLE_SCRIPT_PARSING_ERR = int32_t(0xC1100011u);
constexpr int32_t STIMPORT_FILE_READ_ERR = 110;
// The file is a subtitle file of a kind the importer does not read (SubRip, WebVTT, SSA/ASS);
// its one message says which kind and what is read instead.
constexpr int32_t STIMPORT_FOREIGN_FORMAT_ERR = 111;

class CSubTitleImporter {
public:
    // Files above this size are refused as unreadable (a subtitle file is a few hundred kilobytes).
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;
    // Bounds of the fields of a line; longer input rejects the line.
    static constexpr int kMaxPropKey = 31;
    static constexpr int kMaxPropValue = 43;
    static constexpr int kMaxFontFamily = 99;
    static constexpr int kMaxListToken = 511;
    static constexpr int kMaxFilePathToken = 19;
    // The longest text of one subtitle, in characters: far more than a frame can show (about twelve
    // lines of fifty), far less than would keep the layout busy for long.
    static constexpr int kMaxSubtitleText = 1000;
    // The largest subtitle picture: an HD frame.
    static constexpr int kMaxPictureWidth = 1920;
    static constexpr int kMaxPictureHeight = 1080;
    // The fewest lines a subtitle picture has: a picture at the frame's top has its first two lines
    // passed over when it is coded for the disc, and one of 1 or 2 lines would leave nothing to show.
    static constexpr int kMinPictureHeight = 3;

    CSubTitleImporter(DVDMessageClient* client, uint64_t scrOffset);
    virtual ~CSubTitleImporter();
    CSubTitleImporter(const CSubTitleImporter&) = delete;
    CSubTitleImporter& operator=(const CSubTitleImporter&) = delete;

    int32_t ImportFromFile(const QString& path, DVDOID streamID);
    // The name of the subtitle format of a file that is neither a script nor a picture list
    // ("SubRip", "WebVTT", "SubStation Alpha"), told by its extension or its first lines; empty
    // for any other file.
    static QString ForeignFormatName(const QString& path);
    int32_t ImportTextFile(const QString& path, DVDOID trackID, DVDOID streamID);
    int32_t Import3rdPartyFile(const QString& path, DVDOID trackID, DVDOID streamID);

    bool ReadFileIntoBuffer(const QString& path);
    bool GetNextLine(QString& line);

    void ParseProps(const QString& line, DVDOID templateProps, BColorInfo* colorInfo, DVDOID trackID);
    int32_t ParseClipInfo(const QString& line, CTimeCode& start, CTimeCode& end, QString& text, QString& picturePath);
    int32_t Parse3rdPartyClipInfo(const QString& line, CTimeCode& start, CTimeCode& end, QString& text,
                                  QString& picturePath);
    void ParseSubtitleWipeColor(DVDOID trackID, const QString& value, uint8_t paletteIndex);

    // The styled text of a script subtitle ("|" a line break, ^B ^I ^U toggles); bold, italic and
    // underline are carried in the font attribute.
    DVDStyledText ConvertToAttributedString(const QString& text);
    static QString ConvertTextToNSString(const QString& text);

    int32_t GetTokenID(const QString& line) const;
    // The token at or after from (skipping non-token characters when skip is set); the position
    // behind it, or -1 when there is none.
    static qsizetype GetToken(const QString& text, qsizetype from, QString& token, bool skip);
    static int GetNumTokens(const QString& text);
    static bool IsSpace(QChar c);
    static bool IsTCString(const QString& text);
    bool IsSTLine(const QString& line) const;
    static bool GetColorContrast(const QString& line, uint8_t& a, uint8_t& b, uint8_t& c, uint8_t& d);
    static bool GetDisplayArea(const QString& line, int32_t& x, int32_t& y);

    void SetFilePathToken(const QString& token);
    QString GetFilePathToken() const { return mFilePathToken; }
    void OutputSubtitleWipeError(const QString&, int32_t) {}

    uint32_t importedCount() const { return mImportedCount; }
    int32_t fontFallbackCount() const { return mFontFallbackCount; }
    bool tapeOffsetFlag() const { return mTapeOffset; }
    QString fontFamily() const { return mFontFamily; }
    int32_t fontSize() const { return mFontSize; }
    bool bold() const { return mBold; }
    bool italic() const { return mItalic; }
    bool underline() const { return mUnderline; }
    // What went wrong, one entry per problem: "<file name>, line <n>: <text>".
    const QStringList& messages() const { return mMessages; }

    // The progress sheet; none (the default) opens one on the application's active window when
    // there is one. The importer does not own it.
    void setProgressController(ModalProgressController* progress) { mProgress = progress; }

    // A picture name of a subtitle line as a path inside the script folder; empty for an absolute
    // name, one that climbs out of the folder (".."), one whose file does not exist, and one that
    // does not decode as a picture of at most kMaxPictureWidth x kMaxPictureHeight and at least
    // kMinPictureHeight lines.
    QString ResolvePicturePath(const QString& name, QString* why) const;

private:
    struct Pending {
        DVDClip* clip = nullptr;
        uint64_t rawEnd = 0;
        // Made but not inserted: the clip folder lets go of it at the end of the turn, and the
        // progress sheet may end a turn before the subtitles go in.
        std::shared_ptr<DVDMessageClient> hold;
    };
    std::shared_ptr<DVDMessageClient> holdObject(DVDOID oid) const;
    // A new clip of the stream placed at start for duration, held until it goes in.
    std::optional<Pending> makeClip(DVDStream& stream, const DVDStream::SubtitlePlacement& placement, uint64_t start,
                                    uint64_t duration, uint64_t rawEnd);
    // The template clip of one import and its subtitle properties, which every subtitle copies.
    struct Template {
        DVDOID clip = 0;
        DVDOID props = 0;
        std::shared_ptr<DVDMessageClient> hold;
        DVDStream* stream = nullptr;
        DVDStream::SubtitlePlacement placement;
    };
    // Reads the file and makes the template (false: unreadable, reported); undo stops recording.
    bool startReading(const QString& path, DVDOID streamID, Template& master);
    // Undo records again; the subtitles go in unless the import was cancelled or found none
    // (then that status, else 0).
    int32_t finishReading(DVDOID streamID, std::vector<Pending>& pending);
    DVDUndoManager* undoManager() const;
    struct PendingColor {
        DVDOID palette = 0;
        uint8_t index = 0;
        uint32_t color = 0;
    };

    // Applies the tape offset rule; false drops the subtitle.
    bool placeStart(DVDOID trackID, uint64_t rawStart, bool list, uint64_t& start) const;
    uint64_t toDVDTime(const CTimeCode& tc) const;
    void report(int32_t status, const QString& text);
    void beginImport(const QString& path, DVDOID trackID);
    bool progressStep(); // false when cancelled
    int32_t commit(DVDOID streamID, std::vector<Pending>& pending);
    void endProgress();

    uint32_t mImportedCount = 0;
    int32_t mFontFallbackCount = 0;
    uint64_t mSCROffset = 0;
    bool mTapeOffset = true;
    QString mFilePathToken;
    DVDMessageClient* mClient = nullptr;
    QString mScriptFolder;
    QString mBuffer;
    qsizetype mReadPos = 0;
    QString mFontFamily = QStringLiteral("Helvetica");
    int32_t mFontSize = 36;
    bool mItalic = false;
    bool mBold = false;
    bool mUnderline = false;
    // The attributes of a text run, one map for each style (bold, italic, underline) while the family
    // and size stand: the thousands of runs of a script share them rather than each holding a copy.
    struct RunStyles {
        bool made = false;
        QString family;
        int32_t size = 0;
        bool familyOK = false;
        QVariantMap byStyle[8];
    };
    RunStyles mRunStyles;

    // The import under way.
    QString mFileName;
    int mLineNumber = 0;
    int32_t mTimeCodeFormat = 0;
    uint64_t mTrackTapeOffset = 0;
    QStringList mMessages;
    std::vector<PendingColor> mPendingColors;
    uint32_t mMadeThisImport = 0;
    ModalProgressController* mProgress = nullptr;
    ModalProgressController* mOwnProgress = nullptr;
    bool mCancelled = false;
};
