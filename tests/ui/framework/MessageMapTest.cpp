// Message maps: dispatch by signature code, the lookup cache, command and
// notification routing by id range and code, and reflection.

#include <gtest/gtest.h>

#include <vector>

#include "ui/framework/FrameworkTestSupport.h"
#include "ui/framework/Window.h"

namespace {

// MapWindow and DoublingWindow both have an entry for this number, so the handler that runs has to
// depend on the object's class and not on the message alone.
const UINT kUser1 = WM_USER + 1;
// Falls into the same cache slot as kUser1 for every map.
const UINT kCollider = (WM_USER + 1) ^ 0x200;
// The host's own handler answers this one with 555, so a test can see when the message map has let
// it go by.
const UINT kCode46 = WM_USER + 3;
// The system hands out this number at run time, so it cannot be a compile-time constant like the
// ones above.
UINT g_registered = RegisterWindowMessageW(L"ZpFrameworkTestRegisteredMessage");

// Each handler leaves a trace in the public fields. SendMessageW returns only after the handler
// has run, so a test can read them straight after the call.
class MapWindow : public Window {
public:
    std::vector<UINT> changedIds;
    std::vector<UINT> drawIds;
    int menu100 = 0, menu101 = 0, zeroCommand = 0, zeroChange = 0, clicks = 0;
    // 99 is not one of the SIZE_ values, so a handler that never ran cannot pass for one that
    // received a real type. colorType starts at 99 for the same reason.
    UINT sizeType = 99, sizeCx = 0, sizeCy = 0;
    int scrollCode = 0, scrollPosition = 0;
    UINT colorType = 99;
    HWND colorControl = nullptr;
    // A stock object, so it needs no deleting. It is kept in a field so that the test can compare
    // the message result with this very handle.
    HBRUSH brush = reinterpret_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));

protected:
    // Adding the two parameters shows that both arrived and in full: 3 and 4 give 7.
    LRESULT OnUser1(WPARAM wParam, LPARAM lParam) { return static_cast<LRESULT>(wParam) + lParam; }
    LRESULT OnCollider(WPARAM, LPARAM) { return 1000; }
    void OnEditChange(UINT id) { changedIds.push_back(id); }
    void OnMenu100() { ++menu100; }
    void OnMenu101() { ++menu101; }
    void OnZero() { ++zeroCommand; }
    void OnZeroChange() { ++zeroChange; }
    void OnUpdate101(TestCommandUI* state) { state->Enable(false); }
    void OnClick(NMHDR*, LRESULT* result) {
        ++clicks;
        *result = 77;
    }
    void OnCustomDraw(UINT id, NMHDR*, LRESULT* result) {
        drawIds.push_back(id);
        *result = CDRF_NOTIFYITEMDRAW;
    }
    // Zero under this signature means "not handled": the message then goes on to the host's
    // handler, and the sender sees its result instead of this one.
    LRESULT OnCode46(UINT, UINT, UINT, UINT) { return 0; }
    void OnSize(WPARAM type, UINT cx, UINT cy) {
        sizeType = static_cast<UINT>(type);
        sizeCx = cx;
        sizeCy = cy;
    }
    // The position is a signed int, so it can be negative, although the message carries it in 16
    // bits.
    void OnHScroll(int code, int position, LPARAM) {
        scrollCode = code;
        scrollPosition = position;
    }
    LRESULT OnRegistered(WPARAM wParam, LPARAM) { return 500 + static_cast<LRESULT>(wParam); }
    HBRUSH OnColor(HDC, HWND control, UINT type) {
        colorControl = control;
        colorType = type;
        return brush;
    }

    ZP_DECLARE_MESSAGE_MAP()
};

