#include "Compiler/CHDCloseCaptionParser.h"

#include "DataObjects/DVDVideoAsset.h"
#include "Runtime/Log.h"

#include <QFile>
#include <QString>

CHDCloseCaptionParser::CHDCloseCaptionParser(DVDMessageClient* client, const char* path)
    : m_pMessageClient(client), m_Parser(nullptr)
{
    if (path)
        Open(path);
}

CHDCloseCaptionParser::~CHDCloseCaptionParser() = default;

int32_t CHDCloseCaptionParser::Open(const char* path) { return int32_t(m_Parser.Open(path)); }

void CHDCloseCaptionParser::SetData(const void* data, size_t length) { m_Parser.SetData(data, length); }

int32_t CHDCloseCaptionParser::Close()
{
    m_Parser.SetData(nullptr, 0);
    return 0;
}

int32_t CHDCloseCaptionParser::DoParse(DVDVideoAsset* asset, uint64_t start, uint64_t duration)
{
    m_pVideoAsset = asset;
    if (!asset) {
        m_nErrorLine = 0;
        Platform::systemLog(QStringLiteral("Captions: the caption file %1 was given no video to parse against")
                                .arg(QFile::decodeName(GetPath().c_str())));
        return INVALID_PTR_ERR;
    }
    _VideoAttributes attributes;
    const ETimeCodeFormat format =
        asset->getVideoAttributes(&attributes) ? ETimeCodeFormat(attributes.timeCodeFormat) : kTimeCode2997;
    return DoParse(format, start, duration);
}

int32_t CHDCloseCaptionParser::DoParse(ETimeCodeFormat format, uint64_t start, uint64_t duration)
{
    m_nStartTime = start;
    m_nEndTime = start + duration;
    m_nErrorLine = 0;
    int32_t status = int32_t(m_Parser.DoParse(format, start, duration));
    // Words past the table's end are a malformed line here, like a word that is not hexadecimal.
    if (status == int32_t(CCloseCaptionParser::COMP_CC_OUT_OF_RANGE))
        status = COMP_CC_SYNTAX_ERR;
    if (status == COMP_CC_SYNTAX_ERR || status == COMP_CC_TC_ERR) {
        m_nErrorLine = m_Parser.GetLineCount();
        Platform::systemLog(QStringLiteral("Captions: %1, line %2: %3")
                                .arg(QFile::decodeName(GetPath().c_str()))
                                .arg(m_nErrorLine)
                                .arg(status == COMP_CC_TC_ERR ? QStringLiteral("a frame is given captions twice")
                                                              : QStringLiteral("the line is not a valid caption line")));
    }
    return status;
}

int32_t CHDCloseCaptionParser::BuildUserData(uint32_t first, uint8_t field1First, uint32_t count, uint8_t* buffer,
                                             uint32_t size, uint32_t& written)
{
    const int32_t status = int32_t(m_Parser.BuildUserData(first, field1First, count, buffer, size, written));
    if (status == kNoData)
        written = 0;
    return status;
}
