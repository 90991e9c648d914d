/*
 * Plays a sequence of pictures defined in a table. Setup checks all the keys, loads each distinct
 * picture once, hands the last name to the scene and shows the first picture; Frame then advances
 * by elapsed time and counts down the loops. m_Order holds the sequence and m_PictureOf maps each
 * entry to its surface in m_Pictures, so the three are filled and cleared together.
 */
#include "scene/InstantChange.h"

#include <cstring>
#include <map>

#include "core/ErrorLog.h"
#include "core/ResourceSource.h"
#include "platform/Encoding.h"
#include "platform/Window.h"
#include "res/Csv.h"

int CInstantChangeTable::Load(IResourceSource& script) {
    CTableFile file;
    if (!file.Load(script, kMember)) return 0;
    m_Pairs.Parse(file.Text());
    return 1;
}

std::string CInstantChange::ErrorText(Error e) {
    // Indexed by the Error value, so the enum numbers and this array must stay in step.
    static const char* const kCode[] = {"00", "01", "02"};
    return std::string("InstantChange.csvの定義に誤りがあります。0ｘ") + kCode[static_cast<int>(e)];
}

int CInstantChange::Fail(Error e) {
    ErrorLog().Printf("CInstantChange::Start definition error %d", static_cast<int>(e));
    platform::ShowMessageBox(ErrorText(e), "ERROR", MB_OK);
    return 0;
}

int CInstantChange::Setup(const TransitionParams& p) {
    // The vectors are only appended to below, so entries left from an earlier run would otherwise
    // stay in front of the new sequence.
    FreeTemporary();
    const CInstantChangeTable* table = m_Env->instantTable;
    const std::string& name = p.Text(2);
    // The table text is Shift-JIS, so the suffix is converted before it is joined to the name.
    static const std::string countSuffix = Sjis("_枚数");
    if (!table || !table->Has(name + countSuffix)) return Fail(kNoCount);
    const int count = csv::ToInt(table->Get(name + countSuffix));
    if (count < 1) return Fail(kNoCount);

    // Every key first, so that a long count with missing keys costs nothing.
    for (int i = 0; i < count; ++i) {
        const std::string key = name + "_" + std::to_string(i);
        if (!table->Has(key)) {
            m_Order.clear();
            return Fail(kKeyMissing);
        }
        const std::string value = table->Get(key);
        std::size_t pos = 0;
        Entry e{};
        csv::CopyName(e.name, sizeof e.name, csv::NextField(value, pos));
        e.ms = csv::ToInt(csv::NextField(value, pos));
        m_Order.push_back(e);
    }

    // Maps a name to its index in m_Pictures. The sequence a, b, a loads two pictures and gives
    // m_PictureOf 0, 1, 0.
    std::map<std::string, int> loaded;
    for (const Entry& e : m_Order) {
        auto it = loaded.find(e.name);
        if (it == loaded.end()) {
            auto pic = std::make_unique<CDirectDrawSurface>();
            if (!m_Env->pictures ||
                pic->LoadPicture(e.name, CDirectDrawSurface::kCapsSystemMemory, m_Dest->Format(), m_Env->pictures) !=
                    0) {
                ErrorLog().Printf("CInstantChange::Start picture %s not loaded", e.name);
                FreeTemporary();
                // A picture that is there but cannot be decoded is the
                // picture's fault, not the table's.
                std::uint32_t size = 0;
                if (m_Env->pictures && m_Env->pictures->GetSize(e.name, size)) {
                    platform::ShowMessageBox(std::string(e.name) + "の画像データが壊れています。",
                                             "ERROR", MB_OK);
                    return 0;
                }
                return Fail(kPictureMissing);
            }
            it = loaded.emplace(e.name, static_cast<int>(m_Pictures.size())).first;
            m_Pictures.push_back(std::move(pic));
        }
        m_PictureOf.push_back(it->second);
        if (m_Env->markSeen) m_Env->markSeen(e.name);
    }

    // The last picture becomes the scene: the pending background, composed
    // and committed by the scene.
    if (m_Env->commitInstant) m_Env->commitInstant(m_Order.back().name);

    m_Loops = p.Value(3);
    if (m_Divisor > 1) m_Loops /= m_Divisor;
    if (m_Loops < 1) m_Loops = 1;
    long long total = 0;
    // Negative times count as 0 here: 100, 200 and -5 make 300 ms, or 900 ms for three loops.
    for (const Entry& e : m_Order) total += e.ms > 0 ? e.ms : 0;
    SetDurationMs(static_cast<std::uint32_t>(std::min<long long>(total * m_Loops, 0x7FFFFFFF)));
    m_Current = 0;
    m_ShownAt = 0;
    Show(0);
    return 1;
}

void CInstantChange::Show(int index) {
    // Also covers DrawFinal on an empty sequence, which passes -1.
    if (index < 0 || index >= static_cast<int>(m_PictureOf.size())) return;
    const CDirectDrawSurface& pic = *m_Pictures[static_cast<std::size_t>(m_PictureOf[static_cast<std::size_t>(index)])];
    m_Dest->Blit(0, 0, pic.Width(), pic.Height(), pic, 0, 0, 0);
}

bool CInstantChange::Frame(std::uint32_t t) {
    const Entry& e = m_Order[static_cast<std::size_t>(m_Current)];
    // The comparison is strict: a 100 ms picture shown at 0 stays at t = 100 and gives way at 101.
    if (static_cast<long long>(t) - m_ShownAt <= static_cast<long long>(e.ms)) return false;
    // Counted from the actual frame time, so a late frame delays the rest of the sequence; one
    // call advances by one picture at most.
    m_ShownAt = t;
    if (m_Current + 1 < static_cast<int>(m_Order.size())) {
        Show(++m_Current);
        return false;
    }
    if (m_Loops <= 1) return true;
    --m_Loops;
    m_Current = 0;
    Show(0);
    return false;
}

// Draws the last picture wherever the sequence stopped, matching the name given to commitInstant.
void CInstantChange::DrawFinal() { Show(static_cast<int>(m_Order.size()) - 1); }

void CInstantChange::FreeTemporary() {
    m_Pictures.clear();
    m_PictureOf.clear();
    m_Order.clear();
}
