/*
 * Checks how window messages travel through a list of listeners and how screens built on it take
 * turns. Dispatch calls listeners in the order they were added until one returns non-zero, and
 * falls back to a default procedure otherwise. Removal is only requested through a flag on the
 * listener; the list drops it when the outermost Dispatch purges. The last two tests add the task
 * manager, where a modal screen holds back others and a stopped one releases its waiter.
 */
#include "core/ListenerList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ScreenTask.h"

namespace {

// Records every message it sees; consumes when told to.
class Recorder : public CMessageListener {
public:
    Recorder(std::string* log, char tag, int result = 0) : m_Log(log), m_Tag(tag), m_Result(result) {}
    // The tag is logged even when the result is 0, so the log shows who was called and the return
    // value shows who consumed.
    int EventProc(HWND, UINT, WPARAM, LPARAM) override {
        *m_Log += m_Tag;
        return m_Result;
    }

private:
    std::string* m_Log;
    char m_Tag;
    int m_Result;
};

// Returns a value that no listener here gives, so a 7 can only have come from the default
// procedure.
LRESULT DefaultSeven(HWND, UINT, WPARAM, LPARAM) { return 7; }

TEST(ListenerList, DispatchInOrderStopsAtFirstConsumerAndFallsBackToDefault) {
    std::string log;
    ListenerList list;
    list.SetDefaultProc(&DefaultSeven);
    Recorder a(&log, 'a'), b(&log, 'b', 5), c(&log, 'c');
    list.Add(&a, 0);
    list.Add(&b, 0);
    list.Add(&c, 0);
    EXPECT_EQ(list.Dispatch(nullptr, WM_KEYUP, 0, 0), 5);
    EXPECT_EQ(log, "ab");

    log.clear();
    b.m_Disabled = 1;
    EXPECT_EQ(list.Dispatch(nullptr, WM_KEYUP, 0, 0), 7);  // nobody consumed: default
    EXPECT_EQ(log, "ac");
    list.SetIsDialog(true);
    EXPECT_EQ(list.Dispatch(nullptr, WM_KEYUP, 0, 0), 0);  // a dialog returns 0
}

TEST(ListenerList, CapacityAndReAddOfPendingRemoval) {
    std::string log;
    ListenerList list;
    std::vector<std::unique_ptr<Recorder>> many;
    for (int i = 0; i < ListenerList::kMaxListeners; ++i) {
        many.push_back(std::make_unique<Recorder>(&log, 'x'));
        ASSERT_EQ(list.Add(many.back().get(), 0), 1);
    }
    Recorder extra(&log, 'e');
    EXPECT_EQ(list.Add(&extra, 0), 0);  // the 257th fails
    EXPECT_EQ(list.Count(), 256);

    // Once one is purged there is room again.
    many[0]->m_RemoveRequested = 1;
    // The message itself does not matter; the dispatch is made for the purge that comes with it.
    list.Dispatch(nullptr, WM_NULL, 0, 0);
    EXPECT_EQ(list.Count(), 255);
    EXPECT_EQ(list.Add(&extra, 0), 1);

    // Re-adding a listener whose removal is pending keeps it, counted once.
    many[1]->m_RemoveRequested = 1;
    // The list holds 256 again, with extra in the place of many[0]. The refused call leaves the
    // removal request standing, so the next dispatch still drops this listener and the count falls
    // to 255.
    EXPECT_EQ(list.Add(many[1].get(), 0), 0);  // full: refused before the duplicate check
    list.Dispatch(nullptr, WM_NULL, 0, 0);
    EXPECT_EQ(list.Count(), 255);
    many[2]->m_RemoveRequested = 1;
    // Now there is room, so the duplicate check is reached: the request is cleared and no second
    // entry is made, which is why the count stays at 255.
    EXPECT_EQ(list.Add(many[2].get(), 0), 1);
    EXPECT_EQ(many[2]->m_RemoveRequested, 0);
    list.Dispatch(nullptr, WM_NULL, 0, 0);
    EXPECT_EQ(list.Count(), 255);
    EXPECT_TRUE(list.IsRegistered(many[2].get()));
}

// The second argument of Add decides what the purge does with m_Disabled: 1 leaves it as it is, 0
// clears it. Being disabled does not keep a listener from being purged.
TEST(ListenerList, PurgeDropsRemovedAndReEnablesUnlessKept) {
    std::string log;
    ListenerList list;
    Recorder kept(&log, 'k'), plain(&log, 'p');
    list.Add(&kept, 1);
    list.Add(&plain, 0);
    kept.m_Disabled = 1;
    plain.m_Disabled = 1;
    kept.m_RemoveRequested = 1;
    plain.m_RemoveRequested = 1;
    list.Dispatch(nullptr, WM_NULL, 0, 0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(kept.m_Disabled, 1);
    EXPECT_EQ(plain.m_Disabled, 0);
}

// A listener that, like a modal message box, dispatches again from inside its
// EventProc and asks for its own removal and that of its neighbour.
class Nester : public CMessageListener {
public:
    Nester(ListenerList* list, CMessageListener* neighbour, std::string* log)
        : m_List(list), m_Neighbour(neighbour), m_Log(log) {}
    int EventProc(HWND, UINT message, WPARAM, LPARAM) override {
        *m_Log += 'n';
        // The flag is set before the inner dispatch, and the inner message differs from WM_USER,
        // so the nesting stops at one level.
        if (message == WM_USER && !m_Nested) {
            m_Nested = true;
            // Both requests are made before the inner dispatch, so that walk already skips this
            // listener and its neighbour, although the outer walk is still standing on this entry.
            m_RemoveRequested = 1;
            m_Neighbour->m_RemoveRequested = 1;
            m_List->Dispatch(nullptr, WM_USER + 1, 0, 0);
        }
        return 0;
    }

private:
    ListenerList* m_List;
    CMessageListener* m_Neighbour;
    std::string* m_Log;
    bool m_Nested = false;
};

TEST(ListenerList, NestedDispatchDefersRemovalToOutermost) {
    std::string log;
    ListenerList list;
    Recorder first(&log, 'f'), last(&log, 'l');
    Nester nester(&list, &last, &log);
    list.Add(&first, 0);
    list.Add(&nester, 0);
    list.Add(&last, 0);
    list.Dispatch(nullptr, WM_USER, 0, 0);
    // Outer: f, n (nested: f only, both others pending removal), then the outer
    // walk goes on safely and skips the removed neighbour.
    EXPECT_EQ(log, "fnf");
    EXPECT_EQ(list.Count(), 1);
    EXPECT_TRUE(list.IsRegistered(&first));
    EXPECT_FALSE(list.IsRegistered(&nester));
}

// A minimal screen whose only pass counts the frames in which its link did not hold it back. A
// frozen or waiting screen thus shows up as a count that does not rise.
class Screen : public CScreenTask {
public:
    int m_Runs = 0;
    Screen() { SetHandler(0, static_cast<Handler>(&Screen::Pass0)); }
    int Pass0() {
        if (m_Link.Idle()) return 0;
        ++m_Runs;
        return 0;
    }
    int EventProc(HWND h, UINT m, WPARAM w, LPARAM l) override { return SkipEventProc(h, m, w, l); }
};

// While the menu is modal, the game and overlay screens neither run nor receive messages, yet the
// message window and the menu each run once in the same frame. EndModal comes before StopTask, and
// one frame later the game has run and its listener is enabled again.
TEST(ScreenTask, ModalFreezesGameBandButNotMessageWindowOrItself) {
    CTaskManager tasks;
    ListenerList listeners;
    Screen game, effect, messageWindow, menu;
    game.StartTask(tasks, &listeners, kPriorityGame, nullptr);
    effect.StartTask(tasks, &listeners, kPriorityOverlay, nullptr);
    messageWindow.StartTask(tasks, nullptr, kPriorityMessageWindow, nullptr);
    menu.StartTask(tasks, &listeners, kPriorityScreens, nullptr);
    menu.BeginModal(tasks, listeners);
    tasks.RunFrame();
    EXPECT_EQ(game.m_Runs, 0);
    EXPECT_EQ(effect.m_Runs, 0);
    EXPECT_EQ(messageWindow.m_Runs, 1);
    EXPECT_EQ(menu.m_Runs, 1);
    EXPECT_EQ(game.m_Disabled, 1);
    EXPECT_EQ(menu.m_Disabled, 0);
    menu.EndModal(tasks, listeners);
    menu.StopTask();
    tasks.RunFrame();
    EXPECT_EQ(game.m_Runs, 1);
    EXPECT_EQ(game.m_Disabled, 0);
    EXPECT_FALSE(menu.IsRunning(tasks));
}

TEST(ScreenTask, StopSignalsWaiterAndSkipHandlerHonoursFlags) {
    CTaskManager tasks;
    Screen waiter, effect;
    waiter.m_Link.SetDone(1);  // waiting: does nothing until reset
    tasks.Insert(&waiter, kPriorityGame);
    // The waiter's link is handed over here, so that stopping the effect resets it and the waiter
    // can run in the next frame.
    effect.StartTask(tasks, nullptr, kPriorityGame, &waiter.m_Link);
    tasks.RunFrame();
    EXPECT_EQ(waiter.m_Runs, 0);

    // Skip handler: only while allowed, and never consumes.
    EXPECT_EQ(effect.EventProc(nullptr, WM_LBUTTONUP, 0, 0), 0);
    EXPECT_EQ(effect.m_SkipRequested, 0);
    effect.m_SkipAllowed = 1;
    // Space does not count as a skip key, so the request stays 0 even though skipping is now
    // allowed; Return sets it.
    effect.EventProc(nullptr, WM_KEYUP, VK_SPACE, 0);
    EXPECT_EQ(effect.m_SkipRequested, 0);
    effect.EventProc(nullptr, WM_KEYUP, VK_RETURN, 0);
    EXPECT_EQ(effect.m_SkipRequested, 1);

    effect.StopTask();
    EXPECT_TRUE(waiter.m_Link.IsReset());
    tasks.RunFrame();
    EXPECT_EQ(waiter.m_Runs, 1);
    EXPECT_FALSE(effect.IsRunning(tasks));
}

}  // namespace
