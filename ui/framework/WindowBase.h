#pragma once
// Framework windows: an object bound to its window by a creation hook or by
// subclassing, and the process-wide chain of subclass procedures that every
// subclassed window carries.

#include <windows.h>

#include "ui/framework/WindowHandle.h"

struct SubclassNode;

// A procedure of a window's chain: it reaches the older procedures through
// Subclass::CallNext on its own node.
typedef LRESULT (*SubclassProc)(SubclassNode* node, HWND window, UINT message, WPARAM wParam,
                                LPARAM lParam);

// One procedure in a window's chain, owned by the chain. The data belongs to
// whoever added the node; the chain never frees it.
struct SubclassNode {
    HWND window;
    void* data;
    WNDPROC baseProc;   // the window procedure before the chain, copied at Add
    SubclassProc proc;
    SubclassNode* next; // the next older node
};

class WindowBase;

class Subclass {
public:
    // Null when memory runs out or the window procedure cannot be replaced.
    static SubclassNode* Add(HWND window, SubclassProc proc, void* data);
    static bool Remove(SubclassNode* node);
    // The newest node of the window's chain with that procedure.
    static SubclassNode* Find(HWND window, SubclassProc proc);
    static void* Data(SubclassNode* node) { return node->data; }
    static void* SetData(SubclassNode* node, void* data);
    static LRESULT CallNext(SubclassNode* node, UINT message, WPARAM wParam, LPARAM lParam);
    // The same for the thread's current message, which is left as it is.
    static LRESULT CallNextCurrent(SubclassNode* node);
    // The object bound through WindowBase::StaticWindowProc with that attach
    // kind (any kind for 0).
    static WindowBase* WindowObjectFromHandle(HWND window, int kind);
    // The common window procedure of every subclassed window.
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Number of windows that have a chain (for diagnostics and tests).
    static int WindowCount();

    Subclass() = delete;
};

// The message that the calling thread's window procedures are handling: each
// procedure of the chain sets it for its own message and puts the outer one
// back afterwards, and Default passes it on. Message loops never read into
// it; the message a loop pumps is the loop's own.
MSG* GetCurrentMessage();

// Binds the window object that waits on this thread to the next window created.
class CbtHook {
public:
    static void Install(WindowBase* object, bool removeAfterFirst);
    static void Remove();

    CbtHook() = delete;
};

class WindowBase : public WindowHandle {
public:
    enum AttachKind { kAttachPlain = 0, kAttachWindow = 2 };

    WindowBase();

    // Slot 0: SubclassWindow.
    bool Attach(HANDLE handle) override;
    // Slot 1: UnsubclassWindow.
    HANDLE Detach() override;
    ~WindowBase() override;
    // Slot 3: CreateEx.
    bool Create(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style,
                int x, int y, int width, int height, HWND parent, HMENU menuOrId,
                void* param) override;
    virtual bool SubclassWindowAs(HWND window, int kind);
    virtual bool PreCreateWindow(CREATESTRUCTW& create);
    virtual void OnSubclassed();
    virtual void OnUnsubclassed(HWND window);
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    bool SubclassWindow(HWND window);
    HWND UnsubclassWindow();
    bool CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style,
                  int x, int y, int width, int height, HWND parent, HMENU menuOrId, void* param);
    // Passes the thread's current message on down the chain.
    LRESULT Default();

    SubclassNode* GetNode() const { return node_; }
    int GetAttachKind() const { return attachKind_; }
    HWND GetOwnerOverride() const { return ownerOverride_; }
    void SetOwnerOverride(HWND owner) { ownerOverride_ = owner; }

    static LRESULT StaticWindowProc(SubclassNode* node, HWND window, UINT message, WPARAM wParam,
                                    LPARAM lParam);
    static LRESULT RouteMessage(WindowBase* object, HWND window, UINT message, WPARAM wParam,
                                LPARAM lParam);

private:
    SubclassNode* node_;
    HWND ownerOverride_;
    int attachKind_;
};

// The class name of windows created by WindowBase::CreateEx without one.
extern const wchar_t kFrameworkWindowClass[];

bool RegisterFrameworkWindowClass(const wchar_t* className, HICON icon, const wchar_t* menuName,
                                  HBRUSH background, UINT classStyle, HICON smallIcon);

// Framework window: the object's owner override, else GetParent. Other
// windows: the parent of a child, else the owner.
HWND GetParentOrOwner(HWND window);
// GetDlgItem, preferring a match among the item's own descendants; otherwise
// a depth-first search of the children in z-order.
HWND FindDescendantById(HWND window, int id);
void SendMessageToDescendants(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool deep,
                              bool frameworkOnly);
