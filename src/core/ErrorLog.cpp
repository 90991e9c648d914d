#include "core/ErrorLog.h"

#include <cstdarg>
#include <cstdio>

#include "platform/Files.h"
#include "platform/System.h"

CErrorLog& ErrorLog() {
    static CErrorLog log;
    return log;
}

void CErrorLog::Printf(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    WriteLine(buf);
}

void CErrorLog::WriteInt(int value) { Printf("%d", value); }

void CErrorLog::WriteLine(const char* text) {
    m_LastMessage = text ? text : "";
    if (!m_Enabled) return;
    // "MM/DD/YY HH:MM:SS : message"
    const std::string line =
        platform::LocalTimeText("%m/%d/%y %H:%M:%S") + " : " + m_LastMessage + "\n";
    // A log that cannot be written is no reason to stop; the echo still shows it.
    (void)platform::AppendToFile(m_FileName, line);
    if (m_Echo) std::fputs(line.c_str(), stderr);
}

void CErrorLog::SetEnabled(int flag) { m_Enabled = flag ? 1 : 0; }

const char* CErrorLog::LastMessage() const { return m_LastMessage.c_str(); }
