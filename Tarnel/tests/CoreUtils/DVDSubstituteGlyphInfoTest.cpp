#include "CoreUtils/DVDSubstituteGlyphInfo.h"

#include "Runtime/Exception.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Stand-ins for what the text system archives: a glyph info of one of its classes, and styled
// text holding some.
class ArchivedGlyphInfo : public Platform::SequentialCodable {
public:
    explicit ArchivedGlyphInfo(QString className) : m_className(std::move(className)) {}
    QString archiveClassName() const override { return m_className; }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override
    {
        coder.encodeUnsignedInt(1234);          // the glyph
        coder.encodeString(QStringLiteral("Hoefler Text"));
        coder.encodeDouble(24.0);
        coder.encodeString(QStringLiteral("fi"));
    }

private:
    QString m_className;
};

class StyledText : public Platform::SequentialCodable {
public:
    QString text;
    std::vector<Platform::SequentialCodablePtr> glyphInfos;
    QString archiveClassName() const override { return QStringLiteral("TestStyledText"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override
    {
        coder.encodeString(text);
        coder.encodeUnsignedInt(uint32_t(glyphInfos.size()));
        for (const auto& g : glyphInfos)
            coder.encodeObject(g.get());
        coder.encodeString(QStringLiteral("after"));
    }
    static Platform::SequentialCodablePtr initWithCoder(Platform::SequentialUnarchiver& coder)
    {
        auto styled = std::make_shared<StyledText>();
        styled->text = coder.decodeString();
        const uint32_t n = coder.decodeUnsignedInt();
        for (uint32_t i = 0; i < n; ++i)
            styled->glyphInfos.push_back(coder.decodeObject());
        EXPECT_EQ(coder.decodeString(), QStringLiteral("after")); // substituted objects leave the stream in step
        return styled;
    }
};

} // namespace

TEST(DVDSubstituteGlyphInfo, GlyphInfosBecomeNeutral)
{
    Platform::registerSequentialClass(QStringLiteral("TestStyledText"), &StyledText::initWithCoder);
    StyledText styled;
    styled.text = QStringLiteral("fine");
    for (const QString& name : DVDSubstituteGlyphInfo::glyphInfoClassNames())
        styled.glyphInfos.push_back(std::make_shared<ArchivedGlyphInfo>(name));
    styled.glyphInfos.push_back(styled.glyphInfos.front()); // the same object twice
    const QByteArray data = Platform::SequentialArchiver::archivedDataWithRootObject(&styled);

    // Without substitution the archive names classes that may not be created.
    EXPECT_THROW(Platform::SequentialUnarchiver::unarchiveObjectWithData(data), Platform::Exception);

    auto back = std::dynamic_pointer_cast<StyledText>(unarchiveObjectAndSubstituteGlyphInfoWithData(data));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text, QStringLiteral("fine"));
    ASSERT_EQ(back->glyphInfos.size(), 5u);
    for (const auto& g : back->glyphInfos) {
        auto neutral = std::dynamic_pointer_cast<DVDGlyphInfo>(g);
        ASSERT_TRUE(neutral);
        EXPECT_EQ(neutral->glyph, 0u);
        EXPECT_TRUE(neutral->fontName.isEmpty());
        EXPECT_EQ(neutral->fontSize, 0.0);
        EXPECT_TRUE(neutral->baseString.isEmpty());
    }
    EXPECT_EQ(back->glyphInfos[4], back->glyphInfos[0]);
}

TEST(DVDSubstituteGlyphInfo, DamagedDataFailsCleanly)
{
    EXPECT_THROW(unarchiveObjectAndSubstituteGlyphInfoWithData(QByteArray("not an archive")), Platform::Exception);
    EXPECT_THROW(unarchiveObjectAndSubstituteGlyphInfoWithData(QByteArray()), Platform::Exception);
}
