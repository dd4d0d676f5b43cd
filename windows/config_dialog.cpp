// The settings dialog: a picture viewer for any image number, with Save and About.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <new>

#include "frontend/safe_file.h"
#include "skyvale/skyvale.h"
#include "windows/about_box.h"
#include "windows/logic/dialog_text.h"
#include "windows/logic/dialog_placement.h"
#include "windows/resource_ids.h"
#include "windows/saver_runtime.h"
#include "windows/scene_blit.h"

namespace skyvale {

namespace {

// Everything one settings dialog has, reached through the dialog.
struct DialogState {
    // The number of the picture on show, -1 while there is none.
    int32_t currentImageNumber = -1;
    // The dialog's own scene; empty when there is no memory for it (the dialog then
    // shows nothing).
    SceneHandle scene;
    // Lives as long as the dialog's state, so a second About reuses what the first one loaded.
    AboutBox about;
};

// Null before WM_INITDIALOG has stored the state and again after WM_NCDESTROY has cleared it.
DialogState* stateOf(HWND dialog)
{
    return reinterpret_cast<DialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

void initialiseDialog(HWND dialog, DialogState& state)
{
    InitCommonControls();

    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    RECT window{};
    GetWindowRect(dialog, &window);
    RECT client{};
    GetClientRect(dialog, &client);
    // Both the outer and the client size are passed, because their difference is what the frame
    // and caption take up.
    const WindowPlacement placement = placeConfigDialog(
        PixelRect{work.left, work.top, work.right, work.bottom}, window.right - window.left,
        window.bottom - window.top, client.right - client.left, client.bottom - client.top);
    SetWindowPos(dialog, nullptr, placement.x, placement.y, placement.width, placement.height,
                 SWP_NOZORDER | SWP_NOREDRAW);

    // Limits what the user can type to five characters; text set by the program is not limited by
    // it.
    SendDlgItemMessageA(dialog, IDC_IMAGE_NUMBER, EM_LIMITTEXT, 5, 0);
    SetDlgItemTextA(dialog, IDC_IMAGE_NUMBER, "12345");
    // May come back empty. Drawing, painting and saving each test for that instead of the dialog
    // refusing to open.
    state.scene = newScene(catalogueWidth, catalogueHeight);
}

INT_PTR drawCurrentPicture(HWND dialog, DialogState& state)
{
    // The picture is made on this thread, so the dialog handles no messages until it is done; the
    // wait cursor covers that time.
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32514))); // IDC_WAIT
    if (state.scene) {
        RenderOptions options;
        options.ticks = systemTicks;
        generateScene(*state.scene, state.currentImageNumber, options);
    }
    SetCursor(previous);

    char caption[64];
    std::snprintf(caption, sizeof caption, "Image %d - Skyvale Screensaver", int(state.currentImageNumber));
    SetWindowTextA(dialog, caption);
    // Runs even when there is no scene; savePicture then reports the failure.
    EnableWindow(GetDlgItem(dialog, IDC_SAVE), TRUE);
    // Only queues a repaint, without erasing the background; the pixels reach the window in
    // paintPicture.
    InvalidateRect(dialog, nullptr, FALSE);
    return 1;
}

// Returns 1 on each path, since the command is handled even when the number is refused. A refused
// entry leaves the picture on show and its number alone.
INT_PTR drawTypedNumber(HWND dialog, DialogState& state)
{
    char text[261] = {};
    GetDlgItemTextA(dialog, IDC_IMAGE_NUMBER, text, 260);
    const ImageNumberReading typed = readTypedImageNumber(text);
    if (typed.status != ImageNumberStatus::number) {
        MessageBoxA(dialog, imageRangeMessage, "Bad Image Number", MB_OK);
        SetFocus(GetDlgItem(dialog, IDC_IMAGE_NUMBER));
        return 1;
    }
    const int32_t number = typed.number;
    // The picture is already there, so the work of making it again is spared.
    if (number == state.currentImageNumber)
        return 1;
    state.currentImageNumber = number;
    return drawCurrentPicture(dialog, state);
}

