// The yes/no confirmation: remembers the answer to the last question
// (1 = no / Cancel, 2 = yes / OK). It is a task by type but never inserted, so
// "is the confirmation running" is always false.
#pragma once
#include "core/Task.h"

class CConfirm : public CTask {
public:
    static constexpr int kNo = 1;
    static constexpr int kYes = 2;

    CConfirm() { m_Name = "CConfirm"; }
    // Modal OK/Cancel box with the game's caption and the information icon.
    int Ask(const char* textUtf8);
    int Result() const { return m_Result; }
    void SetResult(int r) { m_Result = r; }

private:
    int m_Result = kNo;
};
