/*
 * Finds the entry for a command or notification in a handler table and calls its handler with the
 * arguments its signature code calls for. FindMessageEntry searches one list and does not follow
 * the base link, so inherited handlers need a search per MessageMap. DispatchCommandMessage takes
 * the entry's handler and signature, and returns FALSE when the command was not consumed.
 */
#include "ui/framework/MessageMap.h"

#include "ui/framework/Window.h"

const MessageMapEntry* FindMessageEntry(const MessageMapEntry* entries, UINT message, UINT code,
                                        UINT id) {
    for (const MessageMapEntry* entry = entries; entry->signature != 0; ++entry) {
        // The whole code is compared, so a WM_NOTIFY code must arrive masked: NM_CLICK (-2) is
        // stored as 0xFFFE and 0xFFFFFFFE would miss it. The first match wins, so an entry for id
        // 150 must precede a range 100 to 200.
        if (entry->message == message && entry->code == code && entry->firstId <= id &&
            id <= entry->lastId)
            return entry;
    }
    return nullptr;
}

BOOL DispatchCommandMessage(Window* object, UINT id, UINT code, WindowHandler handler, void* extra,
                            UINT_PTR signature, CommandHandlerInfo* handlerInfo) {
    // A query returns before signature and extra are examined, so no handler runs.
    if (handlerInfo != nullptr) {
        handlerInfo->target = object;
        handlerInfo->handler = handler;
        return TRUE;
    }
    // Meaningful only for codes 38 to 41; for 44 and 45 extra is a TestCommandUI.
    NotifyExtra* notify = static_cast<NotifyExtra*>(extra);
    // Notification and probe handlers need their record; an entry of that
    // kind matched without one (a map mistake) is not called.
    bool needsExtra = (signature >= 38 && signature <= 41) || signature == 44 || signature == 45;
    if (needsExtra && extra == nullptr) return FALSE;
    switch (signature) {
    case 2:
        return (object->*FromWindowHandler<CmdSignature<2>::Type>(handler))(id);
    case 12:
        (object->*FromWindowHandler<CmdSignature<12>::Type>(handler))();
        // A void handler cannot decline, so the command counts as consumed.
        return TRUE;
    case 13:
        (object->*FromWindowHandler<CmdSignature<13>::Type>(handler))(id);
        return TRUE;
    case 35:
        return (object->*FromWindowHandler<CmdSignature<35>::Type>(handler))();
    case 38:
        (object->*FromWindowHandler<CmdSignature<38>::Type>(handler))(notify->header, notify->result);
        return TRUE;
    case 39:
        return (object->*FromWindowHandler<CmdSignature<39>::Type>(handler))(notify->header,
                                                                          notify->result);
    case 40:
        (object->*FromWindowHandler<CmdSignature<40>::Type>(handler))(id, notify->header,
                                                                   notify->result);
        return TRUE;
    case 41:
        return (object->*FromWindowHandler<CmdSignature<41>::Type>(handler))(id, notify->header,
                                                                          notify->result);
    case 44: {
        TestCommandUI* probe = static_cast<TestCommandUI*>(extra);
        (object->*FromWindowHandler<CmdSignature<44>::Type>(handler))(probe);
        // Taking the flag also clears it, so the next handler offered this probe must ask again;
        // disabling alone still returns TRUE.
        return !probe->TakeContinueRouting();
    }
    case 45: {
        TestCommandUI* probe = static_cast<TestCommandUI*>(extra);
        (object->*FromWindowHandler<CmdSignature<45>::Type>(handler))(probe, id);
        return !probe->TakeContinueRouting();
    }
    case 46:
        (object->*FromWindowHandler<CmdSignature<46>::Type>(handler))(extra);
        return TRUE;
    case 47:
        return (object->*FromWindowHandler<CmdSignature<47>::Type>(handler))(extra);
    default:
        return FALSE;
    }
}
