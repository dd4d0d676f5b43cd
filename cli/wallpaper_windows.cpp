// The Windows desktop: a file per monitor through IDesktopWallpaper where the system has
// it, else one spanning file through SystemParametersInfo.
#include "cli/wallpaper_desktops.h"

#ifdef _WIN32
#include <windows.h>
#include <shobjidl.h>

namespace {

// Called by EnumDisplayMonitors once per monitor, with data carrying the address of
// windowsMonitors' vector. TRUE means go on, so a monitor whose details cannot be read is left out
// without ending the listing.
BOOL CALLBACK addMonitor(HMONITOR handle, HDC, LPRECT, LPARAM data)
{
    auto& monitors = *reinterpret_cast<std::vector<Monitor>*>(data);
    MONITORINFOEXA info{};
    // The size tells Windows that this is the longer structure with room for the device name; the
    // call fails without it.
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(handle, &info))
        return TRUE;
    const RECT& r = info.rcMonitor;
    // A RECT's right and bottom lie just past the monitor, so plain differences give the size. A
    // monitor left of the primary one may run from -1920 to 0: x is -1920 and the width 1920.
    Monitor m{info.szDevice, {r.left, r.top, r.right - r.left, r.bottom - r.top}};
    // The primary monitor first: it shows picture N.
    if (info.dwFlags & MONITORINFOF_PRIMARY)
        monitors.insert(monitors.begin(), m);
    else
        monitors.push_back(m);
    return TRUE;
}

// Takes Win32 error codes and HRESULTs alike. The system's texts end in a full stop and a line
// break, which are cut off so the text can close a message; a code without a text gives "error "
// and the number.
std::string systemMessage(DWORD code)
{
    char text[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text,
                   nullptr);
    std::string s = text;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.'))
        s.pop_back();
    return s.empty() ? "error " + std::to_string(code) : s;
}

// COM for the calling thread, for as long as the object lives.
struct ComScope {
    // Each successful CoInitializeEx, even one that finds COM already started, must be matched by
    // one CoUninitialize. A failed one must not be, hence the flag.
    bool ready = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    ~ComScope()
    {
        if (ready)
            CoUninitialize();
    }
};

// Needs a live ComScope in the caller. The caller owns the returned reference and has to release
// it before that scope ends.
IDesktopWallpaper* desktopWallpaper()
{
    IDesktopWallpaper* wallpaper = nullptr;
    if (FAILED(CoCreateInstance(CLSID_DesktopWallpaper, nullptr, CLSCTX_ALL, IID_IDesktopWallpaper,
                                reinterpret_cast<void**>(&wallpaper))))
        return nullptr;
    return wallpaper;
}

// The length -1 makes the first call count the closing null too, so "ab" gives n = 3, and the
// resize drops it again. If the conversion fails, n is 0 and the result is an empty string. The
// code page is the one the A functions of this file use.
std::wstring wide(const std::string& text)
{
    const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring w(size_t(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, w.data(), n);
    w.resize(wcslen(w.c_str()));
    return w;
}

} // namespace

bool windowsMonitors(std::vector<Monitor>& monitors, std::string& error)
{
    monitors.clear();
    if (!EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&monitors)) ||
        monitors.empty()) {
        error = "Windows lists no monitor";
        return false;
    }
    return true;
}

// The answer comes from creating the service and letting it go again, so no Windows version has to
// be compared.
bool windowsHasPerMonitorWallpaper()
{
    ComScope com;
    IDesktopWallpaper* wallpaper = desktopWallpaper();
    if (!wallpaper)
        return false;
    wallpaper->Release();
    return true;
}