ZP_BEGIN_MESSAGE_MAP(MapWindow, Window)
    ZP_ON_MESSAGE(kUser1, OnUser1)
    ZP_ON_MESSAGE(kCollider, OnCollider)
    ZP_ON_CONTROL_RANGE(EN_CHANGE, 20, 22, OnEditChange)
    ZP_ON_COMMAND(100, OnMenu100)
    ZP_ON_COMMAND(101, OnMenu101)
    ZP_ON_UPDATE_COMMAND_UI(101, OnUpdate101)
    ZP_ON_COMMAND(0, OnZero)
    ZP_ON_CONTROL(EN_CHANGE, 0, OnZeroChange)
    ZP_ON_NOTIFY(NM_CLICK, 30, OnClick)
    ZP_ON_NOTIFY_RANGE(NM_CUSTOMDRAW, 31, 33, OnCustomDraw)
    ZP_ON_MESSAGE_SIG(kCode46, 46, OnCode46)
    ZP_ON_WM_SIZE(OnSize)
    ZP_ON_WM_HSCROLL(OnHScroll)
    ZP_ON_REGISTERED_MESSAGE(g_registered, OnRegistered)
    ZP_ON_WM_CTLCOLOR(OnColor)
ZP_END_MESSAGE_MAP()

// A derived class whose map answers kUser1 differently.
class DoublingWindow : public MapWindow {
protected:
    // Ignores lParam, so the sends with 3 and 1 tell the classes apart: 6 here, 3 + 1 = 4 in
    // MapWindow.
    LRESULT OnUser1Doubled(WPARAM wParam, LPARAM) { return 2 * static_cast<LRESULT>(wParam); }
    ZP_DECLARE_MESSAGE_MAP()
};

// Only kUser1 is listed. Other messages, kCollider among them, are found through the MapWindow map
// named as the base.
ZP_BEGIN_MESSAGE_MAP(DoublingWindow, MapWindow)
    ZP_ON_MESSAGE(kUser1, OnUser1Doubled)
ZP_END_MESSAGE_MAP()

// An edit control with its own object that takes its EN_CHANGE back from the parent.
class ReflectingEdit : public Window {
public:
    int reflected = 0;

protected:
    void OnReflectedChange() { ++reflected; }
    HBRUSH OnReflectedColor(HDC, HWND, UINT) { return reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)); }
    ZP_DECLARE_MESSAGE_MAP()
};

ZP_BEGIN_MESSAGE_MAP(ReflectingEdit, Window)
    ZP_ON_COMMAND_SIG(WM_REFLECT_BASE + WM_COMMAND, EN_CHANGE, 0, 0, 12, OnReflectedChange)
    ZP_ON_MESSAGE_SIG(WM_REFLECT_BASE + WM_CTLCOLOR, 4, OnReflectedColor)
ZP_END_MESSAGE_MAP()

class MessageMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Returning true claims the message and makes result its answer; returning false leaves it
        // to the host's normal processing. Only kCode46 is claimed, so the other tests are not
        // affected.
        host_ = fwtest::CreateHost(L"map host", WS_POPUP, 0, 0, 300, 200, nullptr,
                                   [](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
                                       if (message != kCode46) return false;
                                       result = 555;
                                       return true;
                                   });
        // Attaching comes after creation, and from then on the map is asked before the host's own
        // handler.
        ASSERT_TRUE(object_.Attach(host_));
    }
    // Runs before the fixture's members are destroyed, so object_ still exists while its window is
    // going away.
    void TearDown() override { DestroyWindow(host_); }

    // These are single-line edits, which send EN_CHANGE to the parent when SetWindowTextW changes
    // them. The tests use that to get real notifications instead of made-up ones.
    HWND Edit(int id) { return fwtest::CreateChild(host_, L"EDIT", L"", 0, 0, 0, 50, 20, id); }
    // The header may live on the stack because SendMessageW does not return before the
    // notification has been handled.
    LRESULT Notify(HWND from, UINT_PTR id, UINT code) {
        NMHDR header = {from, id, code};
        return SendMessageW(host_, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&header));
    }

    HWND host_ = nullptr;
    MapWindow object_;
};

