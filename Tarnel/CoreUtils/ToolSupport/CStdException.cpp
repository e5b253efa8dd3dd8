#include "CoreUtils/ToolSupport/CStdException.h"

#include <cstdio>

std::atomic<int32_t> CStdException::m_SaveLastErrorCode{0};
uint8_t CStdException::m_ShowErrorMessagesFlag = 0;
CStdException::MessageBoxCallback CStdException::m_MessageBoxCallback = nullptr;
uint32_t CStdException::m_MessageBoxCallbackUserData = 0;
void* CStdException::m_GetMessageStringCallback = nullptr;
int CStdException::m_MainWindowHandle = 0;
int CStdException::m_MessageTableResources = 0;

CStdException::CStdException(int32_t code) : m_code(code)
{
    m_SaveLastErrorCode.store(code, std::memory_order_relaxed);
}

char* CStdException::ErrorString(char* buffer)
{
    return buffer;
}

int32_t CStdException::ErrorCode()
{
    return m_code;
}

int32_t CStdException::ErrorMessageOut()
{
    return m_code;
}

int32_t CStdException::GetLastErrorCode()
{
    return m_SaveLastErrorCode.load(std::memory_order_relaxed);
}

char* CStdException::TranslateErrorCode(char* buffer, int32_t)
{
    return buffer;
}

void CStdException::ShowErrorMessages(uint8_t show)
{
    m_ShowErrorMessagesFlag = show;
}

CStdException::MessageBoxCallback CStdException::SetMessageBoxCallback(MessageBoxCallback callback, uint32_t userData)
{
    MessageBoxCallback previous = m_MessageBoxCallback;
    m_MessageBoxCallback = callback;
    m_MessageBoxCallbackUserData = userData;
    return previous;
}

int CStdException::MessageBox(int, unsigned long, unsigned long, unsigned long, unsigned long, char**)
{
    return 0;
}

char* CStdException::GetMessageString(unsigned long, unsigned long, char**)
{
    char* s = new char[1];
    s[0] = 0;
    return s;
}

void CStdException::SetResourceHandle(int handle)
{
    m_MessageTableResources = handle;
}

int CStdException::GetResourceHandle()
{
    return m_MessageTableResources;
}

int CStdException::SetMainWindowHandle(int handle)
{
    m_MainWindowHandle = (m_MainWindowHandle == 0) ? handle : 0;
    return 1;
}

int CStdException::ClearMainWindowHandle(int)
{
    m_MainWindowHandle = 0;
    return 1;
}

void CStdException::Print_N_ThrowException(int32_t code, const char* fileName, unsigned long line)
{
    if (fileName)
        std::printf("%s @ %s line # %d\n", "", fileName, int(line));
    throw CStdException(code);
}