INT_PTR savePicture(HWND dialog, const DialogState& state)
{
    // The wide dialog, so that a folder or name outside the code page is saved as chosen.
    wchar_t path[260];
    // The buffer goes in holding the suggested name, such as Skyvale12345.Bmp, and comes back
    // holding the chosen path.
    std::swprintf(path, 260, L"Skyvale%d.Bmp", int(state.currentImageNumber));
    OPENFILENAMEW request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = dialog;
    // Pairs of label and pattern, each ended by a null; the literal's own terminator adds the
    // second null that closes the list.
    request.lpstrFilter = L"Windows BMP File (*.BMP)\0*.BMP\0";
    request.nFilterIndex = 1;
    request.lpstrFile = path;
    request.nMaxFile = 260;
    request.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    // Cancelling returns zero and skips the rest without a message. After a choice, a missing
    // scene or a nonzero result from saveFile is reported.
    if (GetSaveFileNameW(&request) &&
        (!state.scene ||
         saveFile(utf8Text(path), [&](const ByteSink& sink) { return writeBmp(sceneImage(*state.scene), sink); }) != 0))
        MessageBoxA(nullptr, "Save failed.", "Error", MB_OK | MB_TASKMODAL);
    return 1;
}

INT_PTR paintPicture(HWND dialog, const DialogState& state)
{
    // Returning 0 leaves the message to the default dialog handling, which validates the window.
    if (state.currentImageNumber == -1)
        return 0;
    PAINTSTRUCT paint;
    HDC deviceContext = BeginPaint(dialog, &paint);
    if (!deviceContext)
        return 0;
    RECT client{};
    GetClientRect(dialog, &client);
    // Without a scene nothing is drawn, but BeginPaint and EndPaint still validate the area;
    // otherwise WM_PAINT would keep coming.
    if (state.scene)
        blitScene(deviceContext, *state.scene, client);
    EndPaint(dialog, &paint);
    return 1;
}

} // namespace

INT_PTR CALLBACK ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        DialogState* made = new (std::nothrow) DialogState;
        if (!made) {
            // Ends with 1, where an ordinary close ends with 0, so the caller can tell them apart.
            EndDialog(dialog, 1);
            return 1;
        }
        // Stored before the set-up, because SetWindowPos sends messages straight back into this
        // procedure.
        SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(made));
        initialiseDialog(dialog, *made);
        return 1;
    }
    DialogState* state = stateOf(dialog);
    // Some messages, such as WM_SETFONT, come before WM_INITDIALOG and get the default handling.
    if (!state)
        return 0;
    switch (message) {
    case WM_PAINT:
        return paintPicture(dialog, *state);
    case WM_ERASEBKGND:
        // With a picture number set, claiming the erase as done avoids a flash of background
        // before the paint.
        return state->currentImageNumber != -1 ? 1 : 0;
    case WM_CLOSE:
        // Gives back the picture's memory early. The state itself must stay, since messages still
        // arrive until WM_NCDESTROY.
        state->scene.reset();
        EndDialog(dialog, 0);
        return 1;
    case WM_NCDESTROY:
        // The About box's libraries and COM go with the dialog.
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
        // This is the last message a window receives, so nothing can reach the state afterwards.
        delete state;
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDCANCEL: // the About button, and so the Escape key
            state->about.show(dialog, reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE)));
            return 1;
        case IDC_DRAW:
            return drawTypedNumber(dialog, *state);
        case IDC_RANDOM_IMAGE:
            state->currentImageNumber = -1;
            return drawCurrentPicture(dialog, *state);
        case IDC_SAVE:
            return savePicture(dialog, *state);
        default:
            return 0;
        }
    default:
        return 0;
    }
}

} // namespace skyvale