TEST_F(MessageMapTest, MessageEntryReturnsTheHandlersResult) {
    EXPECT_EQ(SendMessageW(host_, kUser1, 3, 4), 7);
    EXPECT_EQ(SendMessageW(host_, g_registered, 5, 0), 505);
}

TEST_F(MessageMapTest, DerivedMapsAndCollidingSlotsStayApart) {
    HWND other = fwtest::CreateHost(L"derived", WS_POPUP, 0, 0, 10, 10);
    DoublingWindow derived;
    ASSERT_TRUE(derived.Attach(other));
    // Two classes and two colliding messages take turns, so each send follows one that uses the
    // same slot with a different answer. The repeats matter: from the second round on, a lookup
    // can meet what earlier ones left in the cache.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(SendMessageW(host_, kUser1, 3, 1), 4);
        EXPECT_EQ(SendMessageW(other, kUser1, 3, 1), 6);
        EXPECT_EQ(SendMessageW(host_, kCollider, 0, 0), 1000);
        EXPECT_EQ(SendMessageW(other, kCollider, 0, 0), 1000);
    }
    DestroyWindow(other);
}

TEST_F(MessageMapTest, ControlRangeGetsTheControlId) {
    // Id 23 lies one past the range 20 to 22 and must leave no trace.
    for (int id = 20; id <= 23; ++id) SetWindowTextW(Edit(id), L"x");
    EXPECT_EQ(object_.changedIds, (std::vector<UINT>{20, 21, 22}));
}

TEST_F(MessageMapTest, ReflectedNotificationStaysWithTheControl) {
    ReflectingEdit edit;
    // Id 21 is inside the parent's range, so it would show up in changedIds if the control did not
    // take the notification first. The plain edit 20 proves that the parent's entry still works.
    ASSERT_TRUE(edit.Attach(Edit(21)));
    SetWindowTextW(Edit(20), L"x");
    SetWindowTextW(edit.GetHwnd(), L"x");
    EXPECT_EQ(edit.reflected, 1);
    EXPECT_EQ(object_.changedIds, (std::vector<UINT>{20}));
}

TEST_F(MessageMapTest, IdZeroIsNeverRouted) {
    // Id 0 and code 0 with no control, the form a menu command takes. The map does hold an entry
    // for id 0, so a zero count means the routing refused it.
    SendMessageW(host_, WM_COMMAND, 0, 0);
    EXPECT_EQ(object_.zeroCommand, 0);
    SetWindowTextW(Edit(0), L"x");
    EXPECT_EQ(object_.zeroChange, 0);
}

