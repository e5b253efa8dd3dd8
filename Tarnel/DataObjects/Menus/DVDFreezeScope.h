// Raises a freeze flag for one language operation (so the copies it makes between the language
// slots and their mirrors do not echo back) and always lowers it again.
#pragma once

class DVDFreezeScope {
public:
    explicit DVDFreezeScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~DVDFreezeScope() { m_flag = false; }
    DVDFreezeScope(const DVDFreezeScope&) = delete;
    DVDFreezeScope& operator=(const DVDFreezeScope&) = delete;

private:
    bool& m_flag;
};
