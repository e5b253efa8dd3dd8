// The exception that carries a status code out of table, multiplexer and disc-image code up to the
// compile step, thread entry or output job that catches it (by reference) and returns the code.
// The file classes never throw it. It produces no text: the reporting code looks codes up.
#pragma once

#include <atomic>
#include <cstdint>

class CStdException {
public:
    using MessageBoxCallback = int (*)(unsigned long, int, unsigned long, unsigned long, unsigned long, unsigned long,
                                       char**);

    explicit CStdException(int32_t code);
    CStdException(const CStdException& other) = default;
    CStdException& operator=(const CStdException& other) = default;
    virtual ~CStdException() = default;

    virtual char* ErrorString(char* buffer);
    virtual int32_t ErrorCode();
    virtual int32_t ErrorMessageOut();

    static int32_t GetLastErrorCode();
    static char* TranslateErrorCode(char* buffer, int32_t code);
    static void ShowErrorMessages(uint8_t show);
    static MessageBoxCallback SetMessageBoxCallback(MessageBoxCallback callback, uint32_t userData);
    static int MessageBox(int type, unsigned long a, unsigned long b, unsigned long c, unsigned long d, char** text);
    // A new empty string; the caller frees it with delete[].
    static char* GetMessageString(unsigned long a, unsigned long b, char** text);
    static void SetResourceHandle(int handle);
    static int GetResourceHandle();
    // Stores the handle when none is stored; clears it when one is. Returns 1.
    static int SetMainWindowHandle(int handle);
    static int ClearMainWindowHandle(int ignored);
    // Prints "<message> @ <file> line # <line>" when file is given, then throws the code.
    [[noreturn]] static void Print_N_ThrowException(int32_t code, const char* fileName, unsigned long line);

    // Class-wide state, as plain globals. The last code is set by every thread that makes an
    // exception (compile and output workers at once), so it is atomic.
    static std::atomic<int32_t> m_SaveLastErrorCode;
    static uint8_t m_ShowErrorMessagesFlag;
    static MessageBoxCallback m_MessageBoxCallback;
    static uint32_t m_MessageBoxCallbackUserData;
    static void* m_GetMessageStringCallback; // kept for layout; nothing reads or writes it
    static int m_MainWindowHandle;
    static int m_MessageTableResources;

private:
    int32_t m_code;
};