TEST_F(MessageMapTest, DisabledCommandIsSwallowed) {
    EXPECT_EQ(SendMessageW(host_, WM_COMMAND, 100, 0), 1);
    EXPECT_EQ(object_.menu100, 1);
    // The result is still 1, as for a command that ran, but OnUpdate101 has disabled id 101, so
    // OnMenu101 is not called.
    EXPECT_EQ(SendMessageW(host_, WM_COMMAND, 101, 0), 1);
    EXPECT_EQ(object_.menu101, 0);
    // From a control the command-state probe is not asked.
    HWND button = fwtest::CreateChild(host_, L"BUTTON", L"b", 0, 0, 0, 20, 20, 101);
    // BN_CLICKED is 0, the same code a menu command carries, so the entry for 101 matches. Only
    // the control handle in lParam makes this call differ from the one above.
    SendMessageW(host_, WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    EXPECT_EQ(object_.menu101, 1);
}

TEST_F(MessageMapTest, NotificationsMatchTheLow16BitsOfTheCode) {
    HWND control = fwtest::CreateChild(host_, L"STATIC", L"", 0, 0, 0, 10, 10, 30);
    // NM_CLICK is a negative number held in a UINT, 0xFFFFFFFE. The next call sends just 0xFFFE,
    // and both have to reach the single NM_CLICK entry.
    EXPECT_EQ(Notify(control, 30, NM_CLICK), 77);
    EXPECT_EQ(Notify(control, 30, static_cast<UINT>(NM_CLICK) & 0xFFFF), 77);
    EXPECT_EQ(object_.clicks, 2);
    // Id 34 is one past the range 31 to 33.
    for (int id = 31; id <= 34; ++id) {
        HWND item = fwtest::CreateChild(host_, L"STATIC", L"", 0, 0, 0, 10, 10, id);
        Notify(item, id, NM_CUSTOMDRAW);
    }
    EXPECT_EQ(object_.drawIds, (std::vector<UINT>{31, 32, 33}));
    // No sender: not routed at all.
    EXPECT_EQ(Notify(nullptr, 30, NM_CLICK), 0);
    EXPECT_EQ(object_.clicks, 2);
}

TEST_F(MessageMapTest, Code46ReturningZeroFallsThrough) {
    EXPECT_EQ(SendMessageW(host_, kCode46, 0, 0), 555);
}

TEST_F(MessageMapTest, ParametersArriveBySignature) {
    // The low word of lParam is the width and the high word the height; the handler gets them
    // already split.
    SendMessageW(host_, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(300, 200));
    EXPECT_EQ(object_.sizeType, static_cast<UINT>(SIZE_MAXIMIZED));
    EXPECT_EQ(object_.sizeCx, 300u);
    EXPECT_EQ(object_.sizeCy, 200u);
    // The position travels in the high word. 0xFFFE has to be read as a signed 16-bit value to
    // give -2; read as unsigned it would be 65534.
    SendMessageW(host_, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0xFFFE), 0);
    EXPECT_EQ(object_.scrollCode, SB_THUMBTRACK);
    EXPECT_EQ(object_.scrollPosition, -2);
}

TEST_F(MessageMapTest, ColourMessagesArriveAsWmCtlColor) {
    HWND label = fwtest::CreateChild(host_, L"STATIC", L"x", 0, 0, 0, 10, 10, 40);
    HDC dc = GetDC(label);
    // The map has no entry for WM_CTLCOLORSTATIC itself. The message reaches OnColor through the
    // WM_CTLCOLOR entry, with the kind of control passed as the type.
    LRESULT brush = SendMessageW(host_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                 reinterpret_cast<LPARAM>(label));
    ReleaseDC(label, dc);
    EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), object_.brush);
    EXPECT_EQ(object_.colorControl, label);
    EXPECT_EQ(object_.colorType, static_cast<UINT>(CTLCOLOR_STATIC));
}

TEST(MessageMapReflection, ColourReflectedToTheControlsObject) {
    HWND host = fwtest::CreateHost(L"plain", WS_POPUP, 0, 0, 100, 100);
    Window plain;
    ASSERT_TRUE(plain.Attach(host));
    HWND editWindow = fwtest::CreateChild(host, L"EDIT", L"", 0, 0, 0, 50, 20, 5);
    ReflectingEdit edit;
    ASSERT_TRUE(edit.Attach(editWindow));
    HDC dc = GetDC(editWindow);
    LRESULT brush = SendMessageW(host, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                 reinterpret_cast<LPARAM>(editWindow));
    ReleaseDC(editWindow, dc);
    // The parent is a bare Window with no colour handler of its own in this test, so the black
    // brush must come from the edit's reflected entry.
    EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), GetStockObject(BLACK_BRUSH));
    DestroyWindow(host);
}

TEST(MessageMapLookup, FindStopsAtTheEndOfTheList) {
    // The all-zero row ends the list. The row after it would match id 30, so finding it would mean
    // that the search ran past the end.
    static const MessageMapEntry entries[] = {
        {WM_COMMAND, 0x300, 20, 22, 13, nullptr},
        {0, 0, 0, 0, 0, nullptr},
        {WM_COMMAND, 0x300, 30, 30, 13, nullptr},
    };
    EXPECT_EQ(FindMessageEntry(entries, WM_COMMAND, 0x300, 21), &entries[0]);
    EXPECT_EQ(FindMessageEntry(entries, WM_COMMAND, 0x300, 23), nullptr);
    EXPECT_EQ(FindMessageEntry(entries, WM_COMMAND, 0x300, 30), nullptr);
    // Id 20 is in range, but the code differs, and both must match.
    EXPECT_EQ(FindMessageEntry(entries, WM_COMMAND, 0x301, 20), nullptr);
}