bool setWindowsPerMonitor(const std::vector<MonitorFile>& files, std::string& error)
{
    ComScope com;
    IDesktopWallpaper* wallpaper = desktopWallpaper();
    if (!wallpaper) {
        error = "this Windows has no desktop wallpaper service for each monitor";
        return false;
    }
    UINT count = 0;
    wallpaper->GetMonitorDevicePathCount(&count);
    std::vector<std::wstring> ids;
    std::vector<ScreenRect> rects;
    for (UINT i = 0; i < count; ++i) {
        LPWSTR id = nullptr;
        RECT r{};
        if (SUCCEEDED(wallpaper->GetMonitorDevicePathAt(i, &id)) && id &&
            SUCCEEDED(wallpaper->GetMonitorRECT(id, &r))) {
            ids.emplace_back(id);
            rects.push_back({r.left, r.top, r.right - r.left, r.bottom - r.top});
        }
        // The id was allocated by COM for the caller and is freed whether or not the monitor was
        // kept; ids holds its own copy of the text.
        if (id)
            CoTaskMemFree(id);
    }
    std::vector<ScreenRect> planned;
    for (const MonitorFile& f : files)
        planned.push_back(f.monitor.rect);
    // The service's device paths differ from the names addMonitor collects, so monitors are paired
    // by their rectangles. shown[i] is an index into files for ids[i], or negative when no file
    // belongs to it.
    const std::vector<int> shown = matchMonitors(rects, planned);
    // The position is one setting for the whole desktop, so it is made once, ahead of the
    // pictures.
    wallpaper->SetPosition(DWPOS_FILL);
    HRESULT failed = S_OK;
    for (size_t i = 0; i < ids.size() && SUCCEEDED(failed); ++i)
        if (shown[i] >= 0)
            failed = wallpaper->SetWallpaper(ids[i].c_str(), wide(files[size_t(shown[i])].path).c_str());
    // Released by hand before the return, as the destructor of com shuts COM down afterwards.
    wallpaper->Release();
    if (FAILED(failed)) {
        error = "Windows could not set the wallpaper: " + systemMessage(DWORD(failed));
        return false;
    }
    return true;
}

bool setWindowsSpanning(const std::string& path, std::string& error)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) !=
        ERROR_SUCCESS) {
        error = "cannot open the desktop's settings in the registry";
        return false;
    }
    // The style as it was, put back when the picture cannot be set.
    struct Value {
        const char* name;
        const char* wanted;
        char old[64];
        DWORD oldSize;
        bool had;
    } values[] = {{"WallpaperStyle", "22", "", 0, false}, {"TileWallpaper", "0", "", 0, false}};
    for (Value& v : values) {
        // oldSize goes in as the room available and comes back as the bytes read, the count the
        // restore below writes. One byte is held back so that the text stays null-terminated even
        // if the stored value is not.
        v.oldSize = sizeof v.old - 1;
        DWORD type = 0;
        v.had = RegQueryValueExA(key, v.name, nullptr, &type, reinterpret_cast<BYTE*>(v.old), &v.oldSize) ==
                    ERROR_SUCCESS &&
                type == REG_SZ;
        // The style is written before the picture is set, because Windows reads it while applying
        // the picture. A REG_SZ size includes the closing null: "22" takes 3 bytes.
        RegSetValueExA(key, v.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.wanted), DWORD(strlen(v.wanted) + 1));
    }
    const BOOL set = SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(path.c_str()),
                                           SPIF_UPDATEINIFILE | SPIF_SENDWININICHANGE);
    // Fetched at once, since the registry calls below could replace the thread's last error.
    const DWORD why = GetLastError();
    if (!set) {
        // A value that was read goes back byte for byte; one that was not is removed again.
        for (Value& v : values) {
            if (v.had)
                RegSetValueExA(key, v.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.old), v.oldSize);
            else
                RegDeleteValueA(key, v.name);
        }
        error = "Windows could not set the wallpaper: " + systemMessage(why);
    }
    RegCloseKey(key);
    return set != 0;
}
#else

// The Windows desktop is set by skyvale.exe.
bool windowsMonitors(std::vector<Monitor>&, std::string& error)
{
    error = "the Windows desktop is set by skyvale.exe";
    return false;
}
bool windowsHasPerMonitorWallpaper()
{
    return false;
}
bool setWindowsPerMonitor(const std::vector<MonitorFile>&, std::string& error)
{
    error = "the Windows desktop is set by skyvale.exe";
    return false;
}
bool setWindowsSpanning(const std::string&, std::string& error)
{
    error = "the Windows desktop is set by skyvale.exe";
    return false;
}
#endif
