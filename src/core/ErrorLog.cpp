#include "core/ErrorLog.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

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
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char date[16], clock[16];
    std::strftime(date, sizeof(date), "%m/%d/%y", &tm);
    std::strftime(clock, sizeof(clock), "%H:%M:%S", &tm);
    if (std::FILE* f = std::fopen(m_FileName.c_str(), "a")) {
        std::fprintf(f, "%s %s : %s\n", date, clock, m_LastMessage.c_str());
        std::fclose(f);
    }
    if (m_Echo) std::fprintf(stderr, "%s %s : %s\n", date, clock, m_LastMessage.c_str());
}

void CErrorLog::SetEnabled(int flag) { m_Enabled = flag ? 1 : 0; }

const char* CErrorLog::LastMessage() const { return m_LastMessage.c_str(); }
