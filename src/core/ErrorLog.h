// The error log: technical events of the engine ("CreateWindow", surface
// loss, bad data in a table ...). Lines "MM/DD/YY HH:MM:SS : text" are appended
// to "errorlog.txt" in the current directory while the log is enabled (--log);
// disabled, a call only remembers the text as the last message.
#pragma once
#include <string>

class CErrorLog {
public:
    CErrorLog() = default;
    virtual ~CErrorLog() = default;

    // printf-style; longer texts than 511 characters are cut.
    virtual void Printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    virtual void WriteInt(int value);
    virtual void WriteLine(const char* text);
    virtual void SetEnabled(int flag);
    virtual const char* LastMessage() const;

    bool IsEnabled() const { return m_Enabled != 0; }
    // Where lines go ("errorlog.txt" by default); tests point it elsewhere.
    void SetFileName(const std::string& name) { m_FileName = name; }
    const std::string& FileName() const { return m_FileName; }
    // Also echo every line to standard error (--log does this).
    void SetEcho(bool on) { m_Echo = on; }

private:
    int m_Enabled = 0;
    bool m_Echo = false;
    std::string m_LastMessage;
    std::string m_FileName = "errorlog.txt";
};

// The one process-wide log.
CErrorLog& ErrorLog();