TEST(MessageMapActivation, SetCursorOnDisabledWindowBringsItsPopupForward) {
    HWND main = fwtest::CreateHost(L"main", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
    Window object;
    ASSERT_TRUE(object.Attach(main));
    HWND popup = fwtest::CreateHost(L"popup", WS_POPUP | WS_VISIBLE, 150, 150, 100, 100, main);
    HWND other = fwtest::CreateHost(L"other", WS_POPUP | WS_VISIBLE, 400, 100, 100, 100);
    SetForegroundWindow(popup);
    fwtest::Pump(50);
    SetForegroundWindow(other);
    fwtest::Pump(50);
    // These two checks make sure that the starting state was really reached. If popup were already
    // in front, the later check would prove nothing.
    ASSERT_EQ(GetLastActivePopup(main), popup);
    ASSERT_EQ(GetForegroundWindow(), other);
    EnableWindow(main, FALSE);
    // The low word is the hit test and the high word the mouse message that caused it. HTERROR is
    // negative, hence the cast to WORD. A result of 1 stops further cursor processing.
    EXPECT_EQ(SendMessageW(main, WM_SETCURSOR, reinterpret_cast<WPARAM>(main),
                           MAKELPARAM(static_cast<WORD>(HTERROR), WM_LBUTTONDOWN)),
              1);
    EXPECT_EQ(GetForegroundWindow(), popup);
    // A mouse move over the disabled window does nothing of the kind.
    SetForegroundWindow(other);
    fwtest::Pump(50);
    SendMessageW(main, WM_SETCURSOR, reinterpret_cast<WPARAM>(main),
                 MAKELPARAM(static_cast<WORD>(HTERROR), WM_MOUSEMOVE));
    EXPECT_EQ(GetForegroundWindow(), other);
    DestroyWindow(popup);
    DestroyWindow(main);
    DestroyWindow(other);
}

}  // namespace

namespace {

int g_colourChanges = 0;
class ColourListener : public Window {
protected:
    // Counts first, then calls the base version so that the framework's usual response still takes
    // place.
    void OnSysColorChange() {
        ++g_colourChanges;
        Window::OnSysColorChange();
    }
    ZP_DECLARE_MESSAGE_MAP()
};

ZP_BEGIN_MESSAGE_MAP(ColourListener, Window)
    ZP_ON_MESSAGE_SIG(WM_SYSCOLORCHANGE, 12, OnSysColorChange)
ZP_END_MESSAGE_MAP()

TEST(MessageMapBase, SystemColourChangesReachFrameworkDescendants) {
    HWND top = fwtest::CreateHost(L"colours", WS_POPUP, 0, 0, 200, 200);
    // No framework object is attached to this window, so the colour change has to get past it to
    // reach inner.
    HWND middle = fwtest::CreateHost(L"middle", WS_CHILD, 0, 0, 100, 100, top, nullptr, 1);
    HWND inner = fwtest::CreateHost(L"inner", WS_CHILD, 0, 0, 50, 50, middle, nullptr, 2);
    Window topObject;
    ColourListener innerObject;
    ASSERT_TRUE(topObject.Attach(top));
    ASSERT_TRUE(innerObject.Attach(inner));
    g_colourChanges = 0;
    SendMessageW(top, WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(g_colourChanges, 1);
    // A child passes nothing on by itself.
    SendMessageW(inner, WM_SYSCOLORCHANGE, 0, 0);
    // Exactly one more, from the message sent to inner directly.
    EXPECT_EQ(g_colourChanges, 2);
    DestroyWindow(top);
}

}  // namespace
